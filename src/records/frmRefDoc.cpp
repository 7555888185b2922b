#include "records/frmRefDoc.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLayout>

#include "app/handler.h"
#include "app/titles.h"
#include "db/vocabulary.h"
#include "platform/cp932.h"
#include "platform/failure.h"
#include "platform/ui/controls.h"
#include "platform/ui/keys.h"
#include "platform/ui/twips.h"
#include "records/recordforms.h"

namespace ui = platform::ui;

namespace {

constexpr double kDesignWidth = 7020;
constexpr double kDesignHeight = 7650;
constexpr double kMinSize = 7000;
// The layout rules measure from the outer size of a window whose frame and
// menu bar they leave room for. Here the controls live in the area between
// menu bar and status bar, whatever the window manager, the fonts and the
// theme make of the rest, so the rules see that area grown by this much:
// the two lists then line up with the body's edges, 50 twips apart, and
// begin 50 twips below it.
constexpr double kRuleRoomWidth = 100;
constexpr double kRuleRoomHeight = 450;
// The lists keep their height on resizing; with it they end 50 twips above
// the status bar.
constexpr double kListHeight = 2000 - kRuleRoomHeight - 50;
constexpr double kBodyPoints = 9.75;
// The font-size buttons, just below the name box (300 + 360).
constexpr double kSizeButtonTop = 670;
constexpr std::array<double, 3> kSizePoints = {12, 10, 9};
const QString kTextFilter = QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt");

}  // namespace

frmRefDoc::frmRefDoc() : RecordWindow(QStringLiteral("frmRefDoc")) {
    SetCaption(QStringLiteral("文献データ画面"));
    CreateControls();
    CreateMenus();
    ConnectHandlers();
    ConnectClick(mnuDataLoadText, "mnuDataLoadText_Click", this, &frmRefDoc::mnuDataLoadText_Click);
    for (int index = 0; index < 3; ++index)
        connect(cmdSize[index], &QPushButton::clicked, this,
                Guard(this, QStringLiteral("cmdSize_Click"),
                      [this, index](bool) { cmdSize_Click(index); }));
    dlgPath.Filter = kTextFilter;

    // The design's client area is the area between the two bars.
    resize(ui::TwipsToPixelsX(kDesignWidth), menuBar->sizeHint().height() +
                                                 ui::TwipsToPixelsY(kDesignHeight) +
                                                 sbStatus->sizeHint().height());
    // The area also changes without the window, when a bar changes height.
    // Only the controls follow it: the window itself is not resized while
    // its layout is placing the area, which would leave the status bar where
    // the unfinished pass puts it.
    new ui::EventHook(client, [this](QEvent* event) {
        if (event->type() == QEvent::Resize) PlaceControls();
        return false;
    });
}

QString frmRefDoc::KindName() const {
    return title::ShortRefDoc;
}

// The document text is refused beyond 32000 full-width characters, while the
// key-press test and the count work with 32768.
// A document's update leaves its classifications as they are.
const RecordWindow::UpdateRule& frmRefDoc::updateRule() const {
    static const UpdateRule kRule{false, title::RefDocData};
    return kRule;
}

const RecordWindow::Limits& frmRefDoc::limits() const {
    static const Limits kLimits{32000, QStringLiteral("文献"), 32768,
                                QStringLiteral("文献：残り全角"), 65536};
    return kLimits;
}

void frmRefDoc::CreateControls() {
    AddLabel(0, QStringLiteral("名称"), 0);
    AddLabel(1, QStringLiteral("ID:"), 1);
    AddLabel(2, QStringLiteral("文献"), 2);
    // Design sizes; LayoutControls moves them and sizes only the body and
    // the lists' widths.
    ui::MoveTwips(lblLabels[0], 150, 50, 735, 255);
    ui::MoveTwips(txtFields[0].widget(), 50, 300, 4800, 360);
    ui::MoveTwips(lblLabels[1], 5220, 100, 400, 255);
    ui::MoveTwips(txtFields[1].widget(), 5620, 100, 1215, 285);
    ui::MoveTwips(lblLabels[2], 150, 750, 735, 255);
    ui::MoveTwips(txtFields[2].widget(), 50, 1000, 6920, kDesignHeight - 2600);
    ui::MoveTwips(lsvLink, 50, kDesignHeight + kRuleRoomHeight - 2000, 3510, kListHeight);
    ui::MoveTwips(lsvCategory, 3610, kDesignHeight + kRuleRoomHeight - 2000, 3360, kListHeight);

    txtFields[0].widget()->setToolTip(QStringLiteral("文献の名称。最大入力数は全角で25文字です。"));
    txtFields[1].SetText(QStringLiteral("T-123456-123"));
    txtFields[1].widget()->setToolTip(
        QStringLiteral("情報の認識符号｡情報登録時に自動的に生成されます｡"));
    txtFields[2].widget()->setToolTip(
        QStringLiteral("文献の内容。最大入力数は全角で32,768文字です。"));
    QFont bodyFont = txtFields[2].widget()->font();
    bodyFont.setPointSizeF(kBodyPoints);
    txtFields[2].widget()->setFont(bodyFont);

    const std::array<QString, 3> captions = {QStringLiteral("12(&L)"), QStringLiteral("10(&N)"),
                                             QStringLiteral("9(&S)")};
    for (int index = 0; index < 3; ++index) {
        cmdSize[index] = new QPushButton(captions[index], client);
        cmdSize[index]->setObjectName(QStringLiteral("cmdSize_%1").arg(index));
        // "12(L)" says nothing heard alone: the name says what the button does.
        cmdSize[index]->setAccessibleName(
            QStringLiteral("文字の大きさ %1 ポイント").arg(kSizePoints[index]));
        cmdSize[index]->setFocusPolicy(Qt::TabFocus);
        ui::MoveTwips(cmdSize[index], 4420 + 800 * index, kSizeButtonTop, 750, 300);
    }

    lsvLink->AddColumn(QStringLiteral("リンク先名称"), 1700);
    lsvLink->AddColumn(QStringLiteral("形式"), 600);
    lsvLink->AddColumn(QStringLiteral("ID"), 1100);
    lsvLink->FitColumn(2, kWidestObjectId, 0);
    lsvLink->setToolTip(QStringLiteral("データのリンク先。ダブルクリックで表示できます。"));
    lsvCategory->AddColumn(QStringLiteral("分類先カテゴリ名"), 1700);
    lsvCategory->AddColumn(QStringLiteral("カテゴリID"), 1000);
    lsvCategory->AddColumn(QStringLiteral("位置"), 600);
    lsvCategory->FitColumn(1, kWidestObjectId, 0);
    lsvCategory->setToolTip(QStringLiteral("データの分類先。複数の登録も可能です。"));

    using Kind = ui::StatusBar::PanelKind;
    sbStatus->AddPanel(QStringLiteral("Mode"), Kind::Text, 1300, QStringLiteral("ステータス"),
                       QStringLiteral("現在の文献データ画面のステータスを表示します。"));
    sbStatus->AddPanel(QStringLiteral("Count"), Kind::Text, 0, QString(),
                       QStringLiteral("入力可能文字数を表示します。"));
}

void frmRefDoc::CreateMenus() {
    mnuData = AddMenu("mnuOpe", QStringLiteral("データ(&D)"));
    mnuDataEntry = AddItem(mnuData, "mnuDataEntry", QStringLiteral("登録(&E)"), false);
    mnuDataUpdate = AddItem(mnuData, "mnuDataUpdate", QStringLiteral("更新(&U)"));
    mnuDataDelete = AddItem(mnuData, "mnuDataDelete", QStringLiteral("削除(&D)"));
    mnuDataLoadText =
        AddItem(mnuData, "mnuDataLoadText", QStringLiteral("テキストファイルの読込(&T)"));
    AddDataWindowItems();

    AddLinkKindItems();
    AddLinkListItems();

    AddCategoryMenu(QStringLiteral("カテゴリに分類(&A)"));
}

// Every key that may add to the text; the result is not used, the message is.
void frmRefDoc::KeyPressCheck(int index, int keyCode) {
    if (keyCode == ui::key::Return || keyCode == ui::key::Delete || keyCode == ui::key::Back)
        return;
    MaxTextCheck(txtFields[index], limits().keyPressMax, limits().bodyLabel);
}

// A text file is loaded into a new item; once shown, the item keeps the menu
// as it was.
void frmRefDoc::SetOwnMenus(Mode mode) {
    if (mode == Mode::Register) mnuDataLoadText->setEnabled(true);
}

// The whole file replaces the body: UTF-8 when it is UTF-8, otherwise CP932.
void frmRefDoc::mnuDataLoadText_Click() {
    dlgPath.Flags = ui::FileDialog::FileMustExist;
    dlgPath.ShowOpen();
    const QString path = dlgPath.FileName;
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Failure(file.error() == QFileDevice::PermissionsError
                                    ? platform::errnum::PermissionDenied
                                    : platform::errnum::PathFileAccess,
                                file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw platform::Failure(platform::errnum::PathFileAccess, file.errorString());
    if (bytes.isEmpty()) return;
    txtFields[2].SetText(platform::DecodeTextFile(bytes));
}

void frmRefDoc::cmdSize_Click(int index) {
    QFont font = txtFields[2].widget()->font();
    font.setPointSizeF(kSizePoints.at(static_cast<std::size_t>(index)));
    txtFields[2].widget()->setFont(font);
}

void frmRefDoc::resizeEvent(QResizeEvent* event) {
    RecordWindow::resizeEvent(event);
    LayoutControls();
}

void frmRefDoc::changeEvent(QEvent* event) {
    RecordWindow::changeEvent(event);
    // Restoring from minimized lays the controls out anew.
    if (event->type() == QEvent::WindowStateChange) LayoutControls();
}

void frmRefDoc::LayoutControls() {
    if (isMinimized()) return;
    // A failure ends the layout; what was moved stays moved.
    IgnoringFailures([this] {
        // The least size is the window's own, frame included. A maximized
        // window has the size the window manager gives it, and on its way
        // there it may still report an earlier, smaller one: setting a size
        // would undo the maximizing.
        double width = ui::WindowWidthTwips(this);
        double height = ui::WindowHeightTwips(this);
        const bool free = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
        // Compared in pixels: a window already at the minimum is not too small.
        const bool narrow = free && ui::TwipsToPixelsX(width) < ui::TwipsToPixelsX(kMinSize);
        const bool low = free && ui::TwipsToPixelsY(height) < ui::TwipsToPixelsY(kMinSize);
        if (narrow) width = kMinSize;
        if (low) height = kMinSize;
        if (narrow || low) {
            ui::ResizeWindowTwips(this, width, height);
            layout()->activate();  // the client area follows at once
        }
    });
    PlaceControls();
}

void frmRefDoc::PlaceControls() {
    if (isMinimized()) return;
    IgnoringFailures([this] {
        const QRectF area = ui::GeometryTwips(client);
        const double innerWidth = area.width();
        const double innerHeight = area.height();
        const double outerWidth = innerWidth + kRuleRoomWidth;
        const double outerHeight = innerHeight + kRuleRoomHeight;

        ui::MoveTwips(lblLabels[0], 150, 50, 735, 255);
        ui::MoveLeftTopTwips(txtFields[0].widget(), 50, 300);
        ui::MoveTwips(lblLabels[1], innerWidth - 1800, 100, 400, 255);
        ui::MoveLeftTopTwips(txtFields[1].widget(), innerWidth - 1400, 100);
        ui::MoveTwips(lblLabels[2], 150, 750, 735, 255);
        ui::MoveTwips(txtFields[2].widget(), 50, 1000, innerWidth - 100, innerHeight - 2600);
        ui::MoveLeftTopTwips(cmdSize[0], outerWidth - 2600, kSizeButtonTop);
        ui::MoveLeftTopTwips(cmdSize[1], outerWidth - 1800, kSizeButtonTop);
        ui::MoveLeftTopTwips(cmdSize[2], outerWidth - 1000, kSizeButtonTop);
        const double bodyWidth = ui::GeometryTwips(txtFields[2].widget()).width();
        ui::MoveTwips(lsvLink, 50, outerHeight - 2000, bodyWidth / 2 + 50,
                      ui::GeometryTwips(lsvLink).height());
        ui::MoveTwips(lsvCategory, outerWidth / 2 + 50, outerHeight - 2000, bodyWidth / 2 - 100,
                      ui::GeometryTwips(lsvCategory).height());
        for (QLabel* label : {lblLabels[0], lblLabels[1], lblLabels[2]})
            ui::KeepClearOfBuddy(label);
    });
}
