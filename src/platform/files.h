#pragma once
// Files written so that a crash never leaves half of one under its final
// name: copied to a new name, synced, and given their final name without
// ever replacing what another process put there. Failures carry the number
// that says what happened: a full disk 61, no permission or a read-only
// folder 70, a missing source 53.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// A file, whatever its names: its device and inode.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId&) const = default;
};

// Copies `from` to the new file `to` (never replacing one) and syncs it;
// returns the copy. A partial copy is removed before the failure is thrown.
FileId CopyToNewFile(const QString& from, const QString& to);

// Gives `from` the name `to` unless something is there: false then, and
// nothing changed. Where the file system cannot rename without replacing, a
// hard link takes the name and `from` is removed after it.
bool RenameNoReplace(const QString& from, const QString& to);

// RenameNoReplace, then SyncFolder of the folder of `to`; a name taken is the
// failure "file already exists" (58), and nothing changed.
void RenameToNewName(const QString& from, const QString& to);

// Renames `from` to `to`, replacing what is there, then syncs the folder:
// only for files the program owns (a companion file put back).
void RenameReplacing(const QString& from, const QString& to);

// Makes the folder unless it is there already.
void MakeFolder(const QString& path);

// Syncs a folder, so that the names made or removed in it survive a crash.
void SyncFolder(const QString& path);

// The file at `path` itself (a symbolic link is not followed); none when
// nothing is there.
std::optional<FileId> IdOf(const QString& path);

// Removes `path` when it is still the file `id`, and leaves anything else
// there alone. Never throws: true when `path` no longer names that file.
bool RemoveIfSame(const QString& path, const FileId& id);

// A file held locked (flock) for as long as its process works on it, so that
// another process, or another part of this one, tells work in progress from
// what a killed process left.
class LockedFile {
public:
    // Creates the new file and locks it. None when the name is taken, or when
    // another process took the file for a dead one's before it was locked.
    static std::optional<LockedFile> CreateNew(const QString& path);
    // Locks a regular file that no one holds: none when it is held, gone or
    // cannot be opened. Never throws; the file is opened for reading only.
    static std::optional<LockedFile> TryTake(const QString& path);

    LockedFile(LockedFile&& other) noexcept;
    LockedFile& operator=(LockedFile&& other) noexcept;
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    // Closing releases the lock.
    ~LockedFile();

    const QString& path() const { return m_path; }
    // Replaces the contents and syncs them (a file made by CreateNew).
    void Write(const QByteArray& contents);
    // The contents, at most `limit` bytes; empty when they cannot be read.
    QByteArray Read(qint64 limit) const;
    // Removes the file while it is still held, so that no one else can take
    // it in between. Never throws.
    void Remove() noexcept;

private:
    LockedFile(QString path, int fd, FileId id);
    QString m_path;
    int m_fd = -1;
    FileId m_id;
};

// The error number of an errno value.
long ErrorNumberOfErrno(int error);

// A seam for tests: the hook runs before each change the functions above make
// to a folder (a file made, renamed or removed), with the path they are about
// to make, rename or remove; an empty hook turns it off. It must not throw.
void SetBeforeFileChange(std::function<void(const QString& path)> hook);

}  // namespace platform
