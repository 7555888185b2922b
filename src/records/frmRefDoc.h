#pragma once
// The record window of document data (table RefDoc, kind "R"): a resizable
// window around a long text, with font-size buttons and loading the text
// from a file. Registration shows no message; its link list takes no drops.

#include <QPushButton>
#include <array>

#include "platform/ui/dialogs.h"
#include "records/recordwindow.h"

class frmRefDoc : public RecordWindow {
    Q_OBJECT
public:
    frmRefDoc();

    std::array<QPushButton*, 3> cmdSize{};
    QAction* mnuDataLoadText;
    platform::ui::FileDialog dlgPath;

    RecordsetPtr Table() const override { return grsRefDoc; }
    QString KindName() const override;
    const Limits& limits() const override;
    const UpdateRule& updateRule() const override;

    void mnuDataLoadText_Click();
    void cmdSize_Click(int index);

protected:
    void KeyPressCheck(int index, int keyCode) override;
    void SetOwnMenus(Mode mode) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateMenus();
    void CreateControls();
    void LayoutControls();
    // LayoutControls' placing of the controls in the area between the bars.
    void PlaceControls();
};
