#include <gtest/gtest.h>

#include <signal.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "platform/shell.h"
#include "support/fixtures.h"
#include "support/scoped_env.h"

using platform::SetShellOpener;
using platform::ShellOpen;
using testsupport::ReadAll;
using testsupport::ScopedEnv;
using testsupport::WriteAll;

namespace {

// The real opener against a private desktop: the freedesktop folders point into the
// test's temporary folder, so only associations the test writes exist.
class ShellTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        // Only the test that needs a working association looks at this flag; the others expect the
        // same results without the tools.
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            m_haveXdgUtils = false;
        for (const char* name : {"data", "config"}) ASSERT_TRUE(QDir(dir()).mkdir(name));
        env.set("XDG_DATA_HOME", path(QStringLiteral("data")).toUtf8());
        // The system-wide search lists are redirected as well as the user's own folders, otherwise
        // applications installed on the machine could still be found.
        env.set("XDG_DATA_DIRS", path(QStringLiteral("data")).toUtf8());
        env.set("XDG_CONFIG_HOME", path(QStringLiteral("config")).toUtf8());
        env.set("XDG_CONFIG_DIRS", path(QStringLiteral("config")).toUtf8());
        // With these set, xdg-open would hand the file to a desktop's own opener or to a browser
        // instead of using the associations written here.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "BROWSER"})
            env.set(name, std::nullopt);
        m_oldCurrent = QDir::currentPath();
        // Relative arguments such as -dash.txt are created and opened in the temporary folder.
        QDir::setCurrent(dir());
    }
    void TearDown() override {
        QDir::setCurrent(m_oldCurrent);
        // An installed opener may hold references to a test's local variables, so it must not
        // outlive the test.
        SetShellOpener({});
    }

    ScopedEnv env;
    bool m_haveXdgUtils = true;
    QString m_oldCurrent;
};

TEST_F(ShellTest, InstalledOpenerReceivesEveryCallUntilRemoved) {
    QStringList calls;
    SetShellOpener([&](const QString& p) {
        calls << p;
        return 42;
    });
    // The opener's result comes back unchanged, and the path reaches it with its space and
    // Japanese characters intact.
    EXPECT_EQ(ShellOpen(QStringLiteral("/kb/RefFile/見積 1.xls")), 42);
    EXPECT_EQ(calls, QStringList{QStringLiteral("/kb/RefFile/見積 1.xls")});

    SetShellOpener({});
    EXPECT_EQ(ShellOpen(path(QStringLiteral("missing.zzqx"))), platform::kShellNoAssociation);
    // The count stays at one: the call after the removal went to the real opener.
    EXPECT_EQ(calls.size(), 1);
}

// Without xdg-utils nothing can be opened, and that is what it says.
TEST_F(ShellTest, NoDefaultApplicationGives31) {
    WriteAll(path(QStringLiteral("blob.zzqx")), QByteArray("\x00\x01\xFE\xFF\x7F\x80", 6));
    WriteAll(path(QStringLiteral("note.txt")), "text");  // known type, nothing associated
    WriteAll(path(QStringLiteral("it's;touch pwned.zzqx")), QByteArray("\x00\x01", 2));
    const int expected = m_haveXdgUtils ? platform::kShellNoAssociation : platform::kShellNoOpener;
    for (const char* name : {"blob.zzqx", "note.txt", "it's;touch pwned.zzqx", "missing.txt"})
        EXPECT_EQ(ShellOpen(path(QString::fromUtf8(name))), expected) << name;
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pwned"))));
}

TEST_F(ShellTest, WithoutXdgOpenOrXdgMimeNothingStarts) {
    const QString file = path(QStringLiteral("note.txt"));
    WriteAll(file, "text");
    const QString marker = path(QStringLiteral("opened"));
    const QString bin = path(QStringLiteral("bin"));
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("empty")));
    const struct {
        const char* name;
        const char* removed;
        QString pathVariable;
    } cases[] = {
        {"no xdg-utils on PATH", "", path(QStringLiteral("empty"))},
        {"xdg-mime without xdg-open", "xdg-open", bin},
        {"xdg-open without xdg-mime", "xdg-mime", bin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::UseStandInOpener(env, dir(), "touch '" + marker.toUtf8() + "'\n");
        if (*c.removed) {
            ASSERT_TRUE(QFile::remove(bin + u'/' + QString::fromLatin1(c.removed)));
        }
        ScopedEnv onlyThere;
        onlyThere.set("PATH", QFile::encodeName(c.pathVariable));
        int later = -1;
        EXPECT_EQ(ShellOpen(file, [&](int result) { later = result; }), platform::kShellNoOpener);
        QTest::qWait(50);
        EXPECT_EQ(later, -1);
    }
    EXPECT_FALSE(QFile::exists(marker));
}

// xdg-open is started and ends afterwards: each of its failures comes back by
// its exit status, once it has ended, and a success is never heard of. It
// runs in a session of its own, reading nothing, and is not left a zombie.
TEST_F(ShellTest, AFailureOfTheStartedOpenerComesBackWhenItEnds) {
    const QString file = path(QStringLiteral("見積 1.txt"));
    WriteAll(file, "text");
    const QByteArray marker = path(QStringLiteral("opened")).toUtf8();
    const QByteArray go = path(QStringLiteral("go")).toUtf8();
    constexpr int kNone = -1;
    const struct {
        const char* ending;
        int later;
    } cases[] = {
        {"exit 1", platform::kShellFailed},         // a call it refuses
        {"exit 2", platform::kShellFileMissing},    // the file is gone
        {"exit 3", platform::kShellNoAssociation},  // no method to open it
        {"exit 4", platform::kShellFailed},         // the application failed
        {"exit 5", platform::kShellAccessDenied},   // the file cannot be read
        {"kill -9 $$", platform::kShellFailed},     // killed
        {"exit 0", kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        QFile::remove(QString::fromUtf8(marker));
        QFile::remove(QString::fromUtf8(go));
        ScopedEnv standIn;
        testsupport::UseStandInOpener(
            standIn, dir(),
            "printf '%s\\n%s\\n%s\\n%s\\n' \"$$\" \"$1\" \"$(readlink /proc/$$/fd/0)\" "
            "\"$(cut -d' ' -f6 /proc/$$/stat)\" > '" +
                marker + ".tmp' && mv '" + marker + ".tmp' '" + marker + "'\n" + "while [ ! -e '" +
                go + "' ]; do sleep 0.02; done\n" + c.ending + "\n");
        int later = kNone;
        ASSERT_EQ(ShellOpen(file, [&](int result) { later = result; }), platform::kShellStarted);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QString::fromUtf8(marker)); }));
        const QStringList said = QString::fromUtf8(ReadAll(QString::fromUtf8(marker))).split(u'\n');
        ASSERT_GE(said.size(), 4);
        const pid_t pid = said[0].toInt();
        EXPECT_EQ(said[1], file);
        EXPECT_EQ(said[2], QStringLiteral("/dev/null"));
        EXPECT_EQ(said[3], said[0]);  // the leader of its own session
        EXPECT_EQ(later, kNone);      // it has not ended yet
        WriteAll(QString::fromUtf8(go), "");
        // Gone once the program has collected its exit status.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ::kill(pid, 0) != 0; }, 20000));
        EXPECT_EQ(later, c.later);
    }
}

// An association to a probe that records the argument it was opened with. xdg-open wants
// a display to look for desktop files; the name of one is enough, nothing connects to it.
TEST_F(ShellTest, AssociatedFileIsOpenedDetached) {
    if (!m_haveXdgUtils) GTEST_SKIP() << "xdg-utils is not installed";
    env.set("DISPLAY", QByteArray(":lorivex-test"));
    env.set("WAYLAND_DISPLAY", std::nullopt);

    const QString marker = path(QStringLiteral("opened"));
    const QString probe = path(QStringLiteral("probe.sh"));
    // The probe writes to a .tmp file and then renames it, so the marker appears with its content
    // complete. The test waits only for the marker to exist and could otherwise read it half
    // written.
    WriteAll(probe, "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker.toUtf8() + ".tmp' && mv '" +
                        marker.toUtf8() + ".tmp' '" + marker.toUtf8() + "'\n");
    // The desktop entry runs the script directly, which needs the execute permission.
    ASSERT_TRUE(
        QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("data/applications"))));
    // The %f in the Exec line is replaced by the path of the one file being opened, which the
    // probe sees as its first argument.
    WriteAll(path(QStringLiteral("data/applications/lorivex-probe.desktop")),
             "[Desktop Entry]\nType=Application\nName=probe\nExec=" + probe.toUtf8() +
                 " %f\nMimeType=text/plain;\n");
    WriteAll(path(QStringLiteral("config/mimeapps.list")),
             "[Default Applications]\ntext/plain=lorivex-probe.desktop\n");

    const struct {
        QString argument;
        QString opened;
    } cases[] = {
        {path(QStringLiteral("it's a;b.txt")), path(QStringLiteral("it's a;b.txt"))},
        // A leading '-' would be taken for an option.
        {QStringLiteral("-dash.txt"), QStringLiteral("./-dash.txt")},
    };
    for (const auto& c : cases) {
        WriteAll(c.argument, "plain text\n");
        // A marker left by the previous case would end the wait at once and show the wrong
        // argument.
        QFile::remove(marker);
        const int result = ShellOpen(c.argument);
        EXPECT_GT(result, 32) << c.argument.toStdString();
        // Nothing was started, so waiting the full 20 seconds for a marker would be pointless.
        if (result <= 32) continue;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 20000));
        EXPECT_EQ(QString::fromUtf8(ReadAll(marker)), c.opened);
    }
}

}  // namespace
