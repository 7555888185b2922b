#pragma once
// The application event log: one line per call, appended to
// $XDG_STATE_HOME/<folder>/event.log (default ~/.local/state/<folder>/event.log),
// the folder being the program's, set once before its first line.

#include <QString>

namespace platform {

void SetEventLogFolder(const QString& folder);
QString EventLogPath();
// Appends one line; returns false when the line could not be written.
bool WriteEventLog(const QString& line);

}  // namespace platform
