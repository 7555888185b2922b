#pragma once
// The program's remembered choices, in the standard per-user configuration
// place ($XDG_CONFIG_HOME/lorivex/lorivex.conf). The program works with none:
// every choice has its default.

#include <QSettings>

// The settings file, found anew at each use, so that a changed configuration
// home (a test's own) is followed.
QSettings ProgramSettings();
