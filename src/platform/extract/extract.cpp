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
#include <QFile>
#include <QMutex>
#include <QProcess>

#include "platform/extract/frame.h"
#include "platform/extract/readers.h"

namespace platform::extract {

namespace {

// Room for the frame around the text: page headers and the reason.
constexpr std::int64_t kFrameAllowance = 1 << 20;
// How often a wait looks at `cancel`.
constexpr int kPollMs = 50;

QMutex helperMutex;
QString helperProgram;

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
    const rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

// Only async-signal-safe calls: this runs in the child between fork and exec.
void LimitChild(const Limits& limits, rlim_t cpuHard) {
    // Gone with the thread that waits for it, even if the program is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A group of its own, so that the kill reaches whatever it started.
    setpgid(0, 0);
    SetLimit(RLIMIT_CORE, 0, 0);
    // SIGXCPU at the first file's limit; the process raises it before each
    // next file, so the hard limit stays. The wall-clock limit is the
    // backstop for a process that outlives SIGXCPU.
    SetLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.seconds), cpuHard);
#if !defined(__SANITIZE_ADDRESS__)
    // A sanitized build's shadow memory needs terabytes of address space.
    SetLimit(RLIMIT_AS, static_cast<rlim_t>(limits.memoryBytes),
             static_cast<rlim_t>(limits.memoryBytes));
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

QString NoFrame() {
    return QStringLiteral("the reading process wrote no text it could be read from");
}

// Hand-written: Qt tells nothing of another process's memory.
std::int64_t ResidentBytes(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> pages = statm.readLine().split(' ');
    if (pages.size() < 2) return 0;
    return pages[1].toLongLong() * sysconf(_SC_PAGESIZE);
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

Reader::Reader(const Limits& limits) : m_limits(limits) {}

Reader::~Reader() {
    Close();
}

qint64 Reader::ProcessId() const {
    return m_process ? m_process->processId() : 0;
}

void Reader::Close() {
    if (!m_process) return;
    if (m_process->state() != QProcess::NotRunning) {
        // Not yet reaped, so the group is still its own.
        ::kill(-static_cast<pid_t>(m_process->processId()), SIGKILL);
        m_process->kill();
        m_process->waitForFinished(-1);
    }
    m_process.reset();
    m_files = 0;
}

bool Reader::Start(QString& failure) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(HelperProgram());
    process->setArguments({QStringLiteral("--serve"), QStringLiteral("--seconds"),
                           QString::number(m_limits.seconds), QStringLiteral("--text-bytes"),
                           QString::number(m_limits.textBytes), QStringLiteral("--unpacked-bytes"),
                           QString::number(m_limits.unpackedBytes)});
    // Tesseract would otherwise start a thread per core in every process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process->setProcessEnvironment(environment);
    process->setStandardErrorFile(QProcess::nullDevice());
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    process->setChildProcessModifier(
        [limits = m_limits, hard = cpu.rlim_max] { LimitChild(limits, hard); });
    process->start();
    if (!process->waitForStarted(-1)) {
        failure = QStringLiteral("the reading program %1 did not start: %2")
                      .arg(process->program(), process->errorString());
        return false;
    }
    m_process = std::move(process);
    m_files = 0;
    return true;
}

Text Reader::Read(const QString& path, const std::atomic<bool>* cancel) {
    if (cancel && cancel->load()) return Unreadable(QStringLiteral("stopped"));
    if (m_process) {
        // Whatever came between two requests answers neither: a new process
        // reads this file.
        m_process->waitForReadyRead(0);
        if (m_process->state() == QProcess::NotRunning || m_process->bytesAvailable() > 0) Close();
    }
    if (!m_process) {
        QString failure;
        if (!Start(failure)) return Unreadable(failure);
    }
    m_process->write(QFile::encodeName(path) + '\0');
    Text text = Answer(cancel);
    if (!m_process) return text;
    ++m_files;
    // A reader that gave up may have left anything behind.
    if (text.outcome == Outcome::Unreadable || m_files >= m_limits.filesPerProcess ||
        ResidentBytes(m_process->processId()) > m_limits.residentBytes)
        Close();
    return text;
}

// The frame that answers the request just written; anything else ends the
// process.
Text Reader::Answer(const std::atomic<bool>* cancel) {
    const auto end = [this](const QString& reason) {
        Close();
        return Unreadable(reason);
    };
    QElapsedTimer clock;
    clock.start();
    const std::int64_t cap = m_limits.textBytes + kFrameAllowance;
    const qint64 wallMs = std::max<qint64>(1000, 2000ll * m_limits.seconds);
    QByteArray out;
    for (;;) {
        // What has come, not read(cap): that would allocate the whole cap
        // each time.
        out += m_process->readAll();
        if (out.size() > cap)
            return end(QStringLiteral("wrote more than %1 bytes of text").arg(m_limits.textBytes));
        const qsizetype size = FrameSize(out);
        // Bytes beyond the frame are no part of an answer either.
        if (size < 0 || (size > 0 && size != out.size())) return end(NoFrame());
        if (size > 0) {
            std::optional<Text> text = DecodeFrame(out);
            if (!text) return end(NoFrame());
            return *std::move(text);
        }
        if (m_process->state() == QProcess::NotRunning) {
            if (m_process->exitStatus() == QProcess::CrashExit)
                return end(ReasonOfCrash(m_process->exitCode(), m_limits));
            if (m_process->exitCode() != 0)
                return end(QStringLiteral("the reading process failed (status %1)")
                               .arg(m_process->exitCode()));
            return end(NoFrame());
        }
        if (cancel && cancel->load()) return end(QStringLiteral("stopped"));
        if (clock.elapsed() > wallMs)
            return end(QStringLiteral("did not finish within %1 s").arg(wallMs / 1000));
        m_process->waitForReadyRead(kPollMs);
    }
}

Text ExtractIsolated(const QString& path, const Limits& limits, const std::atomic<bool>* cancel) {
    Reader reader(limits);
    return reader.Read(path, cancel);
}

}  // namespace platform::extract
