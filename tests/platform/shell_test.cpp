/*
 * Checks how a file is handed to its associated application, first through an installed
 * replacement opener and then through the real one. For the real one, the fixture redirects the
 * XDG folders and the working directory into a temporary folder. A result above 32 means the file
 * was opened. As the application runs detached, the last test learns what it received from a
 * marker file the application writes.
 */
#include <gtest/gtest.h>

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

// Without xdg-utils every file has no association, so these hold either way.
TEST_F(ShellTest, NoDefaultApplicationGives31) {
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    WriteAll(path(QStringLiteral("blob.zzqx")), QByteArray("\x00\x01\xFE\xFF\x7F\x80", 6));
    WriteAll(path(QStringLiteral("note.txt")), "text");  // known type, nothing associated
    WriteAll(path(QStringLiteral("it's;touch pwned.zzqx")), QByteArray("\x00\x01", 2));
    for (const char* name : {"blob.zzqx", "note.txt", "it's;touch pwned.zzqx", "missing.txt"})
        EXPECT_EQ(ShellOpen(path(QString::fromUtf8(name))), platform::kShellNoAssociation) << name;
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("pwned"))));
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
