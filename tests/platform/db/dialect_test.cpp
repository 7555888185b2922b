// The program's creation statements on SQLite: the tables, columns and
// constraints as written, and the engine refusing what Jet refused.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include "dbtest.h"
#include "platform/db/dberrors.h"
#include "platform/db/dialect.h"

using namespace dbtest;
using platform::db::CreatedTableName;
using platform::db::TranslateCreateStatement;

namespace {

// Compares the whole translated text, so quoting, spacing and order all count. TEXT(n) keeps its
// size in the declared type and also gets a CHECK, because SQLite itself ignores declared sizes:
// Name TEXT(50) would otherwise take 51 characters. The closing semicolon is dropped.
TEST(Dialect, TranslatesTheJetForm) {
    EXPECT_EQ(TranslateCreateStatement(kMain),
              R"(CREATE TABLE "Main" ("Name" TEXT(50) CHECK (length("Name") <= 50), )"
              R"("Object_ID" TEXT(12) CHECK (length("Object_ID") <= 12), )"
              R"("Explanation" TEXT(255) CHECK (length("Explanation") <= 255), )"
              R"(CONSTRAINT "Main_Index" UNIQUE ("Object_ID")))");
    // MEMO has no size, so it becomes plain TEXT with no CHECK.
    EXPECT_EQ(TranslateCreateStatement(kRefDoc),
              R"(CREATE TABLE "RefDoc" ("Name" TEXT(50) CHECK (length("Name") <= 50), )"
              R"("Object_ID" TEXT(12) CHECK (length("Object_ID") <= 12), "Explanation" TEXT, )"
              R"(CONSTRAINT "RefDoc_Index" UNIQUE ("Object_ID")))");
    // This statement ends in a blank instead of a semicolon and has no constraint; both are
    // accepted.
    EXPECT_EQ(TranslateCreateStatement(kOpenApp),
              R"(CREATE TABLE "OpenApp" ("AppName" TEXT(50) CHECK (length("AppName") <= 50), )"
              R"("Path" TEXT(255) CHECK (length("Path") <= 255)))");
}

// Keywords match in any case, while the name comes back as written. A statement that creates no
// table gives an empty string, not a Failure.
TEST(Dialect, TableNameOfAStatement) {
    EXPECT_EQ(CreatedTableName(kCategoryId), "Category_ID");
    EXPECT_EQ(CreatedTableName(kOpenApp), "OpenApp");
    EXPECT_EQ(CreatedTableName("create table x (a TEXT(1))"), "x");
    EXPECT_EQ(CreatedTableName("DROP TABLE Main"), "");
}

TEST(Dialect, RefusesOtherShapes) {
    // Sizes must lie in 1 to 255, so 0 and 256 fail while the 255 in kMain passes. A repeated
    // column, a constraint on an unknown column, a second statement after the semicolon and a name
    // already in quotes are refused as well.
    const char* shapes[] = {
        "CREATE TABLE X (A LONG)",
        "CREATE TABLE X A TEXT(5)",
        "CREATE TABLE X ()",
        "CREATE TABLE X (A TEXT(0))",
        "CREATE TABLE X (A TEXT(256))",
        "CREATE TABLE X (A TEXT(5), A TEXT(5))",
        "CREATE TABLE X (A TEXT(5), CONSTRAINT K UNIQUE (B))",
        "CREATE TABLE X (A TEXT(5), CONSTRAINT K PRIMARY KEY (A))",
        "CREATE TABLE X (A TEXT(5)); DROP TABLE Main",
        "CREATE TABLE X (A TEXT(5)",
        "CREATE TABLE \"X\" (A TEXT(5))",
    };
    for (const char* s : shapes)
        EXPECT_EQ(FailureOf([&] { TranslateCreateStatement(s); }), 3290) << s;
}

// Adds a look at the stored schema through the raw SQLite handle, so the checks do not depend on
// Recordset. The base class has already run all seven statements when a test body starts.
class DialectDb : public DbTest {
protected:
    // name|type of each column, in order.
    QStringList Columns(const QString& table) {
        QStringList out;
        const QByteArray sql =
            ("SELECT name, type FROM pragma_table_info('" + table + "')").toUtf8();
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db->handle(), sql.constData(), -1, &stmt, nullptr);
        // The text pointers last only until the next step or finalize, so each value is copied
        // into a QString at once. If the prepare fails, stmt stays null, the loop does not run and
        // the empty list fails the caller's comparison.
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) +
                       "|" +
                       QString::fromUtf8(
                           reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        sqlite3_finalize(stmt);
        return out;
    }
};

TEST_F(DialectDb, TablesAndColumnsAsWritten) {
    // Tables are listed in the order they were created, which is the order of AllStatements.
    EXPECT_EQ(m_db->TableDefs(), QStringList({"Main", "RefDoc", "RefFile", "OpenApp", "Link",
                                              "Category_ID", "Category"}));
    EXPECT_EQ(Columns("Main"),
              QStringList({"Name|TEXT(50)", "Object_ID|TEXT(12)", "Explanation|TEXT(255)"}));
    EXPECT_EQ(Columns("RefDoc"),
              QStringList({"Name|TEXT(50)", "Object_ID|TEXT(12)", "Explanation|TEXT"}));
    EXPECT_EQ(Columns("OpenApp"), QStringList({"AppName|TEXT(50)", "Path|TEXT(255)"}));
    EXPECT_EQ(Columns("Link"), QStringList({"Link_Object_ID|TEXT(12)", "Object_ID|TEXT(12)"}));
    EXPECT_EQ(Columns("Category_ID"), QStringList({"Category_ID|TEXT(50)", "Name|TEXT(50)"}));
    EXPECT_EQ(Columns("Category"), QStringList({"Category_ID|TEXT(50)", "Object_ID|TEXT(50)"}));
    // the named constraints are kept in the stored definitions
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(m_db->handle(),
                       "SELECT sql FROM sqlite_master WHERE type='table' ORDER BY rowid", -1, &stmt,
                       nullptr);
    QStringList sql;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        sql << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    // Six names for seven tables, since OpenApp has no constraint.
    for (const char* name : {"Main_Index", "RefDoc_Index", "RefFile_Index", "Link_Index",
                             "Category_ID_Index", "Category_Index"})
        EXPECT_TRUE(sql.join("\n").contains(QString("CONSTRAINT \"%1\" UNIQUE").arg(name))) << name;
}

TEST_F(DialectDb, TooLongTextIsRefused) {
    auto rs = m_db->OpenRecordset("Main");
    // Each of these characters takes three bytes in UTF-8, so the 150 bytes fit TEXT(50) only
    // because length() counts characters.
    const QString fifty(50, QChar(u'あ'));
    Add(*rs, {fifty, "M-1", QString(255, 'x')});  // sizes count characters
    EXPECT_EQ(FailureOf([&] { Add(*rs, {fifty + "x", "M-2", ""}); }), 3163);
    // The identifier has 13 characters, one more than Object_ID allows.
    EXPECT_EQ(FailureOf([&] { Add(*rs, {"n", "M-3456789012X", ""}); }), 3163);
    EXPECT_EQ(FailureOf([&] { Add(*rs, {"n", "M-3", QString(256, 'x')}); }), 3163);
    auto app = m_db->OpenRecordset("OpenApp");
    EXPECT_EQ(FailureOf([&] { Add(*app, {"a", QString(256, 'p')}); }), 3163);
    // The open recordset must not count a refused row, and a new one shows that the table holds
    // none either.
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(m_db->OpenRecordset("Main")->RecordCount(), 1);
}

TEST_F(DialectDb, DuplicateIsRefused) {
    auto rs = m_db->OpenRecordset("Main");
    Add(*rs, {"a", "M-1", ""});
    EXPECT_EQ(FailureOf([&] { Add(*rs, {"b", "M-1", ""}); }), 3022);
    auto link = m_db->OpenRecordset("Link");
    // The constraint covers the pair, so the same two identifiers in swapped roles make a
    // different row; only the exact repeat below is refused.
    Add(*link, {"M-2", "M-1"});
    Add(*link, {"M-1", "M-2"});
    EXPECT_EQ(FailureOf([&] { Add(*link, {"M-2", "M-1"}); }), 3022);
    auto cat = m_db->OpenRecordset("Category");
    // One object may stand in several categories; again only the full pair must be unique.
    Add(*cat, {"A", "M-1"});
    Add(*cat, {"A-1", "M-1"});
    EXPECT_EQ(FailureOf([&] { Add(*cat, {"A", "M-1"}); }), 3022);
    EXPECT_EQ(Walk(*rs), QStringList({"M-1"}));
    EXPECT_EQ(link->RecordCount(), 2);
    EXPECT_EQ(cat->RecordCount(), 2);
}

// The leading zeros reveal a conversion: a column with numeric affinity would store 00123 as 123.
// SQLite would give a column declared MEMO that affinity, which is why the translation to TEXT
// matters.
TEST_F(DialectDb, TextStaysText) {
    auto doc = m_db->OpenRecordset("RefDoc");
    Add(*doc, {"00123", "00123", "00123"});
    auto again = m_db->OpenRecordset("RefDoc");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again->Value(i).typeId(), QMetaType::QString) << i;
        EXPECT_EQ(again->Value(i).toString(), "00123") << i;
    }
    sqlite3_stmt* stmt = nullptr;
    // typeof reports the storage class in the file, which the QString type seen above could hide.
    sqlite3_prepare_v2(m_db->handle(), "SELECT typeof(Explanation) FROM RefDoc", -1, &stmt,
                       nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "text");
    sqlite3_finalize(stmt);
}

TEST_F(DialectDb, ExecuteRefusals) {
    EXPECT_EQ(FailureOf([&] { m_db->Execute(kMain); }), 3010);
    // Table names are compared without regard to case, so main collides with Main.
    EXPECT_EQ(FailureOf([&] { m_db->Execute("CREATE TABLE main (A TEXT(5))"); }), 3010);
    EXPECT_EQ(FailureOf([&] { m_db->Execute("CREATE TABLE X (A LONG)"); }), 3290);
    EXPECT_EQ(FailureOf([&] { m_db->Execute("DROP TABLE Main"); }), 3290);
    EXPECT_EQ(FailureOf([&] { m_db->Execute("DELETE FROM Main"); }), 3290);
    // The first half alone would be a valid index statement; the text after the semicolon makes
    // the whole call fail.
    EXPECT_EQ(FailureOf([&] { m_db->Execute("CREATE INDEX i ON Main (Name); DROP TABLE Main"); }),
              3290);
    EXPECT_EQ(FailureOf([&] { m_db->Execute("CREATE UNIQUE INDEX i ON Main (Name)"); }), 3290);
    // Still seven: no refused call created X or dropped Main.
    EXPECT_EQ(m_db->TableDefs().size(), 7);
}

TEST_F(DialectDb, LookupIndexesAsTheyStand) {
    m_db->Execute("CREATE INDEX Category_Object ON Category (Object_ID);");
    m_db->Execute("CREATE INDEX Link_Link ON Link (Link_Object_ID)");
    sqlite3_stmt* stmt = nullptr;
    // Filtered by name because SQLite also lists the automatic indexes behind the UNIQUE
    // constraints as type index.
    sqlite3_prepare_v2(m_db->handle(),
                       "SELECT count(*) FROM sqlite_master WHERE type='index' AND name IN "
                       "('Category_Object', 'Link_Link')",
                       -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 2);
    sqlite3_finalize(stmt);
    EXPECT_EQ(m_db->TableDefs().size(), 7);
    // an index is no constraint
    Fill("Category", {{"A", "M-1"}, {"B", "M-1"}});
}

}  // namespace
