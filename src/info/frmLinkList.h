#pragma once
// The link information window: every row of table Link with the names,
// kinds and Object_IDs of both items; from it both items of a link are shown
// or the link is deleted. There is one instance; SetLinkInfoList opens and
// fills it. It is not refilled when links change elsewhere.

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "platform/ui/forms.h"
#include "platform/ui/listview.h"

class frmLinkList : public platform::ui::Form {
    Q_OBJECT
public:
    frmLinkList();

    // Controls.
    platform::ui::ListView* lsvLink;
    QLabel* lblCount;
    QPushButton* cmdLinkDelete;
    QMenuBar* menuBar;
    QMenu* mnuLink;
    QAction* mnuLinkShow;
    QAction* mnuLinkDelete;
    QAction* mnuLinkLine;
    QAction* mnuLinkClose;

    void mnuLinkShow_Click();
    void mnuLinkDelete_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateMenus();
    void ConnectHandlers();
    void lsvLink_ColumnClick(int column);
    void Form_KeyUp(int keyCode, int shift);
    // Enter went down in this window; only then does its release close it,
    // so that the Enter that answered a message box or another window does
    // not close this one when it is let go here.
    bool m_enterDown = false;
};

// Shows the link information window (an open one comes forward) and fills
// it anew from table Link, in the table's order unless a column was clicked.
void SetLinkInfoList();

// "現在の情報リンク総数 ：  " and the number of links.
QString LinkCountText(long count);
