#pragma once
// The stored files of file items in the RefFile folder. A registration's
// copy is made in the work folder, a hidden folder of RefFile, under a name
// the program makes itself and holds locked while it works; it then takes
// its stored name without ever replacing a file, before its item is
// committed. What a killed registration left is put right at the next open,
// file registration or showing of a file item. Nothing else in RefFile is
// ever removed or renamed.

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/files.h"

// The path of the file stored under a file item's name in the RefFile
// folder, or empty when the folder holds no such regular file of its own.
QString StoredFilePath(const QString& folder, const QString& name);

// The work folder's name inside RefFile; no stored file ever has it.
extern const QString kStoredFilesWorkFolder;

// The stored file's name for a file of this name: the name itself, or
// "name (2).ext", "name (3).ext", ... when a file in the RefFile folder or a
// stored file item has it already, or it is among `refused`. A name longer
// than the field of the stored name is the failure "field too small".
QString FreeStoredName(const QString& name, const QStringList& refused = {});

// A copy of an outside file on its way to becoming the stored file of a new
// file item of the open knowledge base. Unless kept, it is removed when the
// object ends, under its stored name too.
class StoredFileCopy {
public:
    // Copies the file into the work folder.
    explicit StoredFileCopy(const QString& source);
    ~StoredFileCopy();
    StoredFileCopy(const StoredFileCopy&) = delete;
    StoredFileCopy& operator=(const StoredFileCopy&) = delete;

    // Gives the copy the free stored name of `name` (FreeStoredName) and
    // makes it durable; a name another instance took meanwhile leads to the
    // next one. Returns the name the copy has.
    QString TakeName(const QString& name);
    // Gives the copy exactly the stored name `name` unless anything lies
    // there (false then), and makes it durable: a stored file put back for
    // an item that names it already.
    bool TakeExactName(const QString& name);
    // The item that names the copy is committed: the copy is its file.
    void Keep() { m_kept = true; }

private:
    // The record goes last, also when the copy failed.
    struct Record {
        std::optional<platform::LockedFile> file;
        ~Record() {
            if (file) file->Remove();
        }
    };
    void WriteRecord(const QString& name);
    Record m_record;
    QString m_part;
    platform::FileId m_id;
    QString m_stored;  // the path of the stored name, once taken
    bool m_kept = false;
};

// Puts right what registrations of the open knowledge base left when they
// were cut short: a copy whose item was committed keeps only its stored
// file; one whose item never was goes, under its stored name too. Work that
// another instance still holds, and that of other knowledge bases, stays.
void RecoverStoredFiles();
