// The system command console: the key that opens it, wherever the focus is,
// and every command word with what the user then sees.

#include <gtest/gtest.h>

#include <QTest>

#include "app/globals.h"
#include "app/reporterror.h"
#include "info/frmEntryInfo.h"
#include "info/frmLinkList.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/frmRefFileEntry.h"
#include "support/recordtest.h"

namespace ui = platform::ui;
using namespace recordtest;

namespace {

const QString kInputTitle = QStringLiteral("システムコマンド入力画面 LORIVEX 開発者 / VELMIRA");
const QString kPrompt = QStringLiteral(
    "システムコマンドを入力してください。\r\n"
    "本画面は基本的にデバック用の画面です。公開コマンドは CMDLIST で表示できます。");
// Written as title, a bar and text, the form in which Boxes() gives a message box.
const QString kInvalid = QStringLiteral("LORIVEX システム監査部|入力されたコマンドは無効です。");
// Compared as a whole by the CMDLIST cases, so the order of the commands, the padding and the line
// ends all count.
const QString kCommandList = QStringLiteral(
    "<公開コマンドリスト>\r\n"
    "NEW        新規データベース作成\r\n"
    "OPEN       既存データベースの展開\r\n"
    "LIST       全データの表示\r\n"
    "LIST/M     定義データの表示\r\n"
    "LIST/R     文献データの表示\r\n"
    "LIST/F     ファイルデータの表示\r\n"
    "ENTRY/M    定義データの登録\r\n"
    "ENTRY/R    文献データの登録\r\n"
    "ENTRY/F    ファイルデータの登録\r\n"
    "INFO/L     リンク状況の表示\r\n"
    "INFO/E     データ登録状況の表示\r\n"
    "BACKUP     バックアップの作成\r\n"
    "CHECK      データベースの検査と修復\r\n"
    "UNDO       直前の操作を元に戻す\r\n"
    "REDO       元に戻した操作のやり直し\r\n"
    "TRASH      ごみ箱の表示\r\n"
    "END        LORIVEXの終了\r\n"
    "VER        システムバージョンの表示\r\n"
    "CMDLIST    コマンドリストの表示");

// Runs console commands against the main window that RecordTest supplies as form. A database is
// open only if the test calls OpenKb, and several tests rely on there being none.
class ConsoleTest : public RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        form->Show();
    }
    void TearDown() override {
        // The hook set by the test of END refers to a local variable of that test, which no longer
        // exists here. It is removed before the base class does its own clean-up.
        ui::Forms::SetEndHook(nullptr);
        RecordTest::TearDown();
    }
    // Types the word into the console opened by Shift+Escape on the tree,
    // answering every box it shows with OK.
    QStringList Run(const QString& word, int boxes = 1) {
        // Old records go first, so the returned boxes belong to this word alone. The word and the
        // OK answers must be queued before the key press, because the console and its command run
        // to their end inside keyClick. Boxes() leaves out the console's own input box. Pass 0 for
        // boxes when the command should show none.
        responder.clearRecords();
        responder.answerInputBox(word);
        AnswerOk(boxes);
        QTest::keyClick(form->tvwCategory, Qt::Key_Escape, Qt::ShiftModifier);
        return Boxes();
    }
    // Counts the input boxes since the last clearRecords(). One is the console itself, so a
    // command that asks for text of its own would make it two.
    int InputBoxes() const {
        int n = 0;
        for (const auto& r : responder.records())
            if (r.kind == ui::BoxRecord::Kind::InputBox) ++n;
        return n;
    }
};

// Escape with Shift alone opens the console once, whichever pane has the
// focus; with Ctrl or without Shift it is no console key.
TEST_F(ConsoleTest, ShiftEscapeAloneOpensTheInputBoxOnce) {
    struct Case {
        const char* what;
        QWidget* target;
        Qt::KeyboardModifiers modifiers;
        int inputBoxes;
    };
    // The key is sent to the tree, the list and the window itself, since it must work wherever the
    // focus is. The last three rows hold the wrong modifiers and must open nothing.
    const Case cases[] = {
        {"tree", form->tvwCategory, Qt::ShiftModifier, 1},
        {"list", form->lsvData, Qt::ShiftModifier, 1},
        {"window", form, Qt::ShiftModifier, 1},
        {"Escape alone", form->tvwCategory, Qt::NoModifier, 0},
        {"Ctrl+Shift", form->lsvData, Qt::ShiftModifier | Qt::ControlModifier, 0},
        {"Alt+Shift", form->tvwCategory, Qt::ShiftModifier | Qt::AltModifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        responder.clearRecords();
        // Answers are queued just for the rows that open the console, so none is left over for a
        // later row.
        if (c.inputBoxes) {
            responder.answerInputBox(QStringLiteral("VER"));
            AnswerOk();
        }
        QTest::keyClick(c.target, Qt::Key_Escape, c.modifiers);
        EXPECT_EQ(InputBoxes(), c.inputBoxes);
        if (!c.inputBoxes) continue;
        // The input box is the first record, ahead of the answer to VER. Its default text must be
        // empty.
        const auto& input = responder.records().front();
        EXPECT_EQ(input.title, kInputTitle);
        EXPECT_EQ(input.text, kPrompt);
        EXPECT_EQ(input.defaultText, QString());
    }
}

TEST_F(ConsoleTest, CommandsThatAnswerWithAMessage) {
    // Set by hand, so that CURDIR has a fixed answer that does not depend on where the tests run.
    gstrCurDir = QStringLiteral("/home/user/LORIVEX");
    struct Case {
        QString word;
        QString box;  // "title|text"
    };
    // Words match in either case but otherwise exactly: a space before or after, or full-width
    // letters, makes them invalid. Cancel arrives as an empty word and gets the same answer.
    // LINKINFO and CINFO show empty fields and False here, because nothing has been handed over
    // yet.
    const Case cases[] = {
        {QStringLiteral("VER"), QStringLiteral("LORIVEX 情報公開部|System Ver.1.30 (Ver.2.00β)")},
        {QStringLiteral("ver"), QStringLiteral("LORIVEX 情報公開部|System Ver.1.30 (Ver.2.00β)")},
        {QStringLiteral("CMDLIST"), QStringLiteral("LORIVEX 情報公開部|") + kCommandList},
        {QStringLiteral("cmdlist"), QStringLiteral("LORIVEX 情報公開部|") + kCommandList},
        {QStringLiteral("CURDIR"), QStringLiteral("LORIVEX 諜報部|/home/user/LORIVEX")},
        {QStringLiteral("LINKINFO"),
         QStringLiteral("LORIVEX 諜報部|LINK_ID : \r\nLINK_MODE : False\r\nLINK_NAME : \r\n")},
        {QStringLiteral("CINFO"), QStringLiteral("LORIVEX 諜報部|CATEGORY_ID : \r\n"
                                                 "CATEGORY_MODE : False\r\nCATEGORY_NAME : \r\n")},
        {QStringLiteral("MODE"),
         QStringLiteral("LORIVEX|現在LORIVEXはパブリックモードで運用中です。")},
        {QString(), kInvalid},  // Cancel
        {QStringLiteral("HELP"), kInvalid},
        {QStringLiteral(" VER"), kInvalid},  // no trimming
        {QStringLiteral("VER "), kInvalid},
        {QStringLiteral("ＶＥＲ"), kInvalid},
        {QStringLiteral("LIST/X"), kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        EXPECT_EQ(Run(c.word), QStringList{c.box});
    }
}

TEST_F(ConsoleTest, TheDiagnosticsShowTheHandOverState) {
    // The globals are set directly, without going through the windows that normally hand them
    // over. The two groups hold different values, so a command that printed the wrong group would
    // be noticed.
    gstrLinkID = QStringLiteral("M-240101-001");
    gblnLinkMode = true;
    gstrLinkName = QStringLiteral("用語");
    gstrCategoryID = QStringLiteral("B-A");
    gblnCategoryMode = true;
    gstrCategoryName = QStringLiteral("分類");
    EXPECT_EQ(Run(QStringLiteral("linkinfo")),
              QStringList{QStringLiteral("LORIVEX 諜報部|LINK_ID : M-240101-001\r\n"
                                         "LINK_MODE : True\r\nLINK_NAME : 用語\r\n")});
    EXPECT_EQ(Run(QStringLiteral("CINFO")),
              QStringList{QStringLiteral("LORIVEX 諜報部|CATEGORY_ID : B-A\r\n"
                                         "CATEGORY_MODE : True\r\nCATEGORY_NAME : 分類\r\n")});
}

TEST_F(ConsoleTest, TheModeSwitchesAndIsReported) {
    const QString publicMode =
        QStringLiteral("LORIVEX|現在LORIVEXはパブリックモードで運用中です。");
    const QString privateMode =
        QStringLiteral("LORIVEX|現在LORIVEXはプライベートモードで運用中です。");
    // MODE is asked before, between and after the switches, so the test sees both the variable and
    // what the user is told. gintSystemMode is 1 for private and 0 for public.
    EXPECT_EQ(Run(QStringLiteral("MODE")), QStringList{publicMode});
    EXPECT_EQ(Run(QStringLiteral("private")),
              QStringList{QStringLiteral(
                  "LORIVEX 開発者 / VELMIRA|LORIVEXをプライベートモードへ移行します。")});
    EXPECT_EQ(gintSystemMode, 1);
    EXPECT_EQ(Run(QStringLiteral("MODE")), QStringList{privateMode});
    EXPECT_EQ(Run(QStringLiteral("PUBLIC")),
              QStringList{QStringLiteral(
                  "LORIVEX 開発者 / VELMIRA|LORIVEXをパブリックモードへ移行します。")});
    EXPECT_EQ(gintSystemMode, 0);
    EXPECT_EQ(Run(QStringLiteral("MODE")), QStringList{publicMode});
}

// Without a database the tree has no node selected: the command ends with
// the key handler's short failure message, which has no title of its own.
TEST_F(ConsoleTest, TreeQueriesWithoutASelectedNodeFailShortly) {
    // The box carries the plain application title, unlike the failure reports made by
    // ReportErrorText, which name a procedure.
    const QString failure = QStringLiteral("LORIVEX|対処不能なエラーが発生しました。\r\n説明：") +
                            platform::ErrorDescription(platform::errnum::ObjectNotSet);
    EXPECT_EQ(Run(QStringLiteral("CID")), QStringList{failure});
    EXPECT_EQ(Run(QStringLiteral("CINDEX")), QStringList{failure});
    // Counting needs no selected node, so an empty tree gives 0 rather than a failure.
    EXPECT_EQ(Run(QStringLiteral("CID/COUNT")),
              QStringList{QStringLiteral("LORIVEX システム監査部|0")});
    // The failures end the command and not the program: the main window is still there.
    EXPECT_TRUE(form->isLoaded());
}

// Without a database the tree has no node to work on: CADD fails at once,
// before its question and its input box, under its own name; CDEL has no
// handler of its own and ends with the console's short failure.
TEST_F(ConsoleTest, CategoryCommandsWithoutASelectedNodeFailAtOnce) {
    const QString report =
        QStringLiteral("LORIVEX 障害対策部|") +
        ReportErrorText(platform::errnum::ObjectNotSet, QStringLiteral("mnuCategoryEntry_Click"));
    const QString shortFailure =
        QStringLiteral("LORIVEX|対処不能なエラーが発生しました。\r\n説明：") +
        platform::ErrorDescription(platform::errnum::ObjectNotSet);
    // The report names mnuCategoryEntry_Click, the menu handler, so the console word runs the same
    // code as the menu.
    EXPECT_EQ(Run(QStringLiteral("CADD")), QStringList{report});
    // Just the console's own box. A second one would mean that CADD had gone on to ask for a name.
    EXPECT_EQ(InputBoxes(), 1);
    EXPECT_EQ(Run(QStringLiteral("cdel")), QStringList{shortFailure});
    EXPECT_EQ(InputBoxes(), 1);
    EXPECT_EQ(form->tvwCategory->Count(), 0);
}

// Without a knowledge base no Object_ID can be made: each registration
// command reports that once and leaves no window behind, so none can be left
// in a state its closing check cannot handle.
TEST_F(ConsoleTest, EntryWithoutADatabaseReportsOnceAndLeavesNoWindow) {
    // Expected once for each word. Run() returns all message boxes of the command, so a second
    // report would make the lists differ.
    const QString failure =
        QStringLiteral("LORIVEX 障害対策部|") +
        ReportErrorText(platform::errnum::ObjectNotSet, QStringLiteral("CreateRegisterForm"));
    for (const char* word : {"ENTRY/M", "entry/r", "ENTRY/F"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(Run(QString::fromLatin1(word)), QStringList{failure});
        // The main window must be the sole form left. Comparing the whole list catches a
        // registration window of any kind, hidden or not.
        EXPECT_EQ(ui::Forms::All(), std::vector<ui::Form*>{form});
    }
}

TEST_F(ConsoleTest, TreeQueriesOnAnOpenDatabase) {
    // Even an empty knowledge base fills the tree with nine nodes, so the count differs from the 0
    // given without a database.
    OpenKb({});
    EXPECT_EQ(Run(QStringLiteral("CID/COUNT")),
              QStringList{QStringLiteral("LORIVEX システム監査部|9")});
    // CID answers with the key of the selected node and CINDEX with its position, which is 2 for
    // M_DIV.
    SelectNode(QStringLiteral("M_DIV"));
    EXPECT_EQ(Run(QStringLiteral("cid")),
              QStringList{QStringLiteral("LORIVEX システム監査部|M_DIV")});
    EXPECT_EQ(Run(QStringLiteral("CINDEX")),
              QStringList{QStringLiteral("LORIVEX システム監査部|2")});
}

TEST_F(ConsoleTest, ListSelectsTheNodeOfItsKindAndListsIt) {
    // Before a database is open there is nothing to list, and nothing shows.
    EXPECT_TRUE(Run(QStringLiteral("LIST/M"), 0).isEmpty());

    Kb kb;
    kb.main = {{QStringLiteral("用語"), QStringLiteral("M-240101-001"), QStringLiteral("x")}};
    kb.refDoc = {{QStringLiteral("文献"), QStringLiteral("R-240101-001"), QStringLiteral("x")}};
    OpenKb(kb);
    struct Case {
        QString word, node;
        int rows;
    };
    // One term and one document are stored and no file, so the kinds list 1, 1 and 0 rows and the
    // node for all data lists 1 + 1 = 2. Each row changes the selection, so a command that left it
    // alone would fail on the node.
    const Case cases[] = {{QStringLiteral("LIST/M"), QStringLiteral("M_DIV"), 1},
                          {QStringLiteral("list/r"), QStringLiteral("R_DIV"), 1},
                          {QStringLiteral("LIST/F"), QStringLiteral("F_DIV"), 0},
                          {QStringLiteral("LIST"), QStringLiteral("DIV"), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        EXPECT_TRUE(Run(c.word, 0).isEmpty());
        EXPECT_EQ(form->tvwCategory->SelectedKey(), c.node);
        EXPECT_EQ(form->lsvData->Count(), c.rows);
    }
}

TEST_F(ConsoleTest, CommandsOpenTheWindowsOfTheirMenus) {
    Kb kb;
    kb.main = {{QStringLiteral("用語"), QStringLiteral("M-240101-001"), QStringLiteral("x")}};
    kb.refDoc = {{QStringLiteral("文献"), QStringLiteral("R-240101-001"), QStringLiteral("x")}};
    kb.link = {{QStringLiteral("M-240101-001"), QStringLiteral("R-240101-001")}};
    OpenKb(kb);
    EXPECT_TRUE(Run(QStringLiteral("INFO/E"), 0).isEmpty());
    auto* counts = qobject_cast<frmEntryInfo*>(ui::Forms::Find(QStringLiteral("frmEntryInfo")));
    ASSERT_NE(counts, nullptr);
    // One term plus one document. The link between them is not counted as an entry.
    EXPECT_EQ(counts->lblAllCount->text(), QStringLiteral("2"));

    EXPECT_TRUE(Run(QStringLiteral("info/l"), 0).isEmpty());
    auto* links = qobject_cast<frmLinkList*>(ui::Forms::Find(QStringLiteral("frmLinkList")));
    ASSERT_NE(links, nullptr);
    // The single link stored above.
    EXPECT_EQ(links->lsvLink->Count(), 1);

    // The registration windows open without a message, now that a database is there to make an
    // Object_ID from. Without one the same words report a failure.
    EXPECT_TRUE(Run(QStringLiteral("ENTRY/M"), 0).isEmpty());
    EXPECT_NE(ui::Forms::Find(QStringLiteral("frmMainData")), nullptr);
    EXPECT_TRUE(Run(QStringLiteral("ENTRY/R"), 0).isEmpty());
    EXPECT_NE(ui::Forms::Find(QStringLiteral("frmRefDoc")), nullptr);
}

// Each word runs its own menu command, told apart by the first thing that
// command shows: the category commands their questions, ENTRY/F the file
// registration window.
TEST_F(ConsoleTest, CategoryAndFileCommandsRunTheirMenuCommands) {
    OpenKb({});
    // CADD and CDEL need a selected node to reach their own messages. Without one they would stop
    // at the failure tested above.
    SelectNode(QStringLiteral("M_DIV"));
    struct Case {
        QString word;
        int answer;
        QString box;     // "title|text", empty when no box shows
        QString window;  // the window the command opens, empty for none
    };
    // Cancel ends CADD at its question. M_DIV is selected but does not count as a category, so
    // CDEL says that none is selected. ENTRY/F shows no box, and its answer of 0 means that none
    // is queued.
    const Case cases[] = {
        {QStringLiteral("cadd"), ui::mb::Cancel,
         QStringLiteral("LORIVEX|新規にカテゴリを登録しますか。"), QString()},
        {QStringLiteral("CDEL"), ui::mb::OK,
         QStringLiteral("LORIVEX|カテゴリが選択されていません。"), QString()},
        {QStringLiteral("entry/f"), 0, QString(), QStringLiteral("frmRefFileEntry")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word.toStdString());
        responder.clearRecords();
        responder.answerInputBox(c.word);
        if (c.answer) responder.answerMsgBox(c.answer);
        QTest::keyClick(form->tvwCategory, Qt::Key_Escape, Qt::ShiftModifier);
        EXPECT_EQ(Boxes(), c.box.isEmpty() ? QStringList() : QStringList{c.box});
        if (!c.window.isEmpty()) {
            EXPECT_NE(ui::Forms::Find(c.window), nullptr);
        }
        // The console's own box. The cancelled CADD must not go on to a second one.
        EXPECT_EQ(InputBoxes(), 1);
    }
    auto* entry =
        qobject_cast<frmRefFileEntry*>(ui::Forms::Find(QStringLiteral("frmRefFileEntry")));
    ASSERT_NE(entry, nullptr);
    // The new id is made of the letter of its kind, the day and a number. With no files stored the
    // number starts at 001.
    EXPECT_EQ(entry->txtFields[1].Text(), QStringLiteral("F-") + kToday + QStringLiteral("-001"));
    // Neither category command has written anything.
    EXPECT_TRUE(Stored(QStringLiteral("Category_ID")).empty());
}

TEST_F(ConsoleTest, EndAsksAndCancelKeepsTheProgram) {
    bool ended = false;
    // The hook notes the request to end, so the test can go on and check it. TearDown takes it
    // away again.
    ui::Forms::SetEndHook([&] { ended = true; });
    responder.answerInputBox(QStringLiteral("end"));
    responder.answerMsgBox(ui::mb::Cancel);
    QTest::keyClick(form->lsvData, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(Boxes(),
              QStringList{QStringLiteral("LORIVEX システム運用部|LORIVEXを終了しますか。")});
    // Cancel must stop the end before the hook is reached and leave the window loaded.
    EXPECT_FALSE(ended);
    EXPECT_TRUE(form->isLoaded());

    // The same question again, now answered with OK. The word is in capitals this time and in
    // small letters above, and both are understood.
    responder.answerInputBox(QStringLiteral("END"));
    responder.answerMsgBox(ui::mb::OK);
    QTest::keyClick(form->lsvData, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(ended);
}

TEST_F(ConsoleTest, NewAndOpenShowTheirFileDialogs) {
    struct Case {
        QString word;
        ui::BoxRecord::Kind dialog;
    };
    // NEW asks for a file to save to and OPEN for an existing one, so the kind of dialog tells the
    // two commands apart.
    for (const Case& c : {Case{QStringLiteral("NEW"), ui::BoxRecord::Kind::SaveDialog},
                          Case{QStringLiteral("open"), ui::BoxRecord::Kind::OpenDialog}}) {
        SCOPED_TRACE(c.word.toStdString());
        responder.clearRecords();
        responder.answerInputBox(c.word);
        // An empty name stands for Cancel, so no database is created or opened.
        responder.answerFileDialog(QString());  // Cancel
        QTest::keyClick(form->tvwCategory, Qt::Key_Escape, Qt::ShiftModifier);
        // The first record is the console's input box and the second the file dialog. There is no
        // third, so cancelling ends the command without a message.
        ASSERT_EQ(responder.records().size(), 2u);
        EXPECT_EQ(responder.records()[1].kind, c.dialog);
    }
}

}  // namespace
