/*
 * Keeps the recent list under one key of an INI file. Reading filters and shortens what is stored,
 * and remembering a file rewrites the list from that filtered reading, so unusable entries vanish
 * at the next write.
 */
#include "app/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kRecentKey = QStringLiteral("recent/databases");

QString Absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

}  // namespace

QSettings ProgramSettings() {
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/lorivex/lorivex.conf"),
                     QSettings::IniFormat);
}

QStringList RecentDatabases() {
    QStringList paths;
    // What another version or a hand left in the file is taken as it fits.
    for (const QString& path : ProgramSettings().value(kRecentKey).toStringList()) {
        // A relative entry is skipped because its meaning would change with the current folder.
        // Duplicates are compared in cleaned form: /a/../b and /b count once.
        if (QDir::isRelativePath(path) || paths.contains(Absolute(path))) continue;
        paths << Absolute(path);
        if (paths.size() == kRecentDatabaseCount) break;
    }
    return paths;
}

void RememberRecentDatabase(const QString& path) {
    QStringList paths = RecentDatabases();
    const QString file = Absolute(path);
    // With A, B, C stored, remembering C gives C, A, B.
    paths.removeAll(file);
    paths.prepend(file);
    while (paths.size() > kRecentDatabaseCount) paths.removeLast();
    QSettings settings = ProgramSettings();
    settings.setValue(kRecentKey, paths);
    settings.sync();
}
