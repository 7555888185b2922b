#include "safety/safetynet.h"

#include "db/transaction.h"
#include "safety/backups.h"

bool BackupBeforeCommand() {
    // With the safety net of a run (the automatic backups on); a backup that
    // failed has been reported once, and the command the user asked for
    // still runs.
    if (AutomaticBackupsEnabled()) MakeBackup(BackupReason::BeforeRepair);
    return true;
}

platform::db::Transaction BeginCommandTransaction(const QString& command) {
    return BeginTransaction(command);
}
