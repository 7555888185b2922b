/*
 * Keeps the chosen backup folder under one settings key; an unset key reads as an empty string,
 * and a write is synced at once.
 */
#include "safety/settings.h"

#include "app/settings.h"

namespace {

const QString kBackupFolderKey = QStringLiteral("backup/folder");

}  // namespace

QString ChosenBackupFolder() {
    return ProgramSettings().value(kBackupFolderKey).toString();
}

void SetChosenBackupFolder(const QString& folder) {
    QSettings settings = ProgramSettings();
    settings.setValue(kBackupFolderKey, folder);
    settings.sync();
}
