/*
 * Builds knowledge-base files from a chosen set of tables, then fills and reads them back with
 * plain SQLite calls, so a test can check what is on disk without the program's own recordsets.
 * MakeKb alone goes through the engine layer. The raw helpers each open their own connection and
 * close it on return, so the file is all they share from one call to the next. A file that does
 * not open or a statement that does not compile fails the running test, not the caller.
 */
#include "kbfiles.h"

#include <sqlite3.h>

#include <QDir>

#include "db/dbfile.h"
#include "platform/db/database.h"

namespace ui = platform::ui;

namespace kbtest {

namespace {

// The connection lives as long as the scope, so it is also closed when an ASSERT leaves Insert
// early. The default flags lack SQLITE_OPEN_CREATE: a wrong path then fails the test and leaves no
// new empty file behind.
struct RawDb {
    explicit RawDb(const QString& path, int flags = SQLITE_OPEN_READWRITE) {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr), SQLITE_OK)
            << path.toStdString();
    }
    ~RawDb() { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

}  // namespace

// The table numbers index kCreateStatements, and the tables are created in the order given, which
// is the order Tables reports.
void MakeKb(const QString& path, const std::vector<int>& tables) {
    auto database = platform::db::Database::Create(path, kDbLocale);
    for (int table : tables) database->Execute(QString::fromUtf8(kCreateStatements[table]));
}

void Exec(const QString& path, const QString& sql) {
    RawDb raw(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(raw.db, sql.toUtf8().constData(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
}

void Insert(const QString& path, const QString& table, const std::vector<QStringList>& rows) {
    // The column count is taken from the first row, so an empty list has nothing to prepare.
    if (rows.empty()) return;
    RawDb raw(path);
    sqlite3_exec(raw.db, "BEGIN", nullptr, nullptr, nullptr);
    QStringList marks;
    // One mark per column of the first row: three values give "?,?,?". The other rows must have
    // the same length, since sqlite3_reset keeps the old bindings.
    for (qsizetype i = 0; i < rows.front().size(); ++i) marks << QStringLiteral("?");
    const QByteArray sql =
        QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(table, marks.join(u',')).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw.db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw.db);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            // SQLite numbers parameters from 1, hence i + 1. The bytes die at the end of this
            // pass, before the step runs, so SQLITE_TRANSIENT has SQLite take its own copy.
            const QByteArray value = row[i].toUtf8();
            sqlite3_bind_text(stmt, int(i + 1), value.constData(), int(value.size()),
                              SQLITE_TRANSIENT);
        }
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(raw.db);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
}

QStringList Query(const QString& path, const QString& sql) {
    RawDb raw(path);
    QStringList values;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(raw.db);
        return values;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // The statement has to be finalized before RawDb closes, because sqlite3_close refuses a
    // connection with open statements.
    sqlite3_finalize(stmt);
    return values;
}

QStringList Tables(const QString& path) {
    return Query(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                      "name NOT LIKE 'sqlite%' ORDER BY rowid"));
}

QStringList Columns(const QString& path, const QString& table) {
    return Query(
        path, QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table));
}

// Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no SQL text and are left out.
QStringList Indexes(const QString& path) {
    return Query(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                      "sql IS NOT NULL ORDER BY name"));
}

// Only the start of the text is compared; what follows EXPLANATION depends on the error and is not
// checked.
void ExpectFailureReport(const ui::BoxRecord& box, const QString& location) {
    EXPECT_EQ(box.kind, ui::BoxRecord::Kind::MsgBox);
    EXPECT_TRUE(
        box.text.startsWith(QStringLiteral("対処不能なエラーが発生しました。\r\nLOCATION : ") +
                            location + QStringLiteral("\r\nEXPLANATION : ")))
        << box.text.toStdString();
    EXPECT_EQ(box.title, QStringLiteral("LORIVEX 障害対策部"));
    EXPECT_EQ(box.buttons, ui::mb::OKOnly);
}

QString KbTest::Status() const {
    return form->sbStatus->Text(QStringLiteral("Status"));
}

QStringList KbTest::FolderEntries() const {
    return QDir(dir()).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace kbtest
