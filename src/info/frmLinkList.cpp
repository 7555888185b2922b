/*
 * Shows the rows of grsLink in a list and lets the user open or delete the link of the current
 * row. SetLinkInfoList does the filling: it gets the form's instance, reads all ID pairs, looks up
 * their names and writes one row per link. The IDs put into the last two columns are what the show
 * and delete commands read back, so the column layout ties the filling and the commands together.
 * A deletion goes through DeleteLink and then fills the whole list anew. Enter closes the window,
 * by way of the event filter, only when it was both pressed and released here.
 */
#include "info/frmLinkList.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/required.h"
#include "links/links.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"
#include "records/recordforms.h"

namespace ui = platform::ui;
using platform::ui::AddItem;
using platform::ui::Describe;

namespace {

constexpr double kInitialWidth = 10500;
constexpr double kInitialHeight = 5400;
// Sub-items of a row that hold the Object_IDs of field 0 and field 1.
constexpr int kSourceIdColumn = 4;
constexpr int kTargetIdColumn = 5;
// Sub-items count from 1, after the row's own text in column 0. SetLinkInfoList passes kind, name,
// kind, source, target, so the second name is 2 and the IDs are 4 and 5. A change of the column
// order must be made there, in CreateControls and in these constants.
constexpr int kTargetNameColumn = 2;

}  // namespace

QString LinkCountText(long count) {
    return QStringLiteral("現在の情報リンク総数 ：  ") + QString::number(count);
}

frmLinkList::frmLinkList() : Form(QStringLiteral("frmLinkList")) {
    SetCaption(QStringLiteral("リンク情報表示画面"));
    // The order is fixed: CreateMenus needs the menuBar that CreateControls hands to WindowLayout,
    // and ConnectHandlers needs the list, the button and the menu items of both.
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    // The window sees Enter before its controls do, whichever has the focus.
    SetKeyPreview(true);
    ui::ResizeWindowTwips(this, kInitialWidth, kInitialHeight);
}

void frmLinkList::CreateControls() {
    QVBoxLayout* layout = ui::WindowLayout(this, menuBar);

    lsvLink = new ui::ListView(this);
    Describe(lsvLink, "lsvLink", QStringLiteral("リンク一覧"));
    lsvLink->setSelectionMode(QAbstractItemView::SingleSelection);
    lsvLink->AddColumn(QStringLiteral("リンク元-名称"), 2600);
    lsvLink->AddColumn(QStringLiteral("種別"), 700);
    lsvLink->AddColumn(QStringLiteral("リンク先-名称"), 2600);
    lsvLink->AddColumn(QStringLiteral("種別"), 700);
    lsvLink->AddColumn(QStringLiteral("リンク元-識別符号"), 1700);
    lsvLink->AddColumn(QStringLiteral("リンク先-識別符号"), 1700);
    // The table's order until the user clicks a column header.
    lsvLink->SetSorted(false);
    layout->addWidget(lsvLink, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 6, 6, 6);
    lblCount = new QLabel(LinkCountText(0), this);
    Describe(lblCount, "lblCount");  // named by the count it shows
    lblCount->setBuddy(lsvLink);
    bottom->addWidget(lblCount);
    bottom->addStretch(1);
    cmdLinkDelete = new QPushButton(QStringLiteral("リンク削除(&D)"), this);
    Describe(cmdLinkDelete, "cmdLinkDelete", QStringLiteral("リンク削除"));
    bottom->addWidget(cmdLinkDelete);
    layout->addLayout(bottom);

    setTabOrder(lsvLink, cmdLinkDelete);
}

void frmLinkList::CreateMenus() {
    mnuLink = ui::AddMenu(menuBar, "mnuLink", QStringLiteral("リンク(&L)"));
    mnuLinkShow = AddItem(mnuLink, "mnuLinkShow", QStringLiteral("表示(&S)"));
    mnuLinkDelete = AddItem(mnuLink, "mnuLinkDelete", QStringLiteral("削除(&D)"));
    mnuLinkLine = ui::AddLine(mnuLink, "mnuLinkLine");
    mnuLinkClose = AddItem(mnuLink, "mnuLinkClose", QStringLiteral("閉じる(&C)"));
}

void frmLinkList::ConnectHandlers() {
    ConnectClick(mnuLinkShow, "mnuLinkShow_Click", this, &frmLinkList::mnuLinkShow_Click);
    ConnectClick(mnuLinkDelete, "mnuLinkDelete_Click", this, &frmLinkList::mnuLinkDelete_Click);
    ConnectClick(cmdLinkDelete, "cmdLinkDelete_Click", this, &frmLinkList::mnuLinkDelete_Click);
    ConnectClick(mnuLinkClose, "mnuLinkClose_Click", this, &frmLinkList::Unload);
    connect(lsvLink, &ui::ListView::ColumnClick, this,
            Guard(this, QStringLiteral("lsvLink_ColumnClick"),
                  [this](int column) { lsvLink_ColumnClick(column); }));
}

void frmLinkList::lsvLink_ColumnClick(int column) {
    // Once on, the order stays for the refills while the window is open.
    lsvLink->SetSortKey(column);
    lsvLink->SetSorted(true);
}

void frmLinkList::mnuLinkShow_Click() {
    if (lsvLink->Count() == 0) return;
    const int row = lsvLink->CurrentRow();
    if (row < 0) return;
    // Both IDs are copied out before the first ShowData, so the second does not depend on the row
    // still being there. Without a current row nothing happens, whereas the delete command says
    // so.
    const QString source = lsvLink->SubItem(row, kSourceIdColumn);
    const QString target = lsvLink->SubItem(row, kTargetIdColumn);
    ShowData(source);
    ShowData(target);
}

void frmLinkList::mnuLinkDelete_Click() {
    const int row = lsvLink->Count() == 0 ? -1 : lsvLink->CurrentRow();
    if (row < 0) {
        ui::MsgBox(QStringLiteral("リンクが選択されていません。"), ui::mb::OKOnly);
        return;
    }
    const QString question = u'<' + lsvLink->Text(row) + QStringLiteral("> と <") +
                             lsvLink->SubItem(row, kTargetNameColumn) + u'>' +
                             QStringLiteral("のリンクを削除をしますか。");
    if (ui::MsgBox(question, ui::mb::YesNo) != ui::mb::Yes) return;
    const QString source = lsvLink->SubItem(row, kSourceIdColumn);
    const QString target = lsvLink->SubItem(row, kTargetIdColumn);
    DeleteLink(source, target);
    // Filled again whatever DeleteLink returned, and not by removing one row: a pair stored in
    // both orientations loses both of its rows in one call. The first row is current afterwards.
    SetLinkInfoList();
}

void frmLinkList::Form_KeyUp(int keyCode, int) {
    if (keyCode == ui::key::Return) Unload();
}

bool frmLinkList::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        // Null when the watched object is no widget; such a key goes straight to the base class.
        auto* target = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key reaches the filter once per widget it propagates through;
        // the window's own widgets count, and an auto-repeat is no new key.
        if (target && target->window() == this && !key->isAutoRepeat()) {
            const int code = ui::KeyCode(key);
            if (type == QEvent::KeyPress) {
                // Any other key pressed in between clears the flag: Enter down, A down, Enter up
                // leaves the window open. The press itself is still passed on.
                m_enterDown = code == ui::key::Return;
            } else if (code == ui::key::Return && m_enterDown) {
                // Cleared before the call, because Form_KeyUp unloads the window; one press closes
                // it at most once.
                m_enterDown = false;
                WithHandler(QStringLiteral("Form_KeyUp"),
                            [&] { Form_KeyUp(code, ui::ShiftState(key->modifiers())); });
                return true;
            }
        }
    }
    return Form::eventFilter(watched, event);
}

void SetLinkInfoList() {
    WithHandler(QStringLiteral("SetLinkInfoList"), [&] {
        auto* window = ui::Forms::Instance<frmLinkList>();
        window->Show();
        window->lsvLink->Clear();
        auto& links = Required(grsLink);
        // The count is only compared with zero here. The check also keeps MoveFirst, the look-up
        // of names and SetCurrentRow(0) away from an empty table.
        if (links.RecordCount() == 0) {
            ui::MsgBox(QStringLiteral("リンクは存在しません。"), ui::mb::OKOnly, title::LinkInfo);
            window->lblCount->setText(LinkCountText(0));
            return;
        }
        // The pairs first, then the names, all in one pass: the table's cursor
        // is shared, and a look-up per row would be a scan per row in a file
        // without an index on the Object_IDs.
        QStringList ids;  // source and target of each link, in turn
        for (links.MoveFirst(); !links.Eof(); links.MoveNext())
            ids << links.Text(0) << links.Text(1);
        // The loop relies on names running parallel to ids, with an entry for every ID, repeated
        // ones too. For two links, ids holds four entries: i = 0 reads entries 0 and 1, i = 2
        // reads entries 2 and 3.
        const QStringList names = GetDataNames(ids);
        {
            // The batch ends with this block, before the current row is set.
            ui::ListBatch batch(*window->lsvLink);
            for (qsizetype i = 0; i + 1 < ids.size(); i += 2) {
                const QString& source = ids[i];
                const QString& target = ids[i + 1];
                window->lsvLink->AddRow(names[i], {GetDivName(source, false), names[i + 1],
                                                   GetDivName(target, false), source, target});
            }
        }
        window->lsvLink->SetCurrentRow(0);
        // Taken from the IDs just read, two to a link, so 6 IDs give 3; this matches the rows
        // added without asking the recordset again.
        window->lblCount->setText(LinkCountText(static_cast<long>(ids.size() / 2)));
    });
}
