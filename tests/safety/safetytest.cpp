/*
 * Sets up a small knowledge base for the safety net's tests and lets them work on it past the
 * program. SetUp opens the file in the main window; Query and Exec then reach a file by its path,
 * and Content turns its rows into one text to compare before and after a restore. TearDown removes
 * the safety net and any planned write fault before the base class finishes.
 */
#include "safetytest.h"

#include <sqlite3.h>

#include <QDir>

#include "app/globals.h"
#include "platform/clock.h"
#include "platform/db/faults.h"
#include "safety/restore.h"

namespace safetytest {

QStringList Query(const QString& path, const char* sql) {
    return testsupport::QueryFile(path, sql);
}

void Exec(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // The program may have the same file open, so a lock is waited for up to 5 seconds instead of
    // failing at once.
    sqlite3_busy_timeout(db, 5000);
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        ADD_FAILURE() << (message ? message : "exec failed") << ": " << sql;
    sqlite3_free(message);
    sqlite3_close(db);
}

QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString SafetyTest::Content(const QString& path) {
    QStringList all;
    // The fixed row order makes equal tables give equal texts; an empty table still leaves its
    // empty piece between the separators.
    for (const char* sql :
         {"SELECT * FROM Main ORDER BY rowid", "SELECT * FROM RefDoc ORDER BY rowid",
          "SELECT * FROM RefFile ORDER BY rowid", "SELECT * FROM Link ORDER BY rowid",
          "SELECT * FROM Category_ID ORDER BY rowid", "SELECT * FROM Category ORDER BY rowid"})
        all << Query(path, sql).join(u';');
    return all.join(QStringLiteral(" / "));
}

void SafetyTest::SetUp() {
    ProgramTest::SetUp();
    gstrCurDir = dir();
    ASSERT_TRUE(QDir().mkpath(RefFileFolder()));
    testsupport::WriteAll(RefFileFolder() + QStringLiteral("/資料.txt"), "stored file");
    // The restore tests expect this very time, 2026/01/02 03:04:05, in the text that offers the
    // backup.
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    kb = path(QStringLiteral("知識.mdb"));
    OpenKnowledgeBase(
        kb,
        {{QStringLiteral("Main"),
          {{QStringLiteral("用語一"), QStringLiteral("M-260102-001"), QStringLiteral("定義一")},
           {QStringLiteral("用語二"), QStringLiteral("M-260102-002"), QStringLiteral("定義二")}}},
         {QStringLiteral("RefDoc"),
          {{QStringLiteral("文献一"), QStringLiteral("R-260102-001"), QStringLiteral("本文")}}},
         {QStringLiteral("RefFile"),
          {{QStringLiteral("資料.txt"), QStringLiteral("F-260102-001"), QStringLiteral("説明")}}},
         {QStringLiteral("Link"),
          {{QStringLiteral("M-260102-001"), QStringLiteral("R-260102-001")}}},
         {QStringLiteral("Category_ID"), {{QStringLiteral("A"), QStringLiteral("分類A")}}},
         {QStringLiteral("Category"), {{QStringLiteral("A"), QStringLiteral("M-260102-002")}}}});
}

void SafetyTest::TearDown() {
    UninstallSafetyNet();
    platform::db::faults::Reset();
    ProgramTest::TearDown();
}

}  // namespace safetytest
