#pragma once
// The category picker: a copy of the main window's category branch, shown
// modally by SelectCategory. OK hands the chosen category back through
// gblnCategoryMode, gstrCategoryID and gstrCategoryName; every other way out
// leaves gblnCategoryMode False.

#include <QPushButton>

#include "platform/ui/forms.h"
#include "platform/ui/treeview.h"

class frmCategory : public platform::ui::Form {
    Q_OBJECT
public:
    frmCategory();

    platform::ui::TreeView* tvwCategory;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;

    void cmdOK_Click();
    void cmdCancel_Click();

protected:
    void Form_Unload(int& cancel) override;

private:
    void tvwCategory_KeyDown(int keyCode, int shift);
    bool m_confirmed = false;
};
