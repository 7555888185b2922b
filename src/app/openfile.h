#pragma once
// Opening a file with the application the desktop associates with it, its
// failures reported as every other failure is.

#include <QString>

// Opens the file. What stops it at once is thrown as a failure, for the
// caller's handler; a failure the opener meets once it was started (in some
// desktops it ends only then) is reported under `location` as a command of
// its own, after the one that is running.
void OpenWithApplication(const QString& path, const QString& location);
