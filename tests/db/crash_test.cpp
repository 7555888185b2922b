// Killed at any moment, a command is wholly on disk or not at all. A child
// process (this executable, running the one child test) registers definition
// items with two classifications, links each to the one before and deletes
// every third one with its links and classifications, over and over; the
// parent kills it (SIGKILL) at a random moment, many times, and after each
// kill checks the file: integrity_check says ok, every item has both of its
// classifications, and no link or classification points at a missing item.
//
// A second child registers file items of one name while this process
// registers its own of that name; it is killed before each of its changes to
// a folder in turn, then at random moments. After each kill the knowledge
// base is opened again: every file item opens its own file, no file lies in
// RefFile without its item, and nothing is left of the work in progress.
//
// LORIVEX_CRASH_KILLS sets the number of kills (default 150, and 40 of file
// registrations).

#include <signal.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <QDir>

#include "app/globals.h"
#include "db/dbfile.h"
#include "db/history.h"
#include "links/links.h"
#include "platform/clock.h"
#include "platform/db/history.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "records/frmRefFileEntry.h"
#include "records/recordforms.h"
#include "records/reffile.h"
#include "support/program.h"

namespace ui = platform::ui;

namespace {

const char* const kChildKb = "LORIVEX_CRASH_KB";
const char* const kFilesChildKb = "LORIVEX_CRASH_FILES_KB";

using testsupport::QueryFile;

void Empty(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "DELETE FROM Main; DELETE FROM Link; DELETE FROM Category", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    // A history of the rows gone would no longer agree with the file.
    QFile::remove(HistoryPathOf(path));
}

class CrashTest : public testsupport::ProgramTest {
protected:
    void TearDown() override {
        platform::SetBeforeFileChange({});
        platform::SetShellOpener({});
        ProgramTest::TearDown();
    }

    // Registers a file named same.txt whose contents are its item's ID,
    // through the registration window; the ID.
    QString RegisterSameTxt(const QString& folder) {
        form->mnuEntryRefFile->trigger();
        auto* w =
            qobject_cast<frmRefFileEntry*>(ui::Forms::Find(QStringLiteral("frmRefFileEntry")));
        if (!w) return {};
        const QString id = w->txtFields[1].Text();
        const QString source = folder + QStringLiteral("/same.txt");
        testsupport::WriteAll(source, id.toUtf8());
        w->txtFields[0].SetText(source);
        responder.answerMsgBox(ui::mb::OK);
        w->cmdEntry->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return id;
    }
};

// Starts this executable running one child test with the environment given;
// true once it said "ready".
bool StartChild(QProcess& child, const char* test, const QProcessEnvironment& env) {
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CrashTest.") + QString::fromLatin1(test)});
    if (!child.waitForStarted(10000)) return false;
    bool ready = false;
    while (!ready && child.state() == QProcess::Running) {
        if (!child.canReadLine()) child.waitForReadyRead(100);
        while (child.canReadLine()) ready = ready || child.readLine().trimmed() == "ready";
    }
    return ready;
}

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
        if (n % 3 == 2) {
            DeleteData(previous, kDeleteSilent);
            // The deletion undone and done again: two more commands that
            // write both files.
            form->mnuDataUndo_Click();
            form->mnuDataRedo_Click();
        }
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
    const int kills = qEnvironmentVariableIsSet("LORIVEX_CRASH_KILLS")
                          ? qEnvironmentVariableIntValue("LORIVEX_CRASH_KILLS")
                          : 150;
    auto* random = QRandomGenerator::global();
    int items = 0;
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildKb), kb);
        // "ready": the file is open and the first command begins.
        ASSERT_TRUE(StartChild(child, "ChildRunsCommandsUntilKilled", env))
            << child.readAll().toStdString();
        QThread::usleep(random->bounded(1000, 150000));
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(10000);

        ASSERT_EQ(QueryFile(kb, "PRAGMA integrity_check"), QStringList{QStringLiteral("ok")});
        // Each stored item has both of its classifications (B-A does not
        // remove A: they are not one another's ancestors).
        EXPECT_EQ(QueryFile(kb,
                            "SELECT Object_ID FROM Main m WHERE (SELECT count(*) FROM Category c "
                            "WHERE c.Object_ID = m.Object_ID AND c.Category_ID IN ('A','B-A')) "
                            "<> 2"),
                  QStringList());
        // Nothing is left of a deleted item, nor of a registration that did
        // not complete.
        EXPECT_EQ(QueryFile(kb,
                            "SELECT Category_ID, Object_ID FROM Category WHERE Object_ID NOT IN "
                            "(SELECT Object_ID FROM Main)"),
                  QStringList());
        EXPECT_EQ(QueryFile(kb,
                            "SELECT Link_Object_ID, Object_ID FROM Link WHERE Object_ID NOT IN "
                            "(SELECT Object_ID FROM Main) OR Link_Object_ID NOT IN "
                            "(SELECT Object_ID FROM Main)"),
                  QStringList());
        // The history agrees with the file: its last command stands in the
        // rows as recorded (done or undone). A copy of both under another
        // name is checked as a moved pair is: set aside when they disagree.
        // A history made by a first command that was killed before its
        // commit holds no command: a copy of it has nothing to agree with.
        if (QFile::exists(HistoryPathOf(kb))) {
            ASSERT_EQ(QueryFile(HistoryPathOf(kb), "PRAGMA integrity_check"),
                      QStringList{QStringLiteral("ok")});
        }
        if (QFile::exists(HistoryPathOf(kb)) &&
            QueryFile(HistoryPathOf(kb), "SELECT count(*) FROM command").value(0).toInt() > 0) {
            const QString copy = path(QStringLiteral("copy.mdb"));
            QFile::remove(copy);
            QFile::remove(HistoryPathOf(copy));
            ASSERT_TRUE(QFile::copy(kb, copy));
            ASSERT_TRUE(QFile::copy(HistoryPathOf(kb), HistoryPathOf(copy)));
            auto db = platform::db::Database::Open(copy);
            KeepHistory(*db, copy);
            EXPECT_EQ(db->history()->setAside(), QString());
            EXPECT_TRUE(db->history()->NextUndo() || db->history()->NextRedo());
        }
        if (HasFailure()) break;
        items += int(QueryFile(kb, "SELECT count(*) FROM Main").value(0).toInt());
        // Object_IDs of one day run out at 999: start again from empty now
        // and then.
        if (kill % 10 == 9) Empty(kb);
    }
    // The children got far enough to have left items behind.
    EXPECT_GT(items, 0);
}

// The child: file registrations until it is killed, by itself before its
// nth change to a folder when LORIVEX_CRASH_FILES_STEP says so.
TEST_F(CrashTest, ChildRegistersFilesUntilKilled) {
    const QString kb = qEnvironmentVariable(kFilesChildKb);
    if (kb.isEmpty())
        GTEST_SKIP() << "run by CrashTest.EveryKilledFileRegistrationLeavesItsItemOrNothing";
    gstrCurDir = qEnvironmentVariable("LORIVEX_CRASH_DIR");
    // A day of its own: the IDs of the two instances never meet.
    platform::SetClock(QDateTime(QDate(2024, 5, 7), QTime(10, 0)));
    ASSERT_TRUE(OpenDbFile(kb));
    const int killAt = qEnvironmentVariableIntValue("LORIVEX_CRASH_FILES_STEP");
    int changes = 0;
    platform::SetBeforeFileChange([&](const QString&) {
        if (++changes == killAt) ::raise(SIGKILL);
    });
    const QString folder = gstrCurDir + QStringLiteral("/child");
    QDir().mkpath(folder);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) ASSERT_FALSE(RegisterSameTxt(folder).isEmpty());
}

TEST_F(CrashTest, EveryKilledFileRegistrationLeavesItsItemOrNothing) {
    platform::SetClock(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    gstrCurDir = dir();
    const QString refFile = path(QStringLiteral("RefFile"));
    ASSERT_TRUE(QDir().mkpath(refFile));
    const QString own = path(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkpath(own));
    const QString kb = path(QStringLiteral("kb.mdb"));
    OpenKnowledgeBase(kb);
    QStringList opened;
    platform::SetShellOpener([&](const QString& file) {
        opened << file;
        return 42;
    });
    const int steps = 12;  // more than two registrations make
    const int kills = qEnvironmentVariableIsSet("LORIVEX_CRASH_KILLS")
                          ? qEnvironmentVariableIntValue("LORIVEX_CRASH_KILLS")
                          : 40;
    auto* random = QRandomGenerator::global();
    int items = 0;
    for (int kill = 0; kill < std::max(kills, steps); ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kFilesChildKb), kb);
        env.insert(QStringLiteral("LORIVEX_CRASH_DIR"), dir());
        if (kill < steps)
            env.insert(QStringLiteral("LORIVEX_CRASH_FILES_STEP"), QString::number(kill + 1));
        ASSERT_TRUE(StartChild(child, "ChildRegistersFilesUntilKilled", env));
        // This instance registers the same name meanwhile.
        for (int n = int(random->bounded(4)); n > 0; --n) {
            const auto before = responder.records().size();
            ASSERT_FALSE(RegisterSameTxt(own).isEmpty());
            ASSERT_EQ(responder.records().size(), before + 1);
            EXPECT_EQ(responder.records().back().text, QStringLiteral("本データを登録しました。"));
        }
        if (kill >= steps) {
            QThread::usleep(random->bounded(1000, 100000));
            ::kill(pid_t(child.processId()), SIGKILL);
        }
        ASSERT_TRUE(child.waitForFinished(30000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

        // Opening puts right what the killed one left.
        const auto before = responder.records().size();
        ASSERT_TRUE(OpenDbFile(kb));
        ASSERT_EQ(responder.records().size(), before) << "a box showed while opening";
        const QStringList rows = QueryFile(kb, "SELECT Object_ID, Name FROM RefFile");
        QStringList named;
        for (const QString& row : rows) {
            const QString id = row.section(u'|', 0, 0);
            const QString name = row.section(u'|', 1);
            EXPECT_FALSE(named.contains(name)) << "two items name " << name.toStdString();
            named << name;
            opened.clear();
            ShowRefFile(id);
            ASSERT_EQ(responder.records().size(), before) << "item " << id.toStdString();
            ASSERT_EQ(opened, QStringList{refFile + u'/' + name});
            EXPECT_EQ(testsupport::ReadAll(opened[0]), id.toUtf8());
        }
        named.sort();
        EXPECT_EQ(QDir(refFile).entryList(QDir::Files | QDir::Hidden, QDir::Name), named);
        EXPECT_EQ(QDir(refFile + QStringLiteral("/.lorivex-work"))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        if (HasFailure()) break;
        items += int(rows.size());
        // Object_IDs of one day run out at 999: start again from empty now
        // and then.
        if (kill % 10 == 9) {
            QueryFile(kb, "DELETE FROM RefFile");
            for (const QString& name : named) QFile::remove(refFile + u'/' + name);
        }
    }
    EXPECT_GT(items, 0);
}

}  // namespace
