// Look-ups by one column's value, on a file with an index on that column and
// on one without (where the in-memory index answers): the same rows as SQL's
// own "=" after every kind of change, through this connection, a rollback
// and a second connection.

#include <sqlite3.h>

#include <QHash>

#include <gtest/gtest.h>

#include "dbtest.h"
#include "platform/db/transaction.h"

using namespace dbtest;
using platform::db::Recordset;

namespace {

// The value as a criteria text holds it.
QString Criteria(const QString& column, const QString& value) {
    // Doubling keeps a quote inside the literal from ending it: the value O'K on Object_ID gives
    // Object_ID = 'O''K'.
    QString doubled = value;
    return column + QStringLiteral(" = '") + doubled.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// A second connection to the file: the oracle of every look-up, and another
// program's writes.
class Raw {
public:
    explicit Raw(const QString& path) {
        // CREATE matters for the file without indexes, which does not exist until a Raw first
        // opens it.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // A lock held by the other connection is waited for up to five seconds instead of failing
        // the statement at once.
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Raw() { sqlite3_close(m_db); }
    void Exec(const char* sql) {
        // The text may hold several statements, which run in turn up to the first that fails. A
        // failed ASSERT leaves this function but not the test that called it.
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(m_db);
    }
    // The first column of every row, "<NULL>" for a NULL.
    QStringList Query(const QString& sql, const QString& value) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr),
                  SQLITE_OK);
        const QByteArray bytes = value.toUtf8();
        // Binding the value needs no quote doubling, unlike Criteria. It goes in as text to ?1, so
        // a query that needs no value still mentions ?1, as in "?1 = ?1".
        sqlite3_bind_text(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        QStringList out;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << (sqlite3_column_type(stmt, 0) == SQLITE_NULL
                        ? QStringLiteral("<NULL>")
                        : QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

// Values go to the columns by position, from column 0.
void Add(Recordset& rs, const QVariantList& values) {
    rs.AddNew();
    for (int i = 0; i < values.size(); ++i) rs.SetValue(i, values[i]);
    rs.Update();
}

struct FileKind {
    const char* name;
    bool indexed;  // the program's own schema, with its indexes
};
// GoogleTest finds this by the argument's type and shows the name for a parameter instead of its
// raw bytes.
void PrintTo(const FileKind& kind, std::ostream* os) {
    *os << kind.name;
}

// Runs every test once per FileKind. The recordsets under test and the raw connection share one
// file, so each answer can be compared with what SQL reads from it. The recordsets stay open
// through a whole test, so what they remember of the rows has to keep up with later changes.
class LookupTest : public testsupport::TempDirTest, public ::testing::WithParamInterface<FileKind> {
protected:
    void SetUp() override {
        m_path = path(QStringLiteral("kb.mdb"));
        if (GetParam().indexed) {
            auto db = platform::db::Database::Create(m_path, kLocale);
            for (const QString& s : AllStatements()) db->Execute(s);
            db->Execute(QStringLiteral("CREATE INDEX Category_Object_ID ON Category (Object_ID)"));
        } else {
            // The temporary Raw makes the file and closes it again at the end of this statement.
            Raw(m_path).Exec(
                "CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation TEXT);"
                "CREATE TABLE Category (Category_ID TEXT, Object_ID TEXT);");
        }
        m_raw = std::make_unique<Raw>(m_path);
        // The rows hold the awkward cases: a NULL name under a key that exists (M-4), keys that
        // differ in case alone (M-1 and m-1), an empty and a NULL Object_ID, and classifications
        // that share a value in either column.
        m_raw->Exec(
            "INSERT INTO Main VALUES ('一', 'M-1', 'e'), ('二', 'M-2', 'e'), ('三', 'M-3', 'e'),"
            "(NULL, 'M-4', 'e'), ('大', 'm-1', 'e'), ('空', '', 'e'), ('無', NULL, 'e');"
            "INSERT INTO Category VALUES ('A', 'M-1'), ('A', 'M-2'), ('B', 'M-1'),"
            "('A-A', 'M-3'), ('B', NULL), (NULL, 'M-2');");
        m_db = platform::db::Database::Open(m_path);
        m_main = m_db->OpenRecordset(QStringLiteral("Main"));
        m_category = m_db->OpenRecordset(QStringLiteral("Category"));
    }
    void TearDown() override {
        // The recordsets go before the database they were opened from.
        m_main.reset();
        m_category.reset();
        m_db.reset();
        m_raw.reset();
    }

    // Every way of looking up by value agrees with SQL's "=" for every key.
    void ExpectLookUpsAsSql() {
        // Some keys differ from a stored one just by case, width or a trailing space and must not
        // match it. Others, such as M-9, O'K and the full-width one, are missing at first and
        // appear through later changes.
        const QStringList keys{"M-1", "M-2",  "M-3", "M-4", "M-9", "m-1", "M-1 ", "",
                               "O'K", "Ｍ-1", "A",   "B",   "A-A", "a",   "Z"};
        // The batch answers by position, so names[i] belongs to keys[i]. It is checked below
        // against the same key looked up alone.
        const auto names = m_main->LookUp(1, 0, keys);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString& key = keys[i];
            SCOPED_TRACE(key.toStdString());
            const QStringList first = m_raw->Query(
                QStringLiteral("SELECT Name FROM Main WHERE Object_ID = ?1 ORDER BY rowid"), key);
            m_main->FindFirst(Criteria(QStringLiteral("Object_ID"), key));
            EXPECT_EQ(m_main->NoMatch(), first.isEmpty());
            const auto one = m_main->LookUp(1, 0, {key});
            ASSERT_EQ(one.size(), 1u);
            // Having a value means that a row was found, even if its name is NULL: M-4 has a value
            // here, M-9 at first has none.
            EXPECT_EQ(one[0].has_value(), !first.isEmpty());
            EXPECT_EQ(names[std::size_t(i)].has_value(), !first.isEmpty());
            if (!first.isEmpty()) {
                const QString name = first.front() == "<NULL>" ? QString() : first.front();
                // Reads the row FindFirst stopped at, so the LookUp in between must not have moved
                // the current row.
                EXPECT_EQ(m_main->Text(0), name);
                EXPECT_EQ(one[0]->toString(), name);
                EXPECT_EQ(names[std::size_t(i)]->toString(), name);
            }
            for (const char* column : {"Category_ID", "Object_ID"}) {
                // The filter stays on m_category after the loop, ending as Object_ID = 'Z'. Later
                // steps search m_category itself, so they rely on it narrowing just the sets
                // opened from it.
                m_category->SetFilter(Criteria(QString::fromLatin1(column), key));
                auto filtered = m_category->OpenRecordset();
                QStringList rows;
                if (filtered->RecordCount() > 0)
                    for (filtered->MoveFirst(); !filtered->Eof(); filtered->MoveNext())
                        rows << filtered->Text(0) + u'/' + filtered->Text(1);
                // A NULL is written as empty text to agree with Text(): the row ('B', NULL) is
                // "B/" on both sides. The column name is put in by arg() because SQL cannot bind
                // one.
                EXPECT_EQ(rows, m_raw->Query(QStringLiteral("SELECT ifnull(Category_ID, '') || "
                                                            "'/' || ifnull(Object_ID, '') FROM "
                                                            "Category WHERE %1 = ?1 ORDER BY rowid")
                                                 .arg(QString::fromLatin1(column)),
                                             key))
                    << column;
            }
        }
    }

    QString m_path;
    std::unique_ptr<Raw> m_raw;
    std::shared_ptr<platform::db::Database> m_db;
    std::shared_ptr<Recordset> m_main, m_category;
};

// The steps build on each other, each starting from the rows the one before left. The first check
// also makes the look-ups run once before anything changes.
TEST_P(LookupTest, FollowTheRowsThroughEveryChange) {
    SCOPED_TRACE(GetParam().name);
    {
        SCOPED_TRACE("as opened");
        ExpectLookUpsAsSql();
    }
    {
        SCOPED_TRACE("rows added, deleted and changed through the recordsets");
        Add(*m_main, {"九", "M-9", "e"});
        Add(*m_category, {"Z", "M-9"});
        m_main->FindFirst(Criteria(QStringLiteral("Object_ID"), "M-2"));
        m_main->Delete();
        // Two rows have B; the first, B/M-1, is deleted and the one with a NULL Object_ID must
        // still be found.
        m_category->FindFirst(Criteria(QStringLiteral("Category_ID"), "B"));
        m_category->Delete();
        m_main->FindFirst(Criteria(QStringLiteral("Object_ID"), "M-3"));
        m_main->Edit();
        // The row changes its key, so M-3 must stop matching and O'K must start to.
        m_main->SetValue(1, "O'K");
        m_main->Update();
        m_category->FindFirst(Criteria(QStringLiteral("Object_ID"), "M-3"));
        m_category->Edit();
        m_category->SetValue(0, "a");
        m_category->Update();
        ExpectLookUpsAsSql();
    }
    {
        SCOPED_TRACE("a rolled-back transaction");
        {
            // Nothing commits it, so the end of the block rolls it back. The comparison with SQL
            // waits until then, since the raw connection cannot see uncommitted rows.
            platform::db::Transaction transaction(*m_db);
            Add(*m_main, {"五", "M-5", "e"});
            Add(*m_category, {"A", "M-5"});
            m_main->FindFirst(Criteria(QStringLiteral("Object_ID"), "M-1"));
            m_main->Delete();
            // Looking up inside the transaction lets the uncommitted rows reach whatever the
            // look-ups keep. Afterwards M-1 must be found again and A must not list A/M-5.
            m_main->FindFirst(Criteria(QStringLiteral("Object_ID"), "M-5"));
            EXPECT_FALSE(m_main->NoMatch());  // its own rows, before the rollback
        }
        ExpectLookUpsAsSql();
    }
    {
        SCOPED_TRACE("another connection's commit");
        // None of this passes through m_db, which has to notice it by itself. M-9 now lists Z/M-9
        // and then A/M-9, and M-1 is gone from Main in favour of the full-width key.
        m_raw->Exec(
            "INSERT INTO Main VALUES ('二番', 'M-2', 'e');"
            "UPDATE Main SET Object_ID = 'Ｍ-1' WHERE Object_ID = 'M-1';"
            "DELETE FROM Main WHERE Object_ID = 'm-1';"
            "INSERT INTO Category VALUES ('A', 'M-9');"
            "DELETE FROM Category WHERE Category_ID = 'A' AND Object_ID = 'M-1';");
        ExpectLookUpsAsSql();
    }
}

// The items whose Object_ID no classification holds, as NOT EXISTS finds
// them: a NULL on either side matches nothing.
TEST_P(LookupTest, UnmatchedRowsAsTheAntiJoinGivesThem) {
    SCOPED_TRACE(GetParam().name);
    const auto unmatched = m_main->RowsWithoutMatch(1, *m_category, 1);
    QStringList ids;
    if (unmatched->RecordCount() > 0)
        for (unmatched->MoveFirst(); !unmatched->Eof(); unmatched->MoveNext())
            ids << (unmatched->Value(1).isNull() ? QStringLiteral("<NULL>") : unmatched->Text(1));
    EXPECT_EQ(ids, m_raw->Query(QStringLiteral("SELECT Object_ID FROM Main AS m WHERE NOT EXISTS "
                                               "(SELECT 1 FROM Category AS c WHERE c.Object_ID = "
                                               "m.Object_ID) AND ?1 = ?1 ORDER BY rowid"),
                                QString()));
    // M-1, M-2 and M-3 are classified and drop out. The NULL Object_ID in Category does not empty
    // the result, as it would with NOT IN.
    EXPECT_EQ(ids, (QStringList{"M-4", "m-1", "", "<NULL>"}));
}

// Many keys over a long table are looked up in one pass on several
// connections: for every key the first row of the set that has it, as SQL
// finds it, whether the recordset's rows are read yet or not, for a
// filtered set and with rows added through another recordset meanwhile.
TEST_P(LookupTest, ManyKeysOverALongTableAsSqlFindsThem) {
    SCOPED_TRACE(GetParam().name);
    // Without an index, keys held twice: the first row must win.
    m_raw->Exec(GetParam().indexed
                    ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                      "30000) INSERT INTO Main SELECT '名' || i, 'X-' || i, CASE WHEN i % 3 = 0 "
                      "THEN NULL ELSE 'e' END FROM n;"
                      "INSERT INTO Main VALUES (7, 'N-7', 'e'), ('数', 12, 'e');"
                    : "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                      "30000) INSERT INTO Main SELECT '名' || i, 'X-' || (i % 20000), CASE WHEN i "
                      "% 3 = 0 THEN NULL ELSE 'e' END FROM n;"
                      "INSERT INTO Main VALUES ('遠', 'M-1', 'e'), (7, 'N-7', 'e'), ('数', 12, "
                      "'e');");
    // X-0 exists just in the file without indexes, where i = 20000 gives it, and X-20000 just in
    // the indexed one.
    QStringList keys{"M-1", "M-4", "M-9", "m-1", "", "12", "N-7", "X-0", "X-19999", "X-20000"};
    for (int i = 1; i < 30000; i += 7) keys << QStringLiteral("X-%1").arg(i);
    keys << "X-1"
         << "M-1";  // listed twice

    auto unread = m_db->OpenRecordset(QStringLiteral("Main"));
    auto read = m_db->OpenRecordset(QStringLiteral("Main"));
    // Going to the last row makes this set read its rows, unlike the one above.
    read->MoveLast();
    m_main->SetFilter(QStringLiteral("Explanation = 'e'"));
    auto filtered = m_main->OpenRecordset();
    Add(*m_db->OpenRecordset(QStringLiteral("Main")), {"後", "Y-8", "e"});
    // The row just added has the highest rowid, so one less is the last row the sets had when
    // opened. Without indexes, 7 + 30000 + 3 rows take rowids 1 to 30010, the new one 30011, and
    // this is "30010".
    const QString before =
        m_raw->Query(QStringLiteral("SELECT max(rowid) - 1 FROM Main WHERE ?1 = ?1"), QString())
            .front();

    // Each where describes its set's rows to SQL. The bound text is compared as a number, because
    // rowid is an integer column.
    const struct {
        const char* name;
        std::shared_ptr<Recordset> rs;
        const char* where;
    } sets[] = {{"not read yet", unread, "rowid <= ?1"},
                {"read", read, "rowid <= ?1"},
                {"filtered", filtered, "rowid <= ?1 AND Explanation = 'e'"}};
    for (const auto& set : sets) {
        SCOPED_TRACE(set.name);
        QHash<QString, QString> firstName;
        // The typeof test also drops a NULL Object_ID, which would make the joined text NULL and
        // leave no tab to split at.
        for (const QString& row : m_raw->Query(
                 QStringLiteral("SELECT Object_ID || char(9) || ifnull(Name, '<NULL>') FROM Main "
                                "WHERE typeof(Object_ID) = 'text' AND %1 ORDER BY rowid")
                     .arg(QString::fromLatin1(set.where)),
                 before)) {
            const qsizetype tab = row.indexOf(u'\t');
            // Rows come in rowid order and insert() would replace an earlier name, so the check
            // keeps the first. Without indexes, X-15 is held by rows 15 and 20015 of the series:
            // unfiltered sets give 名15, but the filtered one gives 名20015, as row 15 has a NULL
            // Explanation.
            if (!firstName.contains(row.left(tab)))
                firstName.insert(row.left(tab), row.mid(tab + 1));
        }
        const auto names = set.rs->LookUp(1, 0, keys);
        ASSERT_EQ(names.size(), std::size_t(keys.size()));
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const auto& found = names[std::size_t(i)];
            // Stops at a mismatch, so that a missing answer is not read below.
            ASSERT_EQ(found.has_value(), firstName.contains(keys[i])) << keys[i].toStdString();
            if (!found) continue;
            EXPECT_EQ(found->isNull() ? QStringLiteral("<NULL>") : found->toString(),
                      firstName.value(keys[i]))
                << keys[i].toStdString();
        }
    }
}

// Test name suffixes may not hold spaces or commas, so the lambda supplies plain words instead of
// FileKind's name.
INSTANTIATE_TEST_SUITE_P(Files, LookupTest,
                         ::testing::Values(FileKind{"made elsewhere, no index", false},
                                           FileKind{"the program's, indexed", true}),
                         [](const auto& info) { return info.param.indexed ? "Indexed" : "Plain"; });

}  // namespace
