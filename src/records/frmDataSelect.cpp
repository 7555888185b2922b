/*
 * Lists items for the user to view, delete or pick as a link target. CreateDataList and
 * ListSearchHits fill the one shared window, set gblnLinkMode and show it; ExecuteSelect later
 * reads that flag to decide between showing the chosen item and linking it. What the handlers need
 * travels in the row itself: its Object_ID and, for a search hit, the pattern and fold in cells
 * past the shown columns. So sorting or removing rows cannot part an item from its search.
 */
#include "records/frmDataSelect.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/vocabulary.h"
#include "links/links.h"
#include "platform/db/dberrors.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"
#include "records/deletion.h"
#include "records/recordforms.h"
#include "records/recordwindow.h"

namespace ui = platform::ui;
using platform::ui::AddItem;
using platform::ui::Describe;

namespace {

constexpr double kInitialWidth = 7200;
constexpr double kInitialHeight = 5400;
const QString kLinkModeSuffix = QStringLiteral(" - リンク先を選択してください。");
// Wide enough for the place column beside the others.
constexpr double kSearchWidth = 11400;
// The same amount by which kSearchWidth exceeds kInitialWidth: 7200 + 4200 = 11400, so the added
// column takes no room from the others.
constexpr double kPlaceWidth = 4200;
// Cells after the shown columns: the search that found the row, which the
// list neither shows nor sorts by, carried with the row wherever it moves.
constexpr int kPatternCell = frmDataSelect::kPlaceColumn + 1;
// With kPlaceColumn at 4, the pattern is in cell 5 and the fold in cell 6. Cells hold text, so the
// kana option is stored as a word, and a cell with other text reads back as no kana fold.
constexpr int kFoldCell = frmDataSelect::kPlaceColumn + 2;
const QString kKanaFold = QStringLiteral("kana");

// Panels are numbered from 1 in the order CreateStatusBar adds them, so 1 is the mode and 3 the
// count.
void ShowInDisplayMode(frmDataSelect* window, const QString& count) {
    window->Show();
    window->sbStatus->SetText(1, QStringLiteral("表示モード"));
    window->sbStatus->SetText(3, count);
}

}  // namespace

frmDataSelect::frmDataSelect() : Form(QStringLiteral("frmDataSelect")) {
    SetCaption(QStringLiteral("データ選択画面"));
    // The order matters: CreateStatusBar adds panels to the sbStatus made by CreateControls, and
    // ConnectHandlers needs the buttons, the list and the menu items to exist.
    CreateControls();
    CreateMenus();
    CreateStatusBar();
    ConnectHandlers();
    showMatches = [](RecordWindow& window, const QString& pattern, platform::db::FoldOptions fold) {
        window.ShowMatches(pattern, fold);
    };
    // Enter and Esc belong to the window, whichever control has the focus.
    SetKeyPreview(true);
    SetDefaultButton(cmdOK);
    ui::ResizeWindowTwips(this, kInitialWidth, kInitialHeight);
}

void frmDataSelect::CreateControls() {
    QVBoxLayout* layout = ui::WindowLayout(this, menuBar);

    lsvData = new ui::ListView(this);
    Describe(lsvData, "lsvData", QStringLiteral("選択データ一覧"));
    // Viewing, linking, deleting and dragging work on the current row, so one row at a time can be
    // selected.
    lsvData->setSelectionMode(QAbstractItemView::SingleSelection);
    lsvData->AddColumn(QStringLiteral("名称"), 3000);
    lsvData->AddColumn(QStringLiteral("種別"), 800);
    lsvData->AddColumn(QStringLiteral("ＩＤ"), 1600);
    lsvData->AddColumn(QStringLiteral("下位分類"), 1100);
    lsvData->SetSortKey(0);
    lsvData->SetSorted(true);
    lsvData->setDragEnabled(true);
    // A drag carries the row's Object_ID as plain text, the form in which the link list of a
    // definition window takes a drop.
    lsvData->listModel()->dragText = [this] { return lsvData_OLEStartDrag(); };
    layout->addWidget(lsvData, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    Describe(cmdOK, "cmdOK", QStringLiteral("OK"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    Describe(cmdCancel, "cmdCancel", QStringLiteral("Cancel"));
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    sbStatus = new ui::StatusBar(this);
    Describe(sbStatus, "sbStatus", QStringLiteral("状態表示"));
    layout->addWidget(sbStatus);

    setTabOrder(lsvData, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
}

void frmDataSelect::CreateMenus() {
    mnuOpe = ui::AddMenu(menuBar, "mnuOpe", QStringLiteral("データ(&D)"));
    mnuView = AddItem(mnuOpe, "mnuView", QStringLiteral("表示(&V)"));
    mnuDelete = AddItem(mnuOpe, "mnuDelete", QStringLiteral("削除(&F)"));
    mnuClose = AddItem(mnuOpe, "mnuClose", QStringLiteral("閉じる(&C)"));
}

void frmDataSelect::CreateStatusBar() {
    using Kind = ui::StatusBar::PanelKind;
    sbStatus->AddPanel(QString(), Kind::Text, 1800, QStringLiteral("モード"),
                       QStringLiteral("現在の情報選択画面のモードを表示します。"));
    sbStatus->AddPanel(QString(), Kind::Text, 0, QStringLiteral("表示情報"),
                       QStringLiteral("現在、表示している情報部。"));
    sbStatus->AddPanel(QString(), Kind::Text, 2000, QStringLiteral("情報数"),
                       QStringLiteral("表示されている情報数を表示します。"));
}

void frmDataSelect::ConnectHandlers() {
    ConnectClick(mnuView, "mnuView_Click", this, &frmDataSelect::ExecuteSelect);
    ConnectClick(mnuDelete, "mnuDelete_Click", this, &frmDataSelect::ExecuteDelete);
    ConnectClick(mnuClose, "mnuClose_Click", this, &frmDataSelect::Unload);
    ConnectClick(cmdOK, "cmdOK_Click", this, &frmDataSelect::ExecuteSelect);
    ConnectClick(cmdCancel, "cmdCancel_Click", this, &frmDataSelect::Unload);
    connect(lsvData, &ui::ListView::DblClick, this,
            Guard(this, QStringLiteral("lsvData_DblClick"), [this] { ExecuteSelect(); }));
    connect(lsvData, &ui::ListView::KeyDown, this,
            Guard(this, QStringLiteral("lsvData_KeyDown"),
                  [this](int keyCode, int shift) { lsvData_KeyDown(keyCode, shift); }));
    connect(lsvData, &ui::ListView::ColumnClick, this,
            Guard(this, QStringLiteral("lsvData_ColumnClick"),
                  [this](int column) { lsvData->SetSortKey(column); }));
}

void frmDataSelect::AddRows(const QStringList& ids) {
    // All names in one pass: a look-up per row is a scan per row in a file
    // without an index on the Object_IDs.
    AddNamedRows(GetDataNames(ids), ids);
}

void frmDataSelect::AddNamedRows(const QStringList& names, const QStringList& ids,
                                 const std::function<QStringList(qsizetype)>& more) {
    {
        // The inner block ends the batch before the current row is chosen below. names and ids run
        // in parallel, so names must be at least as long as ids.
        ui::ListBatch batch(*lsvData);
        for (qsizetype i = 0; i < ids.size(); ++i) {
            QStringList subItems{GetDivName(ids[i], false), ids[i]};
            if (more) subItems += more(i);
            lsvData->AddRow(names[i], subItems);
        }
    }
    // The list sorts itself, so row 0 is the first in sort order, not necessarily ids[0]; after
    // appending it may be a row that was there before.
    if (lsvData->Count() > 0) lsvData->SetCurrentRow(0);
}

void frmDataSelect::AddSearchRows(const SearchHits& hits) {
    // The column is added once: a new window has 4 columns, and 4 <= 4 adds the fifth; at the next
    // search 5 <= 4 fails. A window already on screen keeps the size it has.
    if (lsvData->ColumnCount() <= kPlaceColumn) {
        lsvData->AddColumn(kPlaceHeader, int(kPlaceWidth));
        if (!isVisible()) ui::ResizeWindowTwips(this, kSearchWidth, kInitialHeight);
    }
    const QString fold = hits.fold.kana ? kKanaFold : QString();
    AddNamedRows(hits.names, hits.ids, [&](qsizetype i) {
        // These follow the name, kind and Object_ID in cells 0 to 2: an empty cell 3 for the
        // subcategory column, the place in 4, the pattern in 5 and the fold in 6. The empty string
        // must stay, or the rest would shift one cell to the left. value(i) gives an empty place
        // when places is shorter than ids.
        return QStringList{QString(), hits.places.value(i), hits.pattern, fold};
    });
}

void frmDataSelect::Form_Unload(int&) {
    gblnLinkMode = false;
}

bool frmDataSelect::Form_KeyDown(int keyCode, int) {
    bool consumed = false;
    WithHandler(QStringLiteral("Form_KeyDown"), [&] {
        if (keyCode == ui::key::Escape) {
            // Set before Unload, so that Esc counts as handled even if closing fails.
            consumed = true;
            Unload();
        }
    });
    return consumed;
}

void frmDataSelect::lsvData_KeyDown(int keyCode, int) {
    if (keyCode == ui::key::Delete) ExecuteDelete();
}

QString frmDataSelect::lsvData_OLEStartDrag() const {
    const int row = lsvData->CurrentRow();
    return row < 0 ? QString() : lsvData->SubItem(row, kObjectIdColumn);
}

int frmDataSelect::CurrentRowOrSay() {
    // An empty list counts as having no current row, whatever CurrentRow would say.
    const int row = lsvData->Count() == 0 ? -1 : lsvData->CurrentRow();
    if (row < 0) ui::MsgBox(kNotSelectedText, ui::mb::OKOnly, title::Operation);
    return row;
}

void frmDataSelect::ExecuteSelect() {
    const int row = CurrentRowOrSay();
    if (row < 0) return;
    const QString id = lsvData->SubItem(row, kObjectIdColumn);
    if (!gblnLinkMode) {
        // Both cells are read before ShowData, so the marking below does not depend on what the
        // list holds after the record window has opened.
        const QString pattern = lsvData->listModel()->cell(row, kPatternCell);
        const platform::db::FoldOptions fold{lsvData->listModel()->cell(row, kFoldCell) ==
                                             kKanaFold};
        ShowData(id);
        // Rows added through AddRows carry no pattern, so there is nothing to mark.
        if (pattern.isEmpty()) return;
        // The window that shows the item now, opened or brought forward.
        for (ui::Form* form : ui::Forms::All())
            if (auto* window = qobject_cast<RecordWindow*>(form);
                window && window->InDisplayMode() && window->ObjectID() == id)
                showMatches(*window, pattern, fold);
        return;
    }
    // The window closes only once the link is made; otherwise it stays open for another choice. In
    // link mode, closing also lets the ShowModal call in CreateDataList return.
    if (LinkData(id, gstrLinkID, kLinkAsk)) Unload();
}

void frmDataSelect::ExecuteDelete() {
    const int row = CurrentRowOrSay();
    if (row < 0) return;
    const int count = lsvData->Count();
    // On Cancel or a failure the row and the count stay as they are.
    if (!DeleteData(lsvData->SubItem(row, kObjectIdColumn), kDeleteAsk)) return;
    lsvData->Remove(row);
    sbStatus->SetText(3, kShownCountPrefix + QString::number(count - 1));
    // If the removal left no current row, the row that moved up into the gap becomes current, or
    // the last one when there was none below. Removing row 4 of five leaves four rows, and min(4,
    // 3) picks row 3.
    if (lsvData->Count() > 0 && lsvData->CurrentRow() < 0)
        lsvData->SetCurrentRow(std::min(row, lsvData->Count() - 1));
}

int CreateDataList(const RecordsetPtr& rs, bool linkMode, bool append) {
    int result = 0;
    WithHandler(QStringLiteral("CreateDataList"), [&] {
        auto* window = ui::Forms::Instance<frmDataSelect>();
        if (!append) window->lsvData->Clear();
        gblnLinkMode = linkMode;
        auto& records = Required(rs);
        // The Object_IDs first: naming an item moves the shared recordset of
        // its kind, which may be rs itself.
        QStringList ids;
        // An empty recordset only sets the return code: the window is still shown, with a count of
        // 0. The test also keeps MoveFirst from running where there is no record to move to.
        if (records.RecordCount() == 0) {
            result = platform::db::err::NoCurrentRecord;
        } else {
            for (records.MoveFirst(); !records.Eof(); records.MoveNext()) ids << records.Text(1);
        }
        window->AddRows(ids);
        const QString count = kShownCountPrefix + QString::number(ids.size());
        if (!linkMode) {
            ShowInDisplayMode(window, count);
            // Leaves the lambda only; CreateDataList still returns result.
            return;
        }
        // Caption and panels are set first, because ShowModal does not return until the window has
        // closed.
        window->SetCaption(window->Caption() + kLinkModeSuffix);
        window->sbStatus->SetText(1, QStringLiteral("リンクモード"));
        window->sbStatus->SetText(3, count);
        window->ShowModal();
    });
    return result;
}

int ListSearchHits(const SearchHits& hits) {
    int result = 0;
    WithHandler(QStringLiteral("CreateDataList"), [&] {
        auto* window = ui::Forms::Instance<frmDataSelect>();
        gblnLinkMode = false;
        // No early return here: a search without hits still brings up the window, with a count of
        // 0, and the caller learns of it from the result. The list is not cleared, so the hits
        // join the rows already there.
        if (hits.ids.isEmpty()) result = platform::db::err::NoCurrentRecord;
        window->AddSearchRows(hits);
        ShowInDisplayMode(window, kShownCountPrefix + QString::number(hits.ids.size()));
    });
    return result;
}
