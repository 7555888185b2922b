// The document window: registration without a message, its update, loading
// a text file, the font sizes and the layout.

#include <gtest/gtest.h>

#include <QFile>
#include <QTest>

#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/twips.h"
#include "recordkb.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

const QString kDoc = QStringLiteral("R-240101-001");

class RefDocTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.refDoc = {{QStringLiteral("文献"), kDoc, QStringLiteral("本文")}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")}};
        OpenKb(kb);
    }
    frmRefDoc* Open() {
        ShowData(kDoc);
        return qobject_cast<frmRefDoc*>(ui::Forms::All().back());
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        testsupport::WriteAll(path(name), bytes);
        return path(name);
    }
};

TEST_F(RefDocTest, RegistrationIsSilentAndClassifies) {
    SelectNode(QStringLiteral("A"));
    CreateRegisterForm(QStringLiteral("R"));
    frmRefDoc* w = SharedRefDocForm();
    ASSERT_NE(w, nullptr);
    w->txtFields[0].SetText(QStringLiteral("新文献"));
    w->txtFields[2].SetText(QStringLiteral("一行\r\n二行"));
    w->mnuDataEntry->trigger();
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_EQ(Stored(QStringLiteral("RefDoc")).back(),
              (QStringList{QStringLiteral("新文献"), QStringLiteral("R-240506-001"),
                           QStringLiteral("一行\r\n二行")}));
    EXPECT_EQ(Stored(QStringLiteral("Category")).back(),
              (QStringList{QStringLiteral("A"), QStringLiteral("R-240506-001")}));
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("表示モード"));
    EXPECT_TRUE(w->mnuDataLoadText->isEnabled());
    w->mnuDataClose->trigger();  // unchanged: no question
    EXPECT_FALSE(w->isLoaded());
}

TEST_F(RefDocTest, UpdateReportsUnderTheDocumentTitle) {
    frmRefDoc* w = Open();
    w->txtFields[2].SetText(QStringLiteral("新しい本文"));
    AnswerOk();
    w->mnuDataUpdate->trigger();
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("LORIVEX 文献データ管理部|本データを更新しました。")});
    EXPECT_EQ(Stored(QStringLiteral("RefDoc")).front()[2], QStringLiteral("新しい本文"));
}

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
    EXPECT_EQ(responder.records().back().text, QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ (*.txt)|*.txt"));

    responder.answerFileDialog(utf8);
    w->mnuDataLoadText->trigger();
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("ユニコード"));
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
    QFile probe(unreadable);
    if (!probe.open(QIODevice::ReadOnly) || !probe.readAll().isEmpty() ||
        probe.error() == QFileDevice::NoError)
        GTEST_SKIP() << "no unreadable file here";
    frmRefDoc* w = Open();
    responder.answerFileDialog(unreadable);
    AnswerOk();
    w->mnuDataLoadText->trigger();
    ASSERT_EQ(responder.msgBoxes().size(), 1u);
    EXPECT_EQ(responder.msgBoxes()[0].title, QStringLiteral("LORIVEX 障害対策部"));
    EXPECT_TRUE(
        responder.msgBoxes()[0].text.contains(QStringLiteral("LOCATION : mnuDataLoadText_Click")));
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("本文"));
}

TEST_F(RefDocTest, FontSizeButtonsSetTheBodySizeOfThisWindowOnly) {
    frmRefDoc* w = Open();
    EXPECT_DOUBLE_EQ(w->txtFields[2].widget()->font().pointSizeF(), 9.75);
    const double sizes[] = {12, 10, 9};
    for (int i = 0; i < 3; ++i) {
        w->cmdSize[i]->click();
        EXPECT_DOUBLE_EQ(w->txtFields[2].widget()->font().pointSizeF(), sizes[i]);
    }
    EXPECT_EQ(w->cmdSize[2]->objectName(), QStringLiteral("cmdSize_2"));
    EXPECT_EQ(w->cmdSize[2]->text(), QStringLiteral("9(&S)"));
    w->mnuDataClose->trigger();
    EXPECT_DOUBLE_EQ(Open()->txtFields[2].widget()->font().pointSizeF(), 9.75);
}

TEST_F(RefDocTest, LayoutKeepsTheMinimumAndFollowsTheSize) {
    frmRefDoc* w = Open();
    ui::ResizeWindowTwips(w, 5000, 9000);
    QCoreApplication::processEvents();
    EXPECT_GE(ui::TwipsToPixelsX(ui::WindowWidthTwips(w)), ui::TwipsToPixelsX(7000));
    EXPECT_NEAR(ui::WindowHeightTwips(w), 9000, 30);

    ui::ResizeWindowTwips(w, 9000, 8000);
    QCoreApplication::processEvents();
    const double outerWidth = ui::WindowWidthTwips(w);
    const double outerHeight = ui::WindowHeightTwips(w);
    const QRectF body = ui::GeometryTwips(w->txtFields[2].widget());
    EXPECT_NEAR(body.left(), 50, 15);
    EXPECT_NEAR(body.top(), 1000, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->cmdSize[2]).left(), outerWidth - 1000, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->lsvLink).top(), outerHeight - 2000, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->lsvCategory).left(), outerWidth / 2 + 50, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->lsvLink).width(), body.width() / 2 + 50, 15);
    EXPECT_LT(ui::GeometryTwips(w->cmdSize[0]).left(), ui::GeometryTwips(w->cmdSize[1]).left());

    w->showMinimized();
    QCoreApplication::processEvents();
    w->showNormal();
    QCoreApplication::processEvents();
    EXPECT_NEAR(ui::GeometryTwips(w->txtFields[2].widget()).width(), body.width(), 15);
}

}  // namespace
