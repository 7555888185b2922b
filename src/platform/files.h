#pragma once
// Files written so that a crash never leaves half of one under its final
// name: copied to a new name, synced, and renamed into place once the caller
// has recorded it. Failures carry the number that says what happened: a full
// disk 61, no permission or a read-only folder 70, a missing source 53.

#include <QString>

namespace platform {

// Copies `from` to the new file `to` (never replacing one) and syncs it.
// A partial copy is removed before the failure is thrown.
void CopyToNewFile(const QString& from, const QString& to);

// Renames `from` to `to`, then syncs the folder that holds both, so that the
// new name survives a crash.
void RenameDurably(const QString& from, const QString& to);

// The error number of an errno value.
long ErrorNumberOfErrno(int error);

}  // namespace platform
