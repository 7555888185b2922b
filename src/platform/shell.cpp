#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <utility>

#include "platform/failure.h"

extern char** environ;

namespace platform {

namespace {

// xdg-mime is a shell script that may ask `file` or gio; a desktop that does
// not answer in this time is treated as having no association.
constexpr int kQueryTimeoutMs = 3000;

std::function<int(const QString&)>& Opener() {
    static std::function<int(const QString&)> opener;
    return opener;
}

// The first line that `xdg-mime query ...` prints, or empty on any failure.
QString XdgMimeQuery(const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("xdg-mime"), arguments);
    if (!process.waitForFinished(kQueryTimeoutMs)) {
        process.kill();
        process.waitForFinished(kQueryTimeoutMs);
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput())
        .section(QLatin1Char('\n'), 0, 0)
        .trimmed();
}

// xdg-open's exit statuses: 1 a refused call, 2 the file missing, 3 no tool
// or method to open it, 4 the tool or the application failed, 5 the file
// not readable.
int ResultOfExit(int status) {
    if (!WIFEXITED(status)) return kShellFailed;
    switch (WEXITSTATUS(status)) {
        case 0:
            return kShellStarted;
        case 2:
            return kShellFileMissing;
        case 3:
            return kShellNoAssociation;
        case 5:
            return kShellAccessDenied;
        default:
            return kShellFailed;
    }
}

// xdg-open in a session of its own, reading nothing, with the signals as a
// new process has them (the program ignores SIGXFSZ): the application it
// starts is the desktop's, not a part of this program. The pid, or -1.
pid_t SpawnOpener(const QByteArray& argument) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    char name[] = "xdg-open";
    QByteArray arg = argument;
    char* argv[] = {name, arg.data(), nullptr};
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, name, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// Waits for the opener from the event loop. Hand-written because QProcess
// kills a process still running when it is destroyed, and xdg-open runs
// until the application it started ends in a desktop without an opener of
// its own. Without an event loop, or on a kernel without pidfd (before
// 5.3), the opener is not waited for and its failure goes unseen.
void Watch(pid_t pid, ShellFailedLater failedLater) {
    QCoreApplication* app = QCoreApplication::instance();
    // The system call itself: Debian 12's glibc declares its wrapper for C only.
    const int fd = app ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (fd < 0) return;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, app);
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
    // A pidfd turns readable when its process has ended.
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, pid, failedLater = std::move(failedLater)] {
                         notifier->setEnabled(false);
                         notifier->deleteLater();
                         int status = 0;
                         if (::waitpid(pid, &status, WNOHANG) != pid) return;
                         const int result = ResultOfExit(status);
                         if (result != kShellStarted && failedLater) failedLater(result);
                     });
}

int OpenWithXdg(const QString& path, ShellFailedLater failedLater) {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return kShellNoOpener;
    // The xdg tools take a leading '-' for an option and know no "--".
    const QString arg = path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
    const QString type = XdgMimeQuery({QStringLiteral("query"), QStringLiteral("filetype"), arg});
    if (type.isEmpty()) return kShellNoAssociation;
    const QString app = XdgMimeQuery({QStringLiteral("query"), QStringLiteral("default"), type});
    if (app.isEmpty()) return kShellNoAssociation;
    const pid_t pid = SpawnOpener(QFile::encodeName(arg));
    if (pid < 0) return kShellNoOpener;
    Watch(pid, std::move(failedLater));
    return kShellStarted;
}

}  // namespace

int ShellOpen(const QString& path, ShellFailedLater failedLater) {
    if (const auto& opener = Opener()) return opener(path);
    return OpenWithXdg(path, std::move(failedLater));
}

long ShellFailureNumber(int result) {
    switch (result) {
        case kShellNoAssociation:
            return errnum::NoAssociatedApp;
        case kShellNoOpener:
            return errnum::NoOpener;
        case kShellFileMissing:
            return errnum::FileNotFound;
        case kShellAccessDenied:
            return errnum::FileUnreadable;
        default:
            return result > 32 ? 0 : errnum::OpenerFailed;
    }
}

void SetShellOpener(std::function<int(const QString&)> opener) {
    Opener() = std::move(opener);
}

}  // namespace platform
