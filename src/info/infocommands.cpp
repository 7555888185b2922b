// The main window's information menu: the link overview, the registration
// counts, the two documents and the version display.

#include "app/frmSplash.h"
#include "info/documents.h"
#include "info/frmEntryInfo.h"
#include "info/frmLinkList.h"
#include "mainwin/frmMainMenu.h"

namespace ui = platform::ui;

void frmMainMenu::mnuInfoLink_Click() {
    SetLinkInfoList();
}

// An open window comes forward with the counts it was loaded with.
void frmMainMenu::mnuInfoEntry_Click() {
    ui::Forms::Instance<frmEntryInfo>()->Show();
}

void frmMainMenu::mnuInfoReadme_Click() {
    OpenDocument(kReadmeFile);
}

void frmMainMenu::mnuInfoRef_Click() {
    OpenDocument(kReferenceFile);
}

void frmMainMenu::mnuInfoSystem_Click() {
    frmSplash::ShowVersionDisplay();
}
