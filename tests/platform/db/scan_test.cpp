// The scan of whole tables on worker threads: the same rows in the same
// order as one pass on the program's own connection and as a filtered
// recordset, what the workers see of the file, and when they are not used.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "dbtest.h"
#include "platform/busy.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/db/scan.h"
#include "platform/db/transaction.h"

using namespace dbtest;
using platform::db::CompileCriteria;
using platform::db::ParallelScan;
using platform::db::ParallelScanFile;
using platform::db::ScanHits;
using platform::db::ScanOnConnection;
using platform::db::ScanTable;

namespace {

const std::vector<QString> kTables{"Main", "RefDoc", "RefFile"};

// "Name or Explanation contains text", as the search writes it.
QString Contains(const QString& text) {
    QString value = text;
    value.replace(u'\'', QLatin1String("''"));
    const QString pattern = QStringLiteral("'*") + value + QStringLiteral("*'");
    return QStringLiteral("Name Like ") + pattern + QStringLiteral(" OR Explanation Like ") +
           pattern;
}

// Object_ID and Name of each hit, as "id name".
QStringList Listed(const ScanHits& hits) {
    QStringList out;
    for (const auto& row : hits.values) out << row[1].toString() + u' ' + row[0].toString();
    return out;
}

class ScanTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Enough rows for many small ranges, with gaps where rows were
        // deleted; the interesting texts spread over the ranges.
        const QStringList names{"カタログ", "ＡＢＣ", "O'Brien", "設計書", "abc",
                                "ｶﾀﾛｸﾞ表",  "が",     "x*y",     "用語",   "Ａ'"};
        const QStringList texts{"商品の一覧", "画面の設計",   "人名",     "ステップ", "未入力",
                                "かﾞ",        "ＡＢＣの説明", "abc 会議", "",         "q?r"};
        for (const QString& table : kTables) {
            QList<QVariantList> rows;
            for (int i = 0; i < 47; ++i)
                rows.push_back(
                    {names[(i * 7 + table.size()) % names.size()],
                     QStringLiteral("%1-%2").arg(table.left(1)).arg(i, 3, 10, QChar(u'0')),
                     i % 11 == 5 ? QVariant() : QVariant(texts[i % texts.size()])});
            Fill(table, rows);
            auto rs = m_db->OpenRecordset(table);
            for (int i = 0; i < 3; ++i) {
                rs->MoveFirst();
                for (int k = 0; k < 5 + 9 * i; ++k) rs->MoveNext();
                rs->Delete();
            }
        }
    }

    std::vector<ScanTable> Request(const QString& criteria) {
        std::vector<ScanTable> tables;
        for (const QString& table : kTables) {
            auto rs = m_db->OpenRecordset(table);
            tables.push_back({table,
                              CompileCriteria(criteria, rs->columns()),
                              {"Name", "Object_ID"},
                              "Object_ID",
                              {},
                              {},
                              {}});
        }
        return tables;
    }

    // The Object_IDs that a filtered recordset of the table holds.
    QStringList Filtered(const QString& table, const QString& criteria) {
        auto rs = m_db->OpenRecordset(table);
        rs->SetFilter(criteria);
        auto hits = rs->OpenRecordset();
        return Walk(*hits);
    }
};

TEST_F(ScanTest, WorkersFindWhatOnePassAndTheFilterFindInTheSameOrder) {
    struct Case {
        QString text;
        int hits;  // over the three tables
    };
    const std::vector<Case> cases{
        {"a", -1},          {"の", -1},    {"見つからない", 0}, {"'", -1},   {"O'B", -1},
        {"' OR 'a'='a", 0}, {"ｶﾀﾛｸﾞ", -1}, {"カタログ", -1},    {"abc", -1}, {"ＡＢＣ", -1},
        {"*", -1},          {"x*y", -1},   {"?", -1},           {"が", -1},  {"[", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString criteria = Contains(c.text);
        const auto one = ScanOnConnection(*m_db, Request(criteria));
        for (const int threads : {1, 4}) {
            for (const std::int64_t rangeRows : {3, 1000}) {
                ParallelScan scan(ParallelScanFile(*m_db), Request(criteria),
                                  {.threads = threads, .rangeRows = rangeRows});
                const auto many = scan.Run();
                ASSERT_EQ(many.size(), kTables.size());
                for (std::size_t t = 0; t < kTables.size(); ++t) {
                    EXPECT_EQ(many[t].rowids, one[t].rowids);
                    EXPECT_EQ(Listed(many[t]), Listed(one[t]));
                    EXPECT_TRUE(many[t].repeated.empty());
                }
            }
        }
        int total = 0;
        for (std::size_t t = 0; t < kTables.size(); ++t) {
            QStringList ids;
            for (const auto& row : one[t].values) ids << row[1].toString();
            EXPECT_EQ(ids, Filtered(kTables[t], criteria));
            total += int(ids.size());
        }
        if (c.hits >= 0)
            EXPECT_EQ(total, c.hits);
        else
            EXPECT_GT(total, 0);
    }
}

// Width and letter case are ignored on both sides, as the filter does.
TEST_F(ScanTest, WidthAndCaseAreIgnored) {
    const auto names = [&](const QString& text) {
        ParallelScan scan(ParallelScanFile(*m_db),
                          Request(QStringLiteral("Name Like '*") + text + QStringLiteral("*'")),
                          {.threads = 3, .rangeRows = 4});
        QStringList out;
        for (const ScanHits& hits : scan.Run())
            for (const auto& row : hits.values) out << row[0].toString();
        out.removeDuplicates();
        out.sort();
        return out;
    };
    EXPECT_EQ(names("ｶﾀﾛｸﾞ"), (QStringList{"カタログ", "ｶﾀﾛｸﾞ表"}));
    EXPECT_EQ(names("abc"), (QStringList{"abc", "ＡＢＣ"}));
}

// Values held by more than one row, NULL aside, as the column compares
// them: exactly, or each spelling under a comparison that ignores case.
TEST_F(ScanTest, RepeatedValuesOfAColumnAreListedAsTheColumnComparesThem) {
    const QList<QVariantList> rows{{"a1", "M-1", "x"},      {"a2", "M-2", "x"},
                                   {"a3", "M-1", "y"},      {"a4", QVariant(), "x"},
                                   {"a5", QVariant(), "x"}, {"a6", "m-1", "x"}};
    const QList<QVariantList> distinct{{"a1", "M-1", "x"}, {"a2", "M-2", "x"}, {"a6", "m-1", "x"}};
    const QString anyCase =
        QStringLiteral("Name TEXT, Object_ID TEXT COLLATE NOCASE, Explanation TEXT");
    struct Case {
        QString table;
        QString columns;
        QString index;  // made after the table, when set
        QList<QVariantList> rows;
        QStringList listed;
        QStringList repeated;
    };
    const std::vector<Case> cases{
        {"Exact",
         "Name TEXT, Object_ID TEXT, Explanation TEXT",
         {},
         rows,
         {"M-1 a1", "M-2 a2", " a4", " a5", "m-1 a6"},
         {"M-1"}},
        {"AnyCase",
         anyCase,
         {},
         rows,
         {"M-1 a1", "M-2 a2", " a4", " a5", "m-1 a6"},
         {"M-1", "M-1", "m-1"}},
        // An index that compares otherwise than the column rules nothing out.
        {"AnyCaseIndexed",
         anyCase,
         "CREATE UNIQUE INDEX AnyCaseIndexed_Id ON AnyCaseIndexed (Object_ID COLLATE BINARY)",
         distinct,
         {"M-1 a1", "M-2 a2", "m-1 a6"},
         {"M-1", "m-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        platform::db::detail::ExecuteOnce(
            m_db->handle(), QStringLiteral("CREATE TABLE %1 (%2)").arg(c.table, c.columns));
        if (!c.index.isEmpty()) platform::db::detail::ExecuteOnce(m_db->handle(), c.index);
        Fill(c.table, c.rows);
        const std::vector<ScanTable> tables{
            {c.table,
             CompileCriteria(Contains("x"), {"Name", "Object_ID", "Explanation"}),
             {"Name", "Object_ID"},
             "Object_ID",
             {},
             {},
             {}}};
        const auto one = ScanOnConnection(*m_db, tables);
        ParallelScan scan(ParallelScanFile(*m_db), tables, {.threads = 2, .rangeRows = 2});
        const auto many = scan.Run();
        for (const auto* hits : {&one[0], &many[0]}) {
            EXPECT_EQ(Listed(*hits), c.listed);
            QStringList repeated;
            for (const QVariant& v : hits->repeated) repeated << v.toString();
            repeated.sort();
            EXPECT_EQ(repeated, c.repeated);
        }
    }
}

// Every write of the program is committed at once, so a worker connection
// sees it; inside an open transaction it would not, and the scan is then
// the connection's own.
TEST_F(ScanTest, WorkersSeeWhatIsCommittedAndAreNotUsedInsideATransaction) {
    const QString criteria = Contains("新しい");
    auto rs = m_db->OpenRecordset("RefDoc");
    Add(*rs, {"新しい文献", "R-900", "本文"});
    ParallelScan scan(ParallelScanFile(*m_db), Request(criteria), {.threads = 2, .rangeRows = 5});
    const auto many = scan.Run();
    EXPECT_EQ(Listed(many[1]), QStringList{"R-900 新しい文献"});

    EXPECT_EQ(ParallelScanFile(*m_db), m_path);
    {
        platform::db::Transaction t(*m_db);
        Add(*rs, {"新しい定義", "R-901", ""});
        EXPECT_TRUE(ParallelScanFile(*m_db).isEmpty());
        const auto own = ScanOnConnection(*m_db, Request(criteria));
        EXPECT_EQ(Listed(own[1]), (QStringList{"R-900 新しい文献", "R-901 新しい定義"}));
    }
    EXPECT_EQ(ParallelScanFile(*m_db), m_path);
}

sqlite3* g_connection = nullptr;
int g_between = 0;       // calls of the hook
int g_midStatement = 0;  // of them, while a statement of the connection was running
QByteArray g_file;       // another connection writes to it between the first two ranges
int g_otherWrite = -1;   // and what SQLite said to it
void CountBetween() {
    if (g_between++ == 0 && !g_file.isEmpty()) {
        sqlite3* other = nullptr;
        sqlite3_open_v2(g_file.constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
        g_otherWrite = sqlite3_exec(other,
                                    "INSERT INTO RefDoc (rowid, Name, Object_ID, Explanation) "
                                    "VALUES (50000, '後の設計書', 'R-951', '')",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(other);
    }
    for (sqlite3_stmt* s = sqlite3_next_stmt(g_connection, nullptr); s;
         s = sqlite3_next_stmt(g_connection, s))
        if (sqlite3_stmt_busy(s)) ++g_midStatement;
}

// The pass on the program's own connection runs on the interface's thread:
// it lets the windows paint between ranges of rowids, with no statement of
// the connection running then, and finds the same rows in the same order,
// of one state of the file: another connection's commit waits for its end.
TEST_F(ScanTest, ThePassOnTheOwnConnectionLetsTheWindowsPaintBetweenItsRanges) {
    platform::db::detail::ExecuteOnce(
        m_db->handle(), QStringLiteral("INSERT INTO RefDoc (rowid, Name, Object_ID, Explanation) "
                                       "VALUES (40000, '遠い設計書', 'R-950', '')"));
    g_connection = m_db->handle();
    g_file = m_path.toUtf8();
    g_between = g_midStatement = 0;
    const platform::BusyHook before = platform::SetWhileBusy(&CountBetween);
    const QString criteria = Contains("設計");
    const auto own = ScanOnConnection(*m_db, Request(criteria));
    platform::SetWhileBusy(before);
    g_file.clear();
    EXPECT_GT(g_between, 0);
    EXPECT_EQ(g_midStatement, 0);
    EXPECT_EQ(g_otherWrite, SQLITE_BUSY);
    for (std::size_t t = 0; t < kTables.size(); ++t) {
        QStringList ids;
        for (const auto& row : own[t].values) ids << row[1].toString();
        EXPECT_EQ(ids, Filtered(kTables[t], criteria));
    }
    EXPECT_EQ(Listed(own[1]).last(), QStringLiteral("R-950 遠い設計書"));
}

// Another connection commits between the planning and the ranges: the
// scan is made again, and lists the rows of the file as it is now, all of
// them, as one pass gives them.
TEST_F(ScanTest, ACommitDuringTheScanGivesTheRowsOfOneStateOfTheFile) {
    const QString criteria = Contains("新しい");
    int plans = 0;
    ParallelScan scan(ParallelScanFile(*m_db), Request(criteria),
                      {.threads = 2, .rangeRows = 2, .afterPlanning = [&] {
                           if (++plans > 1) return;
                           sqlite3* other = nullptr;
                           sqlite3_open_v2(m_path.toUtf8().constData(), &other,
                                           SQLITE_OPEN_READWRITE, nullptr);
                           // Beyond the last planned rowid, and in a range already planned.
                           sqlite3_exec(other,
                                        "INSERT INTO RefDoc VALUES ('新しい文献', 'R-902', '本文');"
                                        "UPDATE Main SET Name = '新しい定義' WHERE rowid = 1;",
                                        nullptr, nullptr, nullptr);
                           sqlite3_close(other);
                       }});
    const auto hits = scan.Run();
    EXPECT_EQ(plans, 2);
    const auto once = ScanOnConnection(*m_db, Request(criteria));
    ASSERT_EQ(hits.size(), once.size());
    for (std::size_t t = 0; t < hits.size(); ++t) EXPECT_EQ(Listed(hits[t]), Listed(once[t]));
    EXPECT_EQ(Listed(hits[1]), QStringList{"R-902 新しい文献"});
    EXPECT_EQ(Listed(hits[0]).size(), 1);
}

// The ranges the scans read: every rowid once, in order, also at the ends of
// the rowids, where their span does not fit a signed number.
TEST(RowidRanges, CoverTheRowidsOnceInOrder) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    const struct {
        std::int64_t lo, hi;
        std::uint64_t step;
        Ranges ranges;
    } cases[] = {
        {1, 10, 4, {{1, 4}, {5, 8}, {9, 10}}},
        {1, 8, 4, {{1, 4}, {5, 8}}},
        {-3, 2, 100, {{-3, 2}}},
        {7, 7, 1, {{7, 7}}},
        {5, 4, 1, {}},
        {kMin, kMax, std::uint64_t(1) << 63, {{kMin, -1}, {0, kMax}}},
        {kMax - 2, kMax, 2, {{kMax - 2, kMax - 1}, {kMax, kMax}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::db::detail::SplitRowids(c.lo, c.hi, c.step), c.ranges)
            << c.lo << ".." << c.hi << " by " << c.step;
}

// Rows at both ends of the rowids are found by the workers as by one pass.
TEST_F(ScanTest, RowsAtTheEndsOfTheRowidsAreScanned) {
    ASSERT_EQ(sqlite3_exec(m_db->handle(),
                           "INSERT INTO RefDoc (rowid, Name, Object_ID, Explanation) VALUES "
                           "(-9223372036854775808, '端の文献', 'R-900', ''),"
                           "(9223372036854775807, '端の文献', 'R-901', '')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const QString criteria = Contains("端の");
    ParallelScan scan(ParallelScanFile(*m_db), Request(criteria), {.threads = 3});
    const auto hits = scan.Run();
    EXPECT_EQ(Listed(hits[1]), (QStringList{"R-900 端の文献", "R-901 端の文献"}));
    EXPECT_EQ(Listed(ScanOnConnection(*m_db, Request(criteria))[1]), Listed(hits[1]));
}

TEST_F(ScanTest, AFileThatCannotBeOpenedOrACancelFailsTheScan) {
    ParallelScan missing(path("none.mdb"), Request(Contains("a")), {.threads = 2, .rangeRows = 0});
    EXPECT_EQ(FailureOf([&] { missing.Run(); }), platform::db::err::CannotOpenFile);

    ParallelScan cancelled(ParallelScanFile(*m_db), Request(Contains("a")),
                           {.threads = 2, .rangeRows = 1});
    cancelled.Cancel();
    EXPECT_EQ(FailureOf([&] { cancelled.Run(); }), platform::db::err::EngineFailure);
    EXPECT_TRUE(cancelled.Finished());
}

}  // namespace

namespace {

// The scan tells the state of the file its hits were read from; every
// commit afterwards, of this connection or another, makes the file's
// version differ from it, and a read alone does not.
TEST_F(ScanTest, TheHitsTellTheVersionOfTheFileTheyWereReadFrom) {
    ParallelScan scan(ParallelScanFile(*m_db), Request(Contains("a")), {.threads = 2});
    scan.Run();
    const std::uint32_t read = scan.FileVersion();
    EXPECT_EQ(m_db->FileVersion(), read);
    Filtered("Main", Contains("a"));
    EXPECT_EQ(m_db->FileVersion(), read);

    auto rs = m_db->OpenRecordset("Main");
    rs->MoveFirst();
    rs->Delete();
    const std::uint32_t own = m_db->FileVersion();
    EXPECT_NE(own, read);

    auto other = platform::db::Database::Open(m_path);
    platform::db::detail::ExecuteOnce(other->handle(), "DELETE FROM RefDoc WHERE rowid = 1");
    EXPECT_NE(m_db->FileVersion(), own);
}

}  // namespace

namespace {

// Rows limited to given keys: looked up key by key where an index leads with
// the key column, found by the ranges where none does, both giving what the
// unrestricted scan gives for those keys, in rowid order, each row once;
// each kept row shaped on its worker.
TEST_F(ScanTest, AScanLimitedToKeysGivesTheRowsOfThoseKeysInTableOrder) {
    struct Case {
        QString table;
        QString index;
    };
    const std::vector<Case> cases{
        {"Keyed", "CREATE INDEX Keyed_Id ON Keyed (Object_ID)"},
        {"Unkeyed", ""},
        // An index that compares otherwise than "=" on the column is no way in.
        {"OtherCase", "CREATE INDEX OtherCase_Id ON OtherCase (Object_ID COLLATE NOCASE)"},
    };
    const QList<QVariantList> rows{{"x1", "M-3", "e"},     {"x2", "M-1", "e"}, {"y3", "M-2", "x"},
                                   {"x4", "M-1", "e"},     {"z5", "M-4", "z"}, {"x6", "m-1", "e"},
                                   {"x7", QVariant(), "e"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.toStdString());
        platform::db::detail::ExecuteOnce(
            m_db->handle(),
            QStringLiteral("CREATE TABLE %1 (Name TEXT, Object_ID TEXT, Explanation TEXT)")
                .arg(c.table));
        if (!c.index.isEmpty()) platform::db::detail::ExecuteOnce(m_db->handle(), c.index);
        Fill(c.table, rows);
        ScanTable table{
            c.table,
            CompileCriteria(Contains("x"), {"Name", "Object_ID", "Explanation"}),
            {"Name", "Object_ID"},
            {},
            "Object_ID",
            std::make_shared<std::vector<QString>>(
                std::vector<QString>{"M-1", "M-2", "M-9", "M-1", "M-4"}),
            [](std::vector<QVariant>& row) { row.push_back(row[0].toString() + u'!'); }};
        const auto one = ScanOnConnection(*m_db, {table});
        ParallelScan scan(ParallelScanFile(*m_db), {table}, {.threads = 3, .rangeRows = 2});
        const auto many = scan.Run();
        for (const auto* hits : {&one[0], &many[0]}) {
            EXPECT_EQ(Listed(*hits), (QStringList{"M-1 x2", "M-2 y3", "M-1 x4"}));
            EXPECT_EQ(hits->rowids, (std::vector<std::int64_t>{2, 3, 4}));
            for (const auto& row : hits->values) {
                ASSERT_EQ(row.size(), 3u);
                EXPECT_EQ(row[2].toString(), row[0].toString() + u'!');
            }
        }
        // No key: no row.
        table.keys = std::make_shared<std::vector<QString>>();
        EXPECT_TRUE(ScanOnConnection(*m_db, {table})[0].rowids.empty());
        ParallelScan none(ParallelScanFile(*m_db), {table}, {.threads = 2, .rangeRows = 2});
        EXPECT_TRUE(none.Run()[0].rowids.empty());
    }
}

}  // namespace
