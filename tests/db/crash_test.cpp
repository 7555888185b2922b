// Killed at any moment, a command is wholly on disk or not at all. A child
// process (this executable, running the one child test) registers definition
// items with two classifications, links each to the one before and deletes
// every third one with its links and classifications, over and over; the
// parent kills it (SIGKILL) at a random moment, many times, and after each
// kill checks the file: integrity_check says ok, every item has both of its
// classifications, and no link or classification points at a missing item.
//
// The repair of the rows that point at nothing is killed the same way: a
// child stores rows that point at nothing and repairs them through the check
// window, over and over, and after each kill they are there wholly or not
// at all.
//
// LORIVEX_CRASH_KILLS sets the number of kills (default 150, a third of it
// for the repair).

#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include "app/globals.h"
#include "db/dbfile.h"
#include "links/links.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "records/recordforms.h"
#include "safety/frmCheck.h"
#include "support/program.h"

namespace ui = platform::ui;

namespace {

const char* const kChildKb = "LORIVEX_CRASH_KB";
const char* const kRepairChildKb = "LORIVEX_CRASH_REPAIR_KB";

// Rows of a query on a file, as text, through a connection of its own.
QStringList Query(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QStringList rows;
    // Read and write: the first connection after a kill rolls the hot journal back.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("cannot open")};
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList fields;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                fields << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            rows << fields.join(u'|');
        }
    } else {
        rows << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

void Empty(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "DELETE FROM Main; DELETE FROM Link; DELETE FROM Category", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
}

// The number of kills a test makes: `share` of LORIVEX_CRASH_KILLS (150).
int Kills(int share = 1) {
    return (qEnvironmentVariableIsSet("LORIVEX_CRASH_KILLS")
                ? qEnvironmentVariableIntValue("LORIVEX_CRASH_KILLS")
                : 150) /
           share;
}

const char* const kChildNumber = "LORIVEX_CRASH_CHILD";

// Starts this executable's child test on the file (named to it in the
// environment variable), as the child of that number, and kills it at a
// random moment once it has opened the file. False when the child never got
// that far.
::testing::AssertionResult StartAndKill(const char* variable, const QString& kb,
                                        const char* childTest, int number) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), kb);
    env.insert(QString::fromLatin1(kChildNumber), QString::number(number));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CrashTest.") + QLatin1String(childTest)});
    if (!child.waitForStarted(10000)) return ::testing::AssertionFailure() << "not started";
    // "ready": the file is open and the first command begins.
    bool ready = false;
    while (!ready && child.state() == QProcess::Running) {
        if (!child.canReadLine()) child.waitForReadyRead(100);
        while (child.canReadLine()) ready = ready || child.readLine().trimmed() == "ready";
    }
    if (!ready) return ::testing::AssertionFailure() << child.readAll().toStdString();
    QThread::usleep(QRandomGenerator::global()->bounded(1000, 150000));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished(10000);
    return ::testing::AssertionSuccess();
}

class CrashTest : public testsupport::ProgramTest {};

// The child: commands until it is killed.
TEST_F(CrashTest, ChildRunsCommandsUntilKilled) {
    const QString kb = qEnvironmentVariable(kChildKb);
    if (kb.isEmpty()) GTEST_SKIP() << "run by CrashTest.EveryKilledCommandIsWhollyThereOrAbsent";
    ASSERT_TRUE(OpenDbFile(kb));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    QString previous;
    for (int n = 0;; ++n) {
        CreateRegisterForm(QStringLiteral("M"));
        auto* w = qobject_cast<frmMainData*>(ui::Forms::All().back());
        ASSERT_NE(w, nullptr);
        w->txtFields[0].SetText(QStringLiteral("語%1").arg(n));
        w->txtFields[2].SetText(QStringLiteral("定義"));
        w->lsvCategory->Clear();
        w->lsvCategory->AddRow(QStringLiteral("分類A"), {QStringLiteral("A")});
        w->lsvCategory->AddRow(QStringLiteral("分類BA"), {QStringLiteral("B-A")});
        const QString id = w->ObjectID();
        responder.answerMsgBox(ui::mb::OK);
        w->mnuDataEntry->trigger();
        w->UnloadWithoutHandler();
        if (!previous.isEmpty()) LinkData(id, previous, kLinkSilent);
        if (n % 3 == 2) DeleteData(previous, kDeleteSilent);
        previous = id;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(CrashTest, EveryKilledCommandIsWhollyThereOrAbsent) {
    const QString kb = path(QStringLiteral("kb.mdb"));
    testsupport::MakeKnowledgeBase(kb, {{QStringLiteral("Category_ID"),
                                         {{QStringLiteral("A"), QStringLiteral("分類A")},
                                          {QStringLiteral("B"), QStringLiteral("分類B")},
                                          {QStringLiteral("B-A"), QStringLiteral("分類BA")}}}});
    const int kills = Kills();
    int items = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_TRUE(StartAndKill(kChildKb, kb, "ChildRunsCommandsUntilKilled", kill));

        ASSERT_EQ(Query(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        // Each stored item has both of its classifications (B-A does not
        // remove A: they are not one another's ancestors).
        EXPECT_EQ(Query(kb,
                        "SELECT Object_ID FROM Main m WHERE (SELECT count(*) FROM Category c "
                        "WHERE c.Object_ID = m.Object_ID AND c.Category_ID IN ('A','B-A')) "
                        "<> 2"),
                  QStringList());
        // Nothing is left of a deleted item, nor of a registration that did
        // not complete.
        EXPECT_EQ(Query(kb,
                        "SELECT Category_ID, Object_ID FROM Category WHERE Object_ID NOT IN "
                        "(SELECT Object_ID FROM Main)"),
                  QStringList());
        EXPECT_EQ(Query(kb,
                        "SELECT Link_Object_ID, Object_ID FROM Link WHERE Object_ID NOT IN "
                        "(SELECT Object_ID FROM Main) OR Link_Object_ID NOT IN "
                        "(SELECT Object_ID FROM Main)"),
                  QStringList());
        if (HasFailure()) break;
        items += int(Query(kb, "SELECT count(*) FROM Main").value(0).toInt());
        // Object_IDs of one day run out at 999: start again from empty now
        // and then.
        if (kill % 10 == 9) Empty(kb);
    }
    // The children got far enough to have left items behind.
    EXPECT_GT(items, 0);
}

// Rows pointing at nothing that one round of the repair child stores, in one
// transaction: as many links as classifications.
constexpr int kDanglingPerRound = 40;

// The child: dangling rows, then their repair, until it is killed.
TEST_F(CrashTest, ChildRepairsUntilKilled) {
    const QString kb = qEnvironmentVariable(kRepairChildKb);
    if (kb.isEmpty()) GTEST_SKIP() << "run by CrashTest.EveryKilledRepairIsWhollyThereOrAbsent";
    ASSERT_TRUE(OpenDbFile(kb));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // Object_IDs of their own: a round a killed child left stays until the
    // next repair.
    const int child = qEnvironmentVariableIntValue(kChildNumber);
    for (int n = 0;; ++n) {
        QString sql = QStringLiteral("BEGIN;");
        for (int i = 0; i < kDanglingPerRound / 2; ++i) {
            const QString gone = QStringLiteral("M-99%1%2-%3")
                                     .arg(child % 100, 2, 10, QLatin1Char('0'))
                                     .arg(n % 100, 2, 10, QLatin1Char('0'))
                                     .arg(i + 1, 3, 10, QLatin1Char('0'));
            sql += QStringLiteral(
                       "INSERT INTO Link VALUES ('M-240101-001', '%1');"
                       "INSERT INTO Category VALUES ('A', '%1');")
                       .arg(gone);
        }
        sql += QStringLiteral("COMMIT;");
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(kb).constData(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, 5000);
        ASSERT_EQ(sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);

        form->mnuToolCheck->trigger();
        auto* check = qobject_cast<frmCheck*>(ui::Forms::Find(QStringLiteral("frmCheck")));
        ASSERT_NE(check, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
        responder.answerMsgBox(ui::mb::OK);
        responder.answerMsgBox(ui::mb::OK);
        check->cmdRepair->click();
        ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
    }
}

TEST_F(CrashTest, EveryKilledRepairIsWhollyThereOrAbsent) {
    const QString kb = path(QStringLiteral("kb.mdb"));
    testsupport::MakeKnowledgeBase(
        kb,
        {{QStringLiteral("Main"),
          {{QStringLiteral("用語"), QStringLiteral("M-240101-001"), QStringLiteral("定義")},
           {QStringLiteral("用語2"), QStringLiteral("M-240101-002"), QStringLiteral("定義")}}},
         {QStringLiteral("Link"),
          {{QStringLiteral("M-240101-001"), QStringLiteral("M-240101-002")}}},
         {QStringLiteral("Category_ID"), {{QStringLiteral("A"), QStringLiteral("分類A")}}},
         {QStringLiteral("Category"), {{QStringLiteral("A"), QStringLiteral("M-240101-001")}}}});
    const int kills = Kills(3);
    int repaired = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_TRUE(StartAndKill(kRepairChildKb, kb, "ChildRepairsUntilKilled", kill));

        ASSERT_EQ(Query(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        // Whole rounds of dangling rows, never a repair's part of one.
        const QStringList dangling =
            Query(kb,
                  "SELECT (SELECT count(*) FROM Link WHERE Object_ID LIKE 'M-99%') + "
                  "(SELECT count(*) FROM Category WHERE Object_ID LIKE 'M-99%')");
        ASSERT_EQ(dangling.size(), 1);
        EXPECT_EQ(dangling[0].toInt() % kDanglingPerRound, 0) << dangling[0].toStdString();
        repaired += dangling[0].toInt() == 0;
        // What points at something stays.
        EXPECT_EQ(Query(kb, "SELECT * FROM Link WHERE Object_ID NOT LIKE 'M-99%'"),
                  QStringList{QStringLiteral("M-240101-001|M-240101-002")});
        EXPECT_EQ(Query(kb, "SELECT * FROM Category WHERE Object_ID NOT LIKE 'M-99%'"),
                  QStringList{QStringLiteral("A|M-240101-001")});
        EXPECT_EQ(Query(kb, "SELECT count(*) FROM Main"), QStringList{QStringLiteral("2")});
        if (HasFailure()) break;
    }
    // Some kills came after a repair.
    EXPECT_GT(repaired, 0);
}

}  // namespace
