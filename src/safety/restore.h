#pragma once
// Putting a backup back: in place of the open knowledge base (the backup
// window's 復元), and in place of a damaged file (offered when it cannot be
// read).

#include <QString>
#include <functional>

#include "safety/backups.h"

// How the safety net opens a knowledge base so that the main window shows it
// (its list filled); the main window installs it. Without one: OpenDbFile.
using OpenKnowledgeBaseHandler = std::function<bool(const QString& path)>;
void SetOpenKnowledgeBaseHandler(OpenKnowledgeBaseHandler handler);
bool OpenKnowledgeBase(const QString& path);

// Replaces the open knowledge base by the backup, all or nothing, after a
// backup of its current state; then opens it again. No question: the caller
// asked it. True when restored.
bool RestoreBackup(const BackupEntry& backup);

// The file at `path` cannot be read: offers its newest verified backup and,
// on OK, keeps the damaged file aside as <name>.damaged-YYYYMMDD-HHMMSS.mdb,
// puts the backup in its place and opens it. True when it opened the backup;
// false (nothing changed) without a backup or on Cancel.
bool OfferBackupOfDamaged(const QString& path);

// The safety net of a run of the program: automatic backups and the offer
// for a damaged file.
void InstallSafetyNet();
// The same undone, for the tests.
void UninstallSafetyNet();

// The date of a backup as the program's texts write dates and times.
QString BackupDateText(const BackupEntry& backup);
