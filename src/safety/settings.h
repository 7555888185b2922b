#pragma once
// The program's remembered choices, in the standard per-user configuration
// place (QSettings, $XDG_CONFIG_HOME/lorivex/lorivex.conf). The program works
// with none: every choice has its default.

#include <QString>

// The folder the user chose for backups; empty when none was chosen.
QString ChosenBackupFolder();
void SetChosenBackupFolder(const QString& folder);
