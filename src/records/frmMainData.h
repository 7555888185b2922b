#pragma once

#include <QScrollArea>
// The record window of definition data (table Main, kind "M"): a fixed-size
// window with a short definition, registration with its message, and the
// registration of an item whose definition is still "未定義".

#include <QString>

#include "records/recordwindow.h"

class frmMainData : public RecordWindow {
    Q_OBJECT
public:
    frmMainData();

    QAction* mnuDataNoDef;
    QAction* mnuLinkCategory;

    RecordsetPtr Table() const override { return grsMain; }
    QString KindName() const override;
    const Limits& limits() const override;
    const UpdateRule& updateRule() const override;

    void mnuDataNoDef_Click();
    // A text dropped on the link list.
    void lsvLink_OLEDragDrop(const QString& text);

protected:
    void KeyPressCheck(int index, int keyCode) override;
    void SetOwnMenus(Mode mode) override;
    void ReportRegistered() override;
    bool event(QEvent* event) override;

private:
    void CreateMenus();
    void CreateControls();
    void ScrollWhereTheScreenIsSmaller();
    // Holds the area on a screen too small for the window at its design
    // size, where the area scrolls in a smaller window; none elsewhere.
    QScrollArea* m_scroll = nullptr;
};
