#pragma once
// The fixture of the undo and trash tests: a small knowledge base with
// links and classifications, opened in the main window, and the file read
// table by table through a connection of its own.

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <map>

#include "app/globals.h"
#include "support/recordtest.h"

namespace undotest {

using namespace recordtest;

// Every row of the file's seven tables as "rowid|field|...", by table.
inline std::map<QString, QStringList> FileTables(const QString& path) {
    std::map<QString, QStringList> tables;
    for (const char* table :
         {"Main", "RefDoc", "RefFile", "OpenApp", "Link", "Category_ID", "Category"}) {
        const QByteArray sql = QByteArray("SELECT rowid, * FROM ") + table + " ORDER BY rowid";
        tables[QString::fromLatin1(table)] = testsupport::QueryFile(path, sql.constData());
    }
    return tables;
}

// Runs one statement on the file through a connection of its own, as
// another instance of the program would.
inline void ElsewhereRun(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    char* error = nullptr;
    sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(error, nullptr) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class UndoFixture : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        gstrCurDir = dir();
        QDir(dir()).mkdir(QStringLiteral("RefFile"));
        testsupport::WriteAll(RefFileFolder() + QStringLiteral("/file.txt"), "contents");
        Kb kb;
        kb.main = {{QStringLiteral("用語A"), kM1, QStringLiteral("定義A")},
                   {QStringLiteral("用語B"), kM2, QStringLiteral("定義B")},
                   {QStringLiteral("用語C"), kM3, QStringLiteral("定義C")}};
        kb.refDoc = {{QStringLiteral("文献A"), kR1, QStringLiteral("本文")}};
        kb.refFile = {{QStringLiteral("file.txt"), kF1, QStringLiteral("file.txt")}};
        kb.link = {{kM1, kR1}, {kM2, kM1}, {kF1, kM1}, {kM2, kR1}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                         {QStringLiteral("A-B"), QStringLiteral("分類AB")},
                         {QStringLiteral("B"), QStringLiteral("分類B")}};
        kb.category = {
            {QStringLiteral("A-B"), kM1}, {QStringLiteral("A"), kM2}, {QStringLiteral("B"), kM1}};
        OpenKb(kb);
    }
    QString KbPath() const { return gdbData->path(); }
    QString HistoryFile() const { return path(QStringLiteral("kb.lorivex-history")); }
};

}  // namespace undotest
