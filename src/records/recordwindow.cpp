#include "records/recordwindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <functional>

#include "app/handler.h"
#include "app/titles.h"
#include "categories/classify.h"
#include "db/lookups.h"
#include "db/required.h"
#include "db/transaction.h"
#include "db/vocabulary.h"
#include "links/links.h"
#include "platform/cp932.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"
#include "records/deletion.h"
#include "records/findbar.h"
#include "records/frmDataSelect.h"
#include "records/matchmarks.h"
#include "records/recordforms.h"
#include "records/reffile.h"

namespace ui = platform::ui;
using platform::ui::Describe;
using platform::ui::EventHook;

namespace {

// The key code of a key that the input method takes (the classic
// "process key").
constexpr int kInputMethodKey = 229;

// The box whose committed input is being handed to it from the filter.
QObject* s_committing = nullptr;

ui::ListView* MakeList(QWidget* parent, const QString& name, const QString& accessibleName) {
    auto* list = new ui::ListView(parent);
    Describe(list, name, accessibleName);
    // Rows stay in the order of the table they come from; these lists are
    // no drag source.
    list->SetSorted(false);
    list->setDragEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// The row a list command of a record window acts on: the selected row, else
// the current one, which these single-selection lists may leave unselected.
int TargetRow(const ui::ListView& list) {
    const int selected = list.SelectedRow();
    return selected >= 0 ? selected : list.CurrentRow();
}

}  // namespace

RecordWindow::RecordWindow(const QString& className) : Form(className) {
    QVBoxLayout* layout = ui::WindowLayout(this, menuBar);
    client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    layout->addWidget(client, 1);

    auto* name = new QLineEdit(client);
    Describe(name, "txtFields_0");
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(ui::ScaledPoints(11.25));
    name->setFont(nameFont);
    txtFields[0] = TextField(name);
    txtFields[0].SetByteLimit(50);

    auto* id = new QLineEdit(client);
    Describe(id, "txtFields_1");
    id->setReadOnly(true);
    id->setFocusPolicy(Qt::ClickFocus);  // not a tab stop
    id->setMaxLength(14);
    // The box keeps its classic 1215-twip width; a smaller face lets the
    // whole twelve characters of an Object_ID show with today's fonts.
    QFont idFont = id->font();
    idFont.setPointSizeF(ui::ScaledPoints(7.5));
    id->setFont(idFont);
    QPalette shaded = id->palette();
    shaded.setColor(QPalette::Base, shaded.color(QPalette::Window));
    id->setPalette(shaded);
    txtFields[1] = TextField(id);

    auto* body = new QPlainTextEdit(client);
    Describe(body, "txtFields_2");
    body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    body->setTabChangesFocus(true);
    txtFields[2] = TextField(body);

    lsvLink = MakeList(client, QStringLiteral("lsvLink"), QStringLiteral("リンク先一覧"));
    lsvCategory = MakeList(client, QStringLiteral("lsvCategory"), QStringLiteral("分類先一覧"));

    // Beneath the area, not over its bottom: the design's places keep clear
    // of a status bar whatever its height.
    sbStatus = new ui::StatusBar(this);
    Describe(sbStatus, QStringLiteral("sbStatus"), QStringLiteral("状態表示"));
    layout->addWidget(sbStatus);

    setTabOrder(name, body);
    setTabOrder(body, lsvLink);
    setTabOrder(lsvLink, lsvCategory);

    for (int index = 0; index < 3; ++index) {
        new EventHook(txtFields[index].widget(), [this, index](QEvent* e) {
            if (e->type() == QEvent::FocusIn) {
                WithHandler(QStringLiteral("txtFields_GotFocus"),
                            [&] { txtFields_GotFocus(index); });
            } else if (e->type() == QEvent::KeyPress) {
                const auto* key = static_cast<QKeyEvent*>(e);
                WithHandler(QStringLiteral("txtFields_KeyDown"), [&] {
                    txtFields_KeyDown(index, ui::KeyCode(key), ui::ShiftState(key->modifiers()));
                });
            } else if (e->type() == QEvent::InputMethod) {
                return InputMethodStep(index, static_cast<QInputMethodEvent*>(e));
            }
            return false;
        });
    }
    m_marks = new MatchMarks(txtFields[0], txtFields[2], this);
    connect(m_marks, &MatchMarks::statusChanged, this, &RecordWindow::ShowMatchStatus);
    SetKeyPreview(true);
}

QMenu* RecordWindow::AddMenu(const char* name, const QString& caption) {
    return ui::AddMenu(menuBar, name, caption);
}

QAction* RecordWindow::AddItem(QMenu* menu, const char* name, const QString& caption,
                               bool enabled) {
    return ui::AddItem(menu, name, caption, enabled);
}

QAction* RecordWindow::AddLine(QMenu* menu, const char* name) {
    return ui::AddLine(menu, name);
}

QLabel* RecordWindow::AddLabel(int index, const QString& caption, int fieldIndex) {
    auto* label = new QLabel(caption, client);
    label->setObjectName(QStringLiteral("lblLabels_%1").arg(index));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setBuddy(txtFields[fieldIndex].widget());
    lblLabels[index] = label;
    return label;
}

void RecordWindow::ConnectHandlers() {
    auto onClick = [this](QAction* action, const char* name, void (RecordWindow::*handler)()) {
        ConnectClick(action, name, this, handler);
    };
    onClick(mnuDataEntry, "mnuDataEntry_Click", &RecordWindow::mnuDataEntry_Click);
    onClick(mnuDataUpdate, "mnuDataUpdate_Click", &RecordWindow::mnuDataUpdate_Click);
    onClick(mnuDataDelete, "mnuDataDelete_Click", &RecordWindow::mnuDataDelete_Click);
    onClick(mnuDataChange, "mnuDataChange_Click", &RecordWindow::mnuDataChange_Click);
    onClick(mnuDataMain, "mnuDataMain_Click", &RecordWindow::mnuDataMain_Click);
    onClick(mnuDataCloseAll, "mnuDataCloseAll_Click", &RecordWindow::mnuDataCloseAll_Click);
    onClick(mnuDataClose, "mnuDataClose_Click", &RecordWindow::mnuDataClose_Click);
    onClick(mnuLinkMain, "mnuLinkMain_Click", &RecordWindow::mnuLinkMain_Click);
    onClick(mnuLinkRefDoc, "mnuLinkRefDoc_Click", &RecordWindow::mnuLinkRefDoc_Click);
    onClick(mnuLinkRefFile, "mnuLinkRefFile_Click", &RecordWindow::mnuLinkRefFile_Click);
    onClick(mnuLinkView, "mnuLinkView_Click", &RecordWindow::mnuLinkView_Click);
    onClick(mnuLinkDelete, "mnuLinkDelete_Click", &RecordWindow::mnuLinkDelete_Click);
    onClick(mnuCategoryEntry, "mnuCategoryEntry_Click", &RecordWindow::mnuCategoryEntry_Click);
    onClick(mnuCategoryDelete, "mnuCategoryDelete_Click", &RecordWindow::mnuCategoryDelete_Click);

    connect(lsvLink, &ui::ListView::DblClick, this,
            Guard(this, QStringLiteral("lsvLink_DblClick"), [this] { mnuLinkView_Click(); }));
    connect(lsvLink, &ui::ListView::MouseDown, this,
            Guard(this, QStringLiteral("lsvLink_MouseDown"),
                  [this](int button, int, int, int) { lsvLink_MouseDown(button); }));
    connect(lsvCategory, &ui::ListView::MouseDown, this,
            Guard(this, QStringLiteral("lsvCategory_MouseDown"),
                  [this](int button, int, int, int) { lsvCategory_MouseDown(button); }));
}

void RecordWindow::AddDataWindowItems() {
    mnuDataLine = AddLine(mnuData, "mnuDataLine");
    mnuDataChange = AddItem(mnuData, "mnuDataChange", QStringLiteral("画面の切り替え(&F2)"));
    // The main window without the window manager's help.
    mnuDataMain = AddItem(mnuData, "mnuDataMain", QStringLiteral("メイン画面へ戻る(&M)"));
    mnuDataMain->setShortcut(QKeySequence(Qt::Key_F6));
    mnuDataCloseAll = AddItem(mnuData, "mnuDataCloseAll", QStringLiteral("全画面を閉じる(&A)"));
    mnuDataLine2 = AddLine(mnuData, "mnuDataLine2");
    mnuDataClose = AddItem(mnuData, "mnuDataClose", QStringLiteral("本画面を閉じる(&C)"));
    mnuDataClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
}

void RecordWindow::AddLinkKindItems() {
    mnuLink = AddMenu("mnuLink", QStringLiteral("リンク(&L)"));
    mnuLinkMain = AddItem(mnuLink, "mnuLinkMain", QStringLiteral("定義データ(&M)"));
    mnuLinkRefDoc = AddItem(mnuLink, "mnuLinkRefDoc", QStringLiteral("文献データ(&R)"));
    mnuLinkRefFile = AddItem(mnuLink, "mnuLinkRefFile", QStringLiteral("ファイルデータ(&F)"));
}

void RecordWindow::AddLinkListItems() {
    mnuLinkLine = AddLine(mnuLink, "mnuLinkLine");
    mnuLinkView = AddItem(mnuLink, "mnuLinkView", QStringLiteral("リンク先表示(&V)"));
    mnuLinkDelete = AddItem(mnuLink, "mnuLinkDelete", QStringLiteral("リンク削除(&D)"));
}

void RecordWindow::AddCategoryMenu(const QString& entryCaption) {
    mnuCategory = AddMenu("mnuCategory", QStringLiteral("分類(&C)"));
    mnuCategoryEntry = AddItem(mnuCategory, "mnuCategoryEntry", entryCaption);
    mnuCategoryDelete = AddItem(mnuCategory, "mnuCategoryDelete", QStringLiteral("分類を解除(&D)"));
}

void RecordWindow::SetMode(Mode mode) {
    const bool display = mode == Mode::Display;
    for (QMenu* menu : {mnuLink, mnuCategory}) menu->menuAction()->setEnabled(display);
    mnuDataUpdate->setEnabled(display);
    mnuDataDelete->setEnabled(display);
    mnuDataEntry->setEnabled(!display);
    SetOwnMenus(mode);
    ShowMode(mode);
}

void RecordWindow::ShowMode(Mode mode) {
    m_mode = mode;
    sbStatus->SetText(1, mode == Mode::Display ? kDisplayModeText : kRegisterModeText);
}

// --- Input checks and the remaining-characters count -------------------------

bool RecordWindow::CheckInput() {
    // Both checks run, as the program always did; an empty name never
    // exceeds its limit, so at most one message shows.
    const bool nameShort = MaxTextCheck(txtFields[0], 25, QStringLiteral("名称"));
    const bool nameGiven = NullCheck(txtFields[0]);
    if (!(nameShort && nameGiven)) return false;
    const bool bodyShort = MaxTextCheck(txtFields[2], limits().bodyMax, limits().bodyLabel);
    const bool bodyGiven = NullCheck(txtFields[2]);
    return bodyShort && bodyGiven;
}

void RecordWindow::ShowInputCount(int index) {
    auto remaining = [this](int field, int base) {
        const int bytes = txtFields[field].Bytes();
        return NumberText((base - bytes) / 2.0) + QStringLiteral("文字");
    };
    if (index == 0)
        sbStatus->SetText(2, QStringLiteral("名称：残り全角") + remaining(0, 50));
    else if (index == 2)
        sbStatus->SetText(2, limits().countPrefix + remaining(2, limits().countBase));
}

void RecordWindow::txtFields_GotFocus(int index) {
    ShowInputCount(index);
}

// Runs before the box takes the key, so the count shows the text as it was.
void RecordWindow::txtFields_KeyDown(int index, int keyCode, int shift) {
    if (keyCode == ui::key::Escape)
        mnuDataClose_Click();
    else
        KeyPressCheck(index, keyCode);
    if (isLoaded()) ShowInputCount(index);
}

// Japanese is typed through the input method, whose keys reach the box as
// these events instead of key presses. Each step is a key as the classic
// toolkit reported it (229), tested against the text already in the box:
// the text still being composed is not the box's yet, so it neither counts
// nor fails the length test. Once text is committed, the count shows it.
bool RecordWindow::InputMethodStep(int index, QInputMethodEvent* input) {
    QWidget* box = txtFields[index].widget();
    if (s_committing == box) return false;
    if (input->commitString().isEmpty() && input->preeditString().isEmpty()) return false;
    WithHandler(QStringLiteral("txtFields_KeyDown"),
                [&] { txtFields_KeyDown(index, kInputMethodKey, 0); });
    if (input->commitString().isEmpty() || !isLoaded()) return false;
    QObject* outer = s_committing;
    s_committing = box;
    QCoreApplication::sendEvent(box, input);
    s_committing = outer;
    WithHandler(QStringLiteral("txtFields_KeyDown"), [&] { ShowInputCount(index); });
    return true;
}

// --- Switching, closing ------------------------------------------------------

bool RecordWindow::eventFilter(QObject* watched, QEvent* event) {
    // Key preview hands this window every key of the application; the key
    // releases of its own widgets are its Form_KeyUp.
    if (event->type() == QEvent::KeyRelease) {
        auto* target = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (target && target->window() == this && !key->isAutoRepeat() &&
            ui::KeyCode(key) == ui::key::F2) {
            WithHandler(QStringLiteral("Form_KeyUp"),
                        [&] { Form_KeyUp(ui::KeyCode(key), ui::ShiftState(key->modifiers())); });
            key->accept();
            return true;  // once, not again for every parent it would pass to
        }
    }
    return Form::eventFilter(watched, event);
}

void RecordWindow::Form_KeyUp(int keyCode, int shift) {
    if (keyCode == ui::key::F2) ChangeForm(ObjectID());
}

void RecordWindow::mnuDataChange_Click() {
    ChangeForm(ObjectID());
}

// The next record window in load order after the one showing id (after the
// last one, the first), over every open definition and document window.
void RecordWindow::ChangeForm(const QString& id) {
    std::vector<RecordWindow*> windows;
    std::size_t current = 0;
    for (ui::Form* form : ui::Forms::All()) {
        auto* record = qobject_cast<RecordWindow*>(form);
        if (!record) continue;
        if (record->ObjectID() == id) current = windows.size();
        windows.push_back(record);
    }
    if (windows.size() < 2) return;
    windows[current + 1 < windows.size() ? current + 1 : 0]->Show();
}

// The record window stays open behind it.
void RecordWindow::mnuDataMain_Click() {
    if (ui::Form* main = ui::Forms::Find(QStringLiteral("frmMainMenu"))) main->Show();
}

void RecordWindow::mnuDataClose_Click() {
    Unload();
}

void RecordWindow::mnuDataCloseAll_Click() {
    CloseAllForm();
}

// A check that fails before it could ask (no knowledge base open, the table
// unreadable) would fail the same way on every later try and keep the window
// for good: it is reported once and the window goes. A registration or update
// the user chose that failed keeps the window and its text; the next closing
// asks again, and "No" closes.
void RecordWindow::Form_Unload(int& cancel) {
    bool canClose = false;
    m_askedOnClose = false;
    if (!WithHandler(QStringLiteral("Form_Unload"), [&] { canClose = CheckUnsaved(); }) &&
        !m_askedOnClose)
        canClose = true;
    if (!canClose) cancel = 1;
}

bool RecordWindow::CheckUnsaved() {
    if (blnDeleted) return true;
    auto decide = [this](const QString& question, void (RecordWindow::*command)()) {
        m_askedOnClose = true;
        switch (ui::MsgBox(question, ui::mb::YesNoCancel)) {
            case ui::mb::Yes:
                (this->*command)();
                return blnCanClose;
            case ui::mb::No:
                blnCanClose = true;
                return true;
            default:
                blnCanClose = false;
                return false;
        }
    };
    if (InDisplayMode()) {
        // An item deleted from another window has nothing left to update.
        bool changed = false;
        if (FindStoredRecord()) {
            const auto& rs = Required(Table());
            for (int i = 0; i < 3; ++i)
                if (txtFields[i].Text() != TextField::AsShown(rs.Text(i), i == 2)) changed = true;
        }
        if (!changed) {
            blnCanClose = true;
            return true;
        }
        return decide(QStringLiteral("現在のデータを更新しますか。"),
                      &RecordWindow::mnuDataUpdate_Click);
    }
    if (txtFields[0].Text().isEmpty() && txtFields[2].Text().isEmpty()) {
        blnCanClose = true;
        return true;
    }
    return decide(QStringLiteral("現在のデータを登録しますか。"),
                  &RecordWindow::mnuDataEntry_Click);
}

// --- Records -----------------------------------------------------------------

bool RecordWindow::FindStoredRecord() {
    const QString id = ObjectID();
    auto& rs = Required(Table());
    rs.FindFirst(ObjectIdCriteria(id));
    return !rs.NoMatch() && rs.Text(1) == id;
}

Missing RecordWindow::AddRecord() {
    QString id;
    {
        auto transaction = BeginTransaction(QStringLiteral("データ登録 ") + txtFields[0].Text());
        id = ClaimObjectID(ObjectID());
        auto& rs = Required(Table());
        rs.AddNew();
        rs.SetValue(0, txtFields[0].Text());
        rs.SetValue(1, id);
        rs.SetValue(2, txtFields[2].Text());
        rs.Update();
        // A category gone meanwhile takes the whole registration with it.
        if (const Missing missing = ClassifyListedCategories(id)) return missing;
        transaction.Commit();
    }
    txtFields[1].SetText(id);
    return {};
}

void RecordWindow::mnuDataEntry_Click() {
    if (!CheckInput()) {
        blnCanClose = false;
        return;
    }
    if (const Missing missing = AddRecord()) {
        RefuseFor(missing);
        return;
    }
    SetFormMode(this, kDisplayMode);
    ReportRegistered();
    blnCanClose = true;
}

void RecordWindow::mnuDataUpdate_Click() {
    if (!CheckInput()) {
        blnCanClose = false;
        return;
    }
    if (!StoreEdits(updateRule().reclassify)) return;
    ui::MsgBox(QStringLiteral("本データを更新しました。"), ui::mb::OKOnly, updateRule().title);
    blnCanClose = true;
}

bool RecordWindow::StoreEdits(bool reclassify) {
    Missing missing;
    {
        // Looked up with the write lock held: another instance's deletion
        // is either seen here or waits for the commit.
        auto transaction = BeginTransaction(QStringLiteral("データ更新 ") + txtFields[0].Text());
        if (!FindStoredRecord()) {
            missing = {Missing::What::Item, ObjectID()};
        } else {
            auto& rs = Required(Table());
            rs.Edit();
            for (int i = 0; i < 3; ++i) rs.SetValue(i, txtFields[i].Text());
            rs.Update();
            if (reclassify) missing = ClassifyListedCategories(ObjectID());
        }
        if (!missing) transaction.Commit();
    }
    if (missing) {
        RefuseFor(missing);
        return false;
    }
    return true;
}

Missing RecordWindow::ClassifyListedCategories(const QString& id) {
    for (int row = 0; row < lsvCategory->Count(); ++row)
        if (Missing missing = ClassifyCategory(lsvCategory->SubItem(row, 1), id)) return missing;
    return {};
}

void RecordWindow::RefuseFor(const Missing& missing) {
    SayMissing(missing);
    // The list then shows what the next try will classify into.
    if (missing.what == Missing::What::Category) DropVanishedCategories(*lsvCategory);
    blnCanClose = false;
}

// --- Links and classification ------------------------------------------------

void RecordWindow::StartLinkMode() {
    gblnLinkMode = true;
    gstrLinkID = txtFields[1].Text();
    gstrLinkName = txtFields[0].Text();
}

void RecordWindow::mnuLinkView_Click() {
    WithShortHandler(title::Operation, [this] {
        const int row = TargetRow(*lsvLink);
        if (row < 0) {
            ui::MsgBox(kNotSelectedText, ui::mb::OKOnly, title::Operation);
            return;
        }
        ShowData(lsvLink->SubItem(row, 2));
    });
}

// Without a question of its own; DeleteLink names this window's item first in
// its message.
void RecordWindow::mnuLinkDelete_Click() {
    if (lsvLink->Count() == 0) {
        ui::MsgBox(QStringLiteral("リンクは存在しません。"), ui::mb::OKOnly, title::Operation);
        return;
    }
    const int row = TargetRow(*lsvLink);
    if (row < 0) {
        ui::MsgBox(kNotSelectedText, ui::mb::OKOnly, title::Operation);
        return;
    }
    DeleteLink(ObjectID(), lsvLink->SubItem(row, 2));
    SetLinkList(*lsvLink, ObjectID());
}

// The picker classifies the item itself when the user confirms a category.
void RecordWindow::mnuCategoryEntry_Click() {
    SelectCategory(ObjectID());
    AddCategory(*lsvCategory, ObjectID());
}

void RecordWindow::mnuCategoryDelete_Click() {
    if (lsvCategory->Count() == 0) {
        ui::MsgBox(kNoCategoryText, ui::mb::OKOnly);
        return;
    }
    const int row = TargetRow(*lsvCategory);
    if (row < 0) {
        ui::MsgBox(kNotSelectedText, ui::mb::OKOnly, title::Operation);
        return;
    }
    DeleteClassify(lsvCategory->SubItem(row, 1), ObjectID());
    AddCategory(*lsvCategory, ObjectID());
}

// The link itself is made in the modal data selection window; once it has
// closed the link list shows what it did.
void RecordWindow::mnuLinkMain_Click() {
    StartLinkMode();
    CreateDataList(grsMain, true, false);
    SetLinkList(*lsvLink, ObjectID());
}

void RecordWindow::mnuLinkRefDoc_Click() {
    StartLinkMode();
    CreateDataList(grsRefDoc, true, false);
    SetLinkList(*lsvLink, ObjectID());
}

// An outside file becomes a new file item linked to this one; a stored file
// item is chosen in the data selection window.
void RecordWindow::mnuLinkRefFile_Click() {
    StartLinkMode();
    const QString question = QStringLiteral(
        "外部のファイルとリンクする場合は【はい】を、"
        "登録済みのファイルデータとリンクする場合は【いいえ】を選択してください。");
    if (ui::MsgBox(question, ui::mb::YesNo, title::LinkInfo) == ui::mb::Yes) {
        if (LinkNewRefFile(ObjectID())) SetLinkList(*lsvLink, ObjectID());
    } else {
        CreateDataList(grsRefFile, true, false);
    }
    SetLinkList(*lsvLink, ObjectID());
}

// DeleteData asks and reports; a window whose item is gone closes without a
// question of its own, one whose deletion did not happen stays as it was.
void RecordWindow::mnuDataDelete_Click() {
    if (!DeleteData(ObjectID(), kDeleteAskAndReport)) return;
    blnDeleted = true;
    Unload();
}

void RecordWindow::lsvLink_MouseDown(int button) {
    if (button == 2 && InDisplayMode()) mnuLink->popup(QCursor::pos());
}

void RecordWindow::lsvCategory_MouseDown(int button) {
    if (button == 2 && InDisplayMode()) mnuCategory->popup(QCursor::pos());
}

// --- Matches ------------------------------------------------------------------

void RecordWindow::ShowMatches(const QString& pattern, platform::db::FoldOptions fold) {
    m_marks->Show(pattern, fold);
}

void RecordWindow::OpenFindBar() {
    if (!m_findBar) {
        m_findBar = new FindBar(m_marks, this);
        auto* box = static_cast<QVBoxLayout*>(layout());
        box->insertWidget(box->indexOf(sbStatus), m_findBar);
    }
    m_findBar->Open();
}

bool RecordWindow::Form_KeyDown(int keyCode, int shift) {
    bool consumed = false;
    WithHandler(QStringLiteral("Form_KeyDown"), [&] {
        if (keyCode == 'F' && shift == ui::shift::Ctrl) {
            OpenFindBar();
            consumed = true;
        } else if (keyCode == ui::key::F3 && (shift & ~ui::shift::Shift) == 0) {
            if (shift == ui::shift::Shift)
                m_marks->Previous();
            else
                m_marks->Next();
            consumed = true;
        }
    });
    return consumed;
}

void RecordWindow::ShowMatchStatus(const QString& text) {
    QLabel* panel = sbStatus->Panel(QStringLiteral("Match"));
    if (!panel) {
        if (text.isEmpty()) return;
        panel = sbStatus->AddPanel(QStringLiteral("Match"), ui::StatusBar::PanelKind::Text,
                                   ui::StatusBar::kFitText, text,
                                   QStringLiteral("検索文字列の該当箇所を表示します。"));
    }
    panel->setText(text);
    panel->setVisible(!text.isEmpty());
}
