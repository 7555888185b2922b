/*
 * Builds knowledge base files, runs the program on them and reads back what it shows or stores.
 * MakeKnowledgeBase writes through the program's own database layer, while
 * MakeKnowledgeBaseElsewhere and QueryFile use SQLite directly and so do not depend on that layer.
 * ProgramTest puts the shared program state in place before each test and clears it afterwards,
 * and OpenKnowledgeBase joins the two by making a file and opening it in the program.
 */
#include "support/program.h"

#include <sqlite3.h>

#include <QFile>
#include <stdexcept>

#include "app/globals.h"
#include "app/titles.h"
#include "db/dbfile.h"
#include "filetext/reading.h"
#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"

namespace ui = platform::ui;

namespace testsupport {

void MakeKnowledgeBase(const QString& path, const std::vector<TableRows>& tables) {
    auto db = platform::db::Database::Create(path, kDbLocale);
    for (const char* statement : kCreateStatements) db->Execute(QString::fromUtf8(statement));
    db->Execute(QString::fromUtf8(kCategoryIndexStatement));
    db->Execute(QString::fromUtf8(kLinkIndexStatement));
    for (const TableRows& t : tables) {
        auto rs = db->OpenRecordset(t.table);
        for (const QStringList& row : t.rows) {
            rs->AddNew();
            // Values go in by position, so a row must list them in the table's field order.
            for (int i = 0; i < row.size(); ++i) rs->SetValue(i, row[i]);
            rs->Update();
        }
    }
}

void MakeKnowledgeBaseElsewhere(const QString& path, const std::vector<TableRows>& tables) {
    static const char* const kSchema =
        "CREATE TABLE Main (Name TEXT, Object_ID TEXT, Explanation TEXT);"
        "CREATE TABLE RefDoc (Name TEXT, Object_ID TEXT, Explanation TEXT);"
        "CREATE TABLE RefFile (Name TEXT, Object_ID TEXT, Explanation TEXT);"
        "CREATE TABLE OpenApp (AppName TEXT, Path TEXT);"
        "CREATE TABLE Link (Link_Object_ID TEXT, Object_ID TEXT);"
        "CREATE TABLE Category_ID (Category_ID TEXT, Name TEXT);"
        "CREATE TABLE Category (Category_ID TEXT, Object_ID TEXT);";
    sqlite3* db = nullptr;
    // Takes db by reference, so it reads the message from the handle that sqlite3_open_v2 fills in
    // later.
    const auto check = [&](bool ok) {
        if (!ok) throw std::runtime_error(sqlite3_errmsg(db));
    };
    check(sqlite3_open_v2(path.toUtf8().constData(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK);
    check(sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK);
    for (const TableRows& t : tables) {
        for (const QStringList& row : t.rows) {
            QStringList marks;
            for (qsizetype i = 0; i < row.size(); ++i) marks << QStringLiteral("?");
            // One mark per value: three values for Main give INSERT INTO "Main" VALUES (?,?,?).
            // With no column list, a row must have exactly as many values as its table has
            // columns, or preparing fails and check throws.
            const QByteArray sql = QStringLiteral("INSERT INTO \"%1\" VALUES (%2)")
                                       .arg(t.table, marks.join(u','))
                                       .toUtf8();
            sqlite3_stmt* stmt = nullptr;
            check(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK);
            for (qsizetype i = 0; i < row.size(); ++i) {
                const QByteArray value = row[i].toUtf8();
                // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes, because
                // value is gone before sqlite3_step runs.
                sqlite3_bind_text(stmt, int(i) + 1, value.constData(), int(value.size()),
                                  SQLITE_TRANSIENT);
            }
            const int rc = sqlite3_step(stmt);
            // Finalized before the check, so a failed insert does not leave the statement open
            // when check throws.
            sqlite3_finalize(stmt);
            check(rc == SQLITE_DONE);
        }
    }
    sqlite3_close(db);
}

// Text gives the first column and SubItem the rest from 1, so subItems 2 yields "a|b|c".
QStringList Rows(const platform::ui::ListView* list, int subItems) {
    QStringList rows;
    for (int r = 0; r < list->Count(); ++r) {
        QStringList cells{list->Text(r)};
        for (int s = 1; s <= subItems; ++s) cells << list->SubItem(r, s);
        rows << cells.join(u'|');
    }
    return rows;
}

namespace {
// What the tests read from stored files unless they say otherwise: nothing,
// at once, so that no test depends on when a background reading ends.
platform::extract::Text ReadNothing(const QString&, const std::atomic<bool>&) {
    return {};
}
}  // namespace

void ProgramTest::SetUp() {
    SetFileTextExtractor(&ReadNothing);
    ui::SetApplicationTitle(title::Application);
    form = ui::Forms::Instance<frmMainMenu>();
}

// Windows first: they may still reach the recordsets while they go.
void ProgramTest::TearDown() {
    ui::Forms::DestroyAll();
    ResetProgramState();
    platform::SetClock(QDateTime());
    // A test may have put in an extractor of its own.
    SetFileTextExtractor(&ReadNothing);
}

void ProgramTest::OpenKnowledgeBase(const QString& path, const std::vector<TableRows>& tables) {
    MakeKnowledgeBase(path, tables);
    // Only boxes shown by the opening itself count: with 2 records before, a third one fails the
    // test.
    const auto before = responder.records().size();
    ASSERT_TRUE(OpenDbFile(path));
    ASSERT_EQ(responder.records().size(), before) << "a box showed while opening";
}

// Errors come back as rows instead of being thrown, so a comparison with the expected rows shows
// them. Only the first statement in sql runs, and one that selects nothing gives an empty list.
QStringList QueryFile(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it must still be closed.
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    // Waits up to 5 seconds for a lock held by another connection before giving up.
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList fields;
            // A NULL column has a null text pointer and becomes an empty field, just like empty
            // text.
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                fields << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            rows << fields.join(u'|');
        }
        // Rows read before the error stay in the list: two rows and then a failure give three
        // entries.
        if (rc != SQLITE_DONE) rows << QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    }
    // Must come before sqlite3_close, which refuses while a statement is open. After a failed
    // prepare stmt is null, which is allowed.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

}  // namespace testsupport
