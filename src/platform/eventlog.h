#pragma once
// The application event log: one line per call, appended to
// $XDG_STATE_HOME/lorivex/event.log (default ~/.local/state/lorivex/event.log).

#include <QString>

namespace platform {

QString EventLogPath();
// Appends one line; returns false when the line could not be written.
bool WriteEventLog(const QString& line);

}  // namespace platform
