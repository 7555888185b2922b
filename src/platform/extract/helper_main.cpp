// lorivex-extract: reads the text of files and writes each framed to
// stdout, for the Reader, which runs it under its limits.
//   lorivex-extract [--text-bytes N] [--unpacked-bytes N] [--] <file>
//   lorivex-extract --serve [--seconds N] [--text-bytes N] [--unpacked-bytes N]
// Serving, it reads one request after another on stdin, each a path ended
// by a NUL byte, and answers each with one frame; it ends at the end of its
// input. --seconds gives each file that much processor time more than the
// process has used before it.

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/extract/extract.h"
#include "platform/extract/frame.h"
#include "platform/extract/readers.h"

namespace ex = platform::extract;

namespace {

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, at, static_cast<size_t>(left));
        if (n <= 0) return false;
        at += n;
        left -= n;
    }
    return true;
}

ex::Text ReadGuarded(const QString& path, const ex::Limits& limits) {
    // The process boundary: whatever a reader throws makes the file
    // unreadable, said in the frame, not a crash.
    try {
        return ex::ExtractHere(path, limits);
    } catch (const std::bad_alloc&) {
        return ex::Unreadable(QStringLiteral("needs more memory than the limit"));
    } catch (const std::exception& e) {
        return ex::Unreadable(QString::fromLocal8Bit(e.what()));
    }
}

// The limit counts the whole process's time from its start: the next file
// gets `seconds` beyond what is used, rounded up to the limit's whole
// seconds.
void AllowProcessorTime(int seconds) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double used = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    rlimit cpu{};
    if (getrlimit(RLIMIT_CPU, &cpu) != 0) return;
    const rlim_t wanted = static_cast<rlim_t>(std::ceil(used)) + static_cast<rlim_t>(seconds);
    cpu.rlim_cur = cpu.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, cpu.rlim_max);
    setrlimit(RLIMIT_CPU, &cpu);
}

int Serve(const ex::Limits& limits, int seconds, int out) {
    char* line = nullptr;
    size_t capacity = 0;
    for (;;) {
        const ssize_t n = getdelim(&line, &capacity, '\0', stdin);
        // The end of the input, or a request cut short: nothing more to do.
        if (n <= 0 || line[n - 1] != '\0') return 0;
        const QString path = QFile::decodeName(QByteArray(line, n - 1));
        if (seconds > 0) AllowProcessorTime(seconds);
        if (!WriteAll(out, ex::EncodeFrame(ReadGuarded(path, limits)))) return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ex::Limits limits;
    QString path;
    bool serve = false;
    int seconds = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text-bytes") == 0 && i + 1 < argc) {
            limits.textBytes = QByteArray(argv[++i]).toLongLong();
        } else if (std::strcmp(argv[i], "--unpacked-bytes") == 0 && i + 1 < argc) {
            limits.unpackedBytes = QByteArray(argv[++i]).toLongLong();
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--serve") == 0) {
            serve = true;
        } else if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc) {
            path = QFile::decodeName(argv[++i]);
        } else {
            path = QFile::decodeName(argv[i]);
        }
    }
    if (path.isEmpty() && !serve) {
        std::fprintf(stderr,
                     "usage: lorivex-extract [--text-bytes N] [--unpacked-bytes N] <file>\n"
                     "       lorivex-extract --serve [--seconds N] [--text-bytes N] "
                     "[--unpacked-bytes N]\n");
        return 2;
    }
    // The frames go out on a descriptor of their own: whatever a reader's
    // library prints goes where stderr goes, never into a frame.
    const int out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(1);
    const int status = serve ? Serve(limits, seconds, out)
                             : (WriteAll(out, ex::EncodeFrame(ReadGuarded(path, limits))) ? 0 : 1);
    // No destructors of the readers' libraries, no leak report: the frames
    // are all there is to say.
    _exit(status);
}
