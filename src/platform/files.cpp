/*
 * Copies and renames files through POSIX calls, because each step's errno is needed to pick the
 * failure number. A copy goes through one buffer into a newly created file, is synced and closed,
 * and is unlinked if any of these steps fails. Renaming is a separate call, so the caller can do
 * its own work between the two.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/failure.h"

namespace platform {
namespace {

[[noreturn]] void ThrowErrno(int error, const QString& what) {
    throw Failure(ErrorNumberOfErrno(error),
                  what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

// Closes a descriptor when the scope ends.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// One write may take only part of the data: if 40000 of 65536 bytes go out, the loop goes on with
// the remaining 25536. An interrupted call is repeated.
bool WriteAll(int fd, const char* data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

long ErrorNumberOfErrno(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return errnum::DiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return errnum::PermissionDenied;
        case ENOENT:
            return errnum::FileNotFound;
        case EEXIST:
            return errnum::FileExists;
        case EIO:
            return errnum::DeviceIo;
        default:
            return errnum::PathFileAccess;
    }
}

void CopyToNewFile(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Fd in;
    in.fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) ThrowErrno(errno, QStringLiteral("open ") + from);
    Fd out;
    // O_EXCL makes an existing target fail with EEXIST, number 58, before the clean-up below could
    // unlink a file this call did not create.
    out.fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out.fd < 0) ThrowErrno(errno, QStringLiteral("create ") + to);
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !WriteAll(out.fd, buffer, n))) {
            // A write that returns 0 need not set errno; EIO replaces a zero, so that the failed
            // copy is not taken for a complete one.
            error = errno ? errno : EIO;
            break;
        }
        if (n == 0) break;
    }
    if (!error && ::fsync(out.fd) != 0) error = errno;
    // Closed by hand because close can still report a failed write. The descriptor is taken out of
    // Fd first, so its destructor does not close it twice.
    if (!error && ::close(std::exchange(out.fd, -1)) != 0) error = errno;
    if (error) {
        ::unlink(target.constData());
        ThrowErrno(error, QStringLiteral("copy %1 to %2").arg(from, to));
    }
}

void RenameDurably(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        ThrowErrno(errno, QStringLiteral("rename %1 to %2").arg(from, to));
    Fd folder;
    folder.fd = ::open(QFile::encodeName(QFileInfo(to).absolutePath()).constData(),
                       O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd >= 0) ::fsync(folder.fd);
}

}  // namespace platform
