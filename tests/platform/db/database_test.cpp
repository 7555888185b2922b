// Creating and opening knowledge-base files: the marks of a new file, the
// refusals with their numbers, a file that is never changed by opening it,
// and every write on disk at once.

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <utility>
#include <vector>

#include "dbtest.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/db/tablestate.h"
#include "platform/db/transaction.h"

using namespace dbtest;
using platform::db::Database;
using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

// Raw SQLite on the file, as another program writes it; the file is made
// when there is none.
void Exec(const QString& file, const QString& sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(other);
}

// The names in the folder of a file: what is left beside it.
QStringList Beside(const QString& file) {
    return QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The bytes and the modification time of a file.
std::pair<QByteArray, std::pair<long, long>> Stamp(const QString& file) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    return {ReadAll(file), {long(st.st_mtim.tv_sec), long(st.st_mtim.tv_nsec)}};
}

// One value of a query on a second, independent connection to the file.
QString Peek(const QString& file, const char* sql) {
    // Opened read-only, so looking at the file can neither create it nor change it.
    sqlite3* other = nullptr;
    EXPECT_EQ(
        sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // Stays as it is when the query fails or has no row, which keeps those cases apart from an
    // empty value.
    QString out = "<none>";
    if (sqlite3_prepare_v2(other, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // The statement has to go before the connection, because sqlite3_close refuses to close while
    // one is still open. Finalizing a null statement does nothing, so a failed prepare needs no
    // branch.
    sqlite3_finalize(stmt);
    sqlite3_close(other);
    return out;
}

// Asks the connection of db itself. The synchronous setting belongs to a connection and is not
// stored in the file, so Peek could not show it.
QString Pragma(Database& db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    QString out;
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

using DatabaseFile = testsupport::TempDirTest;

// The marks are read three times: through the connection that made the file, through an
// independent one after the first has closed, and after reopening. The synchronous level is
// checked again on the reopened file because each connection has to set it anew.
TEST_F(DatabaseFile, CreateMarksTheFile) {
    const QString file = path("new.mdb");
    {
        auto db = Database::Create(file, kLocale);
        EXPECT_EQ(db->path(), file);
        EXPECT_EQ(db->ApplicationId(), 0x4C525658);
        EXPECT_EQ(db->UserVersion(), 1);
        EXPECT_EQ(Pragma(*db, "PRAGMA journal_mode"), "delete");
        EXPECT_EQ(Pragma(*db, "PRAGMA synchronous"), "2");  // FULL
        EXPECT_TRUE(db->TableDefs().isEmpty());
    }
    // The length is given because the 16-byte header ends in a NUL, which a plain C string would
    // lose.
    EXPECT_TRUE(ReadAll(file).startsWith(QByteArray("SQLite format 3\0", 16)));
    EXPECT_EQ(Peek(file, "PRAGMA application_id"), QString::number(0x4C525658));
    EXPECT_EQ(Peek(file, "PRAGMA user_version"), "1");
    EXPECT_FALSE(QFile::exists(file + "-journal"));
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    auto reopened = Database::Open(file);
    EXPECT_EQ(reopened->ApplicationId(), 0x4C525658);
    EXPECT_EQ(Pragma(*reopened, "PRAGMA synchronous"), "2");
}

// Two kinds of refusal: 3204 when something already has that name, be it a file, a folder or a
// link, and 3051 when the file cannot be made at the given path.
TEST_F(DatabaseFile, CreateRefusals) {
    if (testsupport::RanAsUnprivilegedChild()) return;  // so the locked folder is refused too
    const QString existing = path("existing.mdb");
    const QByteArray bytes("not touched\n");
    WriteAll(existing, bytes);
    EXPECT_EQ(FailureOf([&] { Database::Create(existing, kLocale); }), 3204);
    EXPECT_EQ(ReadAll(existing), bytes);
    EXPECT_EQ(FailureOf([&] { Database::Create(dir(), kLocale); }), 3204);
    // QFile::exists follows links and reports a dangling one as absent, so a check built on it
    // alone would let Create make the link's target. The link must count as taken and the target
    // must stay missing.
    ASSERT_TRUE(QFile::link(path("nowhere"), path("dangling.mdb")));
    EXPECT_EQ(FailureOf([&] { Database::Create(path("dangling.mdb"), kLocale); }), 3204);
    EXPECT_FALSE(QFile::exists(path("nowhere")));

    EXPECT_EQ(FailureOf([&] { Database::Create(path("no/such/folder/x.mdb"), kLocale); }), 3051);
    // Here a regular file stands where the path needs a folder.
    EXPECT_EQ(FailureOf([&] { Database::Create(existing + "/x.mdb", kLocale); }), 3051);
    EXPECT_EQ(FailureOf([&] { Database::Create("", kLocale); }), 3051);
    if (geteuid() != 0) {  // root writes into any folder
        // Mode 0555 lets the folder be listed and entered but takes no new entries. The mode is
        // put back afterwards so that the folder can be written to again.
        QDir().mkdir(path("locked"));
        ::chmod(QFile::encodeName(path("locked")).constData(), 0555);
        EXPECT_EQ(FailureOf([&] { Database::Create(path("locked/x.mdb"), kLocale); }), 3051);
        ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
    }
}

// Each refused file, with its number; not a byte of it changes and nothing
// is made beside it.
TEST_F(DatabaseFile, OpenRefusalsLeaveTheFileAsItWas) {
    QByteArray header("SQLite format 3\0", 16);
    // A correct header followed by a fixed byte pattern, so a check of the first 16 bytes alone
    // would take it for a database.
    QByteArray garbage = header;
    for (int i = 0; i < 4096; ++i) garbage += char(i * 7 + 3);
    QByteArray badPageSize = header + QByteArray(4096 - 16, '\0');
    // The page size is stored in bytes 16 and 17 with the high byte first: 0x12 and 0x34 give
    // 4660.
    badPageSize[16] = char(0x12);  // page size 0x1234 is no power of two
    badPageSize[17] = char(0x34);
    const struct {
        const char* name;
        QByteArray bytes;
        long number;
    } cases[] = {
        {"empty.mdb", QByteArray(), 3343},
        {"text.mdb", "Standard Jet DB\nhello\n", 3343},
        {"short.mdb", QByteArray("SQLite f"), 3343},
        {"header-only.mdb", header, 3343},
        {"garbage.mdb", garbage, 3343},
        {"bad-page-size.mdb", badPageSize, 3343},
    };
    // The empty file matters most: SQLite itself takes a file of zero bytes as a new, empty
    // database, so Open has to refuse it on its own account.
    for (const auto& c : cases) {
        const QString file = path(c.name);
        WriteAll(file, c.bytes);
        EXPECT_EQ(FailureOf([&] { Database::Open(file); }), c.number) << c.name;
        EXPECT_EQ(ReadAll(file), c.bytes) << c.name;
        EXPECT_EQ(QFileInfo(file).size(), c.bytes.size()) << c.name;
    }
    EXPECT_EQ(FailureOf([&] { Database::Open(path("missing.mdb")); }), 3024);
    // SQLite's default way of opening creates a missing file, so the refusal must also leave
    // nothing behind.
    EXPECT_FALSE(QFile::exists(path("missing.mdb")));
    EXPECT_EQ(FailureOf([&] { Database::Open(path("no/folder/missing.mdb")); }), 3024);
    EXPECT_EQ(FailureOf([&] { Database::Open(""); }), 3024);
    QDir().mkdir(path("folder.mdb"));
    EXPECT_EQ(FailureOf([&] { Database::Open(path("folder.mdb")); }), 3051);
    EXPECT_TRUE(QDir(path("folder.mdb")).isEmpty());

    // A journal or other leftover would show up as an extra name. The folder is not listed, as
    // QDir::Files leaves folders out.
    QStringList names = QDir(dir()).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, QStringList({"bad-page-size.mdb", "empty.mdb", "garbage.mdb",
                                  "header-only.mdb", "short.mdb", "text.mdb"}));
}

TEST_F(DatabaseFile, OpenRefusesAnUnreadableFile) {
    const QString file = path("secret.mdb");
    Database::Create(file, kLocale);
    const QByteArray before = ReadAll(file);
    ::chmod(QFile::encodeName(file).constData(), 0);
    if (geteuid() == 0) {
        // Root reads every file: try as an ordinary user in a child process.
        ::chmod(QFile::encodeName(dir()).constData(), 0755);
        // The child's exit code carries the result: 0 for the expected 3051, 1 for any other
        // outcome of Open, 2 when the user could not be changed. The group is changed first,
        // because after setuid the process no longer has the right to do it.
        EXPECT_EXIT(
            {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(2);
                _exit(FailureOf([&] { Database::Open(file); }) == 3051 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    } else {
        EXPECT_EQ(FailureOf([&] { Database::Open(file); }), 3051);
    }
    ::chmod(QFile::encodeName(file).constData(), 0644);
    // Read only after the mode is restored, since an ordinary user could not read the file before.
    EXPECT_EQ(ReadAll(file), before);
}

class OpenedFile : public DbTest {};

TEST_F(OpenedFile, OpenReadFindAndCloseChangeNoByte) {
    Fill("Main", {{"一", "M-1", "説明"}, {"二", "M-2", QVariant()}});
    Fill("Category", {{"A", "M-1"}});
    // Closes the connection that wrote the rows, so that the bytes taken next are final and a
    // later difference can only come from the second opening. That one is closed in turn, by the
    // end of its block, before the bytes are compared.
    m_db.reset();
    const QByteArray before = ReadAll(m_path);
    ASSERT_FALSE(before.isEmpty());
    {
        auto db = Database::Open(m_path);
        EXPECT_EQ(db->TableDefs().size(), 7);
        EXPECT_EQ(db->UserVersion(), 1);
        auto rs = db->OpenRecordset("Main");
        EXPECT_EQ(Walk(*rs), QStringList({"M-1", "M-2"}));
        rs->FindFirst("Object_ID = 'M-2'");
        EXPECT_FALSE(rs->NoMatch());
        rs->SetFilter("Name Like '*'");
        EXPECT_EQ(rs->OpenRecordset()->RecordCount(), 2);
        EXPECT_EQ(db->OpenRecordset("Category")->Text(0), "A");
        EXPECT_EQ(FailureOf([&] { db->OpenRecordset("Nothing"); }), 3078);
    }
    EXPECT_EQ(ReadAll(m_path), before);
    EXPECT_FALSE(QFile::exists(m_path + "-journal"));
}

// The marks set by Create are no condition for Open: a file with both numbers at 0 opens and lists
// its table. The comparison at the end shows that the marks are not added to it either.
TEST_F(OpenedFile, OpensAFileOfAnotherProgram) {
    const QString file = path("plain.db");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE T (a); INSERT INTO T VALUES ('x')", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const QByteArray before = ReadAll(file);
    {
        auto db = Database::Open(file);
        EXPECT_EQ(db->ApplicationId(), 0);
        EXPECT_EQ(db->UserVersion(), 0);
        EXPECT_EQ(db->TableDefs(), QStringList({"T"}));
    }
    EXPECT_EQ(ReadAll(file), before);
}

// SQLite matches table names in any letter case, so the exact match has to come from the code
// above it. Its internal sqlite_master is refused like an unknown table, and the 0 at the end
// means that nothing was thrown.
TEST_F(OpenedFile, TableNamesAreCaseSensitive) {
    EXPECT_EQ(FailureOf([&] { m_db->OpenRecordset("main"); }), 3078);
    EXPECT_EQ(FailureOf([&] { m_db->OpenRecordset("MAIN"); }), 3078);
    EXPECT_EQ(FailureOf([&] { m_db->OpenRecordset("sqlite_master"); }), 3078);
    EXPECT_EQ(FailureOf([&] { m_db->OpenRecordset("Main"); }), 0);
}

// What Update and Delete store is in the file when they return: a second
// connection sees it.
TEST_F(OpenedFile, EveryWriteIsOnDiskAtOnce) {
    auto rs = m_db->OpenRecordset("Main");
    Add(*rs, {"名前", "M-1", "説明"});
    EXPECT_EQ(Peek(m_path, "SELECT Name FROM Main WHERE Object_ID = 'M-1'"), "名前");
    rs->MoveFirst();
    rs->Edit();
    rs->SetValue(0, "改名");
    rs->Update();
    EXPECT_EQ(Peek(m_path, "SELECT Name FROM Main WHERE Object_ID = 'M-1'"), "改名");
    Add(*rs, {"次", "M-2", ""});
    EXPECT_EQ(Peek(m_path, "SELECT count(*) FROM Main"), "2");
    // Delete removes the current row, so the recordset goes back to M-1 first and M-2 is the one
    // left.
    rs->MoveFirst();
    rs->Delete();
    EXPECT_EQ(Peek(m_path, "SELECT group_concat(Object_ID) FROM Main"), "M-2");
    EXPECT_FALSE(QFile::exists(m_path + "-journal"));
    EXPECT_FALSE(QFile::exists(m_path + "-wal"));
}

// With query_only SQLite refuses writes on this connection while the file itself stays writable.
// That makes the test work for root too, unlike the one with a write-protected file.
TEST_F(OpenedFile, ReadOnlyRefusesWrites) {
    Fill("Main", {{"a", "M-1", ""}});
    auto rs = m_db->OpenRecordset("Main");
    sqlite3_exec(m_db->handle(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    EXPECT_EQ(FailureOf([&] { Add(*rs, {"b", "M-2", ""}); }), 3027);
    EXPECT_EQ(FailureOf([&] { rs->Update(); }), 3020);  // the buffer was dropped
    EXPECT_EQ(FailureOf([&] { rs->Delete(); }), 3027);
    EXPECT_EQ(FailureOf([&] { m_db->Execute("CREATE TABLE X (A TEXT(1))"); }), 3027);
    sqlite3_exec(m_db->handle(), "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
    // The refused Add and Delete must leave no trace in the recordset either: it still walks over
    // M-1 alone.
    EXPECT_EQ(Walk(*rs), QStringList({"M-1"}));
    EXPECT_EQ(Peek(m_path, "SELECT count(*) FROM Main"), "1");
}

TEST_F(OpenedFile, WriteProtectedFile) {
    if (testsupport::RanAsUnprivilegedChild()) return;
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a write-protected file";
    Fill("Main", {{"a", "M-1", ""}});
    // Permissions are checked when a file is opened, so a connection left open across the chmod
    // could still write. Reopening afterwards gives one that can only read: Open and Text work,
    // and only Add and Delete fail.
    m_db.reset();
    ::chmod(QFile::encodeName(m_path).constData(), 0444);
    const QByteArray before = ReadAll(m_path);
    {
        auto db = Database::Open(m_path);
        auto rs = db->OpenRecordset("Main");
        EXPECT_EQ(rs->Text(1), "M-1");
        EXPECT_EQ(FailureOf([&] { Add(*rs, {"b", "M-2", ""}); }), 3027);
        EXPECT_EQ(FailureOf([&] { rs->Delete(); }), 3027);
    }
    EXPECT_EQ(ReadAll(m_path), before);
    ::chmod(QFile::encodeName(m_path).constData(), 0644);
}

// In a folder nobody may write, the journal cannot be made: a write-protected
// place all the same, not an unknown failure.
TEST_F(OpenedFile, WriteProtectedFolder) {
    if (testsupport::RanAsUnprivilegedChild()) return;
    if (geteuid() == 0) GTEST_SKIP() << "root writes into a write-protected folder";
    Fill("Main", {{"a", "M-1", ""}});
    m_db.reset();
    ::chmod(QFile::encodeName(dir()).constData(), 0555);
    const QByteArray before = ReadAll(m_path);
    {
        auto db = Database::Open(m_path);
        auto rs = db->OpenRecordset("Main");
        EXPECT_EQ(rs->Text(1), "M-1");
        EXPECT_EQ(FailureOf([&] { Add(*rs, {"b", "M-2", ""}); }), 3027);
        EXPECT_EQ(Walk(*rs), QStringList{"M-1"});
    }
    ::chmod(QFile::encodeName(dir()).constData(), 0755);
    EXPECT_EQ(ReadAll(m_path), before);
}

// SQLite does not lower max_page_count below the present size of the file, so a limit of 1 means
// no growth and cuts nothing off.
TEST_F(OpenedFile, DiskFullStoresNothing) {
    Fill("RefDoc", {{"a", "R-1", "short"}});
    auto rs = m_db->OpenRecordset("RefDoc");
    // The file may not grow: any row that needs a new page meets a full disk.
    sqlite3_exec(m_db->handle(), "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr);
    // Each character takes three bytes in UTF-8, 60,000 in all, far more than a page of SQLite's
    // default size can hold.
    const QString big(20000, QChar(u'長'));
    EXPECT_EQ(FailureOf([&] { Add(*rs, {"b", "R-2", big}); }), 3026);
    // After the failed Add the recordset is back on R-1, so this edits the stored row. When Update
    // fails as well, the row count and the text must be the old ones, both in the recordset and in
    // the file.
    rs->Edit();
    rs->SetValue(2, big);
    EXPECT_EQ(FailureOf([&] { rs->Update(); }), 3026);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Text(2), "short");
    EXPECT_EQ(Peek(m_path, "SELECT group_concat(Explanation) FROM RefDoc"), "short");
}

// A cached query used again while it is still stepping gets a statement of
// its own instead of being reset under its first user.
TEST_F(OpenedFile, NestedUseOfOneQuery) {
    Fill("Link", {{"a", "1"}, {"b", "2"}});
    auto& cache = m_db->tableState("Link").cache();
    const QString sql = "SELECT Link_Object_ID FROM Link ORDER BY rowid";
    QStringList seen;
    // Both queries ask the cache for the same SQL. The outer one stands on a, then on b, while
    // each new inner one starts at a, which gives aa and ba. With one shared statement the inner
    // query would move the outer one from its place.
    platform::db::detail::Query outer(cache, sql);
    while (outer.Step()) {
        platform::db::detail::Query inner(cache, sql);
        ASSERT_TRUE(inner.Step());
        seen << outer.Text(0) + inner.Text(0);
    }
    EXPECT_EQ(seen, QStringList({"aa", "ba"}));
}

// A knowledge base to which another program added objects of its own.
class HostileFile : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        Fill("Main", {{"一", "M-1", "説明"}});
        Fill("Link", {{"M-1", "R-1"}});
        Fill("Category", {{"A", "M-1"}});
        m_db.reset();
    }

    // Every kind of write, each refused with `number`, and nothing stored.
    void ExpectEveryWriteRefused(Database& db, long number) {
        auto rs = db.OpenRecordset("Main");
        EXPECT_EQ(Walk(*rs), QStringList{"M-1"});
        EXPECT_EQ(FailureOf([&] { Add(*rs, {"二", "M-2", ""}); }), number);
        rs->MoveFirst();
        rs->Edit();
        rs->SetValue(0, "改名");
        EXPECT_EQ(FailureOf([&] { rs->Update(); }), number);
        EXPECT_EQ(FailureOf([&] { rs->Delete(); }), number);
        EXPECT_EQ(FailureOf([&] { platform::db::Transaction t(db); }), number);
        EXPECT_EQ(FailureOf([&] { db.Execute("CREATE TABLE X (A TEXT(1))"); }), number);
        EXPECT_EQ(FailureOf([&] { db.Execute("CREATE INDEX X ON Main (Name)"); }), number);
        EXPECT_EQ(db.WriteRefusal(), number);
        EXPECT_EQ(platform::db::Transaction::OpenCount(), 0);
    }
};

// A trigger would run on the program's writes: the file opens read-only,
// each write is refused (none reported as stored), and the file keeps every
// byte and its time.
TEST_F(HostileFile, ObjectsThatActOnWritesMakeTheFileReadOnly) {
    const struct {
        const char* name;
        const char* sql;
    } cases[] = {
        {"a trigger that drops every new row",
         "CREATE TRIGGER drop_new BEFORE INSERT ON Main BEGIN SELECT RAISE(IGNORE); END"},
        {"a trigger that empties the links and classifications",
         "CREATE TRIGGER wipe AFTER INSERT ON Main BEGIN DELETE FROM Link; DELETE FROM Category; "
         "END"},
        {"a trigger on another table",
         "CREATE TABLE log (x); CREATE TRIGGER keep AFTER INSERT ON log BEGIN DELETE FROM Main; "
         "END"},
        {"a trigger on a view",
         "CREATE VIEW v AS SELECT * FROM Main; "
         "CREATE TRIGGER instead INSTEAD OF INSERT ON v BEGIN DELETE FROM Main; END"},
        {"a virtual table", "CREATE VIRTUAL TABLE notes USING fts5(body)"},
    };
    const QByteArray plain = ReadAll(m_path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(m_path, plain);
        Exec(m_path, QString::fromUtf8(c.sql));
        const auto before = Stamp(m_path);
        {
            auto db = Database::Open(m_path);
            ExpectEveryWriteRefused(*db, platform::db::err::ForeignObjects);
            EXPECT_EQ(Walk(*db->OpenRecordset("Link")), QStringList{"R-1"});
            EXPECT_EQ(Walk(*db->OpenRecordset("Category")), QStringList{"M-1"});
        }
        EXPECT_EQ(Stamp(m_path), before);
        EXPECT_EQ(Beside(m_path), QStringList{"kb.mdb"});
    }
}

// Another program adds a trigger while the file is open: the next write,
// on its own or as a command, is refused.
TEST_F(HostileFile, ATriggerAddedWhileTheFileIsOpenStopsTheNextWrite) {
    auto db = Database::Open(m_path);
    auto rs = db->OpenRecordset("Main");
    Add(*rs, {"二", "M-2", ""});
    Exec(m_path, "CREATE TRIGGER drop_new BEFORE INSERT ON Main BEGIN SELECT RAISE(IGNORE); END");
    EXPECT_EQ(FailureOf([&] { Add(*rs, {"三", "M-3", ""}); }), platform::db::err::ForeignObjects);

    Exec(m_path, "DROP TRIGGER drop_new");
    auto clean = Database::Open(m_path);
    EXPECT_EQ(clean->WriteRefusal(), 0);
    Exec(m_path, "CREATE TRIGGER wipe AFTER INSERT ON Main BEGIN DELETE FROM Link; END");
    EXPECT_EQ(FailureOf([&] {
                  platform::db::Transaction t(*clean);
                  Add(*clean->OpenRecordset("Main"), {"三", "M-3", ""});
                  t.Commit();
              }),
              platform::db::err::ForeignObjects);
    EXPECT_EQ(Peek(m_path, "SELECT group_concat(Object_ID) FROM Main"), "M-1,M-2");
    EXPECT_EQ(Peek(m_path, "SELECT count(*) FROM Link"), "1");
}

// Files another program made, each in the test's folder alone.
class FileMadeElsewhere : public DbTest {
protected:
    void SetUp() override {}
};

// A conflict clause in a table made elsewhere neither drops a new row nor
// replaces a stored one: a second row of a unique key is refused as in a
// file of the program.
TEST_F(FileMadeElsewhere, AConflictClauseOfATableMadeElsewhereNeverDropsOrReplacesARow) {
    for (const char* clause : {"IGNORE", "REPLACE"}) {
        SCOPED_TRACE(clause);
        const QString file = path(QStringLiteral("conflict-%1.mdb").arg(clause));
        Exec(file, QStringLiteral("CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation TEXT, "
                                  "UNIQUE (Object_ID) ON CONFLICT %1); "
                                  "INSERT INTO Main VALUES ('一', 'M-1', 'x'), ('二', 'M-2', 'y')")
                       .arg(clause));
        auto db = Database::Open(file);
        auto rs = db->OpenRecordset("Main");
        EXPECT_EQ(FailureOf([&] { Add(*rs, {"新", "M-1", "z"}); }), platform::db::err::Duplicate);
        rs->FindFirst("Object_ID = 'M-2'");
        rs->Edit();
        rs->SetValue(1, "M-1");
        EXPECT_EQ(FailureOf([&] { rs->Update(); }), platform::db::err::Duplicate);
        EXPECT_EQ(Peek(file, "SELECT group_concat(Name || Object_ID) FROM Main"), "一M-1,二M-2");
        EXPECT_EQ(rs->RecordCount(), 2);
    }
}

// The program's files use the rollback journal: a file in the write-ahead
// log that nobody else has open is turned back, and once closed nothing is
// left beside it.
TEST_F(FileMadeElsewhere, AFileInTheWriteAheadLogIsTurnedBackIntoTheRollbackJournal) {
    const QString file = path("wal.mdb");
    Exec(file,
         "PRAGMA journal_mode=WAL; CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation "
         "TEXT); INSERT INTO Main VALUES ('一', 'M-1', 'x')");
    ASSERT_EQ(Peek(file, "PRAGMA journal_mode"), "wal");
    {
        auto db = Database::Open(file);
        EXPECT_EQ(db->WriteRefusal(), 0);
        EXPECT_EQ(Pragma(*db, "PRAGMA journal_mode"), "delete");
        auto rs = db->OpenRecordset("Main");
        Add(*rs, {"二", "M-2", "y"});
        EXPECT_EQ(Walk(*rs), QStringList({"M-1", "M-2"}));
        EXPECT_EQ(Beside(file), QStringList{"wal.mdb"});
    }
    EXPECT_EQ(Beside(file), QStringList{"wal.mdb"});
    EXPECT_EQ(Peek(file, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(Peek(file, "SELECT group_concat(Object_ID) FROM Main"), "M-1,M-2");
}

// While another program holds it in its write-ahead log, the file is read
// (what that program commits too) but never written.
TEST_F(FileMadeElsewhere, AFileInAnotherProgramsWriteAheadLogIsOpenedReadOnly) {
    const QString file = path("wal.mdb");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &other), SQLITE_OK);
    const auto exec = [other](const char* sql) {
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    exec(
        "PRAGMA journal_mode=WAL; CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation "
        "TEXT); INSERT INTO Main VALUES ('一', 'M-1', 'x')");
    {
        auto db = Database::Open(file);
        EXPECT_EQ(db->WriteRefusal(), platform::db::err::SharedJournal);
        auto rs = db->OpenRecordset("Main");
        EXPECT_EQ(FailureOf([&] {
                      Add(*rs, {"二", "M-2", "y"});
                  }),
                  platform::db::err::SharedJournal);
        EXPECT_EQ(FailureOf([&] { platform::db::Transaction t(*db); }),
                  platform::db::err::SharedJournal);
        exec("INSERT INTO Main VALUES ('三', 'M-3', 'z')");
        EXPECT_EQ(Walk(*rs), QStringList({"M-1", "M-3"}));
    }
    sqlite3_close(other);
    EXPECT_EQ(Beside(file), QStringList{"wal.mdb"});
}

// The byte offset of a page of the file (1-based) and the pages of a table.
qint64 PageOffset(int page) {
    return qint64(page - 1) * 4096;
}
std::vector<int> Pages(const QString& file, const QString& table, const char* type) {
    std::vector<int> pages;
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw,
                       "SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 "
                       "ORDER BY pageno",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, table.toUtf8().constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, type, -1, SQLITE_STATIC);
    while (sqlite3_step(stmt) == SQLITE_ROW) pages.push_back(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return pages;
}

void Overwrite(const QString& file, qint64 offset, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class DamagedFile : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        QList<QVariantList> rows;
        for (int i = 0; i < 400; ++i)
            rows.append({QString(50, QChar(u'名')),
                         QStringLiteral("M-%1").arg(i, 3, 10, QChar(u'0')),
                         QString(200, QChar(u'説'))});
        Fill("Main", rows);
        m_db.reset();
        ASSERT_GE(Pages(m_path, "Main", "leaf").size(), 20u);
    }
};

// What a look at the schema, the file's size and the ends of every table
// sees is refused at the open, with the file as it was.
TEST_F(DamagedFile, DamageAtTheEndsIsRefusedAtTheOpen) {
    const QByteArray intact = ReadAll(m_path);
    const QByteArray garbage(4096, char(0x5a));
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"cut short", [&] { QFile::resize(m_path, intact.size() / 2); }},
        {"the root page of a table",
         [&] {
             Overwrite(m_path, PageOffset(Pages(m_path, "Main", "internal").front()), garbage);
         }},
        {"the last page of a table",
         [&] { Overwrite(m_path, PageOffset(Pages(m_path, "Main", "leaf").back()), garbage); }},
        {"the schema", [&] { Overwrite(m_path, 100, QByteArray(200, char(0x5a))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(m_path, intact);
        c.damage();
        const auto before = Stamp(m_path);
        EXPECT_EQ(FailureOf([&] { Database::Open(m_path); }), platform::db::err::Damaged);
        EXPECT_EQ(Stamp(m_path), before);
        EXPECT_EQ(Beside(m_path), QStringList{"kb.mdb"});
    }
}

// Damage in the middle shows when it is read: that read and every write from
// then on fail as damage, and nothing more is written into the file.
TEST_F(DamagedFile, DamageSeenLaterRefusesEveryWrite) {
    const std::vector<int> leaves = Pages(m_path, "Main", "leaf");
    Overwrite(m_path, PageOffset(leaves[leaves.size() / 2]), QByteArray(4096, char(0x5a)));
    const auto before = Stamp(m_path);
    {
        auto db = Database::Open(m_path);
        EXPECT_EQ(db->WriteRefusal(), 0);
        auto link = db->OpenRecordset("Link");
        auto rs = db->OpenRecordset("Main");
        EXPECT_EQ(FailureOf([&] { Walk(*rs); }), platform::db::err::Damaged);
        EXPECT_EQ(db->WriteRefusal(), platform::db::err::Damaged);
        EXPECT_EQ(FailureOf([&] { Add(*link, {"M-1", "R-1"}); }), platform::db::err::Damaged);
        EXPECT_EQ(FailureOf([&] { platform::db::Transaction t(*db); }), platform::db::err::Damaged);
        EXPECT_EQ(link->RecordCount(), 0);
    }
    EXPECT_EQ(Stamp(m_path), before);
    EXPECT_EQ(Beside(m_path), QStringList{"kb.mdb"});
}

}  // namespace
