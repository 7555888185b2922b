// The main window's search menu.

#include "mainwin/frmMainMenu.h"
#include "search/frmFind.h"

namespace ui = platform::ui;

// An open search window comes forward with the text and kinds it holds.
void frmMainMenu::mnuFindName_Click() {
    ui::Forms::Instance<frmFind>()->Show();
}
