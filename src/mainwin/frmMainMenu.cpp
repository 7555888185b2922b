#include "mainwin/frmMainMenu.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>
#include <algorithm>

#include "app/frmSplash.h"
#include "app/handler.h"
#include "app/settings.h"
#include "app/titles.h"
#include "db/dbfile.h"
#include "db/dbfileview.h"
#include "db/tree.h"
#include "db/vocabulary.h"
#include "info/documents.h"
#include "info/frmCategoryInfo.h"
#include "info/frmEntryInfo.h"
#include "info/frmLinkList.h"
#include "mainwin/datalist.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/pump.h"
#include "platform/ui/twips.h"
#include "safety/backups.h"
#include "safety/frmBackupList.h"
#include "safety/frmCheck.h"
#include "safety/frmTrash.h"
#include "safety/restore.h"
#include "safety/undo.h"
#include "search/frmFind.h"

namespace ui = platform::ui;
using platform::ui::AddItem;
using platform::ui::AddLine;
using platform::ui::Describe;

namespace {

// Outer size of the window when it first appears, and the least it may have.
constexpr double kInitialWidth = 12000;
constexpr double kInitialHeight = 9000;
constexpr double kMinWidth = 8000;
constexpr double kMinHeight = 6000;

// The splitter: grip width, how near the edges the bar may go while dragging,
// and how narrow either pane may become.
constexpr double kGripWidth = 150;
constexpr double kBarMargin = 500;
constexpr double kPaneMin = 1500;
constexpr double kProgressHeight = 255;

// The layout rules measure from the outer size of a window whose frame, menu
// bar and status bar they leave room for. Here the panes live in the area
// between menu bar and status bar, whatever the window manager, the fonts
// and the theme make of the rest, so the rules see that area grown by this
// much: the progress bar, the lowest and widest control, then ends 50 twips
// inside the area's right and bottom edges, as the panes begin 50 twips
// inside its left and top.
constexpr double kRuleRoomWidth = 50;
constexpr double kRuleRoomHeight = 1000 - kProgressHeight - 50;

const QString kDbFilter = QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)|*.mdb");
const QString kDbSuffix = QStringLiteral("mdb");
const QString kStatusKey = QStringLiteral("Status");
const QString kListHint = QStringLiteral("ドラック＆ドロップでデータをカテゴリに登録できます。");
const QString kTreeHint = QStringLiteral("右クリックでカテゴリを追加できます。");

}  // namespace

frmMainMenu::frmMainMenu() : Form(QStringLiteral("frmMainMenu")) {
    SetCaption(QStringLiteral("LORIVEX メイン画面"));

    QVBoxLayout* layout = ui::WindowLayout(this, menuBar);
    // The window's least size is Form_Resize's rule, not what the menu bar
    // and the status texts would ask for.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    layout->addWidget(m_client, 1);

    // Created first so that it lies beneath the panes: only the gap between
    // them takes the mouse.
    imgSplitter = new QLabel(m_client);
    Describe(imgSplitter, "imgSplitter", QStringLiteral("区切りの位置"));
    imgSplitter->setCursor(Qt::SizeHorCursor);
    imgSplitter->installEventFilter(this);

    tvwCategory = new ui::TreeView(m_client);
    Describe(tvwCategory, "tvwCategory", QStringLiteral("分類ツリー"));
    tvwCategory->setMouseTracking(true);
    tvwCategory->viewport()->setMouseTracking(true);

    lsvData = new ui::ListView(m_client);
    Describe(lsvData, "lsvData", QStringLiteral("データ一覧"));
    lsvData->setMouseTracking(true);
    lsvData->viewport()->setMouseTracking(true);
    lsvData->AddColumn(QStringLiteral("名称"), 3600);
    lsvData->AddColumn(QStringLiteral("種別"), 800);
    lsvData->AddColumn(QStringLiteral("ＩＤ"), 1900);
    lsvData->AddColumn(QStringLiteral("下位分類"), 1100);
    lsvData->SetSortKey(0);
    lsvData->SetSorted(true);

    picSplitter = new QFrame(m_client);
    Describe(picSplitter, "picSplitter", QStringLiteral("区切りの移動先"));
    picSplitter->setFrameShape(QFrame::NoFrame);
    picSplitter->setAutoFillBackground(true);
    picSplitter->setBackgroundRole(QPalette::Dark);
    picSplitter->setVisible(false);

    pgbMain = new ui::ProgressBar(m_client);
    Describe(pgbMain, "pgbMain", QStringLiteral("読み込みの進み具合"));
    pgbMain->setTextVisible(false);
    pgbMain->setVisible(false);

    sbStatus = new ui::StatusBar(this);
    Describe(sbStatus, "sbStatus", QStringLiteral("状態表示"));
    layout->addWidget(sbStatus);

    dlgDbOpen.Filter = kDbFilter;
    popupMenu = [](QMenu* menu, const QPoint& at) { menu->popup(at); };
    lsvData->listModel()->dragText = [this] { return lsvData_OLEStartDrag(); };
    // A right click must not select the node under the mouse, which the
    // view would do before any handler saw the press.
    tvwCategory->viewport()->installEventFilter(this);

    CreateMenus();
    CreateStatusBar();
    ConnectHandlers();
    ShowRecentDatabases();
    // The console's Shift+Escape belongs to the window, whichever pane has
    // the focus; the key preview takes it before the tree or the list.
    SetKeyPreview(true);

    // The grip keeps its size on resizing; the first layout cuts it to the
    // panes' height.
    ui::MoveTwips(imgSplitter, kInitialWidth / 3 - 120, 200, kGripWidth, kInitialHeight);
    ui::MoveTwips(pgbMain, 50, kInitialHeight - 1000, kInitialWidth - 150, kProgressHeight);
    ui::SetInitialWindowSizeTwips(this, kInitialWidth, kInitialHeight);
    // The area also changes without the window, when the menu bar wraps.
    // Only the panes follow it: the window itself is not resized while its
    // layout is placing the area, which would leave the status bar where the
    // unfinished pass puts it.
    new ui::EventHook(m_client, [this](QEvent* event) {
        if (event->type() == QEvent::Resize) PlacePanes();
        return false;
    });
    fileTexts.SetStatusPanel(sbStatus->Panel(kStatusKey));
    RegisterDbFileView(this);
    // A restored backup is shown as an opened file is.
    SetOpenKnowledgeBaseHandler([this](const QString& path) { return OpenAndShow(path); });
    platform::db::Database::SetCommitObserver(
        Guard(this, QStringLiteral("ShowUndoState"), [this] { ShowUndoState(); }));
}

frmMainMenu::~frmMainMenu() {
    platform::db::Database::SetCommitObserver(nullptr);
    SetOpenKnowledgeBaseHandler({});
    UnregisterDbFileView(this);
}

// --- What the opening of a database shows -------------------------------------

void frmMainMenu::ShowDbStatus(const QString& text) {
    sbStatus->SetText(kStatusKey, text);
    // The open runs on the GUI thread: the text of each step is painted at
    // once, and the windows paint and run their timers between the steps
    // as between those of a progress bar.
    if (QLabel* panel = sbStatus->Panel(kStatusKey)) panel->repaint();
    ui::LetWindowsPaint();
}

void frmMainMenu::EnableDatabaseMenus() {
    for (QMenu* menu : {mnuData, mnuCategory, mnuFind, mnuTool, mnuInfo})
        menu->menuAction()->setEnabled(true);
    ShowUndoState();
    mnuInfoEntry->setEnabled(true);
    mnuInfoLink->setEnabled(true);
    mnuInfoCategory->setEnabled(true);
    // Every open that succeeds comes here, whatever asked for it (the menu,
    // the start, a restore, a new file).
    RememberRecentDatabase(gdbData->path());
    ShowRecentDatabases();
    // Another knowledge base is open now: a check window shows its check.
    if (auto* check = qobject_cast<frmCheck*>(ui::Forms::Find(QStringLiteral("frmCheck"))))
        check->Check();
}

void frmMainMenu::ShowUndoState() {
    if (gintDbState != 2) return;
    const UndoState state = CurrentUndoState();
    mnuDataUndo->setText(state.undoCaption);
    mnuDataUndo->setEnabled(state.canUndo);
    mnuDataRedo->setText(state.redoCaption);
    mnuDataRedo->setEnabled(state.canRedo);
}

void frmMainMenu::ShowChangedData() {
    const QString selected = tvwCategory->SelectedKey();
    CreateCategoryTree();
    if (tvwCategory->IndexOf(selected) != 0) tvwCategory->Select(selected);
    SetDataList();
    ShowUndoState();
    // An undo or a restore from the trash may bring a file item back.
    StoredFilesChanged();
}

void frmMainMenu::StoredFilesChanged() {
    // A cache: what keeps it from being read is never the user's concern.
    IgnoringFailures([this] { fileTexts.ReadOpenKnowledgeBase(); });
}

ui::ListView& frmMainMenu::DataList() {
    return *lsvData;
}

ui::TreeView& frmMainMenu::CategoryTree() {
    return *tvwCategory;
}

ui::ProgressBar& frmMainMenu::TreeProgress() {
    return *pgbMain;
}

void frmMainMenu::CreateMenus() {
    mnuFile = ui::AddMenu(menuBar, "mnuFile", QStringLiteral("ファイル(&F)"));
    mnuFileNew = AddItem(mnuFile, "mnuFileNew", QStringLiteral("新規データベース作成(&N)"));
    mnuFileOpen = AddItem(mnuFile, "mnuFileOpen", QStringLiteral("既存データベース展開(&O)"));
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileRecent =
        ui::AddMenu(mnuFile, "mnuFileRecent", QStringLiteral("最近使ったデータベース(&R)"));
    mnuFileLine = AddLine(mnuFile, "mnuFileLine");
    mnuEnd = AddItem(mnuFile, "mnuEnd", QStringLiteral("システム終了(&E)"));
    mnuEnd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    mnuData = ui::AddMenu(menuBar, "mnuData", QStringLiteral("データ(&D)"), false);
    mnuDataUndo = AddItem(mnuData, "mnuDataUndo", QStringLiteral("元に戻す(&U)"), false);
    mnuDataUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuDataRedo = AddItem(mnuData, "mnuDataRedo", QStringLiteral("やり直し(&Y)"), false);
    mnuDataRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    mnuDataUndoLine = AddLine(mnuData, "mnuDataUndoLine");
    mnuEntry = ui::AddMenu(mnuData, "mnuEntry", QStringLiteral("新規データ登録(&E)"));
    mnuEntryMain = AddItem(mnuEntry, "mnuEntryMain", QStringLiteral("定義データ(&M)"));
    mnuEntryMain->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuEntryRefDoc = AddItem(mnuEntry, "mnuEntryRefDoc", QStringLiteral("文献データ(&R)"));
    mnuEntryRefFile = AddItem(mnuEntry, "mnuEntryRefFile", QStringLiteral("ファイルデータ(&Ｆ)"));
    mnuDataView = AddItem(mnuData, "mnuDataView", QStringLiteral("データ表示(&V)"));
    mnuDataCategoryDelete =
        AddItem(mnuData, "mnuDataCategoryDelete", QStringLiteral("分類を解除(&C)"));
    mnuDataCloseAll = AddItem(mnuData, "mnuDataCloseAll", QStringLiteral("全画面を閉じる(&A)"));
    mnuDataLine = AddLine(mnuData, "mnuDataLine");
    mnuDataDelete = AddItem(mnuData, "mnuDataDelete", QStringLiteral("データ削除(&D)"));

    mnuCategory = ui::AddMenu(menuBar, "mnuCategory", QStringLiteral("カテゴリ(&C)"), false);
    mnuCategoryEntry =
        AddItem(mnuCategory, "mnuCategoryEntry", QStringLiteral("新規カテゴリ登録(&E)"));
    mnuCategoryDelete =
        AddItem(mnuCategory, "mnuCategoryDelete", QStringLiteral("カテゴリ削除(&D)"));
    mnuCategoryRename = AddItem(mnuCategory, "mnuCategoryRename", QStringLiteral("名称変更(&R)"));

    mnuFind = ui::AddMenu(menuBar, "mnuFind", QStringLiteral("検索(&F)"), false);
    mnuFindName = AddItem(mnuFind, "mnuFindName", QStringLiteral("全文検索(&D)"));
    mnuFindName->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // F5 has no item of its own: the list of the selected node, read anew
    // (another instance may have changed it).
    mnuRelist = new QAction(this);
    mnuRelist->setObjectName(QStringLiteral("mnuRelist"));
    addAction(mnuRelist);
    mnuRelist->setShortcut(QKeySequence(Qt::Key_F5));

    mnuTool = ui::AddMenu(menuBar, "mnuTool", QStringLiteral("ツール(&T)"), false);
    mnuToolBackup = AddItem(mnuTool, "mnuToolBackup", QStringLiteral("バックアップの作成(&B)"));
    mnuToolRestore =
        AddItem(mnuTool, "mnuToolRestore", QStringLiteral("バックアップから復元(&R)..."));
    mnuToolCheck = AddItem(mnuTool, "mnuToolCheck", QStringLiteral("データベースの検査と修復(&C)"));
    mnuToolTrash = AddItem(mnuTool, "mnuToolTrash", QStringLiteral("ごみ箱(&T)"));
    mnuToolBackupFolder =
        AddItem(mnuTool, "mnuToolBackupFolder", QStringLiteral("バックアップ先の変更(&F)..."));

    mnuInfo = ui::AddMenu(menuBar, "mnuInfo", QStringLiteral("情報(&I)"));
    mnuInfoLink =
        AddItem(mnuInfo, "mnuInfoLink", QStringLiteral("データリンク状況の表示(&L)"), false);
    mnuInfoCategory =
        AddItem(mnuInfo, "mnuInfoCategory", QStringLiteral("データ分類状況の表示(&C)"), false);
    mnuInfoEntry =
        AddItem(mnuInfo, "mnuInfoEntry", QStringLiteral("データ登録状況の表示(&E)"), false);
    mnuInfoLine = AddLine(mnuInfo, "mnuInfoLine");
    mnuInfoReadme = AddItem(mnuInfo, "mnuInfoReadme", QStringLiteral("Readme.txt (&R)"));
    mnuInfoRef = AddItem(mnuInfo, "mnuInfoRef", QStringLiteral("機能仕様書.txt (&F)"));
    mnuInfoSystem = AddItem(mnuInfo, "mnuInfoSystem", QStringLiteral("システム情報 (&S)"));
}

void frmMainMenu::CreateStatusBar() {
    using Kind = ui::StatusBar::PanelKind;
    sbStatus->AddPanel(kStatusKey, Kind::Text, 0, kNoDatabaseStatus,
                       QStringLiteral("システムの状態を表示します。"));
    sbStatus->AddPanel(QString(), Kind::Text, 2000, kListCountPrefix,
                       QStringLiteral("現在表示されているデータ数を表示します。"));
    sbStatus->AddPanel(QStringLiteral("Date"), Kind::Date, 1200, QString(),
                       QStringLiteral("全体の日付を表示します。"));
    sbStatus->AddPanel(QStringLiteral("Time"), Kind::Time, 1200, QString(),
                       QStringLiteral("現在の時刻を表示します。"));
}

void frmMainMenu::ConnectHandlers() {
    auto onClick = [this](QAction* action, const char* name, void (frmMainMenu::*handler)()) {
        ConnectClick(action, name, this, handler);
    };
    onClick(mnuFileNew, "mnuFileNew_Click", &frmMainMenu::mnuFileNew_Click);
    onClick(mnuFileOpen, "mnuFileOpen_Click", &frmMainMenu::mnuFileOpen_Click);
    // The files may have gone, or another instance opened others, since the
    // menu was last shown.
    connect(mnuFile, &QMenu::aboutToShow, this,
            Guard(this, QStringLiteral("mnuFile_aboutToShow"), [this] { ShowRecentDatabases(); }));
    onClick(mnuEnd, "mnuEnd_Click", &frmMainMenu::mnuEnd_Click);
    onClick(mnuEntryMain, "mnuEntryMain_Click", &frmMainMenu::mnuEntryMain_Click);
    onClick(mnuEntryRefDoc, "mnuEntryRefDoc_Click", &frmMainMenu::mnuEntryRefDoc_Click);
    onClick(mnuEntryRefFile, "mnuEntryRefFile_Click", &frmMainMenu::mnuEntryRefFile_Click);
    onClick(mnuDataView, "mnuDataView_Click", &frmMainMenu::mnuDataView_Click);
    onClick(mnuDataCloseAll, "mnuDataCloseAll_Click", &frmMainMenu::mnuDataCloseAll_Click);
    onClick(mnuDataDelete, "mnuDataDelete_Click", &frmMainMenu::mnuDataDelete_Click);
    onClick(mnuCategoryEntry, "mnuCategoryEntry_Click", &frmMainMenu::mnuCategoryEntry_Click);
    onClick(mnuCategoryDelete, "mnuCategoryDelete_Click", &frmMainMenu::mnuCategoryDelete_Click);
    onClick(mnuCategoryRename, "mnuCategoryRename_Click", &frmMainMenu::mnuCategoryRename_Click);
    onClick(mnuDataCategoryDelete, "mnuDataCategoryDelete_Click",
            &frmMainMenu::mnuDataCategoryDelete_Click);
    onClick(mnuFindName, "mnuFindName_Click", &frmMainMenu::mnuFindName_Click);
    onClick(mnuRelist, "mnuRelist_Click", &frmMainMenu::SetDataList);
    onClick(mnuToolBackup, "mnuToolBackup_Click", &frmMainMenu::mnuToolBackup_Click);
    onClick(mnuToolRestore, "mnuToolRestore_Click", &frmMainMenu::mnuToolRestore_Click);
    onClick(mnuToolBackupFolder, "mnuToolBackupFolder_Click",
            &frmMainMenu::mnuToolBackupFolder_Click);
    onClick(mnuToolCheck, "mnuToolCheck_Click", &frmMainMenu::mnuToolCheck_Click);
    onClick(mnuDataUndo, "mnuDataUndo_Click", &frmMainMenu::mnuDataUndo_Click);
    onClick(mnuDataRedo, "mnuDataRedo_Click", &frmMainMenu::mnuDataRedo_Click);
    onClick(mnuToolTrash, "mnuToolTrash_Click", &frmMainMenu::mnuToolTrash_Click);
    // Another instance may have added to the history since the last command.
    connect(mnuData, &QMenu::aboutToShow, this,
            Guard(this, QStringLiteral("mnuData_aboutToShow"), [this] { ShowUndoState(); }));
    onClick(mnuInfoLink, "mnuInfoLink_Click", &frmMainMenu::mnuInfoLink_Click);
    onClick(mnuInfoEntry, "mnuInfoEntry_Click", &frmMainMenu::mnuInfoEntry_Click);
    onClick(mnuInfoCategory, "mnuInfoCategory_Click", &frmMainMenu::mnuInfoCategory_Click);
    onClick(mnuInfoReadme, "mnuInfoReadme_Click", &frmMainMenu::mnuInfoReadme_Click);
    onClick(mnuInfoRef, "mnuInfoRef_Click", &frmMainMenu::mnuInfoRef_Click);
    onClick(mnuInfoSystem, "mnuInfoSystem_Click", &frmMainMenu::mnuInfoSystem_Click);
    connect(tvwCategory, &ui::TreeView::TextDropped, this,
            Guard(this, QStringLiteral("tvwCategory_OLEDragDrop"),
                  [this](const QString& text, const QString& key) {
                      tvwCategory_OLEDragDrop(text, key);
                  }));

    connect(tvwCategory, &ui::TreeView::NodeClick, this,
            Guard(this, QStringLiteral("tvwCategory_NodeClick"),
                  [this](const QString&) { SetDataList(); }));
    connect(tvwCategory, &ui::TreeView::KeyUp, this,
            Guard(this, QStringLiteral("tvwCategory_KeyUp"),
                  [this](int keyCode, int shift) { tvwCategory_KeyUp(keyCode, shift); }));
    connect(tvwCategory, &ui::TreeView::KeyDown, this,
            Guard(this, QStringLiteral("tvwCategory_KeyDown"),
                  [this](int keyCode, int shift) { tvwCategory_KeyDown(keyCode, shift); }));
    connect(lsvData, &ui::ListView::DblClick, this,
            Guard(this, QStringLiteral("lsvData_DblClick"), [this] { lsvData_DblClick(); }));
    connect(lsvData, &ui::ListView::KeyDown, this,
            Guard(this, QStringLiteral("lsvData_KeyDown"),
                  [this](int keyCode, int shift) { lsvData_KeyDown(keyCode, shift); }));
    connect(lsvData, &ui::ListView::MouseDown, this,
            Guard(this, QStringLiteral("lsvData_MouseDown"),
                  [this](int button, int shift, int x, int y) {
                      lsvData_MouseDown(button, shift, x, y);
                  }));
    connect(lsvData, &ui::ListView::ColumnClick, this,
            Guard(this, QStringLiteral("lsvData_ColumnClick"),
                  [this](int column) { lsvData_ColumnClick(column); }));
    connect(lsvData, &ui::ListView::MouseMove, this,
            Guard(this, QStringLiteral("lsvData_MouseMove"),
                  [this](int, int, int, int) { sbStatus->SetText(kStatusKey, kListHint); }));
    connect(tvwCategory, &ui::TreeView::MouseMove, this,
            Guard(this, QStringLiteral("tvwCategory_MouseMove"),
                  [this](int, int, int, int) { sbStatus->SetText(kStatusKey, kTreeHint); }));
}

// --- Layout ------------------------------------------------------------------

void frmMainMenu::resizeEvent(QResizeEvent* event) {
    Form::resizeEvent(event);
    Form_Resize();
}

void frmMainMenu::changeEvent(QEvent* event) {
    Form::changeEvent(event);
    // Restoring from minimized changes no size, yet the panes are laid out anew.
    if (event->type() == QEvent::WindowStateChange) Form_Resize();
}

double frmMainMenu::LayoutWidth() const {
    return ui::GeometryTwips(m_client).width() + kRuleRoomWidth;
}

double frmMainMenu::LayoutHeight() const {
    return ui::GeometryTwips(m_client).height() + kRuleRoomHeight;
}

void frmMainMenu::Form_Resize() {
    if (isMinimized()) return;
    // The least size is the window's own, frame included. A maximized window
    // has the size the window manager gives it, and on its way there it may
    // still report an earlier, smaller one: setting a size would undo the
    // maximizing.
    double width = ui::WindowWidthTwips(this);
    double height = ui::WindowHeightTwips(this);
    const bool free = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    // Compared in pixels: the minimum is seldom a whole number of pixels, and
    // a window already at it must not count as too small.
    const bool narrow = free && ui::TwipsToPixelsX(width) < ui::TwipsToPixelsX(kMinWidth);
    const bool low = free && ui::TwipsToPixelsY(height) < ui::TwipsToPixelsY(kMinHeight);
    if (narrow) width = kMinWidth;
    if (low) height = kMinHeight;
    if (narrow || low) {
        ui::ResizeWindowTwips(this, width, height);
        layout()->activate();  // the area follows at once
    }
    PlacePanes();
}

void frmMainMenu::PlacePanes() {
    if (isMinimized()) return;
    const double width = LayoutWidth();
    const double height = LayoutHeight();
    ui::MoveTwips(tvwCategory, 50, 50, width / 3 - 200, height - 1000);
    ui::MoveTwips(lsvData, width / 3 - 80, 50, width / 1.5 - 100, height - 1000);
    // The grip keeps its size, but not beyond the panes: below them it would
    // lie under the status bar.
    const QRectF grip = ui::GeometryTwips(imgSplitter);
    const double gripBottom = std::min(200 + grip.height(), 50 + height - 1000);
    ui::MoveTwips(imgSplitter, width / 3 - 120, 200, grip.width(), gripBottom - 200);
    ui::MoveTwips(pgbMain, 50, height - 1000, width - 150, ui::GeometryTwips(pgbMain).height());
}

void frmMainMenu::SizeControls(double& x) {
    // Moving widgets cannot fail, so the steps need no guard of their own.
    const double width = LayoutWidth();
    if (x < kPaneMin) x = kPaneMin;
    if (x > width - kPaneMin) x = width - kPaneMin;

    const QRectF tree = ui::GeometryTwips(tvwCategory);
    ui::MoveTwips(tvwCategory, tree.left(), tree.top(), x, tree.height());
    ui::MoveTwips(lsvData, x + 100, ui::GeometryTwips(lsvData).top(), width - (x + 250),
                  tree.height());
    ui::MoveTwips(imgSplitter, x, tree.top(), ui::GeometryTwips(imgSplitter).width(),
                  tree.height());
}

bool frmMainMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvwCategory->viewport()) {
        const bool press = event->type() == QEvent::MouseButtonPress ||
                           event->type() == QEvent::MouseButtonDblClick;
        const auto* mouse = press ? static_cast<QMouseEvent*>(event) : nullptr;
        if (!mouse || mouse->button() != Qt::RightButton) return Form::eventFilter(watched, event);
        const QPoint at = mouse->position().toPoint();
        WithHandler(QStringLiteral("tvwCategory_MouseDown"), [&] {
            tvwCategory_MouseDown(2, ui::ShiftState(mouse->modifiers()), at.x(), at.y());
        });
        return true;
    }
    if (watched != imgSplitter) return Form::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            imgSplitter_MouseDown();
            return true;
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            imgSplitter_MouseMove(ui::PixelsToTwipsX(qRound(mouse->position().x())));
            return true;
        }
        case QEvent::MouseButtonRelease:
            imgSplitter_MouseUp();
            return true;
        default:
            return Form::eventFilter(watched, event);
    }
}

void frmMainMenu::imgSplitter_MouseDown() {
    const QRectF grip = ui::GeometryTwips(imgSplitter);
    const int barWidth = static_cast<int>(qRound(grip.width())) / 2;
    ui::MoveTwips(picSplitter, grip.left(), grip.top(), barWidth, grip.height() - 20);
    picSplitter->setVisible(true);
    picSplitter->raise();
    m_moving = true;
}

void frmMainMenu::imgSplitter_MouseMove(double x) {
    if (!m_moving) return;
    const double width = LayoutWidth();
    const double pos = x + ui::GeometryTwips(imgSplitter).left();
    double left = pos;
    if (pos < kBarMargin)
        left = kBarMargin;
    else if (pos > width - kBarMargin)
        left = width - kBarMargin;
    ui::MoveLeftTopTwips(picSplitter, left, ui::GeometryTwips(picSplitter).top());
}

void frmMainMenu::imgSplitter_MouseUp() {
    double x = ui::GeometryTwips(picSplitter).left();
    SizeControls(x);
    picSplitter->setVisible(false);
    m_moving = false;
}

// --- Leaving -----------------------------------------------------------------

void frmMainMenu::Form_Unload(int& cancel) {
    const int answer =
        ui::MsgBox(QStringLiteral("LORIVEXを終了しますか。"), ui::mb::OKCancel, title::Operation);
    if (answer == ui::mb::OK)
        ui::Forms::EndProgram();
    else
        cancel = 1;
}

void frmMainMenu::mnuEnd_Click() {
    Unload();
}

// --- File menu ---------------------------------------------------------------

void frmMainMenu::mnuFileNew_Click() {
    dlgDbOpen.Flags = ui::FileDialog::OverwritePrompt;
    dlgDbOpen.InitDir = gstrCurDir;
    dlgDbOpen.FileName.clear();
    dlgDbOpen.ShowSave();
    QString path = dlgDbOpen.FileName;
    if (path.isEmpty()) return;
    // A name typed without an extension gets the one the dialog offers; the
    // existence check below then sees the name that would be created.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + kDbSuffix;

    const QFileInfo file(path);
    if (file.exists() || file.isSymLink()) {
        ui::MsgBox(QStringLiteral("LORIVEX ではデータベースの上書き作成を承認できません。"),
                   ui::mb::OKOnly, title::Audit);
        return;
    }
    CreateDbFile(path);
    // Opening the new file has emptied the list; the count must not go on
    // showing the previous database's rows.
    WriteListCount();
    RecountCategoryInfo();
}

void frmMainMenu::mnuFileOpen_Click() {
    dlgDbOpen.InitDir = gstrCurDir;
    dlgDbOpen.FileName.clear();
    dlgDbOpen.ShowOpen();
    const QString path = dlgDbOpen.FileName;
    if (path.isEmpty()) return;
    OpenChosenFile(path);
}

bool frmMainMenu::OpenChosenFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        ui::MsgBox(QStringLiteral("指定されたファイルが見つかりません。"), ui::mb::OKOnly,
                   title::Investigation);
        return false;
    }
    return OpenAndShow(path);
}

void frmMainMenu::ShowRecentDatabases() {
    mnuFileRecent->clear();
    const QStringList paths = RecentDatabases();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths[i];
        // "&1 /home/…/知識.mdb": an ampersand of the path is shown as itself.
        QString caption = QStringLiteral("&%1 %2").arg(i + 1).arg(
            QString(path).replace(u'&', QStringLiteral("&&")));
        QAction* item =
            AddItem(mnuFileRecent, "mnuFileRecentItem", caption, QFileInfo(path).isFile());
        item->setObjectName(QStringLiteral("mnuFileRecent_%1").arg(i + 1));
        connect(item, &QAction::triggered, this,
                Guard(this, QStringLiteral("mnuFileRecent_Click"),
                      [this, path](bool) { OpenChosenFile(path); }));
    }
    mnuFileRecent->menuAction()->setEnabled(!paths.isEmpty());
}

bool frmMainMenu::OpenAndShow(const QString& path) {
    const bool opened = OpenDbFile(path);
    if (opened) {
        lsvData->BeginBatch();  // the three tables sorted once
        CreateDataListMain(grsMain, false, QString());
        CreateDataListMain(grsRefDoc, true, QString());
        CreateDataListMain(grsRefFile, true, QString());
        lsvData->EndBatch();
    }
    // Also after a failed open, which has emptied the list.
    WriteListCount();
    if (opened) RecountCategoryInfo();
    return opened;
}

void frmMainMenu::RecountCategoryInfo() {
    if (auto* overview =
            qobject_cast<frmCategoryInfo*>(ui::Forms::Find(QStringLiteral("frmCategoryInfo"))))
        overview->Count();
}

// --- Search and information menus ---------------------------------------------

// An open search window comes forward with the text and kinds it holds.
void frmMainMenu::mnuDataUndo_Click() {
    UndoCommand();
}

void frmMainMenu::mnuDataRedo_Click() {
    RedoCommand();
}

void frmMainMenu::mnuToolTrash_Click() {
    ShowTrash();
}

void frmMainMenu::mnuFindName_Click() {
    ui::Forms::Instance<frmFind>()->Show();
}

// --- Tool menu -----------------------------------------------------------------

void frmMainMenu::mnuToolBackup_Click() {
    CreateBackupCommand();
}

// An open window comes forward with the backups listed anew.
void frmMainMenu::mnuToolRestore_Click() {
    ShowBackupList();
}

// An open check window comes forward and checks again.
void frmMainMenu::mnuToolCheck_Click() {
    auto* window = ui::Forms::Instance<frmCheck>();
    window->Show();
    window->Check();
}

void frmMainMenu::mnuToolBackupFolder_Click() {
    ChooseBackupFolderCommand();
}

void frmMainMenu::mnuInfoLink_Click() {
    SetLinkInfoList();
}

// An open window comes forward with the counts it was loaded with.
void frmMainMenu::mnuInfoEntry_Click() {
    ui::Forms::Instance<frmEntryInfo>()->Show();
}

// An open window comes forward and counts again.
void frmMainMenu::mnuInfoCategory_Click() {
    const bool loaded = ui::Forms::Find(QStringLiteral("frmCategoryInfo")) != nullptr;
    auto* overview = ui::Forms::Instance<frmCategoryInfo>();
    if (!loaded)
        connect(overview, &frmCategoryInfo::NodeChosen, this,
                Guard(this, QStringLiteral("frmCategoryInfo_NodeChosen"),
                      [this](const QString& key) { ShowCategoryNode(key); }));
    overview->Show();
    overview->Count();
}

void frmMainMenu::ShowCategoryNode(const QString& key) {
    RefreshCategoryTree();
    if (tvwCategory->IndexOf(key) == 0) return;
    tvwCategory->Select(key);
    SetDataList();
}

void frmMainMenu::mnuInfoReadme_Click() {
    OpenDocument(kReadmeFile);
}

void frmMainMenu::mnuInfoRef_Click() {
    OpenDocument(kReferenceFile);
}

void frmMainMenu::mnuInfoSystem_Click() {
    frmSplash::ShowVersionDisplay();
}
