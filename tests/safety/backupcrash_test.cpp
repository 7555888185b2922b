// Killed at any moment, a backup is under its name whole and verified or not
// there at all, and a restore leaves the knowledge base wholly as it was or
// wholly restored. A child process (this executable, running one child test)
// makes backups, or restores two backups in turn, over and over; the parent
// kills it (SIGKILL) at a random moment, many times, and checks the files.
//
// The repair of the rows that point at nothing is killed the same way: the
// child stores rows that point at nothing and repairs them through the check
// window, over and over; after each kill they are there wholly or not at all.
//
// LORIVEX_CRASH_KILLS sets the number of kills of each (default 40).

#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "app/globals.h"
#include "db/dbfile.h"
#include "platform/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "safety/frmCheck.h"
#include "safety/restore.h"
#include "safetytest.h"

namespace {

const char* const kChildMode = "LORIVEX_SAFETY_CRASH";
const char* const kChildDir = "LORIVEX_SAFETY_CRASH_DIR";

using safetytest::Query;

// Rows pointing at nothing that one round of the repair child stores, in one
// transaction: as many links as classifications.
constexpr int kDanglingPerRound = 40;

// One round of rows that point at nothing, under Object_IDs of this child's
// own, so that a round a killed child left is never written twice.
void StoreDanglingRound(const QString& kb, int n) {
    QString sql = QStringLiteral("BEGIN;");
    for (int i = 0; i < kDanglingPerRound / 2; ++i)
        sql += QStringLiteral(
                   "INSERT INTO Link VALUES ('M-260102-001', 'M-99%1-%2');"
                   "INSERT INTO Category VALUES ('A', 'M-99%1-%2');")
                   .arg(QCoreApplication::applicationPid() % 100 * 100 + n % 100, 4, 10,
                        QLatin1Char('0'))
                   .arg(i + 1, 3, 10, QLatin1Char('0'));
    safetytest::Exec(kb, (sql + QStringLiteral("COMMIT;")).toUtf8().constData());
}

class BackupCrashTest : public safetytest::SafetyTest {
protected:
    // Runs the child test of `mode` and kills it at a random moment after
    // it said it is ready, `kills` times, checking after each.
    void KillRepeatedly(const char* mode, const std::function<void()>& check) {
        const int kills = qEnvironmentVariableIsSet("LORIVEX_CRASH_KILLS")
                              ? qEnvironmentVariableIntValue("LORIVEX_CRASH_KILLS")
                              : 40;
        for (int kill = 0; kill < kills && !HasFailure(); ++kill) {
            SCOPED_TRACE(kill);
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
            env.insert(QString::fromLatin1(kChildDir), dir());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=BackupCrashTest.Child")});
            ASSERT_TRUE(child.waitForStarted(10000));
            bool ready = false;
            QElapsedTimer waited;
            waited.start();
            while (!ready && child.state() == QProcess::Running && waited.elapsed() < 60000) {
                if (!child.canReadLine()) child.waitForReadyRead(100);
                while (child.canReadLine()) ready = ready || child.readLine().trimmed() == "ready";
            }
            ASSERT_TRUE(ready) << child.readAll().toStdString();
            QThread::usleep(QRandomGenerator::global()->bounded(1000, 120000));
            ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished(10000);
            check();
        }
    }

    // Every file under a backup's name is a whole, verified copy holding
    // one of the states the knowledge base had.
    void CheckBackups(const QStringList& states) {
        const QRegularExpression name(QStringLiteral("^知識-\\d{8}-\\d{6}(-\\d+)?\\.mdb$"));
        for (const QString& file : QDir(backupDir()).entryList(QDir::Files)) {
            if (!name.match(file).hasMatch()) continue;
            SCOPED_TRACE(file.toStdString());
            const QString backup = backupDir() + u'/' + file;
            EXPECT_EQ(Query(backup, "PRAGMA quick_check"), QStringList{QStringLiteral("ok")});
            EXPECT_TRUE(states.contains(Content(backup)));
        }
    }
};

// The child: backups, or restores in turn, until it is killed.
TEST_F(BackupCrashTest, Child) {
    const QString mode = qEnvironmentVariable(kChildMode);
    if (mode.isEmpty()) GTEST_SKIP() << "run by the kill tests of this suite";
    // The parent's folder, knowledge base and backups.
    gstrCurDir = qEnvironmentVariable(kChildDir);
    const QString target = gstrCurDir + QStringLiteral("/知識.mdb");
    ASSERT_TRUE(OpenDbFile(target));
    // The two states the parent made, kept apart from the rotation of the
    // backups the restores make.
    std::vector<BackupEntry> states;
    for (const char* name : {"/states/first.mdb", "/states/second.mdb"})
        states.push_back({gstrCurDir + QString::fromLatin1(name), QDateTime(), 0, true,
                          std::vector<std::int64_t>(std::size_t(kBackupTables.size()), -1)});
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // A child whose step failed stops: the parent sees it end early.
    for (int n = 0; !HasFailure(); ++n) {
        platform::SetClock(QDateTime(QDate(2026, 2, 1), QTime(0, 0, 0)).addSecs(n));
        if (mode == QStringLiteral("backup")) {
            ASSERT_FALSE(MakeBackup(BackupReason::Automatic).isEmpty());
        } else if (mode == QStringLiteral("repair")) {
            StoreDanglingRound(target, n);
            form->mnuToolCheck->trigger();
            auto* check =
                qobject_cast<frmCheck*>(platform::ui::Forms::Find(QStringLiteral("frmCheck")));
            ASSERT_NE(check, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
            responder.answerMsgBox(platform::ui::mb::OK);  // the question
            responder.answerMsgBox(platform::ui::mb::OK);  // what was removed
            check->cmdRepair->click();
            ASSERT_TRUE(QTest::qWaitFor([check] { return !check->Checking(); }, 60000));
        } else {
            ASSERT_TRUE(RestoreBackup(states[std::size_t(n % 2)]));
        }
    }
}

TEST_F(BackupCrashTest, AKilledBackupLeavesNothingHalfWrittenUnderABackupsName) {
    const QString state = Content(kb);
    KillRepeatedly("backup", [&] { CheckBackups({state}); });
}

TEST_F(BackupCrashTest, AKilledRestoreLeavesTheKnowledgeBaseWhollyBeforeOrAfter) {
    const QString first = Content(kb);
    QDir().mkpath(path(QStringLiteral("states")));
    const QString firstBackup = MakeBackup(BackupReason::Automatic);
    ASSERT_TRUE(QFile::copy(firstBackup, path(QStringLiteral("states/first.mdb"))));
    // A second state, larger, so that a restore writes many pages.
    safetytest::Exec(
        kb,
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO RefDoc SELECT 'doc' || i, 'R-' || (1000000000 + i), "
        "printf('%.2000c', 'x') FROM n");
    const QString second = Content(kb);
    platform::SetClock(QDateTime(QDate(2026, 1, 2), QTime(5, 0, 0)));
    const QString secondBackup = MakeBackup(BackupReason::Automatic);
    ASSERT_TRUE(QFile::copy(secondBackup, path(QStringLiteral("states/second.mdb"))));
    // The parent holds the file open no more.
    ResetProgramState();
    KillRepeatedly("restore", [&] {
        EXPECT_EQ(Query(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        const QString now = Content(kb);
        EXPECT_TRUE(now == first || now == second);
        CheckBackups({first, second});
    });
}

// Whole rounds of rows that point at nothing, never a repair's part of one;
// what points at something stays.
TEST_F(BackupCrashTest, AKilledRepairLeavesWholeRoundsOfDanglingRows) {
    const QStringList links = Query(kb, "SELECT * FROM Link");
    const QStringList classifications = Query(kb, "SELECT * FROM Category");
    ResetProgramState();
    int repaired = 0;
    KillRepeatedly("repair", [&] {
        EXPECT_EQ(Query(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        const QStringList dangling =
            Query(kb,
                  "SELECT (SELECT count(*) FROM Link WHERE Object_ID LIKE 'M-99%') + "
                  "(SELECT count(*) FROM Category WHERE Object_ID LIKE 'M-99%')");
        ASSERT_EQ(dangling.size(), 1);
        EXPECT_EQ(dangling[0].toInt() % kDanglingPerRound, 0) << dangling[0].toStdString();
        repaired += dangling[0].toInt() == 0;
        EXPECT_EQ(Query(kb, "SELECT * FROM Link WHERE Object_ID NOT LIKE 'M-99%'"), links);
        EXPECT_EQ(Query(kb, "SELECT * FROM Category WHERE Object_ID NOT LIKE 'M-99%'"),
                  classifications);
    });
    // Some kills came after a repair.
    EXPECT_GT(repaired, 0);
}

}  // namespace
