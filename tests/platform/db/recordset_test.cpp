// Dynaset semantics: one current record, rows in table order, deletions seen
// by every recordset of the table, additions joining their own recordset,
// values always read fresh, refused writes storing nothing.

#include <sqlite3.h>

#include <optional>

#include <gtest/gtest.h>

#include "dbtest.h"
#include "platform/db/dberrors.h"
#include "platform/db/transaction.h"

using namespace dbtest;
using platform::db::Recordset;

namespace {

class RecordsetTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Fill("Main", {{"一", "M-1", "e1"},
                      {"二", "M-2", "e2"},
                      {"三", "M-3", "e3"},
                      {"四", "M-4", QVariant()},
                      {"五", "M-5", "e5"}});
        m_rs = m_db->OpenRecordset("Main");
    }
    std::shared_ptr<Recordset> Filtered(Recordset& rs, const QString& criteria) {
        rs.SetFilter(criteria);
        return rs.OpenRecordset();
    }
    std::shared_ptr<Recordset> m_rs;
};

TEST_F(RecordsetTest, EmptyTable) {
    auto rs = m_db->OpenRecordset("Link");
    EXPECT_TRUE(rs->Bof());
    EXPECT_TRUE(rs->Eof());
    EXPECT_EQ(rs->RecordCount(), 0);
    const std::function<void()> refused[] = {
        [&] { rs->MoveFirst(); }, [&] { rs->MoveLast(); }, [&] { rs->MoveNext(); },
        [&] { rs->Value(0); },    [&] { rs->Text(1); },    [&] { rs->Delete(); },
        [&] { rs->Edit(); },
    };
    for (const auto& f : refused) EXPECT_EQ(FailureOf(f), 3021);
    rs->FindFirst("Object_ID = 'x'");
    EXPECT_TRUE(rs->NoMatch());
    EXPECT_EQ(FailureOf([&] { rs->Value(5); }), 3265);
}

TEST_F(RecordsetTest, RowsInTableOrderFromTheFirst) {
    EXPECT_FALSE(m_rs->Bof());
    EXPECT_FALSE(m_rs->Eof());
    EXPECT_EQ(m_rs->RecordCount(), 5);
    EXPECT_EQ(m_rs->Text(1), "M-1");
    EXPECT_EQ(Walk(*m_rs), QStringList({"M-1", "M-2", "M-3", "M-4", "M-5"}));
    EXPECT_TRUE(m_rs->Eof());
    EXPECT_EQ(FailureOf([&] { m_rs->MoveNext(); }), 3021);
    EXPECT_EQ(FailureOf([&] { m_rs->Value(0); }), 3021);
    m_rs->MoveLast();
    EXPECT_EQ(m_rs->Text(1), "M-5");
    m_rs->MoveFirst();
    EXPECT_EQ(m_rs->Text(1), "M-1");
}

TEST_F(RecordsetTest, FieldsByPositionAndName) {
    EXPECT_EQ(m_rs->FieldCount(), 3);
    EXPECT_EQ(m_rs->columns(), QStringList({"Name", "Object_ID", "Explanation"}));
    EXPECT_EQ(m_rs->Value("object_id").toString(), "M-1");
    EXPECT_EQ(m_rs->FieldIndex("EXPLANATION"), 2);
    EXPECT_EQ(FailureOf([&] { m_rs->Value(3); }), 3265);
    EXPECT_EQ(FailureOf([&] { m_rs->Value(-1); }), 3265);
    EXPECT_EQ(FailureOf([&] { m_rs->Value("Nothing"); }), 3265);
    m_rs->FindFirst("Object_ID = 'M-4'");
    EXPECT_TRUE(m_rs->Value(2).isNull());
    EXPECT_EQ(m_rs->Text(2), "");
}

TEST_F(RecordsetTest, OneCurrentRecordForAllItsUsers) {
    std::shared_ptr<Recordset> other = m_rs;  // a second holder of the same recordset
    other->MoveNext();
    EXPECT_EQ(m_rs->Text(1), "M-2");
    m_rs->FindFirst("Object_ID = 'M-4'");
    EXPECT_EQ(other->Text(1), "M-4");
}

TEST_F(RecordsetTest, DeletedRowVanishesEverywhere) {
    auto whole = m_db->OpenRecordset("Main");
    auto filtered = Filtered(*m_rs, "Object_ID = 'M-2' OR Object_ID = 'M-3'");
    whole->MoveLast();
    m_rs->FindFirst("Object_ID = 'M-3'");
    m_rs->Delete();
    EXPECT_EQ(whole->RecordCount(), 4);
    EXPECT_EQ(whole->Text(1), "M-5");  // a cursor elsewhere stays where it was
    EXPECT_EQ(Walk(*whole), QStringList({"M-1", "M-2", "M-4", "M-5"}));
    EXPECT_EQ(Walk(*filtered), QStringList({"M-2"}));
    EXPECT_EQ(m_db->OpenRecordset("Main")->RecordCount(), 4);
}

TEST_F(RecordsetTest, DeleteThroughAFilteredRecordset) {
    auto other = m_db->OpenRecordset("Main");
    other->MoveNext();  // on M-2
    auto filtered = Filtered(*m_rs, "Object_ID = 'M-2' OR Object_ID = 'M-4'");
    // delete row after row until the end
    filtered->MoveFirst();
    while (!filtered->Eof()) {
        filtered->Delete();
        filtered->MoveNext();
    }
    EXPECT_EQ(filtered->RecordCount(), 0);
    EXPECT_EQ(Walk(*m_rs), QStringList({"M-1", "M-3", "M-5"}));
    // the other cursor stood on M-2: no current record until it moves
    EXPECT_FALSE(other->Eof());
    EXPECT_EQ(FailureOf([&] { other->Value(1); }), 3021);
    EXPECT_EQ(FailureOf([&] { other->Delete(); }), 3021);
    EXPECT_EQ(FailureOf([&] { other->Edit(); }), 3021);
    other->MoveNext();
    EXPECT_EQ(other->Text(1), "M-3");
}

TEST_F(RecordsetTest, CursorOnTheDeletedRow) {
    m_rs->FindFirst("Object_ID = 'M-2'");
    m_rs->Delete();
    EXPECT_EQ(FailureOf([&] { m_rs->Value(0); }), 3021);
    EXPECT_FALSE(m_rs->Eof());
    m_rs->MoveNext();
    EXPECT_EQ(m_rs->Text(1), "M-3");
    // deleting the last row: the move after it reaches the end
    m_rs->MoveLast();
    m_rs->Delete();
    m_rs->MoveNext();
    EXPECT_TRUE(m_rs->Eof());
    EXPECT_EQ(m_rs->RecordCount(), 3);
    // two rows deleted under one cursor
    auto other = m_db->OpenRecordset("Main");
    m_rs->MoveFirst();
    other->Delete();  // M-1, where m_rs stands
    other->MoveNext();
    other->Delete();  // M-3, the row that followed
    m_rs->MoveNext();
    EXPECT_EQ(m_rs->Text(1), "M-4");
}

TEST_F(RecordsetTest, AddedRowJoinsAtTheEndAndCurrentStays) {
    auto other = m_db->OpenRecordset("Main");
    m_rs->MoveNext();  // on M-2
    Add(*m_rs, {"六", "M-6", "e6"});
    EXPECT_EQ(m_rs->Text(1), "M-2");
    EXPECT_EQ(m_rs->RecordCount(), 6);
    m_rs->MoveLast();
    EXPECT_EQ(m_rs->Text(1), "M-6");
    EXPECT_EQ(other->RecordCount(), 5);  // a recordset opened before does not grow
    EXPECT_EQ(m_db->OpenRecordset("Main")->RecordCount(), 6);
    // at the end, the recordset stays at the end
    m_rs->MoveNext();
    ASSERT_TRUE(m_rs->Eof());
    Add(*m_rs, {"七", "M-7", ""});
    EXPECT_TRUE(m_rs->Eof());
    m_rs->MoveLast();
    EXPECT_EQ(m_rs->Text(1), "M-7");
    // through a filtered recordset: it joins that one
    auto filtered = Filtered(*m_rs, "Object_ID = 'M-1'");
    Add(*filtered, {"八", "M-8", ""});
    EXPECT_EQ(Walk(*filtered), QStringList({"M-1", "M-8"}));
    // After another connection's commit a recordset over the whole table
    // holds the rows on disk, whether its rows were read before or not,
    // also when it is the only recordset of its table left open.
    auto notRead = m_db->OpenRecordset("RefFile");
    Add(*m_db->OpenRecordset("RefFile"), {"図", "F-1", ""});
    Add(*m_rs, {"九", "M-9", ""});
    EXPECT_EQ(other->RecordCount(), 5);
    {
        sqlite3* writer = nullptr;
        sqlite3_open_v2(m_path.toUtf8().constData(), &writer, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(writer, "UPDATE Main SET Explanation = 'x' WHERE Object_ID = 'M-1'", nullptr,
                     nullptr, nullptr);
        sqlite3_close(writer);
    }
    EXPECT_EQ(Walk(*other).size(), 9);  // the walk looks at the file
    EXPECT_EQ(Walk(*notRead), QStringList{"F-1"});
}

TEST_F(RecordsetTest, AddNewOnAnEmptyTable) {
    auto rs = m_db->OpenRecordset("OpenApp");
    Add(*rs, {"メモ帳", "/usr/bin/gedit"});
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_FALSE(rs->Eof());
    rs->MoveFirst();
    EXPECT_EQ(rs->Text(0), "メモ帳");
    EXPECT_EQ(rs->Text(1), "/usr/bin/gedit");
}

TEST_F(RecordsetTest, EditIsSeenThroughEveryRecordset) {
    auto other = m_db->OpenRecordset("Main");
    auto filtered = Filtered(*m_rs, "Object_ID = 'M-1'");
    EXPECT_EQ(other->Text(0), "一");  // read, so it is cached
    EXPECT_EQ(filtered->Text(0), "一");
    m_rs->Edit();
    m_rs->SetValue("Name", "いち");
    EXPECT_EQ(m_rs->Text(0), "いち");  // the edit buffer
    EXPECT_EQ(other->Text(0), "一");
    m_rs->Update();
    EXPECT_EQ(m_rs->Text(0), "いち");
    EXPECT_EQ(m_rs->Text(1), "M-1");
    EXPECT_EQ(other->Text(0), "いち");
    EXPECT_EQ(filtered->Text(0), "いち");
    filtered->Edit();
    filtered->SetValue(2, "changed");
    filtered->Update();
    EXPECT_EQ(other->Text(2), "changed");
}

TEST_F(RecordsetTest, FindFirst) {
    m_rs->FindFirst("Object_ID ='M-3'");
    EXPECT_FALSE(m_rs->NoMatch());
    EXPECT_EQ(m_rs->Text(1), "M-3");
    // no match: the current record stays
    m_rs->FindFirst("Object_ID ='M-9'");
    EXPECT_TRUE(m_rs->NoMatch());
    EXPECT_EQ(m_rs->Text(1), "M-3");
    // the first in table order
    m_rs->FindFirst("Object_ID Like 'M-*'");
    EXPECT_FALSE(m_rs->NoMatch());
    EXPECT_EQ(m_rs->Text(1), "M-1");
    // only among the rows of this recordset
    auto filtered = Filtered(*m_rs, "Object_ID = 'M-4' OR Object_ID = 'M-5'");
    filtered->FindFirst("Object_ID = 'M-1'");
    EXPECT_TRUE(filtered->NoMatch());
    EXPECT_EQ(filtered->Text(1), "M-4");
    filtered->FindFirst("Name Like '*' AND Object_ID Like '*5'");
    EXPECT_EQ(filtered->Text(1), "M-5");
    // a malformed criteria fails and moves nothing
    EXPECT_EQ(FailureOf([&] { m_rs->FindFirst("Object_ID <> 'M-1'"); }), 3075);
    EXPECT_EQ(FailureOf([&] { m_rs->FindFirst("Obj = 'M-1'"); }), 3070);
    EXPECT_EQ(m_rs->Text(1), "M-1");
}

TEST_F(RecordsetTest, FindFirstAfterTheEndOrADeletion) {
    Walk(*m_rs);
    ASSERT_TRUE(m_rs->Eof());
    m_rs->FindFirst("Object_ID = 'M-9'");
    EXPECT_TRUE(m_rs->NoMatch());
    EXPECT_TRUE(m_rs->Eof());
    EXPECT_EQ(FailureOf([&] { m_rs->Value(1); }), 3021);
    m_rs->FindFirst("Object_ID = 'M-2'");
    EXPECT_FALSE(m_rs->Eof());
    m_rs->Delete();
    m_rs->FindFirst("Object_ID = 'M-2'");
    EXPECT_TRUE(m_rs->NoMatch());
    EXPECT_EQ(FailureOf([&] { m_rs->Value(1); }), 3021);
}

TEST_F(RecordsetTest, FilterLeavesTheParentAsItWas) {
    m_rs->MoveNext();
    m_rs->MoveNext();  // on M-3
    auto filtered = Filtered(*m_rs, "Explanation Like 'E*'");
    EXPECT_EQ(m_rs->Filter(), "Explanation Like 'E*'");
    EXPECT_EQ(m_rs->Text(1), "M-3");
    EXPECT_EQ(m_rs->RecordCount(), 5);
    EXPECT_EQ(filtered->Text(1), "M-1");  // opens on its first row
    EXPECT_EQ(Walk(*filtered), QStringList({"M-1", "M-2", "M-3", "M-5"}));
    EXPECT_TRUE(filtered->Filter().isEmpty());
    // a filter of a filtered recordset narrows it
    auto narrower = Filtered(*filtered, "Object_ID = 'M-5' OR Object_ID = 'M-4'");
    EXPECT_EQ(Walk(*narrower), QStringList({"M-5"}));
    auto none = Filtered(*m_rs, "Object_ID = 'nothing'");
    EXPECT_TRUE(none->Eof());
    EXPECT_TRUE(none->Bof());
    EXPECT_EQ(none->RecordCount(), 0);
    m_rs->SetFilter("");
    EXPECT_EQ(m_rs->OpenRecordset()->RecordCount(), 5);
    EXPECT_EQ(FailureOf([&] { Filtered(*m_rs, "Name ="); }), 3075);
}

TEST_F(RecordsetTest, WritesOutsideAnEditAreRefused) {
    EXPECT_EQ(FailureOf([&] { m_rs->SetValue(0, "x"); }), 3020);
    EXPECT_EQ(FailureOf([&] { m_rs->SetValue("Name", "x"); }), 3020);
    EXPECT_EQ(FailureOf([&] { m_rs->Update(); }), 3020);
    m_rs->AddNew();
    EXPECT_EQ(FailureOf([&] { m_rs->SetValue(7, "x"); }), 3265);
    EXPECT_TRUE(m_rs->Value(0).isNull());  // the new row's buffer
    m_rs->SetValue(0, "x");
    EXPECT_EQ(m_rs->Text(0), "x");
    m_rs->CancelUpdate();
    EXPECT_EQ(FailureOf([&] { m_rs->Update(); }), 3020);
    EXPECT_EQ(m_rs->Text(0), "一");
    // moving drops the buffer
    m_rs->AddNew();
    m_rs->SetValue(1, "M-9");
    m_rs->MoveFirst();
    EXPECT_EQ(FailureOf([&] { m_rs->Update(); }), 3020);
    EXPECT_EQ(m_rs->RecordCount(), 5);
}

TEST_F(RecordsetTest, RefusedUpdateStoresNothing) {
    m_rs->AddNew();
    m_rs->SetValue(1, "M-1");
    EXPECT_EQ(FailureOf([&] { m_rs->Update(); }), 3022);
    EXPECT_EQ(FailureOf([&] { m_rs->SetValue(0, "x"); }), 3020);  // the buffer is gone
    EXPECT_EQ(m_rs->RecordCount(), 5);
    m_rs->Edit();
    m_rs->SetValue(0, QString(51, 'n'));
    m_rs->SetValue(2, "new");
    EXPECT_EQ(FailureOf([&] { m_rs->Update(); }), 3163);
    EXPECT_EQ(m_rs->Text(0), "一");
    EXPECT_EQ(m_rs->Text(2), "e1");
    m_rs->Edit();
    m_rs->SetValue(1, "M-2");
    EXPECT_EQ(FailureOf([&] { m_rs->Update(); }), 3022);
    EXPECT_EQ(Walk(*m_db->OpenRecordset("Main")), QStringList({"M-1", "M-2", "M-3", "M-4", "M-5"}));
}

TEST_F(RecordsetTest, EditOfARowDeletedMeanwhile) {
    auto other = m_db->OpenRecordset("Main");
    m_rs->Edit();
    m_rs->SetValue(0, "x");
    other->Delete();
    EXPECT_EQ(FailureOf([&] { m_rs->Update(); }), 3021);
    EXPECT_EQ(m_db->OpenRecordset("Main")->RecordCount(), 4);
}

// Many rows: values read in blocks stay right across block boundaries, in
// sparse filtered sets, and after deletions and edits.
TEST_F(RecordsetTest, ManyRows) {
    const int n = 1000;
    {
        // Added in one transaction: a commit per row would only wait for the disk.
        auto adder = m_db->OpenRecordset("RefFile");
        sqlite3_exec(m_db->handle(), "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < n; ++i)
            Add(*adder, {QString("名前%1").arg(i), QString("F-%1").arg(i, 4, 10, QChar('0')),
                         i % 3 ? QVariant(QString("説明%1").arg(i)) : QVariant()});
        sqlite3_exec(m_db->handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
    auto rs = m_db->OpenRecordset("RefFile");
    auto check = [](Recordset& r, const std::vector<int>& expected) {
        ASSERT_EQ(r.RecordCount(), long(expected.size()));
        std::size_t k = 0;
        for (r.MoveFirst(); !r.Eof(); r.MoveNext(), ++k) {
            const int i = expected[k];
            ASSERT_EQ(r.Text(1), QString("F-%1").arg(i, 4, 10, QChar('0')));
            ASSERT_EQ(r.Text(0), QString("名前%1").arg(i));
            if (k % 5 == 0) {
                ASSERT_EQ(r.Value(2), i % 3 ? QVariant(QString("説明%1").arg(i)) : QVariant());
            }
        }
    };
    std::vector<int> all(n), sevens;
    for (int i = 0; i < n; ++i) {
        all[i] = i;
        if (i % 10 == 7) sevens.push_back(i);
    }
    check(*rs, all);
    auto sparse = Filtered(*rs, "Object_ID Like '*7'");
    check(*sparse, sevens);

    // delete every 7 through the sparse set, while the whole set is cached
    rs->MoveFirst();
    rs->Text(0);
    for (sparse->MoveFirst(); !sparse->Eof(); sparse->MoveNext()) sparse->Delete();
    all.erase(std::remove_if(all.begin(), all.end(), [](int i) { return i % 10 == 7; }), all.end());
    check(*rs, all);

    rs->FindFirst("Object_ID = 'F-0500'");
    EXPECT_EQ(rs->Text(0), "名前500");
    auto view = m_db->OpenRecordset("RefFile");
    view->FindFirst("Object_ID = 'F-0500'");
    view->Edit();
    view->SetValue(0, "改名");
    view->Update();
    EXPECT_EQ(rs->Text(0), "改名");
}

}  // namespace

namespace {

TEST_F(RecordsetTest, TableOrderEvenWhenTheIndexOrderDiffers) {
    Fill("RefDoc",
         {{"c", "R-3", "x"}, {"a", "R-1", "y"}, {"n", QVariant(), "z"}, {"b", "R-2", "w"}});
    auto rs = m_db->OpenRecordset("RefDoc");
    EXPECT_EQ(rs->RecordCount(), 4);
    QStringList names;
    for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) names << rs->Text(0);
    EXPECT_EQ(names, QStringList({"c", "a", "n", "b"}));
}

TEST_F(RecordsetTest, RowsWithoutMatchInAnotherTable) {
    Fill("Category", {{"A", "M-2"}, {"A-B", "M-2"}, {"B", "M-4"}, {"B", QVariant()}});
    auto category = m_db->OpenRecordset("Category");
    auto unclassified = m_rs->RowsWithoutMatch(1, *category, 1);
    EXPECT_EQ(Walk(*unclassified), QStringList({"M-1", "M-3", "M-5"}));
    // Only rows of this recordset, and the parent keeps its place.
    auto some = Filtered(*m_rs, "Object_ID = 'M-3' OR Object_ID = 'M-4'");
    EXPECT_EQ(Walk(*some->RowsWithoutMatch(1, *category, 1)), QStringList({"M-3"}));
    EXPECT_EQ(m_rs->Text(1), "M-1");
    EXPECT_EQ(FailureOf([&] { m_rs->RowsWithoutMatch(7, *category, 1); }), 3265);
}

// ReadTexts hands over the rows a walk reads, for a whole table, a dense and
// a sparse filtered set and a set that lost a row, and leaves the current
// record after the last row.
TEST_F(RecordsetTest, ReadTextsGivesTheRowsOfAWalk) {
    auto dense = Filtered(*m_rs, "Object_ID Like 'M-*'");
    auto sparse = Filtered(*m_rs, "Object_ID = 'M-1' OR Object_ID = 'M-5'");
    auto shrunk = Filtered(*m_rs, "Object_ID Like 'M-*'");
    m_rs->FindFirst("Object_ID = 'M-3'");
    m_rs->Delete();
    for (const auto& rs : {m_rs, dense, sparse, shrunk}) {
        QStringList walked;
        if (rs->RecordCount() > 0)
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
                walked << rs->Text(0) + u'|' + rs->Text(2);
        QStringList read;
        rs->MoveFirst();
        rs->ReadTexts({0, 2},
                      [&](const std::vector<QString>& row) { read << row[0] + u'|' + row[1]; });
        EXPECT_EQ(read, walked);
        EXPECT_TRUE(rs->Eof());
        EXPECT_EQ(FailureOf([&] { rs->Value(0); }), 3021);
    }
    EXPECT_EQ(FailureOf([&] { m_rs->ReadTexts({3}, [](const std::vector<QString>&) {}); }), 3265);
}

// A long table is read on several connections at once: the rows, their
// order and the rows another connection deleted meanwhile come out as one
// connection reads them, and inside a transaction (where only this
// connection sees the rows) it reads them alone.
TEST_F(RecordsetTest, ReadTextsOfALongTableAsOneConnectionReadsThem) {
    sqlite3_exec(m_db->handle(),
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70000) "
                 "INSERT INTO RefFile SELECT '名' || i, 'F-' || i, CASE WHEN i % 7 = 0 THEN NULL "
                 "ELSE 'x' END FROM n",
                 nullptr, nullptr, nullptr);
    auto rs = m_db->OpenRecordset("RefFile");
    ASSERT_EQ(rs->RecordCount(), 70000);
    const auto expected = [&](const char* sql) {
        QStringList rows;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db->handle(), sql, -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return rows;
    };
    const auto read = [&] {
        QStringList rows;
        rs->ReadTexts({1, 0, 2}, [&](const std::vector<QString>& row) {
            rows << row[0] + u'|' + row[1] + u'|' + row[2];
        });
        return rows;
    };
    const char* all =
        "SELECT Object_ID || '|' || Name || '|' || ifnull(Explanation, '') "
        "FROM RefFile ORDER BY rowid";
    EXPECT_TRUE(read() == expected(all));
    EXPECT_TRUE(rs->Eof());

    // Rows deleted by another connection are not handed over.
    {
        sqlite3* other = nullptr;
        sqlite3_open_v2(m_path.toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(other, "DELETE FROM RefFile WHERE rowid % 1000 = 3", nullptr, nullptr,
                     nullptr);
        sqlite3_close(other);
    }
    const QStringList remaining = read();
    EXPECT_EQ(remaining.size(), 70000 - 70);
    EXPECT_TRUE(remaining == expected(all));

    platform::db::Transaction transaction(*m_db);
    rs->FindFirst("Object_ID = 'F-5'");
    rs->Delete();
    Add(*rs, {"新", "F-new", "y"});
    EXPECT_TRUE(read() == expected(all));
}

// The rows of a long table without an index, read on several connections
// at the first use, by a walk or in the one pass of ReadTexts: every row, in
// table order, whatever gaps and negative rowids it has, the count exact
// from the first row handed over, and not the row another recordset added
// after it was opened.
TEST_F(RecordsetTest, ALongTableWithoutAnIndexOpensWithEveryRow) {
    sqlite3_exec(m_db->handle(),
                 "CREATE TABLE Plain (A TEXT, B TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 90000) "
                 "INSERT INTO Plain (rowid, A, B) SELECT i, 'a' || i, 'b' FROM n;"
                 "DELETE FROM Plain WHERE rowid % 10 = 7 OR rowid BETWEEN 20000 AND 30000;"
                 "INSERT INTO Plain (rowid, A, B) VALUES (-7, 'neg', 'b'), (250000, 'far', 'b');",
                 nullptr, nullptr, nullptr);
    QStringList expected;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(m_db->handle(), "SELECT A FROM Plain ORDER BY rowid", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        expected << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    EXPECT_EQ(expected.front(), "neg");
    EXPECT_EQ(expected.back(), "far");

    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside");
        auto walked = m_db->OpenRecordset("Plain");
        auto read = m_db->OpenRecordset("Plain");
        std::optional<platform::db::Transaction> transaction;
        if (inTransaction) transaction.emplace(*m_db);
        auto adding = m_db->OpenRecordset("Plain");
        Add(*adding, {"added", "b"});

        EXPECT_EQ(walked->RecordCount(), expected.size());
        EXPECT_TRUE(Walk(*walked, 0) == expected);
        QStringList texts;
        long countAtFirst = -1;
        read->ReadTexts({0}, [&](const std::vector<QString>& row) {
            if (countAtFirst < 0) countAtFirst = read->RecordCount();
            texts << row[0];
        });
        EXPECT_EQ(countAtFirst, expected.size());
        EXPECT_TRUE(texts == expected);
        EXPECT_TRUE(read->Eof());
        EXPECT_TRUE(Walk(*read, 0) == expected);
        EXPECT_EQ(Walk(*m_db->OpenRecordset("Plain"), 0).last(), "added");
        expected << "added";  // committed, unless rolled back at the end
    }
}

}  // namespace
