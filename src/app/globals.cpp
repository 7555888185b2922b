/*
 * Defines the state that windows and commands share directly, and the two helpers that reset it
 * and derive a path from it.
 */
#include "app/globals.h"

QString gstrCurDir;
int gintSystemMode = 0;
int gintDbState = 0;
bool gblnLinkMode = false;
QString gstrLinkID;
QString gstrLinkName;
bool gblnCategoryMode = false;
QString gstrCategoryID;
QString gstrCategoryName;

DatabasePtr gdbData;
RecordsetPtr grsMain;
RecordsetPtr grsRefDoc;
RecordsetPtr grsRefFile;
RecordsetPtr grsLink;
RecordsetPtr grsOpenApp;
RecordsetPtr grsCategory;
RecordsetPtr grsCategory_ID;

void ResetProgramState() {
    // A recordset added to the globals must join this list too, or its reference outlives the
    // reset.
    for (RecordsetPtr* rs :
         {&grsMain, &grsRefDoc, &grsRefFile, &grsLink, &grsOpenApp, &grsCategory, &grsCategory_ID})
        rs->reset();
    gdbData.reset();
    gstrCurDir.clear();
    gintSystemMode = 0;
    gintDbState = 0;
    gblnLinkMode = false;
    gstrLinkID.clear();
    gstrLinkName.clear();
    gblnCategoryMode = false;
    gstrCategoryID.clear();
    gstrCategoryName.clear();
}

QString RefFileFolder() {
    // Main sets gstrCurDir before its first call here; while that is empty the result is
    // "/RefFile", at the root.
    return gstrCurDir + QStringLiteral("/RefFile");
}
