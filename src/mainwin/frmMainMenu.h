#pragma once
// The main window: the category tree, the data list, the splitter, the menus
// and the status bar. It lives for the whole run; the module procedures fill
// its tree, list and status through the public members below.

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "app/globals.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/treeview.h"

class frmMainMenu : public platform::ui::Form {
    Q_OBJECT
public:
    frmMainMenu();

    // Controls.
    platform::ui::TreeView* tvwCategory;
    platform::ui::ListView* lsvData;
    QLabel* imgSplitter;  // the invisible grip the user drags
    QFrame* picSplitter;  // the bar shown while dragging
    platform::ui::StatusBar* sbStatus;
    platform::ui::ProgressBar* pgbMain;
    platform::ui::FileDialog dlgDbOpen;

    // Menus (a menu's Enabled is its menuAction's).
    QMenu* mnuFile;
    QAction* mnuFileNew;
    QAction* mnuFileOpen;
    QAction* mnuFileLine;
    QAction* mnuEnd;
    QMenu* mnuData;
    QMenu* mnuEntry;
    QAction* mnuEntryMain;
    QAction* mnuEntryRefDoc;
    QAction* mnuEntryRefFile;
    QAction* mnuDataView;
    QAction* mnuDataCategoryDelete;
    QAction* mnuDataCloseAll;
    QAction* mnuDataLine;
    QAction* mnuDataDelete;
    QMenu* mnuCategory;
    QAction* mnuCategoryEntry;
    QAction* mnuCategoryDelete;
    QAction* mnuCategoryRename;
    QMenu* mnuFind;
    QAction* mnuFindName;
    QMenu* mnuInfo;
    QAction* mnuInfoLink;
    QAction* mnuInfoCategory;
    QAction* mnuInfoEntry;
    QAction* mnuInfoLine;
    QAction* mnuInfoReadme;
    QAction* mnuInfoRef;
    QAction* mnuInfoSystem;
    QMenuBar* menuBar;  // holds the menus above in this order

    // Lays out the two panes at splitter position x (twips); the limited
    // value is written back.
    void SizeControls(double& x);
    // True when two or more rows of the list are selected.
    bool CheckMultiSelect() const;
    // Fills the list for the selected tree node and writes the count.
    void SetDataList();

    // Menu handlers, public so that the console can run them.
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuEnd_Click();

protected:
    void Form_Unload(int& cancel) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateStatusBar();
    void ConnectHandlers();
    void Form_Resize();
    void imgSplitter_MouseDown();
    void imgSplitter_MouseMove(double x);
    void imgSplitter_MouseUp();
    void tvwCategory_KeyUp(int keyCode, int shift);
    void lsvData_ColumnClick(int column);
    void AddDataListByID(const RecordsetPtr& rs, const QString& flag);
    void CreateNoCategoryList(const RecordsetPtr& rs);
    void WriteListCount();

    QWidget* m_client;  // the area between menu bar and status bar; panes sit in it in twips
    bool m_moving = false;
};
