#pragma once
// The main window: the category tree, the data list, the splitter, the menus
// and the status bar. It lives for the whole run; the module procedures fill
// its tree, list and status through the public members below.

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>
#include <functional>

#include "app/globals.h"
#include "console/console.h"
#include "db/dbfileview.h"
#include "filetext/reading.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/listview.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/treeview.h"

class frmMainMenu : public platform::ui::Form, public DbFileView, public ConsoleHost {
    Q_OBJECT
public:
    frmMainMenu();
    ~frmMainMenu() override;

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
    QMenu* mnuFileRecent;  // the knowledge bases opened last
    QAction* mnuFileLine;
    QAction* mnuEnd;
    QMenu* mnuData;
    QAction* mnuDataUndo;
    QAction* mnuDataRedo;
    QAction* mnuDataUndoLine;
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
    QAction* mnuRelist;  // F5, no item in a menu
    QMenu* mnuTool;
    QAction* mnuToolBackup;
    QAction* mnuToolRestore;
    QAction* mnuToolCheck;
    QAction* mnuToolTrash;
    QAction* mnuToolBackupFolder;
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
    void SetDataList() override;

    // Menu handlers, public so that the console can run them.
    void mnuFileNew_Click() override;
    void mnuFileOpen_Click() override;
    // Opens the file as the open command does once its dialog has chosen
    // it: a file that is not there is reported, then the file is opened and
    // its items listed. False when it was not opened.
    bool OpenChosenFile(const QString& path);
    // The recent knowledge bases as the file menu lists them: the most
    // recent first, a file that is no longer there disabled.
    void ShowRecentDatabases();
    void mnuEnd_Click() override;
    void mnuEntryMain_Click() override;
    void mnuEntryRefDoc_Click() override;
    void mnuEntryRefFile_Click() override;
    void mnuDataView_Click();
    void mnuDataCloseAll_Click();
    void mnuDataDelete_Click();
    void mnuCategoryEntry_Click() override;
    void mnuCategoryDelete_Click() override;
    void mnuCategoryRename_Click();
    void mnuDataCategoryDelete_Click();
    void mnuFindName_Click();
    void mnuToolBackup_Click();
    void mnuToolRestore_Click();
    void mnuToolCheck_Click() override;
    void mnuToolBackupFolder_Click();
    void mnuDataUndo_Click() override;
    void mnuDataRedo_Click() override;
    void mnuToolTrash_Click() override;
    // The undo and redo items name what they would undo or redo, and are
    // enabled only then.
    void ShowUndoState();
    void mnuInfoLink_Click() override;
    void mnuInfoEntry_Click() override;
    void mnuInfoCategory_Click();
    void mnuInfoReadme_Click();
    void mnuInfoRef_Click();
    void mnuInfoSystem_Click();

    // The ID of a new category under strUnderID (blnRoot: at the top level):
    // the first level code from "A" on that no node of the tree carries.
    QString GetNewCategory_ID(const QString& strUnderID, bool blnRoot);

    // What the opening of a database and the tree build show; the tree is
    // also the console's. Enabling the menus of an open database also has
    // an open check window check it.
    void ShowDbStatus(const QString& text) override;
    void EnableDatabaseMenus() override;
    platform::ui::ListView& DataList() override;
    platform::ui::TreeView& CategoryTree() override;
    platform::ui::ProgressBar& TreeProgress() override;
    void ShowChangedData() override;
    // Reads the texts of the stored files anew, in the background.
    void StoredFilesChanged() override;

    // The background reading of the stored files' texts; it shows how far
    // it is in the status panel.
    FileTextReading fileTexts;

    // Shows a context menu at a global position without waiting for it;
    // tests put a recorder here.
    std::function<void(QMenu*, const QPoint&)> popupMenu;

protected:
    void Form_Unload(int& cancel) override;
    bool Form_KeyDown(int keyCode, int shift) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateMenus();
    void CreateStatusBar();
    void ConnectHandlers();
    void Form_Resize();
    // Form_Resize's placing of the tree, the list, the grip and the progress
    // bar in the area they live in.
    void PlacePanes();
    // The window size the layout rules see (twips): the area the panes live
    // in, with the room the rules keep for frame, menu bar and status bar.
    double LayoutWidth() const;
    double LayoutHeight() const;
    void imgSplitter_MouseDown();
    void imgSplitter_MouseMove(double x);
    void imgSplitter_MouseUp();
    void tvwCategory_KeyDown(int keyCode, int shift);
    void tvwCategory_KeyUp(int keyCode, int shift);
    void tvwCategory_MouseDown(int button, int shift, int x, int y);
    void lsvData_ColumnClick(int column);
    void lsvData_DblClick();
    void lsvData_KeyDown(int keyCode, int shift);
    void lsvData_MouseDown(int button, int shift, int x, int y);
    QString lsvData_OLEStartDrag() const;
    void tvwCategory_OLEDragDrop(const QString& text, const QString& key);
    // The tree is empty until a database is open; the list and tree commands
    // wait for it.
    bool TreeHoldsNode() const;
    void AddDataListByID(const RecordsetPtr& rs, const QString& flag);
    void CreateNoCategoryList(const RecordsetPtr& rs);
    void WriteListCount();
    // Opens the file and lists its items, as the open command does after its
    // dialog; false when it could not be opened.
    bool OpenAndShow(const QString& path);
    // An open classification overview counts the knowledge base now open.
    void RecountCategoryInfo();
    // Selects the node and lists it, as a click on it does; a node that is
    // no longer in the tree is left.
    void ShowCategoryNode(const QString& key);

    QWidget* m_client;  // the area between menu bar and status bar; panes sit in it in twips
    bool m_moving = false;
};
