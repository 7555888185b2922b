#pragma once
// The safety net's remembered choices, in the program's settings
// (app/settings.h).

#include <QString>

// The folder the user chose for backups; empty when none was chosen.
QString ChosenBackupFolder();
void SetChosenBackupFolder(const QString& folder);
