#pragma once
// The program's remembered choices, in the standard per-user configuration
// place (QSettings, $XDG_CONFIG_HOME/lorivex/lorivex.conf). The program works
// with none: every choice has its default.

#include <QSettings>
#include <QString>
#include <QStringList>

// The settings file, found anew at each use, so that a changed configuration
// home (a test's own) is followed.
QSettings ProgramSettings();

// How many knowledge bases the file menu offers again.
inline constexpr int kRecentDatabaseCount = 5;
// The knowledge bases opened last, the most recent first, as absolute paths.
QStringList RecentDatabases();
// Puts the file first in that list; its earlier place and what falls beyond
// the count are dropped.
void RememberRecentDatabase(const QString& path);
