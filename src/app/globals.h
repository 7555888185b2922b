#pragma once
// The program-wide state: every variable lives for the whole run and starts
// at the zero value of its type.

#include <QString>
#include <memory>

#include "platform/db/database.h"
#include "platform/db/recordset.h"

using DatabasePtr = std::shared_ptr<platform::db::Database>;
using RecordsetPtr = std::shared_ptr<platform::db::Recordset>;

extern QString gstrCurDir;  // the program folder, set once by Main
extern int gintSystemMode;  // 0 public, 1 private (console)
extern int gintDbState;     // 0 until a database is open, then 2
extern bool gblnLinkMode;
extern QString gstrLinkID;
extern QString gstrLinkName;
extern bool gblnCategoryMode;
extern QString gstrCategoryID;
extern QString gstrCategoryName;

extern DatabasePtr gdbData;
extern RecordsetPtr grsMain;
extern RecordsetPtr grsRefDoc;
extern RecordsetPtr grsRefFile;
extern RecordsetPtr grsLink;
extern RecordsetPtr grsOpenApp;
extern RecordsetPtr grsCategory;
extern RecordsetPtr grsCategory_ID;

// Puts every variable above back to its start value, the recordsets before
// the database they read from. For a run that starts the program afresh in
// the same process, as the tests do; the program itself never calls it.
void ResetProgramState();

// The RefFile folder below the program folder.
QString RefFileFolder();
