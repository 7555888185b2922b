#include "records/frmMainData.h"

#include <QDropEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>

#include "app/handler.h"
#include "app/titles.h"
#include "db/lookups.h"
#include "db/vocabulary.h"
#include "links/links.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/drag.h"
#include "platform/ui/twips.h"
#include "records/recordforms.h"

namespace ui = platform::ui;

namespace {

// In twips. The widest controls end at 60 + 3735 = 3795 and the category list ends at 3480 + 975 =
// 4455, so both fit inside this area.
constexpr double kClientWidth = 3900;
constexpr double kClientHeight = 4770;
constexpr int kDefinitionBytes = 255;

// Drops on the link list, handled before the list (which only drags) sees them.
class DropHook : public QObject {
public:
    // The target becomes the parent and so deletes the hook; the form is only pointed to. Without
    // setAcceptDrops Qt would send the target no drag events.
    DropHook(QWidget* target, frmMainData* form) : QObject(target), m_form(form) {
        target->setAcceptDrops(true);
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove:
                // The cast holds for all three events, because Qt derives the enter and move
                // events from QDropEvent.
                ui::TakeTextAsCopy(static_cast<QDropEvent*>(event));
                return true;
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                // A drop without usable text is consumed as well, so the list never handles it
                // itself.
                if (!ui::TakeTextAsCopy(drop)) return true;
                const QString text = ui::DropText(drop->mimeData());
                // The handler wraps the call because Qt does not support exceptions leaving an
                // event filter.
                WithHandler(QStringLiteral("lsvLink_OLEDragDrop"),
                            [&] { m_form->lsvLink_OLEDragDrop(text); });
                return true;
            }
            default:
                return false;
        }
    }

private:
    frmMainData* m_form;
};

}  // namespace

frmMainData::frmMainData() : RecordWindow(QStringLiteral("frmMainData")) {
    SetCaption(QStringLiteral("定義データ画面"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    // This action exists only in this class, so it is connected here, after CreateMenus has made
    // it.
    ConnectClick(mnuDataNoDef, "mnuDataNoDef_Click", this, &frmMainData::mnuDataNoDef_Click);
    // The hook sits on the viewport, since that is the widget of an item view that receives the
    // drag and drop events.
    new DropHook(lsvLink->viewport(), this);

    // At 96 DPI this gives 260 by 318 pixels.
    client->setFixedSize(ui::TwipsToPixelsX(kClientWidth), ui::TwipsToPixelsY(kClientHeight));
    // The layout holds the window at its size hint, so the user cannot resize it and the bars add
    // their own height to the fixed client area.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// A fixed-size window larger than its screen's free area would leave its
// lower controls out of reach: there the area scrolls instead, in a window
// as large as the screen lets it be (made so when it is brought onto it).
void frmMainData::ScrollWhereTheScreenIsSmaller() {
    const QScreen* shownOn = screen();
    if (!shownOn) return;
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize bars(0, menuBar->sizeHint().height() + sbStatus->sizeHint().height());
    const QSize room = shownOn->availableGeometry().size() - frame - bars;
    const QSize area = client->size();
    if (area.width() <= room.width() && area.height() <= room.height()) {
        if (m_scroll && m_scroll->minimumSize() != area) {
            m_scroll->setFixedSize(area);
            layout()->setSizeConstraint(QLayout::SetFixedSize);
        }
        return;
    }
    if (!m_scroll) {
        // Made only here, so that on every screen large enough the window
        // and what assistive technology reads of it stay as designed.
        m_scroll = new QScrollArea(this);
        m_scroll->setObjectName(QStringLiteral("scroller"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        delete layout()->replaceWidget(client, m_scroll);
        m_scroll->setWidget(client);
        m_scroll->stackUnder(sbStatus);
        m_scroll->show();
    }
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_scroll->setMinimumSize(area.boundedTo(room - QSize(bar, bar)).expandedTo(QSize(bar, bar)));
    m_scroll->setMaximumSize(area);
    setMaximumSize(area + bars);
}

bool frmMainData::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            if (client) ScrollWhereTheScreenIsSmaller();
            break;
        default:
            break;
    }
    return RecordWindow::event(event);
}

QString frmMainData::KindName() const {
    return title::ShortMain;
}

// An update classifies the definition anew into every listed category.
const RecordWindow::UpdateRule& frmMainData::updateRule() const {
    // Static because the caller receives a reference, which must outlive this call.
    static const UpdateRule kRule{true, title::ShortMain};
    return kRule;
}

const RecordWindow::Limits& frmMainData::limits() const {
    // Refusal and key-press test both work with 127 full-width characters here, and 254 is 127
    // times 2. That stays one below kDefinitionBytes.
    static const Limits kLimits{127, QStringLiteral("定義"), 127, QStringLiteral("定義：残り全角"),
                                254};
    return kLimits;
}

void frmMainData::CreateControls() {
    AddLabel(0, QStringLiteral("名称"), 0);
    AddLabel(1, QStringLiteral("ID :"), 1);
    AddLabel(5, QStringLiteral("定義"), 2);
    ui::MoveTwips(lblLabels[0], 180, 120, 735, 255);
    ui::MoveTwips(lblLabels[1], 2220, 60, 555, 255);
    ui::MoveTwips(txtFields[1].widget(), 2580, 0, 1215, 285);
    ui::MoveTwips(txtFields[0].widget(), 60, 360, 3735, 360);
    ui::MoveTwips(lblLabels[5], 180, 780, 855, 255);
    ui::MoveTwips(txtFields[2].widget(), 60, 960, 3735, 1245);
    ui::MoveTwips(lsvLink, 60, 2280, 3735, 1155);
    ui::MoveTwips(lsvCategory, 60, 3480, 3735, 975);
    for (QLabel* label : {lblLabels[0], lblLabels[1], lblLabels[5]}) ui::KeepClearOfBuddy(label);

    txtFields[1].SetText(QStringLiteral("T-123456-123"));
    txtFields[1].widget()->setToolTip(
        QStringLiteral("データのID｡データ登録時に自動的に生成されます｡"));
    txtFields[0].widget()->setToolTip(QStringLiteral("データの名称(全角で25文字以内)"));
    txtFields[2].widget()->setToolTip(QStringLiteral("データの定義(全角122文字以内)"));
    txtFields[2].SetByteLimit(kDefinitionBytes);

    lsvLink->AddColumn(QStringLiteral("リンク先データ"), 1900);
    lsvLink->AddColumn(QStringLiteral("種別"), 700);
    lsvLink->AddColumn(QStringLiteral("識別符号"), 1100);
    lsvLink->FitColumn(2, kWidestObjectId, 0);
    lsvLink->setToolTip(QStringLiteral("データのリンク先。ダブルクリックで表示できます。"));
    lsvCategory->AddColumn(QStringLiteral("分類先カテゴリ"), 1900);
    lsvCategory->AddColumn(QStringLiteral("識別符号"), 1100);
    lsvCategory->AddColumn(QStringLiteral("位置"), 700);
    lsvCategory->FitColumn(1, kWidestObjectId, 0);
    lsvCategory->setToolTip(QStringLiteral("データ分類先。複数の登録も可能です。"));

    using Kind = ui::StatusBar::PanelKind;
    sbStatus->setSizeGripEnabled(false);
    sbStatus->AddPanel(QStringLiteral("Mode"), Kind::Text, 1300, QString(),
                       QStringLiteral("現在の定義データ画面のステータスを表示します。"));
    sbStatus->AddPanel(QStringLiteral("Count"), Kind::Text, 0, QString(),
                       QStringLiteral("選択されている項目の説明を表示します。"));
    // A new definition window starts in display mode, as its menus are made.
    ShowMode(Mode::Display);
}

void frmMainData::CreateMenus() {
    mnuData = AddMenu("mnuData", QStringLiteral("データ(&D)"));
    mnuDataDelete = AddItem(mnuData, "mnuDataDelete", QStringLiteral("削除(&D)"));
    mnuDataUpdate = AddItem(mnuData, "mnuDataUpdate", QStringLiteral("更新(&U)"));
    // Both registering entries start disabled, to match the display mode the window opens in.
    mnuDataEntry = AddItem(mnuData, "mnuDataEntry", QStringLiteral("登録(&E)"), false);
    mnuDataNoDef = AddItem(mnuData, "mnuDataNoDef", QStringLiteral("未定義登録(&N)"), false);
    AddDataWindowItems();

    AddLinkKindItems();
    // A menu entry without an action of its own.
    mnuLinkCategory = AddItem(mnuLink, "mnuLinkCategory", QStringLiteral("分類先を指定"));
    AddLinkListItems();

    AddCategoryMenu(QStringLiteral("カテゴリに分類(&E)"));
}

// Digit and letter keys only; the result is not used, the message is.
void frmMainData::KeyPressCheck(int index, int keyCode) {
    // The range runs from the digit 0 to the letter Z and includes the few codes between the
    // digits and the letters.
    if (keyCode >= 48 && keyCode <= 90)
        MaxTextCheck(txtFields[index], limits().keyPressMax, limits().bodyLabel);
}

// The undefined registration is one of registering.
void frmMainData::SetOwnMenus(Mode mode) {
    mnuDataNoDef->setEnabled(mode == Mode::Register);
}

// The undefined registration sets blnCanClose first and shows its own
// message instead.
void frmMainData::ReportRegistered() {
    if (!blnCanClose) ui::MsgBox(QStringLiteral("本データを登録しました。"), ui::mb::OKOnly);
}

void frmMainData::mnuDataNoDef_Click() {
    if (ui::MsgBox(QStringLiteral("未定義登録を行いますか。"), ui::mb::OKCancel,
                   title::ShortMain) != ui::mb::OK)
        return;
    // Replaces whatever definition was typed, and comes before CheckInput so that the check sees
    // the final text. If the check refuses, this text stays in the field.
    txtFields[2].SetText(kUndefinedText);
    if (!CheckInput()) return;
    // Set only once the input has passed, so a refused attempt leaves the flag as it was.
    blnCanClose = true;
    mnuDataEntry_Click();
    ui::MsgBox(QStringLiteral("未定義登録を行いました。"), ui::mb::OKOnly, title::ShortMain);
}

// Only an Object_ID's worth of text that names a stored item is linked: a
// drop may come from any program, and a link to no item would be a stray row.
void frmMainData::lsvLink_OLEDragDrop(const QString& text) {
    // The length is compared first, so text of another length never causes a look-up.
    if (text.size() != kObjectIdLength || !IsStoredItem(text)) return;
    LinkData(ObjectID(), text, kLinkReport);
    // The list is filled again whatever LinkData returned, so it shows the links as stored.
    SetLinkList(*lsvLink, ObjectID());
}
