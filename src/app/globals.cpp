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

QString RefFileFolder() {
    return gstrCurDir + QStringLiteral("/RefFile");
}
