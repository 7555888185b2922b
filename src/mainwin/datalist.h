#pragma once
// Filling the main window's data list from a data table.

#include <QString>

#include "app/globals.h"

// Adds one row per record of rs (Name, short kind name, Object_ID, and flag
// in the fourth column when it is not empty); empties the list first unless
// append is true.
void CreateDataListMain(const RecordsetPtr& rs, bool append, const QString& flag);
