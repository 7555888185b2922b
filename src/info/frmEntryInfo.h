#pragma once
// The registration-count window: the number of items of each kind and their
// total, counted once when the window is loaded.

#include <QFrame>
#include <QLabel>

#include "platform/ui/forms.h"

class frmEntryInfo : public platform::ui::Form {
    Q_OBJECT
public:
    frmEntryInfo();

    QLabel* lblMain;
    QLabel* lblMainCount;
    QLabel* lblRefDoc;
    QLabel* lblRefDocCount;
    QLabel* lblRefFile;
    QLabel* lblRefFileCount;
    QFrame* Line1;
    QLabel* lblAll;
    QLabel* lblAllCount;

protected:
    void Form_Load() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_KeyPress(int keyAscii);
};
