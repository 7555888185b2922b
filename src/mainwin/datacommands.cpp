// The main window's data commands: opening the current row's item, starting
// registrations, closing the record windows, and the keys, clicks, context
// menus and drags of the list that lead to them.

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "console/console.h"
#include "db/vocabulary.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "records/deletion.h"
#include "records/recordforms.h"

namespace ui = platform::ui;

bool frmMainMenu::TreeHoldsNode() const {
    return tvwCategory->Count() > 0;
}

// --- Commands ----------------------------------------------------------------

void frmMainMenu::mnuEntryMain_Click() {
    CreateRegisterForm(kind::Main);
}

void frmMainMenu::mnuEntryRefDoc_Click() {
    CreateRegisterForm(kind::RefDoc);
}

void frmMainMenu::mnuEntryRefFile_Click() {
    // A file registered from here is no link target of a record window.
    gblnLinkMode = false;
    CreateRegisterForm(kind::RefFile);
}

void frmMainMenu::mnuDataView_Click() {
    WithShortHandler(title::Operation, [&] {
        // A list just filled has rows but no current one until the user
        // picks one; that is no selection either.
        const int row = lsvData->Count() == 0 ? -1 : lsvData->CurrentRow();
        if (row < 0) {
            ui::MsgBox(kNotSelectedText, ui::mb::OKOnly, title::Operation);
            return;
        }
        ShowData(lsvData->SubItem(row, kObjectIdColumn));
    });
}

void frmMainMenu::mnuDataCloseAll_Click() {
    CloseAllForm();
}

// One question for all selected rows, then each item silently; a row leaves
// the list only when its item was deleted. The other rows and the tree stay
// until the next node is selected; the count beside the list counts it.
void frmMainMenu::mnuDataDelete_Click() {
    WithShortHandler(title::Operation, [&] {
        // Never the current row alone: a list just filled has one that is not
        // selected, and the deletion passes over unselected rows.
        const int target = lsvData->SelectedRow();
        if (target < 0) {
            ui::MsgBox(kNotSelectedText, ui::mb::OKOnly);
            return;
        }
        const QString question = CheckMultiSelect()
                                     ? QStringLiteral("選択された複数のデータを削除しますか。")
                                     : DeleteQuestion(lsvData->Text(target));
        if (ui::MsgBox(question, ui::mb::OKCancel) != ui::mb::OK) return;
        int row = 0;
        while (row < lsvData->Count()) {
            // The row that moves into a removed row's place is examined next.
            if (lsvData->Selected(row) &&
                DeleteData(lsvData->SubItem(row, kObjectIdColumn), kDeleteSilent))
                lsvData->Remove(row);
            else
                ++row;
        }
        WriteListCount();
    });
}

// Reached first for every key of the window (key preview), so the console
// key is taken here once and never reaches the tree or the list. Shift
// alone: with Ctrl or Alt as well it is no console key.
bool frmMainMenu::Form_KeyDown(int keyCode, int shift) {
    if (keyCode != ui::key::Escape || shift != ui::shift::Shift) return false;
    WithShortHandler(QString(), [&] { RunSystemConsole(*this); });
    return true;
}

// --- The list ----------------------------------------------------------------

void frmMainMenu::lsvData_DblClick() {
    mnuDataView_Click();
}

void frmMainMenu::lsvData_KeyDown(int keyCode, int shift) {
    if (!TreeHoldsNode()) return;
    switch (keyCode) {
        case ui::key::Insert:
            // Shift alone: with Ctrl or Alt as well it is a definition again.
            if (shift == ui::shift::Shift)
                mnuEntryRefDoc_Click();
            else
                mnuEntryMain_Click();
            break;
        case ui::key::Return:
            mnuDataView_Click();
            break;
        case ui::key::Delete:
            mnuDataDelete_Click();
            break;
        default:
            break;
    }
}

// The drag of the other buttons is the view's own: it starts once the mouse
// has moved a little with the button down, so that a click still only
// selects and a double click still opens.
void frmMainMenu::lsvData_MouseDown(int button, int shift, int x, int y) {
    IgnoringFailures([&] {
        if (!TreeHoldsNode() || button != 2) return;
        popupMenu(mnuData, lsvData->viewport()->mapToGlobal(QPoint(x, y)));
    });
}

// What a drag from the list carries; empty (no drag) while no database is
// open and when the list has no current row.
QString frmMainMenu::lsvData_OLEStartDrag() const {
    QString id;
    WithHandler(QStringLiteral("lsvData_OLEStartDrag"), [&] {
        if (!TreeHoldsNode() || lsvData->Count() == 0) return;
        const int row = lsvData->CurrentRow();
        if (row >= 0) id = lsvData->SubItem(row, kObjectIdColumn);
    });
    return id;
}

bool frmMainMenu::CheckMultiSelect() const {
    int selected = 0;
    for (int row = 0; row < lsvData->Count(); ++row)
        if (lsvData->Selected(row) && ++selected == 2) return true;
    return false;
}
