#pragma once
// What the repair asks of the rest of the safety net, each in one place: a
// backup of the knowledge base before it, and its transaction recorded in
// the history under the command's name.

#include <QString>

#include "platform/db/transaction.h"

// The command's name in the history ("元に戻す: 修復").
inline const QString kRepairCommand = QStringLiteral("修復");

// Writes a backup of the open knowledge base before a command that changes
// it. True when the command may go ahead; a backup that failed has been
// reported.
bool BackupBeforeCommand();

// The transaction of a user command, recorded under its name.
platform::db::Transaction BeginCommandTransaction(const QString& command);
