#include "safety/settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kBackupFolderKey = QStringLiteral("backup/folder");

// The file is found anew at each use, so that a changed configuration home
// (a test's own) is followed.
QSettings Settings() {
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/lorivex/lorivex.conf"),
                     QSettings::IniFormat);
}

}  // namespace

QString ChosenBackupFolder() {
    return Settings().value(kBackupFolderKey).toString();
}

void SetChosenBackupFolder(const QString& folder) {
    QSettings settings = Settings();
    settings.setValue(kBackupFolderKey, folder);
    settings.sync();
}
