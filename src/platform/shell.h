#pragma once
// Opening a file with the application the desktop associates with it.

#include <QString>
#include <functional>

namespace platform {

inline constexpr int kShellNoAssociation = 31;

// 31 when no application is associated with the file's type, a value above 32
// when the application was started (detached), as the Windows shell answers.
int ShellOpen(const QString& path);

// Tests replace the real opener with a recorder; an empty function restores it.
void SetShellOpener(std::function<int(const QString&)> opener);

}  // namespace platform
