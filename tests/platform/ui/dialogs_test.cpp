// Message boxes, input boxes and file dialogs: through the responder, and
// the real dialogs they become without one.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "platform/ui/dialogs.h"
#include "support/screenreader.h"
#include "uitest.h"

using namespace platform::ui;
using uitest::CapturedProblems;

namespace {

// The tests drive MsgBox, InputBox and FileDialog in two ways. While a Responder is alive it
// answers the calls from a script and records what each box was given; without one the calls open
// real Qt dialogs and block until those close. OnNextDialog serves the second way: it is called
// before the blocking call and queues a check that runs inside the dialog's own event loop and has
// to close it. The application title is shared state outside the tests, so this fixture sets it
// before each test and empties it afterwards.
class ApplicationTitleTest : public uitest::UiTest {
protected:
    void SetUp() override { SetApplicationTitle(QStringLiteral("TOOLKIT")); }
    void TearDown() override {
        SetApplicationTitle({});
        UiTest::TearDown();
    }
};

using ResponderTest = uitest::UiTest;

// Runs check on the modal dialog that the next call opens.
template <class Dialog, class Check>
void OnNextDialog(Check check) {
    // A zero timer fires only when an event loop runs, which here is the loop of the dialog opened
    // by the next call. The check is captured by value because this function has returned by then.
    QTimer::singleShot(0, qApp, [check] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog of the expected kind is open";
            // A dialog of another kind is closed as well, so that the blocked call returns and the
            // test fails instead of waiting forever.
            if (QWidget* w = QApplication::activeModalWidget()) w->close();
            return;
        }
        check(dialog);
    });
}

}  // namespace

TEST_F(ApplicationTitleTest, RecordsEachBoxAsShownWithTheApplicationTitleForAnEmptyOne) {
    Responder r;
    r.answerMsgBox(mb::Yes);
    r.answerInputBox(QStringLiteral("入力"));
    r.answerMsgBox(mb::OK);

    // No title is passed, so the record must show the application's. The style is one number,
    // which the record splits into buttons (YesNo) and icon (Question).
    EXPECT_EQ(MsgBox(QStringLiteral("1行目\r\n2行目"), mb::YesNo | mb::Question), mb::Yes);
    EXPECT_EQ(InputBox(QStringLiteral("名前"), QStringLiteral("登録"), QStringLiteral("既定")),
              QStringLiteral("入力"));
    EXPECT_EQ(MsgBox(QStringLiteral("終了"), mb::OKOnly | mb::Information, QStringLiteral("通知")),
              mb::OK);

    ASSERT_EQ(r.records().size(), 3u);
    const BoxRecord& first = r.records()[0];
    EXPECT_EQ(first.kind, BoxRecord::Kind::MsgBox);
    EXPECT_EQ(first.text, QStringLiteral("1行目\r\n2行目"));  // CR LF kept
    EXPECT_EQ(first.title, QStringLiteral("TOOLKIT"));
    EXPECT_EQ(first.buttons, mb::YesNo);
    EXPECT_EQ(first.icon, mb::Question);
    const BoxRecord& input = r.records()[1];
    EXPECT_EQ(input.kind, BoxRecord::Kind::InputBox);
    EXPECT_EQ(input.title, QStringLiteral("登録"));
    EXPECT_EQ(input.defaultText, QStringLiteral("既定"));
    // msgBoxes() leaves the input box out, so its index 1 is the third box shown, the one titled
    // 通知.
    ASSERT_EQ(r.msgBoxes().size(), 2u);
    EXPECT_EQ(r.msgBoxes()[1].title, QStringLiteral("通知"));
    EXPECT_EQ(r.msgBoxes()[1].icon, mb::Information);
    EXPECT_TRUE(r.unusedAnswers().isEmpty());
}

TEST_F(ResponderTest, WithoutATitleOfItsOwnTheApplicationNameIsShown) {
    EXPECT_EQ(ApplicationTitle(), QCoreApplication::applicationName());
    SetApplicationTitle(QStringLiteral("TOOLKIT"));
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("TOOLKIT"));
    // This fixture is a plain alias without the title cleanup of ApplicationTitleTest, so the test
    // empties the title itself.
    SetApplicationTitle({});
}

TEST_F(ResponderTest, UnscriptedBoxesAreReportedAndAnsweredWithCancel) {
    // Collects the reports so that they can be compared below; declared before the responder, it
    // is also destroyed after it.
    const CapturedProblems problems;
    Responder r;
    struct Case {
        int style;
        int answer;
    };
    // The fallback is Cancel where the box has one; OKOnly has just OK to give, and YesNo falls
    // back to No. The icon added to each style must not disturb that choice.
    for (const Case& c : {Case{mb::OKOnly, mb::OK}, Case{mb::OKCancel, mb::Cancel},
                          Case{mb::YesNoCancel, mb::Cancel}, Case{mb::YesNo, mb::No}})
        EXPECT_EQ(MsgBox(QStringLiteral("質問"), c.style | mb::Exclamation, QStringLiteral("題")),
                  c.answer)
            << "style " << c.style;
    EXPECT_EQ(InputBox(QStringLiteral("入力してください")), QString());
    FileDialog open;
    open.Filter = QStringLiteral("ﾃｷｽﾄ (*.txt)|*.txt");
    // A name is set beforehand to show that a cancelled dialog empties FileName rather than
    // leaving the old value.
    open.FileName = QStringLiteral("/tmp/old.txt");
    open.ShowOpen();
    EXPECT_EQ(open.FileName, QString());

    // Four message boxes, one input box and one file dialog make six reports in call order, so the
    // last two stand at indexes 4 and 5.
    ASSERT_EQ(problems.problems().size(), 6);
    EXPECT_EQ(problems.problems()[0], QStringLiteral("unscripted message box: 質問 / 題"));
    EXPECT_TRUE(problems.problems()[4].startsWith(QStringLiteral("unscripted input box: ")));
    EXPECT_TRUE(problems.problems()[5].startsWith(QStringLiteral("unscripted file dialog: ")));
    EXPECT_EQ(r.records().size(), 6u);  // recorded all the same
}

TEST_F(ResponderTest, AnAnswerTheBoxHasNoButtonForIsReported) {
    const CapturedProblems problems;
    Responder r;
    r.answerMsgBox(mb::Yes);
    // The scripted Yes is still returned although the box offers just OK and Cancel; the mismatch
    // shows up as a problem that quotes the box's text.
    EXPECT_EQ(MsgBox(QStringLiteral("保存しますか"), mb::OKCancel, QStringLiteral("題")), mb::Yes);
    ASSERT_EQ(problems.problems().size(), 1);
    EXPECT_TRUE(problems.problems()[0].contains(QStringLiteral("保存しますか")));
}

TEST_F(ResponderTest, NestedRespondersAnswerInTurnAndListWhatWasNotUsed) {
    Responder outer;
    outer.answerMsgBox(mb::No);
    {
        // The newest responder becomes the current one, and the end of this block makes the outer
        // one current again with its own answer still waiting.
        Responder inner;
        inner.answerMsgBox(mb::Yes);
        inner.answerInputBox(QStringLiteral("残り"));
        inner.answerFileDialog(QStringLiteral("/tmp/x.mdb"));
        EXPECT_EQ(Responder::current(), &inner);
        EXPECT_EQ(MsgBox(QStringLiteral("内"), mb::YesNo), mb::Yes);
        // The message box has used up Yes, so two answers remain, each listed as its kind followed
        // by the quoted value.
        EXPECT_EQ(inner.unusedAnswers(),
                  (QStringList{QStringLiteral("InputBox \"残り\""),
                               QStringLiteral("FileDialog \"/tmp/x.mdb\"")}));
        EXPECT_EQ(InputBox(QStringLiteral("p")), QStringLiteral("残り"));
        FileDialog d;
        d.ShowOpen();
        EXPECT_EQ(d.FileName, QStringLiteral("/tmp/x.mdb"));
    }
    EXPECT_EQ(Responder::current(), &outer);
    EXPECT_EQ(MsgBox(QStringLiteral("外"), mb::YesNo), mb::No);
    // The box shown in the inner block was recorded by the inner responder, so the outer one holds
    // a single record.
    EXPECT_EQ(outer.records().size(), 1u);
    EXPECT_TRUE(outer.unusedAnswers().isEmpty());
}

TEST_F(ResponderTest, FileDialogsTakeTheScriptedPathAndRecordTheirSettings) {
    Responder r;
    r.answerFileDialog(QStringLiteral("/data/new.mdb"));
    // An empty path stands for the user cancelling the dialog.
    r.answerFileDialog({});
    FileDialog d;
    d.Filter = QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)|*.mdb");
    d.Flags = FileDialog::OverwritePrompt;
    d.InitDir = QStringLiteral("/data");
    d.DialogTitle = QStringLiteral("新規作成");
    d.ShowSave();
    EXPECT_EQ(d.FileName, QStringLiteral("/data/new.mdb"));
    // The same object is used again, so this dialog starts with the path the save left in FileName
    // and then clears it on cancel.
    d.ShowOpen();
    EXPECT_EQ(d.FileName, QString());  // cancelled

    ASSERT_EQ(r.records().size(), 2u);
    const BoxRecord& save = r.records()[0];
    EXPECT_EQ(save.kind, BoxRecord::Kind::SaveDialog);
    // File dialogs share the record type of the other boxes: text holds the filter in its original
    // form, title the DialogTitle and defaultText the InitDir.
    EXPECT_EQ(save.text, d.Filter);
    EXPECT_EQ(save.title, QStringLiteral("新規作成"));
    EXPECT_EQ(save.defaultText, QStringLiteral("/data"));
    EXPECT_EQ(save.flags, FileDialog::OverwritePrompt);
    // The record keeps the name from before the answer was applied, which was still empty for the
    // save.
    EXPECT_EQ(save.fileName, QString());
    EXPECT_EQ(r.records()[1].kind, BoxRecord::Kind::OpenDialog);
    // The file name the dialog opens with is what it was given, here the
    // path of the save before.
    EXPECT_EQ(r.records()[1].fileName, QStringLiteral("/data/new.mdb"));
}

TEST(FileDialogFilter, BecomesQtNameFilters) {
    struct Case {
        const char* vb;
        const char* qt;
    };
    // The input alternates descriptions and patterns separated by bars. A description that already
    // ends in its pattern does not get it twice, while ﾃｷｽﾄ|*.txt gains " (*.txt)". Semicolons
    // between patterns become spaces, *.* becomes *, and the resulting filters are joined with two
    // semicolons.
    const Case cases[] = {
        {"ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)|*.mdb", "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)"},
        {"ﾃｷｽﾄ|*.txt", "ﾃｷｽﾄ (*.txt)"},
        {"文書 (*.txt;*.doc)|*.txt;*.doc|すべて (*.*)|*.*", "文書 (*.txt *.doc);;すべて (*)"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDialog::QtFilter(QString::fromUtf8(c.vb)), QString::fromUtf8(c.qt)) << c.vb;
}

// Without a responder the boxes are real dialogs.

TEST_F(ApplicationTitleTest, AMessageBoxHasItsButtonsTheFirstAsDefaultAndEscapeAsCancel) {
    struct Case {
        int style;
        std::vector<QMessageBox::StandardButton> buttons;
        int escapeAnswer;
    };
    const Case cases[] = {
        {mb::OKOnly, {QMessageBox::Ok}, mb::OK},
        {mb::OKCancel, {QMessageBox::Ok, QMessageBox::Cancel}, mb::Cancel},
        {mb::YesNoCancel, {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, mb::Cancel},
        {mb::YesNo, {QMessageBox::Yes, QMessageBox::No}, mb::No},
    };
    for (const Case& c : cases) {
        OnNextDialog<QMessageBox>([c](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), QStringLiteral("TOOLKIT"));
            // The real box shows CR LF as a single LF, whereas a responder's record keeps the text
            // as passed.
            EXPECT_EQ(box->text(), QStringLiteral("一\n二"));
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            ASSERT_EQ(box->buttons().size(), qsizetype(c.buttons.size()));
            for (QMessageBox::StandardButton b : c.buttons) EXPECT_NE(box->button(b), nullptr);
            EXPECT_EQ(box->defaultButton(), box->button(c.buttons.front()));
            // Escape also closes the box and so lets MsgBox return. With YesNo there is no Cancel
            // button, and the answer must be No.
            QTest::keyClick(box, Qt::Key_Escape);
        });
        EXPECT_EQ(MsgBox(QStringLiteral("一\r\n二"), c.style | mb::Exclamation), c.escapeAnswer)
            << "style " << c.style;
    }
}

TEST_F(ApplicationTitleTest, AMessageBoxAnswersTheButtonPressed) {
    // No is neither the default button nor the Escape answer of this style, so the result can only
    // come from the click.
    OnNextDialog<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::No)->click(); });
    EXPECT_EQ(MsgBox(QStringLiteral("続けますか"), mb::YesNoCancel), mb::No);
    OnNextDialog<QMessageBox>([](QMessageBox* box) {
        QTest::keyClick(box, Qt::Key_Return);  // the default: the first button
    });
    EXPECT_EQ(MsgBox(QStringLiteral("続けますか"), mb::YesNoCancel), mb::Yes);
}

// A screen reader reads a message box as an alert, a dialog whose message it
// reads out at once, named by the title the box shows; an input box as a
// dialog with its prompt.
TEST_F(ApplicationTitleTest, AScreenReaderReadsTheBoxesTitleTextAndButtons) {
    QStringList heard;
    OnNextDialog<QMessageBox>([&heard](QMessageBox* box) {
        // The box has to be read while it is open, before the click below ends it. The list can be
        // captured by reference because MsgBox blocks until then.
        heard << screenreader::Line(box)
              << screenreader::Walk(box, {QAccessible::StaticText, QAccessible::Button});
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(MsgBox(QStringLiteral("削除しますか。\r\n元に戻せません。"), mb::YesNo,
                     QStringLiteral("確認")),
              mb::No);
    OnNextDialog<QInputDialog>([&heard](QInputDialog* dlg) {
        heard << screenreader::Line(dlg) << screenreader::Walk(dlg, {QAccessible::StaticText});
        dlg->reject();
    });
    InputBox(QStringLiteral("名前を入力してください。"));
    // The first four entries come from the message box and the last two from the input box, whose
    // walk asks for static text alone and therefore lists no buttons. The input box was given no
    // title and is named by the application's.
    EXPECT_EQ(heard, (QStringList{
                         QStringLiteral("AlertMessage|確認|削除しますか。\n元に戻せません。|"),
                         QStringLiteral("StaticText|削除しますか。\n元に戻せません。||"),
                         QStringLiteral("Button|Yes||"),
                         QStringLiteral("Button|No||"),
                         QStringLiteral("Dialog|TOOLKIT||"),
                         QStringLiteral("StaticText|名前を入力してください。||"),
                     }));
}

TEST_F(ApplicationTitleTest, AnInputBoxGivesTheTextOrNothingOnCancel) {
    OnNextDialog<QInputDialog>([](QInputDialog* dlg) {
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("TOOLKIT"));
        EXPECT_EQ(dlg->labelText(), QStringLiteral("名前\n入力"));
        EXPECT_EQ(dlg->textValue(), QStringLiteral("既定"));
        dlg->setTextValue(QStringLiteral("新しい名前"));
        dlg->accept();
    });
    EXPECT_EQ(InputBox(QStringLiteral("名前\r\n入力"), {}, QStringLiteral("既定")),
              QStringLiteral("新しい名前"));
    OnNextDialog<QInputDialog>([](QInputDialog* dlg) {
        // Text is typed before the rejection to show that cancelling discards it.
        dlg->setTextValue(QStringLiteral("捨てる"));
        dlg->reject();
    });
    EXPECT_EQ(InputBox(QStringLiteral("名前")), QString());
}

class RealFileDialogTest : public testsupport::TempDirTest {};

TEST_F(RealFileDialogTest, OpenStartsInTheInitialFolderAndGivesTheAbsolutePathChosen) {
    testsupport::WriteAll(path(QStringLiteral("kb.mdb")), "x");
    FileDialog d;
    d.Filter = QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)|*.mdb");
    d.InitDir = dir();
    d.FileName = QStringLiteral("kb.mdb");
    d.DialogTitle = QStringLiteral("開く");
    const QString wanted = path(QStringLiteral("kb.mdb"));
    // Folders are compared in canonical form, since a temporary folder may be reached through a
    // symbolic link and then be spelled differently.
    const QString folder = QDir(dir()).canonicalPath();
    OnNextDialog<QFileDialog>([wanted, folder](QFileDialog* dlg) {
        // The checks work on Qt's own dialog widget; a native dialog could not be inspected and
        // driven this way.
        EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dlg->nameFilters(), QStringList{QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)")});
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("開く"));
        EXPECT_EQ(QDir(dlg->directory()).canonicalPath(), folder);
        // The relative name kb.mdb was resolved against InitDir, so the dialog opens with the full
        // path already selected.
        EXPECT_EQ(dlg->selectedFiles(), QStringList{wanted});
        QMetaObject::invokeMethod(dlg, "accept");  // protected in QFileDialog
    });
    d.ShowOpen();
    EXPECT_EQ(d.FileName, wanted);

    // FileName now holds the path chosen above, and a rejected dialog must empty it.
    OnNextDialog<QFileDialog>([](QFileDialog* dlg) { dlg->reject(); });
    d.ShowOpen();
    EXPECT_EQ(d.FileName, QString());
}

// 2048 asks for an existing folder, not an existing file: a new name in a
// folder that is there is taken, a name in a missing folder keeps the dialog
// open; without the flag either is taken.
TEST_F(RealFileDialogTest, Flag2048RequiresTheFolderOfThePathNotTheFile) {
    struct Case {
        int flags;
        const char* name;
        bool accepted;
    };
    const Case cases[] = {
        {FileDialog::PathMustExist, "new.txt", true},
        {FileDialog::PathMustExist, "missing/new.txt", false},
        {0, "missing/new.txt", true},
    };
    for (const Case& c : cases) {
        const QString chosen = path(QString::fromUtf8(c.name));
        FileDialog d;
        d.Flags = c.flags;
        d.InitDir = dir();
        bool stayedOpen = false;
        OnNextDialog<QFileDialog>([chosen, &stayedOpen](QFileDialog* dlg) {
            // The mode is AnyFile with and without the flag, because ExistingFile would make Qt
            // refuse new.txt, which the first case expects to be taken.
            EXPECT_EQ(dlg->fileMode(), QFileDialog::AnyFile);
            dlg->selectFile(chosen);
            QMetaObject::invokeMethod(dlg, "accept");
            // A dialog still visible after accept has refused the path. It must then be rejected
            // here, or ShowOpen would never return.
            stayedOpen = dlg->isVisible();
            if (stayedOpen) dlg->reject();
        });
        d.ShowOpen();
        EXPECT_EQ(stayedOpen, !c.accepted) << c.flags << " " << c.name;
        // In the refused case the result is empty because of that rejection; in the others it is
        // the full path, even where its folder is missing.
        EXPECT_EQ(d.FileName, c.accepted ? chosen : QString()) << c.flags << " " << c.name;
    }
}

TEST_F(RealFileDialogTest, SaveAsksBeforeOverwritingOnlyWithTheFlag) {
    for (int flags : {0, FileDialog::OverwritePrompt}) {
        FileDialog d;
        d.Flags = flags;
        d.InitDir = dir();
        OnNextDialog<QFileDialog>([flags](QFileDialog* dlg) {
            EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
            // Qt's option has the opposite sense: flags 0 must switch DontConfirmOverwrite on, and
            // OverwritePrompt must leave it off. The option alone is checked, without overwriting
            // a file.
            EXPECT_EQ(dlg->testOption(QFileDialog::DontConfirmOverwrite), flags == 0);
            dlg->reject();
        });
        d.ShowSave();
        EXPECT_EQ(d.FileName, QString());
    }
}
