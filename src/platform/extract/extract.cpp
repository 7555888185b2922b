// The parent's side of the reading process: QtCore only, so that the
// program itself never loads a reader's library.

#include "platform/extract/extract.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>

#include "platform/extract/frame.h"
#include "platform/extract/readers.h"

namespace platform::extract {

namespace {

// Room for the frame around the text: page headers and the reason.
constexpr std::int64_t kFrameAllowance = 1 << 20;

QMutex helperMutex;
QString helperProgram;

void SetLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

// Only async-signal-safe calls: this runs in the child between fork and exec.
void LimitChild(const Limits& limits) {
    // Gone with the thread that waits for it, even if the program is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A group of its own, so that the kill reaches whatever it started.
    setpgid(0, 0);
    SetLimit(RLIMIT_CORE, 0);
    // SIGXCPU at the limit, SIGKILL a second later if that is caught.
    const rlimit cpu{static_cast<rlim_t>(limits.seconds), static_cast<rlim_t>(limits.seconds) + 1};
    setrlimit(RLIMIT_CPU, &cpu);
#if !defined(__SANITIZE_ADDRESS__)
    // A sanitized build's shadow memory needs terabytes of address space.
    SetLimit(RLIMIT_AS, static_cast<rlim_t>(limits.memoryBytes));
#endif
    if (nice(10) == -1) {
        // Still the same priority: not a reason to refuse the file.
    }
}

QString ReasonOfCrash(int signal, const Limits& limits) {
    if (signal == SIGXCPU)
        return QStringLiteral("used more than %1 s of processor time").arg(limits.seconds);
    return QStringLiteral("the reading process ended by signal %1 (%2)")
        .arg(signal)
        .arg(QString::fromUtf8(strsignal(signal)));
}

}  // namespace

void SetHelperProgram(const QString& path) {
    const QMutexLocker lock(&helperMutex);
    helperProgram = path;
}

QString HelperProgram() {
    {
        const QMutexLocker lock(&helperMutex);
        if (!helperProgram.isEmpty()) return helperProgram;
    }
    return QCoreApplication::applicationDirPath() + QStringLiteral("/lorivex-extract");
}

Text ExtractIsolated(const QString& path, const Limits& limits, const std::atomic<bool>* cancel) {
    QProcess process;
    process.setProgram(HelperProgram());
    process.setArguments({QStringLiteral("--text-bytes"), QString::number(limits.textBytes),
                          QStringLiteral("--unpacked-bytes"), QString::number(limits.unpackedBytes),
                          QStringLiteral("--"), path});
    // Tesseract would otherwise start a thread per core in every process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setChildProcessModifier([limits] { LimitChild(limits); });

    QElapsedTimer clock;
    clock.start();
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return Unreadable(QStringLiteral("the reading program %1 did not start: %2")
                              .arg(process.program(), process.errorString()));
    const qint64 pid = process.processId();
    auto kill = [&] {
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
        process.kill();
        process.waitForFinished(-1);
    };

    const std::int64_t cap = limits.textBytes + kFrameAllowance;
    const qint64 wallMs = std::max<qint64>(1000, 2000ll * limits.seconds);
    QByteArray out;
    while (process.state() != QProcess::NotRunning) {
        if (cancel && cancel->load()) {
            kill();
            return Unreadable(QStringLiteral("stopped"));
        }
        if (clock.elapsed() > wallMs) {
            kill();
            return Unreadable(QStringLiteral("did not finish within %1 s").arg(wallMs / 1000));
        }
        process.waitForReadyRead(50);
        out += process.read(cap + 1 - out.size());
        if (out.size() > cap) {
            kill();
            return Unreadable(
                QStringLiteral("wrote more than %1 bytes of text").arg(limits.textBytes));
        }
    }
    out += process.read(cap + 1 - out.size());
    if (out.size() > cap)
        return Unreadable(QStringLiteral("wrote more than %1 bytes of text").arg(limits.textBytes));

    if (process.exitStatus() == QProcess::CrashExit)
        return Unreadable(ReasonOfCrash(process.exitCode(), limits));
    if (process.exitCode() != 0)
        return Unreadable(
            QStringLiteral("the reading process failed (status %1)").arg(process.exitCode()));
    std::optional<Text> text = DecodeFrame(out);
    if (!text)
        return Unreadable(
            QStringLiteral("the reading process wrote no text it could be read from"));
    return *std::move(text);
}

}  // namespace platform::extract
