// The definition window: its controls, registration, undefined registration
// and update.

#include <sqlite3.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <algorithm>
#include <csignal>

#include "platform/db/faults.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/twips.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/layoutcheck.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

// Drives the definition window as a user would, on a small knowledge base built afresh in each
// test's SetUp. A test opens the window empty, through NewEntry, or on a stored record, through
// ShowData, fills its fields and triggers a menu action. What came of it is read from two sides:
// Boxes gives the messages shown, Stored gives the rows in the database. Answers to message boxes
// are queued before the trigger, since the box comes up inside that call. Other tests check the
// layout in twips, under larger fonts and on a screen that is too small, and must put the
// application's font back because it is shared by the whole process.
const QString kNewId = QStringLiteral("M-240506-001");
const QString kRegistered = QStringLiteral("LORIVEX|本データを登録しました。");

// The knowledge base holds one Main row, so a later count of 1 in Main means that nothing was
// added, and 2 means one registration went through. The category keys are nested, A, A-B and
// A-B-C, so that a test can classify an item below a category that already holds it.
class MainDataTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        Kb kb;
        kb.main = {{QStringLiteral("既存"), QStringLiteral("M-240101-001"), QStringLiteral("x")}};
        kb.categoryId = {{QStringLiteral("A"), QStringLiteral("分類A")},
                         {QStringLiteral("A-B"), QStringLiteral("分類AB")},
                         {QStringLiteral("A-B-C"), QStringLiteral("分類ABC")}};
        // Left from earlier: the new item is already in an ancestor of A-B-C.
        kb.category = {{QStringLiteral("A"), kNewId}};
        OpenKb(kb);
    }
    // Opens the window in registration mode: the category is selected first, because the
    // registration starts from the selected node, then CreateRegisterForm makes the window and
    // SharedMainDataForm hands it back. The default key is none of the three categories set up
    // above. A test that needs to see a classification passes its own key, such as A-B-C.
    frmMainData* NewEntry(const QString& categoryKey = QStringLiteral("DIV")) {
        SelectNode(categoryKey);
        CreateRegisterForm(QStringLiteral("M"));
        return SharedMainDataForm();
    }
};

TEST_F(MainDataTest, ControlsSitWhereTheDesignPutsThem) {
    auto* w = ui::Forms::Load<frmMainData>();
    w->Show();
    EXPECT_EQ(w->Caption(), QStringLiteral("定義データ画面"));
    EXPECT_TRUE(w->KeyPreview());
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("表示モード"));
    EXPECT_EQ(w->sbStatus->PanelCount(), 2);
    // Fixed size.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
    QWidget* client = w->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    // At 96 dpi a pixel is 15 twips, so this area is 260 by 318 pixels. The tolerance of 15 in the
    // checks below is therefore one pixel, enough for the rounding between twips and pixels and
    // too little to hide a control that has moved.
    EXPECT_EQ(client->size(), QSize(ui::TwipsToPixelsX(3900), ui::TwipsToPixelsY(4770)));
    const QRectF name = ui::GeometryTwips(w->txtFields[0].widget());
    EXPECT_NEAR(name.left(), 60, 15);
    EXPECT_NEAR(name.top(), 360, 15);
    EXPECT_NEAR(name.width(), 3735, 15);
    EXPECT_NEAR(ui::GeometryTwips(w->lsvCategory).top(), 3480, 15);

    // Looks the objects up by name through the whole tree below the window, so a renamed control
    // or menu fails here even if it still sits in its place. The label numbers go from 1 to 5 with
    // a gap; the indexes are the design's and must not be closed up.
    for (const char* objectName :
         {"txtFields_0", "txtFields_1", "txtFields_2", "lblLabels_0", "lblLabels_1", "lblLabels_5",
          "lsvLink", "lsvCategory", "sbStatus", "mnuData", "mnuDataNoDef", "mnuLinkCategory"})
        EXPECT_NE(w->findChild<QObject*>(QString::fromLatin1(objectName)), nullptr) << objectName;
    EXPECT_EQ(w->lblLabels[5]->buddy(), w->txtFields[2].widget());
    EXPECT_EQ(w->lblLabels[0]->buddy(), w->txtFields[0].widget());
    EXPECT_TRUE(w->lblLabels[5]->font().bold());
    EXPECT_TRUE(w->txtFields[0].widget()->font().bold());
    EXPECT_DOUBLE_EQ(w->txtFields[0].widget()->font().pointSizeF(), 11.25);
    EXPECT_TRUE(w->txtFields[1].line()->isReadOnly());
    // Tests the Tab bit alone: the ID box must be skipped when moving with the Tab key, while
    // focus by a mouse click is left open by this check.
    EXPECT_FALSE(w->txtFields[1].widget()->focusPolicy() & Qt::TabFocus);
    // No record has been loaded into the window yet, so this is the text the box starts with, not
    // an ID from the database.
    EXPECT_EQ(w->txtFields[1].Text(), QStringLiteral("T-123456-123"));
    EXPECT_EQ(w->txtFields[2].widget()->toolTip(), QStringLiteral("データの定義(全角122文字以内)"));
    EXPECT_EQ(w->lsvLink->accessibleName(), QStringLiteral("リンク先一覧"));
    EXPECT_EQ(w->lsvCategory->accessibleDescription(), QString());
    EXPECT_EQ(w->lsvLink->listModel()->headers(),
              (QStringList{QStringLiteral("リンク先データ"), QStringLiteral("種別"),
                           QStringLiteral("識別符号")}));
    // The link list takes dropped text here, not in the document window.
    EXPECT_TRUE(w->lsvLink->viewport()->acceptDrops());
    EXPECT_FALSE(ui::Forms::Load<frmRefDoc>()->lsvLink->viewport()->acceptDrops());
    // The screen reader names the name box by its label.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(w->txtFields[0].widget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("名称"));
}

// The status bar lies beneath the design's client area, so no control is
// hidden under it, also with a desktop font that makes the bars taller.
TEST_F(MainDataTest, EveryControlStaysInsideTheArea) {
    auto* w = ui::Forms::Load<frmMainData>();
    w->Show();
    QCoreApplication::processEvents();
    QStringList outside = testsupport::ControlsOutsideTheArea(w);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char('\n')).toStdString();

    // The font belongs to the application, so the change reaches the window that is already open.
    // The events have to be processed before measuring, or the layout would still be the one for
    // the old font. The check after it is an EXPECT, so a failure still goes on to the line that
    // restores the font for the tests that follow.
    const QFont desktop = QApplication::font();
    QFont large = desktop;
    large.setPointSizeF(desktop.pointSizeF() * 2);
    QApplication::setFont(large);
    QCoreApplication::processEvents();
    outside = testsupport::ControlsOutsideTheArea(w);
    EXPECT_TRUE(outside.isEmpty()) << "large font\n"
                                   << outside.join(QLatin1Char('\n')).toStdString();
    QApplication::setFont(desktop);
}

TEST_F(MainDataTest, EveryControlHasItsDesignPlaceTextsAndToolTip) {
    auto* w = ui::Forms::Load<frmMainData>();
    w->Show();
    struct Place {
        QWidget* control;
        double left, top, width, height;
    };
    // The labels' rectangles end where their fields begin: the name's and
    // the definition's above theirs, at least a line high, the ID's left of
    // its box.
    const double line = ui::PixelsToTwipsY(w->lblLabels[5]->fontMetrics().height());
    // The label grows upward from its field at 960. With a line of 17 pixels, 255 twips at 96 dpi,
    // it is 255 high and its top is 960 - 255 = 705. With a line of 10 pixels, 150 twips, the 180
    // wins and the top is 780. Either way it ends at 960.
    const double definitionHeight = std::max(line, 180.0);
    // The numbers fit together and have to be changed together. The name's label ends at 120 + 240
    // = 360, where its box begins, and the ID's label at 2220 + 360 = 2580, the left of its box.
    // Further down, the definition box ends at 960 + 1245 = 2205, the link list runs from 2280 to
    // 3435 and the category list from 3480 to 4455, inside the area's height of 4770.
    for (const Place& p :
         {Place{w->lblLabels[0], 180, 120, 735, 240}, Place{w->lblLabels[1], 2220, 60, 360, 255},
          Place{w->txtFields[1].widget(), 2580, 0, 1215, 285},
          Place{w->txtFields[0].widget(), 60, 360, 3735, 360},
          Place{w->lblLabels[5], 180, 960 - definitionHeight, 855, definitionHeight},
          Place{w->txtFields[2].widget(), 60, 960, 3735, 1245},
          Place{w->lsvLink, 60, 2280, 3735, 1155}, Place{w->lsvCategory, 60, 3480, 3735, 975}}) {
        SCOPED_TRACE(p.control->objectName().toStdString());
        const QRectF at = ui::GeometryTwips(p.control);
        EXPECT_NEAR(at.left(), p.left, 15);
        EXPECT_NEAR(at.top(), p.top, 15);
        EXPECT_NEAR(at.width(), p.width, 15);
        EXPECT_NEAR(at.height(), p.height, 15);
    }
    EXPECT_EQ(w->lblLabels[0]->text(), QStringLiteral("名称"));
    EXPECT_EQ(w->lblLabels[1]->text(), QStringLiteral("ID :"));
    EXPECT_EQ(w->lblLabels[5]->text(), QStringLiteral("定義"));
    EXPECT_TRUE(w->lblLabels[0]->font().bold());
    EXPECT_TRUE(w->lblLabels[1]->font().bold());
    // The Object_ID's tool tip ends its sentences with the half-width "｡".
    EXPECT_EQ(w->txtFields[1].widget()->toolTip(),
              QStringLiteral("データのID\uFF61データ登録時に自動的に生成されます\uFF61"));
    EXPECT_EQ(w->txtFields[0].widget()->toolTip(),
              QStringLiteral("データの名称(全角で25文字以内)"));
    EXPECT_EQ(w->lsvLink->toolTip(),
              QStringLiteral("データのリンク先。ダブルクリックで表示できます。"));
    EXPECT_EQ(w->lsvCategory->toolTip(), QStringLiteral("データ分類先。複数の登録も可能です。"));
    EXPECT_EQ(w->lsvCategory->listModel()->headers(),
              (QStringList{QStringLiteral("分類先カテゴリ"), QStringLiteral("識別符号"),
                           QStringLiteral("位置")}));
    EXPECT_EQ(w->sbStatus->Panel(1)->toolTip(),
              QStringLiteral("現在の定義データ画面のステータスを表示します。"));
    EXPECT_EQ(w->sbStatus->Text(2), QString());
    EXPECT_EQ(w->sbStatus->Panel(2)->toolTip(),
              QStringLiteral("選択されている項目の説明を表示します。"));
    // In their order, with the separators; registration starts disabled.
    EXPECT_EQ(MenuRows(w->menuBar), (QStringList{
                                        QStringLiteral("mnuData|データ(&D)|1"),
                                        QStringLiteral("  mnuDataDelete|削除(&D)|1"),
                                        QStringLiteral("  mnuDataUpdate|更新(&U)|1"),
                                        QStringLiteral("  mnuDataEntry|登録(&E)|0"),
                                        QStringLiteral("  mnuDataNoDef|未定義登録(&N)|0"),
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
                                        QStringLiteral("  mnuLinkCategory|分類先を指定|1"),
                                        QStringLiteral("  mnuLinkLine|-|1"),
                                        QStringLiteral("  mnuLinkView|リンク先表示(&V)|1"),
                                        QStringLiteral("  mnuLinkDelete|リンク削除(&D)|1"),
                                        QStringLiteral("mnuCategory|分類(&C)|1"),
                                        QStringLiteral("  mnuCategoryEntry|カテゴリに分類(&E)|1"),
                                        QStringLiteral("  mnuCategoryDelete|分類を解除(&D)|1"),
                                    }));
}

// The category is A-B-C while SetUp has left the same ID in A, so the registration must add one
// row to Category and remove another. The name carries both kinds of quotation mark and the
// definition mixes half-width and full-width characters; each has to come back from the database
// unchanged.
TEST_F(MainDataTest, RegistrationStoresClassifiesAndSwitchesToDisplayMode) {
    frmMainData* w = NewEntry(QStringLiteral("A-B-C"));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->mnuDataNoDef->isEnabled());
    w->txtFields[0].SetText(QStringLiteral("新しい'用語\""));
    w->txtFields[2].SetText(QStringLiteral("ｶﾀｶﾅと全角の定義"));
    AnswerOk();
    w->mnuDataEntry->trigger();

    EXPECT_EQ(Boxes(), QStringList{kRegistered});
    EXPECT_EQ(
        Stored(QStringLiteral("Main")).back(),
        (QStringList{QStringLiteral("新しい'用語\""), kNewId, QStringLiteral("ｶﾀｶﾅと全角の定義")}));
    // Classified into A-B-C and so out of A.
    EXPECT_EQ(Stored(QStringLiteral("Category")),
              std::vector<QStringList>{(QStringList{QStringLiteral("A-B-C"), kNewId})});
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("表示モード"));
    // Registration and display mode enable opposite sets of actions. Once the item is stored it
    // can be updated, deleted, linked and classified, and the two registration actions go off, so
    // the same window cannot register it a second time.
    EXPECT_TRUE(w->mnuDataUpdate->isEnabled());
    EXPECT_TRUE(w->mnuDataDelete->isEnabled());
    EXPECT_TRUE(w->mnuLink->menuAction()->isEnabled());
    EXPECT_TRUE(w->mnuCategory->menuAction()->isEnabled());
    EXPECT_FALSE(w->mnuDataEntry->isEnabled());
    EXPECT_FALSE(w->mnuDataNoDef->isEnabled());
    // ShowData now finds it; closing unchanged asks nothing.
    ShowData(kNewId);
    EXPECT_EQ(ui::Forms::Count(), 2);
    w->mnuDataClose->trigger();
    EXPECT_FALSE(w->isLoaded());
    // Still the single message of the registration: closing the window has added no question.
    EXPECT_EQ(Boxes().size(), 1);
}

TEST_F(MainDataTest, AFailedCheckStoresNothing) {
    frmMainData* w = NewEntry();
    // The definition is left empty, which is enough to fail the check for required fields. The
    // window stays in registration mode and blnCanClose stays false, as the input has not been
    // stored.
    w->txtFields[0].SetText(QStringLiteral("名"));
    AnswerOk();
    w->mnuDataEntry->trigger();
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("LORIVEX システム監査部|必須項目が入力されていません。")});
    EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 1u);
    EXPECT_FALSE(w->blnCanClose);
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("登録モード"));
}

// A registration the engine refuses says why, and what to do, in the
// report's words.
TEST_F(MainDataTest, ARefusedRegistrationSaysWhy) {
    const struct {
        int code;
        QString explanation;
    } cases[] = {
        {SQLITE_FULL,
         QStringLiteral("ディスクの空き容量が不足しています。不要なファイルを削除して空き容量を"
                        "増やしてから、もう一度実行してください。")},
        {SQLITE_READONLY,
         QStringLiteral("データベースファイルに書き込みできません。ファイルとそのフォルダへの"
                        "書き込みが許可されているか確認してください。")},
        {SQLITE_BUSY,
         QStringLiteral("データベースファイルは他のプログラムが使用中です。しばらく待ってから、"
                        "もう一度実行してください。")},
        {SQLITE_IOERR_WRITE,
         QStringLiteral("データベースファイルの読み書きに失敗しました。ディスクの状態を確認して"
                        "から、もう一度実行してください。")},
    };
    // Each round arms a different SQLite error just before the trigger, after the window has been
    // opened and filled, so that the fault meets the registration and not the preparation. It is
    // reset before Stored looks at the tables. The records are cleared each time because Boxes
    // would otherwise still list the previous round's report.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        frmMainData* w = NewEntry();
        w->txtFields[0].SetText(QStringLiteral("新しい用語"));
        w->txtFields[2].SetText(QStringLiteral("その定義"));
        responder.clearRecords();
        AnswerOk();
        platform::db::faults::FailWrite(1, c.code);
        w->mnuDataEntry->trigger();
        platform::db::faults::Reset();
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("LORIVEX 障害対策部|対処不能なエラーが発生"
                                                      "しました。\r\nLOCATION : mnuDataEntry_Click"
                                                      "\r\nEXPLANATION : ") +
                                       c.explanation});
        EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 1u);
        EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("登録モード"));
    }
}

// Under a file-size limit below the file's size the registration's commit
// fails half-way and even its rollback cannot write the file back: the
// report says to open the file again, nothing more is written meanwhile, and
// once the file may be written the next look finds it as before, with
// nothing beside it.
TEST_F(MainDataTest, ARegistrationWhoseRollbackCannotCompleteSaysToReopenTheFile) {
    const QString file = gdbData->path();
    const QByteArray before = testsupport::ReadAll(file);
    const QString reopen = QStringLiteral(
        "LORIVEX 障害対策部|対処不能なエラーが発生しました。\r\nLOCATION : "
        "mnuDataEntry_Click\r\nEXPLANATION : 処理を取り消せず、データベースファイルが"
        "元の状態に戻っていません。空き容量などを確認してから、データベースを展開し"
        "直してください。");
    // Classified into A-B-C: the pages of Category, the last of the file.
    frmMainData* w = NewEntry(QStringLiteral("A-B-C"));
    w->txtFields[0].SetText(QStringLiteral("新しい用語"));
    w->txtFields[2].SetText(QStringLiteral("その定義"));
    {
        // A write beyond RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, and that error is what the
        // database engine has to deal with.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        // Starts from the old limits so that the hard limit stays as it is. Lowering just the soft
        // limit lets the process raise it again afterwards without special rights.
        rlimit limited = old;
        // Half the file's size leaves its first half writable and blocks writes past it: for a
        // file of 200,000 bytes, anything from offset 100,000 on. The commit can thus begin and
        // then fail.
        limited.rlim_cur = rlim_t(before.size() / 2);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        AnswerOk(2);
        w->mnuDataEntry->trigger();
        // The second trigger meets a file that is still not restored. It must give the same report
        // again, hence the two queued answers and the two equal boxes expected below.
        w->mnuDataEntry->trigger();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
    }
    EXPECT_EQ(Boxes(), (QStringList{reopen, reopen}));
    // The tables are read before the bytes are compared, and the order matters. SQLite plays a
    // leftover rollback journal back when the database is next read, so a comparison made first
    // could meet the half-written file. The journal's absence is checked last for the same reason.
    EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 1u);
    EXPECT_EQ(testsupport::ReadAll(file), before);
    EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal")));

    responder.clearRecords();
    AnswerOk();
    // The same window, with its fields still filled, is used for the retry, so the failed attempts
    // must have left both the input and the registration mode intact.
    w->mnuDataEntry->trigger();
    EXPECT_EQ(Boxes(), QStringList{kRegistered});
    EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 2u);
}

// Two answers are queued, one for the question and one for the report that follows it. The usual
// registration message must not appear as well. The unfinished definition is not kept: the stored
// row has 未定義 in its place.
TEST_F(MainDataTest, UndefinedRegistrationShowsOnlyItsOwnMessage) {
    frmMainData* w = NewEntry();
    w->txtFields[0].SetText(QStringLiteral("未定の語"));
    w->txtFields[2].SetText(QStringLiteral("書きかけ"));
    AnswerOk(2);
    w->mnuDataNoDef->trigger();
    EXPECT_EQ(Boxes(), (QStringList{QStringLiteral("定義|未定義登録を行いますか。"),
                                    QStringLiteral("定義|未定義登録を行いました。")}));
    EXPECT_EQ(responder.msgBoxes()[0].buttons, ui::mb::OKCancel);
    EXPECT_EQ(Stored(QStringLiteral("Main")).back(),
              (QStringList{QStringLiteral("未定の語"), kNewId, QStringLiteral("未定義")}));
    EXPECT_EQ(w->sbStatus->Text(1), QStringLiteral("表示モード"));
}

// Cancel leaves the definition as typed. After OK the definition is replaced by 未定義 before the
// required fields are checked, so the empty name stops the registration but the box already shows
// the new text. The last box is compared because those of both attempts have piled up by then.
TEST_F(MainDataTest, UndefinedRegistrationStopsOnCancelOrAnEmptyName) {
    frmMainData* w = NewEntry();
    w->txtFields[2].SetText(QStringLiteral("書きかけ"));
    responder.answerMsgBox(ui::mb::Cancel);
    w->mnuDataNoDef->trigger();
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("書きかけ"));

    AnswerOk(2);
    w->mnuDataNoDef->trigger();
    EXPECT_EQ(Boxes().last(),
              QStringLiteral("LORIVEX システム監査部|必須項目が入力されていません。"));
    EXPECT_EQ(w->txtFields[2].Text(), QStringLiteral("未定義"));
    EXPECT_EQ(Stored(QStringLiteral("Main")).size(), 1u);
}

TEST_F(MainDataTest, UpdateWritesBackAndClassifiesTheListedCategoriesAgain) {
    ShowData(QStringLiteral("M-240101-001"));
    auto* w = qobject_cast<frmMainData*>(ui::Forms::All().back());
    ASSERT_NE(w, nullptr);
    w->txtFields[0].SetText(QStringLiteral("改名"));
    // Adds the row to the window's list and not to the database, so its appearance in Category
    // afterwards shows that the update works from what the list holds. The category's key stands
    // in the second column, after its caption.
    w->lsvCategory->AddRow(QStringLiteral("分類AB"), {QStringLiteral("A-B")});
    AnswerOk();
    w->mnuDataUpdate->trigger();
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("定義|本データを更新しました。")});
    EXPECT_EQ(Stored(QStringLiteral("Main")).front()[0], QStringLiteral("改名"));
    EXPECT_EQ(Stored(QStringLiteral("Category")).back(),
              (QStringList{QStringLiteral("A-B"), QStringLiteral("M-240101-001")}));
    EXPECT_TRUE(w->blnCanClose);
}

// Drops are copies: the definition box a text was dragged from, or the list a
// row came from, keeps it whether or not the drop links anything.
TEST_F(MainDataTest, TheLinkListTakesADropAsACopy) {
    ShowData(QStringLiteral("M-240101-001"));
    auto* w = qobject_cast<frmMainData*>(ui::Forms::All().back());
    ASSERT_NE(w, nullptr);
    const struct {
        QString text;
        QStringList boxes;
    } cases[] = {
        {QStringLiteral("定義の一部を選んだ文"), {}},
        {QStringLiteral("M-240101-001"),
         {QStringLiteral("LORIVEX|<既存> と <既存> をリンクしました。")}},
    };
    // The first text is no ID: the drop is accepted but no box appears and no link is made. The
    // second is the ID of the record on show, which is linked to itself, so the message names it
    // twice. AnswerOk is given the number of boxes expected, 0 or 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        responder.clearRecords();
        AnswerOk(static_cast<int>(c.boxes.size()));
        QMimeData data;
        data.setText(c.text);
        // What a text box offers: a copy or a move, the move proposed.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        // Shift makes Qt propose a move when the source offers both actions, and the assertion
        // below makes sure of it; without that, a result of copy would prove nothing. The source
        // goes by the final action: if it were told of a move, it would delete its own text.
        QDragEnterEvent enter(QPoint(5, 5), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(w->lsvLink->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(5, 5), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(w->lsvLink->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
        EXPECT_EQ(Boxes(), c.boxes);
    }
    // A drag that could only move is refused and links nothing.
    responder.clearRecords();
    QMimeData id;
    id.setText(QStringLiteral("M-240101-001"));
    QDropEvent moveOnly(QPointF(5, 5), Qt::MoveAction, &id, Qt::LeftButton, {});
    QApplication::sendEvent(w->lsvLink->viewport(), &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
    EXPECT_TRUE(Boxes().isEmpty());
    // The one link is that of the second case above, so neither the plain text nor the refused
    // move has added another.
    EXPECT_EQ(Stored(QStringLiteral("Link")).size(), 1u);
}

}  // namespace

// On a screen too small for the fixed window (a desktop font far larger
// than the design's), the window opens on the screen, smaller, and its
// area scrolls to every control.
TEST_F(MainDataTest, OnATooSmallScreenTheAreaScrolls) {
    const QFont desktop = QApplication::font();
    QFont huge = desktop;
    huge.setPointSizeF(40);
    // Set before the window is loaded, so that it is built with the huge font from the start and
    // not resized to it later.
    QApplication::setFont(huge);
    auto* w = ui::Forms::Load<frmMainData>();
    w->Show();
    QCoreApplication::processEvents();
    const QRect screen = w->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(w->frameGeometry()))
        << testsupport::Describe(w->frameGeometry()).toStdString() << " on "
        << testsupport::Describe(screen).toStdString();
    auto* scroller = w->findChild<QScrollArea*>(QStringLiteral("scroller"));
    ASSERT_NE(scroller, nullptr);
    // The content is taller than the part in view, which shows that the area really has to scroll;
    // otherwise the next step would prove nothing.
    EXPECT_LT(scroller->viewport()->height(), scroller->widget()->height());
    scroller->ensureWidgetVisible(w->lsvCategory);
    // Both rectangles are in the viewport's coordinates, so they can be compared directly. An
    // overlap is enough, as at this font size the list need not fit into the view as a whole.
    const QRect seen(QPoint(0, 0), scroller->viewport()->size());
    const QRect category(w->lsvCategory->mapTo(scroller->viewport(), QPoint(0, 0)),
                         w->lsvCategory->size());
    EXPECT_TRUE(seen.intersects(category));
    // The window is unloaded before the font goes back, so the second half starts from a newly
    // loaded one. Equal least and greatest sizes then show that it is fixed again.
    w->UnloadWithoutHandler();
    QApplication::setFont(desktop);

    // At the design's font it is fixed at its design size, no scrolling.
    auto* again = ui::Forms::Load<frmMainData>();
    again->Show();
    EXPECT_EQ(again->minimumSize(), again->maximumSize());
}
