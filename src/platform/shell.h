#pragma once
// Opening a file with the application the desktop associates with it.

#include <QString>
#include <functional>

namespace platform {

// What opening a file came to, numbered as the Windows shell answers: above
// 32 when the opener was started, 32 or less when it was not or it failed.
inline constexpr int kShellStarted = 42;
inline constexpr int kShellFailed = 0;  // the opener, or the application it ran, failed
inline constexpr int kShellFileMissing = 2;
inline constexpr int kShellAccessDenied = 5;  // the file cannot be read
inline constexpr int kShellNoAssociation = 31;
inline constexpr int kShellNoOpener = 32;  // xdg-utils, the desktop's opener, is not installed

// Gets the result of an opener that has ended in a failure, on the
// interface's thread, from its event loop.
using ShellFailedLater = std::function<void(int result)>;

// Opens the file: kShellStarted, or what stopped it at once. The opener runs
// on its own and outlives the program; in some desktops it fails only after
// it was started, and that result goes to failedLater.
int ShellOpen(const QString& path, ShellFailedLater failedLater = {});

// The error number of a result that is a failure, 0 for one that is not.
long ShellFailureNumber(int result);

// Tests replace the real opener with a recorder; an empty function restores it.
void SetShellOpener(std::function<int(const QString&)> opener);

}  // namespace platform
