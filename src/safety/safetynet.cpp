#include "safety/safetynet.h"

#include "db/transaction.h"

bool BackupBeforeCommand() {
    // No backup is written yet: the command goes ahead.
    return true;
}

platform::db::Transaction BeginCommandTransaction(const QString& /*command*/) {
    // No history is kept yet: the name is not recorded.
    return BeginTransaction();
}
