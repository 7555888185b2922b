/*
 * Gives tests control over what surrounds them: files, the programs found on PATH, the user they
 * run as and their state folder. A listener sets up fresh folders before each test's fixture is
 * built and takes them away after it is gone, which is why EventLogLines sees one test's lines.
 * RanAsUnprivilegedChild starts this same program again for a single test and judges it by its
 * printed output and exit code.
 */
#include "support/fixtures.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <optional>
#include <utility>

#include "platform/eventlog.h"
#include "support/scoped_env.h"

namespace testsupport {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves only this
// function; the caller goes on.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList EventLogLines() {
    const QString text = QString::fromUtf8(ReadAll(platform::EventLogPath()));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void UseStandInOpener(ScopedEnv& env, const QString& folder, const QByteArray& openerBody) {
    const QString bin = folder + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    // Each body is a shell script without its first line. In "xdg-mime query filetype FILE" the
    // second argument is "filetype", which prints text/plain; "query default" prints
    // standin.desktop.
    const std::pair<const char*, QByteArray> tools[] = {
        {"xdg-mime",
         "case \"$2\" in filetype) echo text/plain ;; default) echo standin.desktop ;; "
         "*) exit 1 ;; esac\n"},
        {"xdg-open", openerBody},
    };
    for (const auto& [name, body] : tools) {
        const QString tool = bin + u'/' + QString::fromLatin1(name);
        WriteAll(tool, "#!/bin/sh\n" + body);
        ASSERT_TRUE(
            QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The old PATH stays behind the new folder, so other programs are still found.
    env.set("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
}

bool RanAsUnprivilegedChild() {
    // The child is not root; the variable only guards against a tool that
    // failed to drop root without saying so.
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("LORIVEX_UNPRIVILEGED_RUN")) return false;
    QString tool = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    QStringList args{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups")};
    if (tool.isEmpty()) {
        tool = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        args = QStringList{QStringLiteral("-u"), QStringLiteral("nobody")};
    }
    if (tool.isEmpty()) return false;

    // Null outside a running test, so call this only from within one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        QString::fromUtf8(test->test_suite_name()) + u'.' + QString::fromUtf8(test->name());
    // The "--" ends the tool's own options, so the filter reaches the test program.
    args << QStringLiteral("--") << QCoreApplication::applicationFilePath()
         << QStringLiteral("--gtest_filter=") + name;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LORIVEX_UNPRIVILEGED_RUN"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(tool, args);
    // -1 waits without limit, in place of the 30 seconds QProcess allows by default.
    child.waitForFinished(-1);
    const QString output = QString::fromUtf8(child.readAll());
    // Not started, or nobody may not reach the program: run here as before.
    if (!output.contains(QStringLiteral("[ RUN      ] ") + name)) return false;
    // A skipped test also exits with 0 and would otherwise count as passed.
    if (output.contains(QStringLiteral("[  SKIPPED ] ") + name)) return false;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << "run as the unprivileged user nobody:\n" << output.toStdString();
    return true;
}

namespace {

// The listener lives as long as the test run, the folder and variables only for one test; hence
// the optionals, filled and emptied around each.
class OwnStateHome : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        m_dir.emplace();
        m_env.emplace();
        // The settings too: no test reads a choice another one remembered.
        if (m_dir->isValid()) {
            m_env->set("XDG_STATE_HOME", m_dir->path().toUtf8());
            m_env->set("XDG_CONFIG_HOME", (m_dir->path() + QStringLiteral("/config")).toUtf8());
        } else
            ADD_FAILURE() << "no temporary state folder: " << m_dir->errorString().toStdString();
    }
    // Listeners end in reverse order, after the test's own fixture is gone.
    void OnTestEnd(const ::testing::TestInfo&) override {
        // The variables go first, so they never name a folder already removed.
        m_env.reset();
        m_dir.reset();
    }

    std::optional<QTemporaryDir> m_dir;
    std::optional<ScopedEnv> m_env;
};

}  // namespace

// gtest takes ownership of the listener. Call this once, before RUN_ALL_TESTS: each call appends
// another.
void GiveEveryTestItsOwnStateHome() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnStateHome);
}

}  // namespace testsupport
