#include "info/frmEntryInfo.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <utility>

#include "app/globals.h"
#include "app/handler.h"
#include "db/required.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace ui = platform::ui;

namespace {

constexpr double kInitialWidth = 4800;
constexpr double kInitialHeight = 2400;
constexpr int kEscapeAscii = 27;

// A caption label has a name without its padding and colon; a count label
// is named by the count it shows.
QLabel* AddLabel(QWidget* parent, const char* name, const QString& text,
                 const QString& accessibleName = QString()) {
    auto* label = new QLabel(text, parent);
    ui::Describe(label, name, accessibleName);
    return label;
}

// Moves to the last record so that the count is the table's, and reads it.
long CountOf(const RecordsetPtr& rs) {
    auto& records = Required(rs);
    if (records.RecordCount() > 0) records.MoveLast();
    return records.RecordCount();
}

}  // namespace

frmEntryInfo::frmEntryInfo() : Form(QStringLiteral("frmEntryInfo")) {
    SetCaption(QStringLiteral("LORIVEX データ登録状況表示画面"));

    lblMain = AddLabel(this, "lblMain", QStringLiteral("定義データ 登録数      :"),
                       QStringLiteral("定義データ 登録数"));
    lblMainCount = AddLabel(this, "lblMainCount", QStringLiteral("0"));
    lblRefDoc = AddLabel(this, "lblRefDoc", QStringLiteral("文献データ 登録数      :"),
                         QStringLiteral("文献データ 登録数"));
    lblRefDocCount = AddLabel(this, "lblRefDocCount", QStringLiteral("0"));
    lblRefFile = AddLabel(this, "lblRefFile", QStringLiteral("ファイルデータ 登録数 :"),
                          QStringLiteral("ファイルデータ 登録数"));
    lblRefFileCount = AddLabel(this, "lblRefFileCount", QStringLiteral("0"));
    lblAll = AddLabel(this, "lblAll", QStringLiteral("全データ 登録数        :"),
                      QStringLiteral("全データ 登録数"));
    lblAllCount = AddLabel(this, "lblAllCount", QStringLiteral("0"));
    lblMain->setBuddy(lblMainCount);
    lblRefDoc->setBuddy(lblRefDocCount);
    lblRefFile->setBuddy(lblRefFileCount);
    lblAll->setBuddy(lblAllCount);

    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    // Reached among the labels: a frame without a name would be read as a
    // blank stop between the counts and their total.
    Line1->setAccessibleName(QStringLiteral("区切り線"));

    auto* layout = new QGridLayout(this);
    int row = 0;
    for (auto [caption, count] : {std::pair{lblMain, lblMainCount},
                                  {lblRefDoc, lblRefDocCount},
                                  {lblRefFile, lblRefFileCount}}) {
        layout->addWidget(caption, row, 0);
        layout->addWidget(count, row++, 1, Qt::AlignRight);
    }
    layout->addWidget(Line1, row++, 0, 1, 2);
    layout->addWidget(lblAll, row, 0);
    layout->addWidget(lblAllCount, row, 1, Qt::AlignRight);

    setFocusPolicy(Qt::StrongFocus);  // the labels take no focus; Escape comes here
    ui::ResizeWindowTwips(this, kInitialWidth, kInitialHeight);
}

// Each count on its own: a table that cannot be counted keeps its "0".
void frmEntryInfo::Form_Load() {
    long main = 0, refDoc = 0, refFile = 0;
    IgnoringFailures([&] { main = CountOf(grsMain); });
    IgnoringFailures([&] { refDoc = CountOf(grsRefDoc); });
    IgnoringFailures([&] { refFile = CountOf(grsRefFile); });
    lblMainCount->setText(QString::number(main));
    lblRefDocCount->setText(QString::number(refDoc));
    lblRefFileCount->setText(QString::number(refFile));
    // Summed from the counts, not from the labels' texts read back as small
    // integers, so that a large knowledge base gets its true total.
    lblAllCount->setText(QString::number(static_cast<qint64>(main) + refDoc + refFile));
}

void frmEntryInfo::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        WithHandler(QStringLiteral("Form_KeyPress"), [&] { Form_KeyPress(kEscapeAscii); });
        return;
    }
    Form::keyPressEvent(event);
}

void frmEntryInfo::Form_KeyPress(int keyAscii) {
    if (keyAscii == kEscapeAscii) Unload();
}
