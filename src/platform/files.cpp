/*
 * Copies, renames, removes and locks files through POSIX calls, so that new names do not overwrite
 * existing files unless replacing is asked for. Functions that create, rename or remove a name
 * first report the path to one process-wide hook, and system errors that are thrown become a
 * Failure with a mapped number. Files are recognised by device and inode rather than by path,
 * which lets a lock holder notice that its name now leads to another file. A LockedFile comes from
 * CreateNew or TryTake and holds its lock until its descriptor is closed.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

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

// A static inside the function is built on first use, so the hook can be set even during the
// start-up of other static objects. While it is empty, BeforeChange does nothing.
std::function<void(const QString&)>& BeforeChangeHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

void BeforeChange(const QString& path) {
    if (BeforeChangeHook()) BeforeChangeHook()(path);
}

// An inode number is unique only within one file system, hence the pair. It stays the same when
// the file is renamed there.
FileId IdOfStat(const struct stat& st) {
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

// write may take fewer bytes than offered: if it takes 40000 of 65536, the loop goes on with the
// remaining 25536. An interrupted call is repeated.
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

// Quota and file size limits count as a full disk. Codes not listed, such as ENOTDIR, become
// PathFileAccess.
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

// The target must not exist yet: O_EXCL makes the open fail, and that throw comes before the
// unlink below, so a file already there is left alone. Once the target has been created, a later
// error removes it again. The returned identity is that of the new file.
FileId CopyToNewFile(const QString& from, const QString& to) {
    BeforeChange(to);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    Fd in;
    in.fd = ::open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) ThrowErrno(errno, QStringLiteral("open ") + from);
    Fd out;
    out.fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out.fd < 0) ThrowErrno(errno, QStringLiteral("create ") + to);
    int error = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (n > 0 && !WriteAll(out.fd, buffer, n))) {
            error = errno ? errno : EIO;
            break;
        }
        if (n == 0) break;
    }
    struct stat st {};
    if (!error && ::fsync(out.fd) != 0) error = errno;
    if (!error && ::fstat(out.fd, &st) != 0) error = errno;
    // close can report a write error too, so its result counts. The descriptor is set to -1 first,
    // or the destructor of Fd would close it a second time.
    if (!error && ::close(std::exchange(out.fd, -1)) != 0) error = errno;
    if (error) {
        ::unlink(target.constData());
        ThrowErrno(error, QStringLiteral("copy %1 to %2").arg(from, to));
    }
    return IdOfStat(st);
}

// False means that the new name is taken and nothing was changed; other errors throw.
bool RenameNoReplace(const QString& from, const QString& to) {
    BeforeChange(to);
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0)
        return true;
    if (errno == EEXIST) return false;
    // NFS and a few others have no renaming without replacing, but links.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        ThrowErrno(errno, QStringLiteral("rename %1 to %2").arg(from, to));
    // link also refuses an existing name, so the promise not to replace holds here too. Until the
    // unlink, both names lead to the same file.
    if (::link(source.constData(), target.constData()) != 0) {
        if (errno == EEXIST) return false;
        ThrowErrno(errno, QStringLiteral("link %1 to %2").arg(from, to));
    }
    ::unlink(source.constData());
    return true;
}

// For callers to whom a taken name is an error. Syncing the folder afterwards makes the new name
// itself last through a power failure.
void RenameToNewName(const QString& from, const QString& to) {
    if (!RenameNoReplace(from, to))
        throw Failure(errnum::FileExists, QStringLiteral("rename %1 to %2: taken").arg(from, to));
    SyncFolder(QFileInfo(to).absolutePath());
}

// rename swaps the target in one step, so other processes see either the old file or the new one.
// Both paths must be on one file system.
void RenameReplacing(const QString& from, const QString& to) {
    BeforeChange(to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        ThrowErrno(errno, QStringLiteral("rename %1 to %2").arg(from, to));
    SyncFolder(QFileInfo(to).absolutePath());
}

void MakeFolder(const QString& path) {
    BeforeChange(path);
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0) return;
    // Saved at once, because the QFileInfo checks make system calls that may change errno. An
    // existing folder is accepted, but a symbolic link to one is not.
    const int error = errno;
    if (error == EEXIST && QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) return;
    ThrowErrno(error, QStringLiteral("make folder ") + path);
}

// Errors are ignored: the callers here have already made their change when they sync.
void SyncFolder(const QString& path) {
    Fd folder;
    folder.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder.fd >= 0) ::fsync(folder.fd);
}

// lstat does not follow a symbolic link, so a link put in a file's place has an identity of its
// own. Any failure gives an empty result, not only a missing file.
std::optional<FileId> IdOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return IdOfStat(st);
}

// An empty identity also differs from id, so a file already gone counts as success. False means
// that the file was still there and could not be unlinked.
bool RemoveIfSame(const QString& path, const FileId& id) {
    if (IdOf(path) != id) return true;
    BeforeChange(path);
    return ::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
}

LockedFile::LockedFile(QString path, int fd, FileId id)
    : m_path(std::move(path)), m_fd(fd), m_id(id) {}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)), m_id(other.m_id) {}

// Closing the old descriptor gives up the lock held so far. Without the self check, the object
// would close the very descriptor it is to keep.
LockedFile& LockedFile::operator=(LockedFile&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_id = other.m_id;
    }
    return *this;
}

// Closing releases the lock but leaves the file on disk; deleting it takes a call to Remove.
LockedFile::~LockedFile() {
    if (m_fd >= 0) ::close(m_fd);
}

std::optional<LockedFile> LockedFile::CreateNew(const QString& path) {
    BeforeChange(path);
    Fd file;
    file.fd = ::open(QFile::encodeName(path).constData(),
                     O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file.fd < 0) {
        if (errno == EEXIST) return std::nullopt;
        ThrowErrno(errno, QStringLiteral("create ") + path);
    }
    // Between the creation and the lock another process may take the file
    // for a dead one's and remove it: then it is no longer under its name.
    struct stat st {};
    if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(file.fd, &st) != 0 ||
        IdOf(path) != IdOfStat(st))
        return std::nullopt;
    // Taking the descriptor out of Fd keeps it open past the return; closing it here would drop
    // the lock.
    return LockedFile(path, std::exchange(file.fd, -1), IdOfStat(st));
}

// Takes over an existing regular file if no one else holds its lock. Every failure gives an empty
// result without a reason. The descriptor is read-only, so Read works on the result but Write
// throws.
std::optional<LockedFile> LockedFile::TryTake(const QString& path) {
    Fd file;
    // Not blocking: a named pipe would wait for a writer.
    file.fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::flock(file.fd, LOCK_EX | LOCK_NB) != 0 || IdOf(path) != IdOfStat(st))
        return std::nullopt;
    return LockedFile(path, std::exchange(file.fd, -1), IdOfStat(st));
}

// Replaces the whole contents. pwrite takes its offset explicitly, so a short write resumes at
// done, and the data is synced before returning.
void LockedFile::Write(const QByteArray& contents) {
    if (::ftruncate(m_fd, 0) != 0) ThrowErrno(errno, QStringLiteral("truncate ") + m_path);
    qint64 done = 0;
    while (done < contents.size()) {
        const ssize_t n = ::pwrite(m_fd, contents.constData() + done,
                                   size_t(contents.size() - done), off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ThrowErrno(n < 0 ? errno : EIO, QStringLiteral("write ") + m_path);
        done += n;
    }
    if (::fsync(m_fd) != 0) ThrowErrno(errno, QStringLiteral("sync ") + m_path);
}

// Reads from the start, at most limit bytes, which are allocated up front. A 10-byte file with
// limit 4096 ends at the zero read and is cut to 10. A read error gives an empty array, just as an
// empty file does.
QByteArray LockedFile::Read(qint64 limit) const {
    QByteArray contents(limit, Qt::Uninitialized);
    qint64 done = 0;
    while (done < limit) {
        const ssize_t n = ::pread(m_fd, contents.data() + done, size_t(limit - done), off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        done += n;
    }
    contents.truncate(done);
    return contents;
}

void LockedFile::Remove() noexcept {
    RemoveIfSame(m_path, m_id);
}

void SetBeforeFileChange(std::function<void(const QString& path)> hook) {
    BeforeChangeHook() = std::move(hook);
}

}  // namespace platform
