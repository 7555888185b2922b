// The main window's category tree: its keys, its context menu, drops on it
// and the category commands that act on its selected node.

#include "app/handler.h"
#include "categories/classifycommands.h"
#include "categories/maintenance.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/keys.h"

namespace ui = platform::ui;

// --- Keys, mouse and drops ---------------------------------------------------

void frmMainMenu::tvwCategory_KeyDown(int keyCode, int shift) {
    Form_KeyDown(keyCode, shift);
}

// Navigation is handled on release, when the key has already moved the selection that SetDataList
// reads. An empty tree means no database is open, so the keys do nothing then.
void frmMainMenu::tvwCategory_KeyUp(int keyCode, int shift) {
    if (tvwCategory->Count() == 0) return;
    switch (keyCode) {
        case ui::key::Left:
        case ui::key::Up:
        case ui::key::Right:
        case ui::key::Down:
        case ui::key::Space:
        case ui::key::End:
        case ui::key::Home:
            SetDataList();
            WriteListCount();
            break;
        case ui::key::Delete:
            mnuCategoryDelete_Click();
            break;
        case ui::key::Insert:
            mnuCategoryEntry_Click();
            break;
        default:
            break;
    }
}

// The category commands act on the selected node, whatever lies under the
// mouse.
void frmMainMenu::tvwCategory_MouseDown(int button, int shift, int x, int y) {
    if (!TreeHoldsNode() || button != 2) return;
    // x and y are relative to the tree's viewport, as eventFilter passes them, so the viewport and
    // not the tree maps them to the screen.
    popupMenu(mnuCategory, tvwCategory->viewport()->mapToGlobal(QPoint(x, y)));
}

void frmMainMenu::tvwCategory_OLEDragDrop(const QString& text, const QString& key) {
    WithHandler(QStringLiteral("tvwCategory_OLEDragDrop"),
                [&] { ClassifyDropped(*tvwCategory, *lsvData, text, key); });
    // Outside the handler, so that the highlight also goes away when classifying fails.
    tvwCategory->SetDropHighlight({});
}

// --- The category menu --------------------------------------------------------

QString frmMainMenu::GetNewCategory_ID(const QString& strUnderID, bool blnRoot) {
    // The leading :: is needed: without it the lookup would stop at this member, which takes two
    // arguments.
    return ::GetNewCategory_ID(*tvwCategory, strUnderID, blnRoot);
}

void frmMainMenu::mnuCategoryEntry_Click() {
    WithHandler(QStringLiteral("mnuCategoryEntry_Click"), [this] { EnterCategory(*tvwCategory); });
}

void frmMainMenu::mnuCategoryRename_Click() {
    WithHandler(QStringLiteral("mnuCategoryRename_Click"),
                [this] { RenameCategory(*tvwCategory); });
}

void frmMainMenu::mnuCategoryDelete_Click() {
    // The list is refilled for the node selected after the deletion, and SetDataList also writes
    // the count. When nothing was deleted the list stays as it is.
    if (DeleteSelectedCategory(*tvwCategory)) SetDataList();
}

void frmMainMenu::mnuDataCategoryDelete_Click() {
    // The tree selection is unchanged here, so the list is not refilled; only the count is written
    // anew.
    if (DeleteListedClassifications(*tvwCategory, *lsvData)) WriteListCount();
}
