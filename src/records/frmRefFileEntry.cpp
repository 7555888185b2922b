/*
 * Builds the window that takes a file into the program, and does the registration behind it. The
 * menu item, the button and Enter all reach mnuDataEntry_Click, which closes the window only after
 * RegisterFile succeeds; answering yes to the closing question in Form_Unload runs the same
 * RegisterFile. RegisterFile checks the path and the target folder, copies the file, and writes
 * the item with its category and link in one transaction. The copy is kept only once that
 * transaction is committed. blnCanClose tells Form_Unload whether it may skip its question.
 */
#include "records/frmRefFileEntry.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/globals.h"
#include "app/handler.h"
#include "app/titles.h"
#include "categories/classify.h"
#include "db/dbfileview.h"
#include "db/lookups.h"
#include "db/references.h"
#include "db/required.h"
#include "db/storedfiles.h"
#include "db/transaction.h"
#include "db/vocabulary.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"
#include "records/recordforms.h"

namespace ui = platform::ui;
using platform::ui::AddItem;
using platform::ui::Describe;

namespace {

// In twips, without the menu bar, whose height the constructor adds.
constexpr double kClientWidth = 6600;
constexpr double kClientHeight = 3800;

const QString kFileNotFound = QStringLiteral("指定されたファイルが見つかりません。");
const QString kNoRefFileFolder = QStringLiteral(
    "カレントフォルダ内に【RefFile】フォルダが見つかりませんでした。ファイルデータをリンク／表示す"
    "るにはカレントフォルダ内に【RefFile】フォルダが必要です。");
// Goes into the third field of a new item, since this window has no box for an explanation.
const QString kNoExplanation = QStringLiteral("未入力");

}  // namespace

frmRefFileEntry::frmRefFileEntry() : Form(QStringLiteral("frmRefFileEntry")) {
    SetCaption(QStringLiteral("ファイルデータ登録画面"));
    // The order matters: menuBar is handed to WindowLayout in CreateControls before CreateMenus
    // fills it, the handlers need both controls and actions to exist, and the size needs the
    // finished menu bar.
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    resize(ui::TwipsToPixelsX(kClientWidth),
           menuBar->sizeHint().height() + ui::TwipsToPixelsY(kClientHeight));
}

void frmRefFileEntry::CreateControls() {
    QVBoxLayout* layout = ui::WindowLayout(this, menuBar);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    layout->addWidget(client, 1);

    auto* path = new QLineEdit(client);
    Describe(path, "txtFields_0", QStringLiteral("ファイルの指定"));
    path->setToolTip(QStringLiteral("登録するファイルのパス（場所）を入力する。"));
    txtFields[0] = TextField(path);

    auto* id = new QLineEdit(client);
    Describe(id, "txtFields_1", QStringLiteral("ＩＤ"));
    // The ID is set by the program, not typed: ShowRefFileEntry puts one in, and RegisterFile
    // replaces it with the one ClaimObjectID returned.
    id->setReadOnly(true);
    id->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    // The box takes the window's background colour, so that it doesn't look open to typing.
    QPalette shaded = id->palette();
    shaded.setColor(QPalette::Base, shaded.color(QPalette::Window));
    id->setPalette(shaded);
    txtFields[1] = TextField(id);

    lblPath = new QLabel(QStringLiteral("ファイルの指定 :"), client);
    lblPath->setObjectName(QStringLiteral("lblPath"));
    lblPath->setBuddy(path);
    lblLabels = new QLabel(QStringLiteral("ＩＤ :"), client);
    lblLabels->setObjectName(QStringLiteral("lblLabels"));
    lblLabels->setBuddy(id);

    cmdPath = new QPushButton(QStringLiteral("参照(&P)"), client);
    Describe(cmdPath, "cmdPath", QStringLiteral("参照"));

    lsvCategory = new ui::ListView(client);
    Describe(lsvCategory, "lsvCategory", QStringLiteral("分類先一覧"));
    // The order of the rows has a meaning: RegisterFile classifies by row 0 alone, so sorting
    // could change the category an item lands in.
    lsvCategory->SetSorted(false);
    lsvCategory->setDragEnabled(false);
    lsvCategory->AddColumn(QStringLiteral("カテゴリ名"), 3500);
    // Holds the category's key, which AddSelectedCategory supplies and RegisterFile reads back as
    // SubItem(0, 1).
    lsvCategory->AddColumn(QStringLiteral("識別符号"), 2000);
    lsvCategory->FitColumn(1, kWidestObjectId);
    lsvCategory->setToolTip(QStringLiteral("データの分類先。複数の登録も可能です。"));

    cmdEntry = new QPushButton(QStringLiteral("登録(&E)"), client);
    Describe(cmdEntry, "cmdEntry", QStringLiteral("登録"));
    SetDefaultButton(cmdEntry);
    cmdCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ(&C)"), client);
    Describe(cmdCancel, "cmdCancel", QStringLiteral("ｷｬﾝｾﾙ"));

    // Positions are in twips within the client area. The right edges meet at 6480 (5280 + 1200 for
    // the buttons, 120 + 6360 for the list), which leaves the same margin of 120 as on the left in
    // a width of 6600.
    ui::MoveTwips(lblPath, 120, 120, 2000, 255);
    ui::MoveTwips(path, 120, 400, 5040, 315);
    ui::MoveTwips(cmdPath, 5280, 390, 1200, 340);
    ui::MoveTwips(lblLabels, 120, 860, 600, 255);
    ui::MoveTwips(id, 720, 840, 1500, 285);
    ui::MoveTwips(lsvCategory, 120, 1260, 6360, 1800);
    ui::MoveTwips(cmdEntry, 3960, 3240, 1200, 400);
    ui::MoveTwips(cmdCancel, 5280, 3240, 1200, 400);

    setTabOrder(path, cmdPath);
    setTabOrder(cmdPath, lsvCategory);
    setTabOrder(lsvCategory, cmdEntry);
    setTabOrder(cmdEntry, cmdCancel);
}

void frmRefFileEntry::CreateMenus() {
    mnuData = ui::AddMenu(menuBar, "mnuData", QStringLiteral("データ(&O)"));
    mnuDataEntry = AddItem(mnuData, "mnuDataEntry", QStringLiteral("登録(&E)"));
    mnuDataLine = ui::AddLine(mnuData, "mnuDataLine");
    mnuOpeClose = AddItem(mnuData, "mnuOpeClose", QStringLiteral("閉じる"));
}

void frmRefFileEntry::ConnectHandlers() {
    ConnectClick(mnuDataEntry, "mnuDataEntry_Click", this, &frmRefFileEntry::mnuDataEntry_Click);
    // Closing through the menu is closing through the close box.
    ConnectClick(mnuOpeClose, "mnuOpeClose_Click", this, &frmRefFileEntry::Unload);
    ConnectClick(cmdEntry, "cmdEntry_Click", this, &frmRefFileEntry::mnuDataEntry_Click);
    ConnectClick(cmdPath, "cmdPath_Click", this, &frmRefFileEntry::cmdPath_Click);
    ConnectClick(cmdCancel, "cmdCancel_Click", this, &frmRefFileEntry::cmdCancel_Click);
    // Enter in the path box presses the default button, as in a dialog.
    connect(txtFields[0].line(), &QLineEdit::returnPressed, this,
            Guard(this, QStringLiteral("cmdEntry_Click"), [this] { mnuDataEntry_Click(); }));
}

void frmRefFileEntry::mnuDataEntry_Click() {
    // On success blnCanClose is already true, so Unload asks nothing. On failure the window stays
    // with the typed path, ready for another try.
    if (RegisterFile()) Unload();
}

// A cancelled dialog leaves the typed path as it was.
void frmRefFileEntry::cmdPath_Click() {
    dlgPath.Flags = ui::FileDialog::PathMustExist;
    dlgPath.ShowOpen();
    if (!dlgPath.FileName.isEmpty()) txtFields[0].SetText(dlgPath.FileName);
}

void frmRefFileEntry::cmdCancel_Click() {
    // Lets Form_Unload pass without its question even though a path may still be typed.
    blnCanClose = true;
    Unload();
}

bool frmRefFileEntry::RegisterFile() {
    // Stays false on each early return below, and so tells the callers to keep the window open.
    bool registered = false;
    WithShortHandler(title::Audit, [&] {
        if (!NullCheck(txtFields[0])) return;
        const QString typed = txtFields[0].Text();
        const QFileInfo source(typed);
        // A trailing slash is refused by itself, whatever the file system says about the rest of
        // the path; a folder fails isFile.
        if (typed.endsWith(u'/') || !source.isFile()) {
            ui::MsgBox(kFileNotFound, ui::mb::OKOnly, title::ShortRefFile);
            return;
        }
        // Checked before anything is copied or recovered, as both work inside this folder.
        if (!QFileInfo(RefFileFolder()).isDir()) {
            ui::MsgBox(kNoRefFileFolder, ui::mb::OKOnly | ui::mb::Information, title::ShortRefFile);
            return;
        }
        // Leftovers of an interrupted registration are settled first, so that the search for a
        // free name sees the folder and the items in agreement.
        RecoverStoredFiles();
        // A relative path is taken from the current folder; the absolute one
        // always holds the delimiter.
        const QString sourcePath = source.absoluteFilePath();
        const QString wanted = ExtractString(sourcePath, QStringLiteral("/"));
        // A name too long is refused before the copy.
        FreeStoredName(wanted);
        // Removed again, under its stored name too, unless the item is stored.
        StoredFileCopy copy(sourcePath);
        // The item must record the name the copy really took, which can differ from the wanted one
        // when that is in use.
        const QString name = copy.TakeName(wanted);
        QString id;
        Missing missing;
        {
            // The block ends the transaction before any message box opens, so it is not held open
            // while the user reads.
            auto transaction = BeginTransaction(QStringLiteral("データ登録 ") + name);
            // Claimed inside the transaction, together with the row that uses it. The result may
            // differ from the ID shown, so the code below uses id and not the box.
            id = ClaimObjectID(txtFields[1].Text());
            auto& rs = Required(grsRefFile);
            rs.AddNew();
            rs.SetValue(0, name);
            rs.SetValue(1, id);
            rs.SetValue(2, kNoExplanation);
            rs.Update();
            // The first row only: further rows could name a category and its
            // ancestor, and an item is never classified into both. A new item
            // has no other classification to tidy, so the row goes straight in.
            if (lsvCategory->Count() > 0)
                missing = AddClassificationRow(lsvCategory->SubItem(0, 1), id);
            // Skipped when the category is already missing, so that the message names that first
            // cause and the link's result doesn't replace it.
            if (!missing && !strLinkID.isEmpty()) missing = AddLinkRow(strLinkID, id);
            // A category or the item to link to gone meanwhile: nothing is
            // stored, and the copy goes with the scope.
            if (!missing) transaction.Commit();
        }
        if (missing) {
            SayMissing(missing);
            // The window stays open after this failure; without the vanished rows, the next try
            // doesn't run into the same category again.
            if (missing.what == Missing::What::Category) DropVanishedCategories(*lsvCategory);
            return;
        }
        // Must follow the commit: kept earlier, the file would remain without an item if the
        // commit failed.
        copy.Keep();
        // The list of stored files need not be open, hence the check for null.
        if (DbFileView* view = RegisteredDbFileView()) view->StoredFilesChanged();
        registered = true;
        txtFields[1].SetText(id);
        Q_EMIT Registered(id);
    });
    if (registered)
        ui::MsgBox(QStringLiteral("本データを登録しました。"), ui::mb::OKOnly, title::ShortRefFile);
    // Also resets the flag after a failure, so that a later closing asks again.
    blnCanClose = registered;
    return registered;
}

void frmRefFileEntry::Form_Unload(int& cancel) {
    WithHandler(QStringLiteral("Form_Unload"), [&] {
        // With no path typed there is nothing to lose. This return leaves only the lambda; the
        // reset at the end still runs.
        if (txtFields[0].Text().isEmpty() || blnCanClose) return;
        switch (ui::MsgBox(QStringLiteral("現在のデータを登録しますか。"), ui::mb::YesNoCancel,
                           title::RefFileData)) {
            case ui::mb::Yes:
                // A failed registration cancels the closing, so the path isn't lost along with the
                // window.
                if (!RegisterFile()) cancel = 1;
                break;
            case ui::mb::No:
                break;
            default:
                cancel = 1;
        }
    });
    // The window is shared and used again, so the permission holds for one closing attempt,
    // cancelled or not.
    blnCanClose = false;
}
