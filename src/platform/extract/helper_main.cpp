// lorivex-extract: reads the text of one file and writes it framed to
// stdout, for ExtractIsolated, which runs it under its limits.
//   lorivex-extract [--text-bytes N] [--unpacked-bytes N] [--] <file>

#include <unistd.h>

#include <QFile>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "platform/extract/extract.h"
#include "platform/extract/frame.h"
#include "platform/extract/readers.h"

namespace ex = platform::extract;

namespace {

bool WriteAll(const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, at, static_cast<size_t>(left));
        if (n <= 0) return false;
        at += n;
        left -= n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ex::Limits limits;
    QString path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--text-bytes") == 0 && i + 1 < argc) {
            limits.textBytes = QByteArray(argv[++i]).toLongLong();
        } else if (std::strcmp(argv[i], "--unpacked-bytes") == 0 && i + 1 < argc) {
            limits.unpackedBytes = QByteArray(argv[++i]).toLongLong();
        } else if (std::strcmp(argv[i], "--") == 0 && i + 1 < argc) {
            path = QFile::decodeName(argv[++i]);
        } else {
            path = QFile::decodeName(argv[i]);
        }
    }
    if (path.isEmpty()) {
        std::fprintf(stderr,
                     "usage: lorivex-extract [--text-bytes N] [--unpacked-bytes N] <file>\n");
        return 2;
    }
    ex::Text text;
    // The process boundary: whatever a reader throws makes the file
    // unreadable, said in the frame, not a crash.
    try {
        text = ex::ExtractHere(path, limits);
    } catch (const std::bad_alloc&) {
        text = ex::Unreadable(QStringLiteral("needs more memory than the limit"));
    } catch (const std::exception& e) {
        text = ex::Unreadable(QString::fromLocal8Bit(e.what()));
    }
    const bool written = WriteAll(ex::EncodeFrame(text));
    // No destructors of the readers' libraries, no leak report: the frame is
    // all there is to say.
    _exit(written ? 0 : 1);
}
