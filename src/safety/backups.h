#pragma once
// Backups of the open knowledge base: verified copies made with the engine's
// online backup API while the file is in use, named
// <name>-YYYYMMDD-HHMMSS.mdb in the backup folder (by default
// <program folder>/Backup/<name>/), each with a manifest of the stored files
// (<stem>.manifest.json) and, when the knowledge base has one, a copy of its
// history (<stem>.lorivex-history). A copy gets its name only once it is
// verified, so nothing half-written ever stands under a backup's name.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The seven tables, in the order the counts of a backup are kept.
extern const QStringList kBackupTables;

struct BackupEntry {
    QString path;  // the .mdb
    QDateTime when;
    std::int64_t size = 0;
    bool verified = false;  // its manifest records a verified copy of this size
    // Rows of kBackupTables, -1 where unknown.
    std::vector<std::int64_t> counts;
};

// The folder that holds the backups of the knowledge base at `kbPath`.
QString BackupFolderOf(const QString& kbPath);
// The folder that holds the stored files a backup outside the program folder
// copies; empty for a backup folder inside the program folder, whose
// manifest names the files of RefFile itself.
QString BackupRefFileFolderOf(const QString& kbPath);
// Every backup of that knowledge base, newest first.
std::vector<BackupEntry> ListBackups(const QString& kbPath);
std::optional<BackupEntry> NewestVerifiedBackup(const QString& kbPath);
// The manifest beside a backup.
QString ManifestOf(const QString& backupPath);
// The copy of the history file made with a backup (it may not exist).
QString HistoryOf(const QString& backupPath);

enum class BackupReason { Command, Automatic, BeforeRestore, BeforeRepair };

// Makes a backup of the open knowledge base now; the path of the new backup,
// empty after a failure, which is reported once. Only the command tells the
// user it is done.
QString MakeBackup(BackupReason reason);

// Before a command that changes much of the knowledge base (the repair),
// with the safety net of a run (automatic backups on): a backup now. A
// failure has been reported once; the command the user asked for still runs.
void BackupBeforeChange();

// The menu's and the console's command.
void CreateBackupCommand();
// The menu's command of a new backup folder (a folder dialog).
void ChooseBackupFolderCommand();

// Automatic backups: before the first change of each run to each knowledge
// base, and again before a change once an hour has passed since the last.
void EnableAutomaticBackups(bool on);
bool AutomaticBackupsEnabled();

// The free space of the folder's file system, for the check that a backup
// fits; tests put a seam here. Empty for QStorageInfo's answer.
using FreeSpaceProbe = std::function<std::int64_t(const QString& folder)>;
void SetFreeSpaceProbe(FreeSpaceProbe probe);

// For the tests: forgets the automatic backups of this run.
void ResetBackupState();

// Which of the backups (newest first) rotation keeps: the last 20, the
// newest of each of the last 30 days and of each of the last 12 months, and
// the newest verified one. True at the positions kept.
std::vector<bool> RotationKeeps(const std::vector<BackupEntry>& newestFirst, const QDateTime& now);
