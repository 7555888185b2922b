#pragma once
// The full-text search window: finds the items whose name or explanation
// contains a text, in the kinds the user ticks, and lists the hits in the
// data selection window in display mode. Modeless; it stays open after a
// search so that the text or the kinds can be changed and the search run
// again.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/forms.h"

class frmFind : public platform::ui::Form {
    Q_OBJECT
public:
    frmFind();

    // Controls.
    QLabel* lblFind;
    QLineEdit* txtFind;
    QCheckBox* chkMain;
    QCheckBox* chkRefDoc;
    QCheckBox* chkRefFile;
    QPushButton* cmdFind;  // pressed by Enter anywhere in the window

    // Runs the search; the hits of each ticked kind are added below the rows
    // the selection window already lists.
    void cmdFind_Click();

protected:
    bool Form_KeyDown(int keyCode, int shift) override;

private:
    void txtFind_KeyPress(int keyAscii);
};
