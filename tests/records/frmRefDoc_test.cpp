// The document window: registration without a message, its update, loading
// a text file, the font sizes and the layout.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/twips.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/layoutcheck.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// SetUp stores the document under this ID and Open() asks for it, so the two must stay the same or
// no document window comes up.
const QString kDoc = QStringLiteral("R-240101-001");

// With one stored document, front() of the RefDoc table is that document and back() is whatever a
// test registered last.
class RefDocTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.refDoc = {{QStringLiteral("文献"), kDoc, QStringLiteral("本文")}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")}};
        OpenKb(kb);
    }
    // The new window is taken as the last entry of Forms::All(), so nothing else may be loaded
    // between the two calls. The cast gives null when the last form is of another kind.
    frmRefDoc* Open() {
        ShowData(kDoc);
        return qobject_cast<frmRefDoc*>(ui::Forms::All().back());
    }
    // The bytes go in as they are, so each test picks its own encoding. The result is the full
    // path, ready to be given to answerFileDialog.
    QString Write(const QString& name, const QByteArray& bytes) {
        testsupport::WriteAll(path(name), bytes);
        return path(name);
    }
};

// Loads the form directly and not through ShowData, so the texts checked are those it starts with
// before a record is filled in.
TEST_F(RefDocTest, ControlsMenusAndTextsAreThoseOfTheDesign) {
    auto* w = ui::Forms::Load<frmRefDoc>();
    w->Show();
    EXPECT_EQ(w->Caption(), QStringLiteral("文献データ画面"));
    EXPECT_TRUE(w->KeyPreview());
    EXPECT_EQ(w->lblLabels[0]->text(), QStringLiteral("名称"));
    EXPECT_EQ(w->lblLabels[1]->text(), QStringLiteral("ID:"));
    EXPECT_EQ(w->lblLabels[2]->text(), QStringLiteral("文献"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(w->lblLabels[i]->font().bold()) << i;
    EXPECT_TRUE(w->txtFields[0].widget()->font().bold());
    EXPECT_DOUBLE_EQ(w->txtFields[0].widget()->font().pointSizeF(), 11.25);
    EXPECT_TRUE(w->txtFields[1].line()->isReadOnly());
    // Tests the Tab bit alone: a box that takes the focus by a click would still pass.
    EXPECT_FALSE(w->txtFields[1].widget()->focusPolicy() & Qt::TabFocus);
    // The ID box holds this text until a record or a registration gives it an Object_ID.
    EXPECT_EQ(w->txtFields[1].Text(), QStringLiteral("T-123456-123"));
    EXPECT_EQ(w->txtFields[0].widget()->toolTip(),
              QStringLiteral("文献の名称。最大入力数は全角で25文字です。"));
    EXPECT_EQ(w->txtFields[1].widget()->toolTip(),
              QStringLiteral("情報の認識符号\uFF61情報登録時に自動的に生成されます\uFF61"));
    EXPECT_EQ(w->txtFields[2].widget()->toolTip(),
              QStringLiteral("文献の内容。最大入力数は全角で32,768文字です。"));
    EXPECT_EQ(w->lsvLink->listModel()->headers(),
              (QStringList{QStringLiteral("リンク先名称"), QStringLiteral("形式"),
                           QStringLiteral("ID")}));
    EXPECT_EQ(w->lsvCategory->listModel()->headers(),
              (QStringList{QStringLiteral("分類先カテゴリ名"), QStringLiteral("カテゴリID"),
                           QStringLiteral("位置")}));
    EXPECT_EQ(w->lsvLink->toolTip(),
              QStringLiteral("データのリンク先。ダブルクリックで表示できます。"));
    EXPECT_EQ(w->lsvCategory->toolTip(), QStringLiteral("データの分類先。複数の登録も可能です。"));
    // Status panels are counted from 1, the labels and text fields from 0.
    EXPECT_EQ(w->sbStatus->PanelCount(), 2);
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("ステータス"));
    EXPECT_EQ(w->sbStatus->Panel(1)->toolTip(),
              QStringLiteral("現在の文献データ画面のステータスを表示します。"));
    EXPECT_EQ(w->sbStatus->Panel(2)->toolTip(), QStringLiteral("入力可能文字数を表示します。"));
    EXPECT_EQ(w->dlgPath.Filter, QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt"));
    // In their order, with the separators; only registration starts disabled.
    EXPECT_EQ(MenuRows(w->menuBar),
              (QStringList{
                  QStringLiteral("mnuOpe|データ(&D)|1"),
                  QStringLiteral("  mnuDataEntry|登録(&E)|0"),
                  QStringLiteral("  mnuDataUpdate|更新(&U)|1"),
                  QStringLiteral("  mnuDataDelete|削除(&D)|1"),
                  QStringLiteral("  mnuDataLoadText|テキストファイルの読込(&T)|1"),
                  QStringLiteral("  mnuDataLine|-|1"),
                  QStringLiteral("  mnuDataChange|画面の切り替え(&F2)|1"),
                  QStringLiteral("  mnuDataMain|メイン画面へ戻る(&M)|1"),
                  QStringLiteral("  mnuDataCloseAll|全画面を閉じる(&A)|1"),
                  QStringLiteral("  mnuDataLine2|-|1"),
                  QStringLiteral("  mnuDataClose|本画面を閉じる(&C)|1"),
                  QStringLiteral("mnuLink|リンク(&L)|1"),
                  QStringLiteral("  mnuLinkMain|定義データ(&M)|1"),
                  QStringLiteral("  mnuLinkRefDoc|文献データ(&R)|1"),
                  QStringLiteral("  mnuLinkRefFile|ファイルデータ(&F)|1"),
                  QStringLiteral("  mnuLinkLine|-|1"),
                  QStringLiteral("  mnuLinkView|リンク先表示(&V)|1"),
                  QStringLiteral("  mnuLinkDelete|リンク削除(&D)|1"),
                  QStringLiteral("mnuCategory|分類(&C)|1"),
                  QStringLiteral("  mnuCategoryEntry|カテゴリに分類(&A)|1"),
                  QStringLiteral("  mnuCategoryDelete|分類を解除(&D)|1"),
              }));
}

// Runs a registration from the tree node to the two tables it writes, then closes the window.
TEST_F(RefDocTest, RegistrationIsSilentAndClassifies) {
    // The node has to be selected first, because CreateRegisterForm takes the category row from
    // the selection at that moment.
    SelectNode(QStringLiteral("A"));
    CreateRegisterForm(QStringLiteral("R"));
    frmRefDoc* w = SharedRefDocForm();
    ASSERT_NE(w, nullptr);
    w->txtFields[0].SetText(QStringLiteral("新文献"));
    w->txtFields[2].SetText(QStringLiteral("一行\r\n二行"));
    w->mnuDataEntry->trigger();
    // The definition window reports a registration with a box; this window must not, so no answer
    // is queued.
    EXPECT_TRUE(Boxes().isEmpty());
    // The stored document has the number 001 under another date, so the first one registered on
    // the test's day gets 001 again.
    EXPECT_EQ(Stored(QStringLiteral("RefDoc")).back(),
              (QStringList{QStringLiteral("新文献"), QStringLiteral("R-240506-001"),
                           QStringLiteral("一行\r\n二行")}));
    EXPECT_EQ(Stored(QStringLiteral("Category")).back(),
              (QStringList{QStringLiteral("A"), QStringLiteral("R-240506-001")}));
    // After registering, the same window goes on as the display window of the new item. Display
    // mode does not touch the text loading, so it stays enabled.
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("表示モード"));
    EXPECT_TRUE(w->mnuDataLoadText->isEnabled());
    w->mnuDataClose->trigger();  // unchanged: no question
    EXPECT_FALSE(w->isLoaded());
}

// Boxes() gives each box as title|text. The definition window reports the same update under the
// title 定義.
TEST_F(RefDocTest, UpdateReportsUnderTheDocumentTitle) {
    frmRefDoc* w = Open();
    w->txtFields[2].SetText(QStringLiteral("新しい本文"));
    // The answer is queued before the command, because the box comes up while trigger() is still
    // running.
    AnswerOk();
    w->mnuDataUpdate->trigger();
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("LORIVEX 文献データ管理部|本データを更新しました。")});
    EXPECT_EQ(Stored(QStringLiteral("RefDoc")).front()[2], QStringLiteral("新しい本文"));
}

// The window must tell Shift_JIS from UTF-8 by the bytes alone, as neither file starts with a mark
// of its encoding.
TEST_F(RefDocTest, LoadingTextFilesReplacesTheBody) {
    frmRefDoc* w = Open();
    // Shift_JIS: "漢字ｶﾅabc" and a line break.
    const QString sjis = Write(QStringLiteral("sjis.txt"), QByteArray("\x8A\xBF\x8E\x9A\xB6\xC5"
                                                                      "abc\r\n2"));
    const QString utf8 = Write(QStringLiteral("utf8.txt"), QStringLiteral("ユニコード").toUtf8());
    const QString empty = Write(QStringLiteral("empty.txt"), {});
    responder.answerFileDialog(sjis);
    w->mnuDataLoadText->trigger();
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("漢字ｶﾅabc\r\n2"));
    ASSERT_EQ(responder.records().back().kind, ui::BoxRecord::Kind::OpenDialog);
    EXPECT_EQ(responder.records().back().flags, 2048);
    // The dialog gets the Filter of dlgPath unchanged.
    EXPECT_EQ(responder.records().back().text, QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt"));

    responder.answerFileDialog(utf8);
    w->mnuDataLoadText->trigger();
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("ユニコード"));
    // An empty file, no chosen path, a missing file and a folder each leave the body alone. It
    // stays the text of the UTF-8 file loaded just before, not that of the record.
    for (const QString& unchanged :
         {empty, QString(), path(QStringLiteral("missing.txt")), dir()}) {
        responder.answerFileDialog(unchanged);
        w->mnuDataLoadText->trigger();
        EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("ユニコード"));
    }
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(RefDocTest, AFileThatCannotBeReadIsReportedAndLeavesTheBody) {
    // Listed as a file, yet every read fails.
    const QString unreadable = QStringLiteral("/proc/self/mem");
    // The test needs a file that opens and then fails to read. Where opening fails, bytes come
    // back or no error is set, it is skipped, since the failure could not be brought about.
    QFile probe(unreadable);
    if (!probe.open(QIODevice::ReadOnly) || !probe.readAll().isEmpty() ||
        probe.error() == QFileDevice::NoError)
        GTEST_SKIP() << "no unreadable file here";
    frmRefDoc* w = Open();
    responder.answerFileDialog(unreadable);
    AnswerOk();
    w->mnuDataLoadText->trigger();
    // Stops here unless there is exactly one box, as the next lines index the first one.
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    EXPECT_EQ(responder.msgBoxes()[0].title, QStringLiteral("LORIVEX 障害対策部"));
    // The report names the menu handler as the place of the failure.
    EXPECT_TRUE(
        responder.msgBoxes()[0].text.contains(QStringLiteral("LOCATION : mnuDataLoadText_Click")));
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("本文"));
}

TEST_F(RefDocTest, FontSizeButtonsSetTheBodySizeOfThisWindowOnly) {
    frmRefDoc* w = Open();
    // The starting size is none of the three button sizes, so the first click must make a visible
    // change.
    EXPECT_DOUBLE_EQ(w->txtFields[2].widget()->font().pointSizeF(), 9.75);
    const double sizes[] = {12, 10, 9};
    for (int i = 0; i < 3; ++i) {
        w->cmdSize[i]->click();
        EXPECT_DOUBLE_EQ(w->txtFields[2].widget()->font().pointSizeF(), sizes[i]);
    }
    EXPECT_EQ(w->cmdSize[2]->objectName(), QStringLiteral("cmdSize_2"));
    EXPECT_EQ(w->cmdSize[2]->text(), QStringLiteral("9(&S)"));
    // A font size is no edit, so the window closes without a question. It has to be gone, because
    // ShowData would otherwise bring the same window forward with its size of 9.
    w->mnuDataClose->trigger();
    EXPECT_DOUBLE_EQ(Open()->txtFields[2].widget()->font().pointSizeF(), 9.75);
}

// Checks the minimum width, the layout right after a resize, the position rules in twips and the
// return from the minimized state.
TEST_F(RefDocTest, LayoutKeepsTheMinimumAndFollowsTheSize) {
    frmRefDoc* w = Open();
    ui::ResizeWindowTwips(w, 5000, 9000);
    QCoreApplication::processEvents();
    // Compared in pixels, because whole pixels cannot hold each twip value: at 15 twips a pixel,
    // 7000 is 466.67 pixels and may read back as 6990. The tolerances of 15 below allow for the
    // same rounding.
    EXPECT_GE(ui::TwipsToPixelsX(ui::WindowWidthTwips(w)), ui::TwipsToPixelsX(7000));
    EXPECT_NEAR(ui::WindowHeightTwips(w), 9000, 30);
    ui::ResizeWindowTwips(w, 5000, 5000);
    // At once, with no later pass of the layout to mend it: the status bar
    // has gone along to the new bottom, and the controls with it.
    EXPECT_EQ(w->sbStatus->geometry().bottom(), w->rect().bottom());
    EXPECT_TRUE(testsupport::ControlsOutsideTheArea(w).isEmpty())
        << testsupport::ControlsOutsideTheArea(w).join(QLatin1Char('\n')).toStdString();

    // The rules see the area between menu bar and status bar as the inner
    // size, and that area grown by 100 across and 450 down as the outer.
    ui::ResizeWindowTwips(w, 9000, 8000);
    QCoreApplication::processEvents();
    const QRectF area = ui::GeometryTwips(w->findChild<QWidget*>(QStringLiteral("client")));
    const double outerWidth = area.width() + 100;
    const double outerHeight = area.height() + 450;
    // With an area of 8900 by 7000 the outer size is 9000 by 7450. The body is then 8800 wide and
    // runs from 1000 down to 5400, and the link list starts at 5450. The link list is 4450 wide
    // and the category list starts at 4550.
    const QRectF body = ui::GeometryTwips(w->txtFields[2].widget());
    EXPECT_NEAR(body.left(), 50, 15);
    EXPECT_NEAR(body.top(), 1000, 15);
    EXPECT_NEAR(body.width(), area.width() - 100, 15);
    EXPECT_NEAR(body.height(), area.height() - 2600, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->txtFields[1].widget()).left(), area.width() - 1400, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->cmdSize[2]).left(), outerWidth - 1000, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->lsvLink).top(), outerHeight - 2000, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->lsvCategory).left(), outerWidth / 2 + 50, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->lsvLink).width(), body.width() / 2 + 50, 15);
    EXPECT_LT(ui::GeometryTwips(w->cmdSize[0]).left(), ui::GeometryTwips(w->cmdSize[1]).left());

    // A layout worked out for the minimized window must not stick: after the return the body has
    // its former width again.
    w->showMinimized();
    QCoreApplication::processEvents();
    w->showNormal();
    QCoreApplication::processEvents();
    EXPECT_NEAR(ui::GeometryTwips(w->txtFields[2].widget()).width(), body.width(), 15);
}

// At every size, maximized, and with a desktop font that makes the bars
// taller, each control can be seen whole and the lists lie below the body.
TEST_F(RefDocTest, EveryControlStaysInsideTheArea) {
    frmRefDoc* w = Open();
    // Uses EXPECT throughout, so a failing step does not keep the later ones from running, nor the
    // font from being put back at the end.
    const auto check = [w](const char* what) {
        SCOPED_TRACE(what);
        const QStringList outside = testsupport::ControlsOutsideTheArea(w);
        EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char('\n')).toStdString();
        const int bodyBottom = w->txtFields[2].widget()->geometry().bottom();
        // bottom() is the last row inside a widget: a body at 10 with a height of 90 ends at 99,
        // and a list at 100 passes.
        EXPECT_GT(w->lsvLink->y(), bodyBottom);
        EXPECT_GT(w->lsvCategory->y(), bodyBottom);
        EXPECT_GT(w->lsvCategory->x(), w->lsvLink->geometry().right());
    };
    check("first shown");
    // The least size first, then a larger one, a tall narrow one, a wide low one and a big one.
    const struct {
        double width, height;
    } sizes[] = {{7000, 7000}, {9000, 8000}, {7000, 14000}, {16000, 7000}, {20000, 15000}};
    for (const auto& s : sizes) {
        ui::ResizeWindowTwips(w, s.width, s.height);
        QCoreApplication::processEvents();
        // The temporary byte array lives until check returns, so the pointer is good for the whole
        // call.
        check(QStringLiteral("%1x%2").arg(s.width).arg(s.height).toUtf8().constData());
    }
    w->showMaximized();
    QCoreApplication::processEvents();
    // Without this the step could pass on a window that never was maximized.
    ASSERT_TRUE(w->isMaximized());
    check("maximized");
    w->showNormal();
    QCoreApplication::processEvents();
    check("restored");

    // The font belongs to the whole application, so the old one is kept and set again at the end.
    // Otherwise later tests would run with the doubled size.
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSizeF(desktop.pointSizeF() * 2);
    QApplication::setFont(large);
    // The new font reaches the widgets through events, so the layout is looked at after they have
    // been handled.
    QCoreApplication::processEvents();
    check("large font");
    ui::ResizeWindowTwips(w, 7000, 7000);
    QCoreApplication::processEvents();
    check("large font, least size");
    QApplication::setFont(desktop);
}

}  // namespace
