/*
 * Runs the program's entry function Main() in a temporary current folder and checks what a user
 * would meet: the message boxes, the splash and the main window. A scripted responder takes the
 * place of the user. Answers and form handlers are queued before Main() is called, because the
 * modal boxes are dealt with while it runs, and afterwards the responder's records give the boxes
 * in the order they appeared. The fixture puts back the windows, the program's globals and the
 * current folder after each test. The remaining tests need no start of the program: they look at
 * the splash form as a version display, at its controls, at Qt's Japanese texts and at the
 * location text used for an event.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include "app/frmSplash.h"
#include "app/globals.h"
#include "app/version.h"
#include "application/application.h"
#include "application/main.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "support/fixtures.h"
#include "support/program.h"
#include "support/screenreader.h"

namespace ui = platform::ui;

namespace {

// The adjacent pieces join into one string without line breaks, and the test compares the whole
// text, so a changed character in the program's message fails it.
const QString kNoRefFile = QStringLiteral(
    "カレントフォルダ内に【RefFile】フォルダが見つかりませんでした。ファイルデータをリンク／表示す"
    "るには"
    "カレントフォルダ内に【RefFile】フォルダが必要です。");

// Each test gets its own folder from TempDirTest, reached through dir() and path(). Whether
// RefFile exists in it decides if the start shows the warning, so a test creates that folder when
// it wants a quiet start.
class StartupTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        m_previous = QDir::currentPath();
        // Main() takes the program folder from the current folder, so this has to happen before a
        // test calls it.
        QDir::setCurrent(dir());
        // The splash: its progress and closing after 30 ticks, as a person
        // would see them, without waiting three seconds.
        responder.onModal(QStringLiteral("frmSplash"), [this](ui::Form* form) {
            // The responder hands over the base type. The cast holds because the handler is
            // registered for the form named frmSplash.
            auto* splash = static_cast<frmSplash*>(form);
            // Everything is copied into splashSeen here, because the splash is gone once Main()
            // returns and the checks are made after that.
            splashSeen.versionText = splash->lblVersion->text();
            splashSeen.progressVisible = splash->pgbSplash->isVisible();
            splashSeen.closeVisible = splash->cmdClose->isVisible();
            splashSeen.maximum = splash->pgbSplash->Max();
            // One tick short of the end: i runs from 0 to 28, so the bar should stand at 29 of 30
            // with the form still loaded.
            for (int i = 0; i < 29; ++i) splash->tmrSwitch->Tick();
            splashSeen.loadedAfter29 = splash->isLoaded();
            splashSeen.valueAfter29 = splash->pgbSplash->Value();
            // The thirtieth tick unloads the form. The pointer is read once more after it, so the
            // object has to outlive its unloading until this handler returns.
            splash->tmrSwitch->Tick();
            splashSeen.loadedAfter30 = splash->isLoaded();
        });
    }
    void TearDown() override {
        // Windows go before the globals are reset, the same order as between the rounds of the
        // looping test below. The current folder belongs to the whole process, so it is put back
        // for the tests that follow.
        ui::Forms::DestroyAll();
        ResetProgramState();
        QDir::setCurrent(m_previous);
    }

    // The defaults are the opposite of what the tests expect, for example closeVisible starts true
    // and loadedAfter30 starts true. If the handler never ran, the checks would fail instead of
    // passing on untouched values.
    struct {
        QString versionText;
        bool progressVisible = false;
        bool closeVisible = true;
        int maximum = 0;
        bool loadedAfter29 = false;
        int valueAfter29 = 0;
        bool loadedAfter30 = true;
    } splashSeen;
    ui::Responder responder;
    QString m_previous;
};

// The temporary folder is left without RefFile, which is what brings up the warning.
TEST_F(StartupTest, WithoutRefFileWarnsOnceThenSplashThenMainWindow) {
    responder.answerMsgBox(ui::mb::OK);
    Main();

    const auto& records = responder.records();
    // Exactly two records, so a second warning would fail here. Being an ASSERT, it also guards
    // the indexing below. The position in the list proves the order: warning first, splash second.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, ui::BoxRecord::Kind::MsgBox);
    EXPECT_EQ(records[0].text, kNoRefFile);
    EXPECT_EQ(records[0].title, QStringLiteral("LORIVEX システム運用部"));
    EXPECT_EQ(records[0].buttons, ui::mb::OKOnly);
    EXPECT_EQ(records[1].kind, ui::BoxRecord::Kind::ModalForm);
    EXPECT_EQ(records[1].text, QStringLiteral("frmSplash"));

    // The cast yields null both when no such form is open and when the form has another type, so
    // the check below covers both.
    auto* main = qobject_cast<frmMainMenu*>(ui::Forms::Find(QStringLiteral("frmMainMenu")));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->windowTitle(), QStringLiteral("LORIVEX メイン画面"));
}

TEST_F(StartupTest, WithRefFileTheSplashRunsThirtyTicksAndCloses) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("RefFile")));
    Main();

    // With RefFile present the warning must not appear at all.
    EXPECT_TRUE(responder.msgBoxes().empty());
    EXPECT_EQ(splashSeen.versionText, QStringLiteral("System Ver.1.30 (Ver.2.00β)"));
    EXPECT_TRUE(splashSeen.progressVisible);
    EXPECT_FALSE(splashSeen.closeVisible);
    EXPECT_EQ(splashSeen.maximum, 30);
    EXPECT_TRUE(splashSeen.loadedAfter29);
    EXPECT_EQ(splashSeen.valueAfter29, 29);
    EXPECT_FALSE(splashSeen.loadedAfter30);
    // An unloaded form can no longer be found by name, while the main window has taken its place.
    EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmSplash")), nullptr);
    ASSERT_NE(ui::Forms::Find(QStringLiteral("frmMainMenu")), nullptr);
    EXPECT_EQ(gstrCurDir, QDir(dir()).absolutePath());
}

// The start-up splash is a bare panel, not kept above other windows, and a
// close request (Alt+F4, the window manager) during its three seconds is
// refused; only its clock ends it.
TEST_F(StartupTest, TheStartUpSplashHasNoFrameAndCannotBeClosedEarly) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("RefFile")));
    Qt::WindowFlags flags;
    std::vector<bool> closeAccepted, loadedAfterClose;
    // Registered under the same form name as the handler from SetUp. The checks below depend on
    // this one running, since it fills flags and both vectors.
    responder.onModal(QStringLiteral("frmSplash"), [&](ui::Form* form) {
        auto* splash = static_cast<frmSplash*>(form);
        flags = splash->windowFlags();
        for (int tick = 0; tick < 30; ++tick) {
            // Closing is tried at both ends of the splash's life: before the first tick, and after
            // 29 ticks, just before the one that ends it.
            if (tick == 0 || tick == 29) {
                // Qt creates an event as accepted, so a false from isAccepted() shows that the
                // form itself refused to close. sendEvent delivers at once, which lets the result
                // be read on the next line.
                QCloseEvent close;
                QCoreApplication::sendEvent(splash, &close);
                closeAccepted.push_back(close.isAccepted());
                loadedAfterClose.push_back(splash->isLoaded());
            }
            splash->tmrSwitch->Tick();
        }
    });
    Main();

    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // Two entries each, one for each attempt. The sizes are compared too, so a handler that never
    // ran would not pass.
    EXPECT_EQ(closeAccepted, (std::vector<bool>{false, false}));
    EXPECT_EQ(loadedAfterClose, (std::vector<bool>{true, true}));
    EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmSplash")), nullptr);
    EXPECT_NE(ui::Forms::Find(QStringLiteral("frmMainMenu")), nullptr);
    EXPECT_TRUE(responder.msgBoxes().empty());
}

// While the start-up splash holds the program it is read as a dialog, with
// its texts and how far the start has come; the main window that follows is
// a window.
TEST_F(StartupTest, AScreenReaderReadsTheSplashAsADialogAndThenTheMainWindow) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("RefFile")));
    QStringList heard;
    responder.onModal(QStringLiteral("frmSplash"), [&heard](ui::Form* form) {
        auto* splash = static_cast<frmSplash*>(form);
        // Stops partway so that the bar has a value worth reading: 12 ticks give the 12 in the
        // expected ProgressBar line. The second loop adds the other 18, which brings the splash to
        // its own end at 30.
        for (int i = 0; i < 12; ++i) splash->tmrSwitch->Tick();
        heard << screenreader::Line(splash)
              << screenreader::Walk(splash, {QAccessible::StaticText, QAccessible::ProgressBar});
        for (int i = 12; i < 30; ++i) splash->tmrSwitch->Tick();
    });
    Main();
    // Read after Main() has returned, so this line comes last in the list.
    heard << screenreader::Line(ui::Forms::Find(QStringLiteral("frmMainMenu")));
    EXPECT_EQ(heard, (QStringList{QStringLiteral("Dialog|LORIVEX 起動画面||"),
                                  QStringLiteral("StaticText|LORIVEX||"),
                                  QStringLiteral("StaticText|Library Of Reference, Information, "
                                                 "Vocabulary and EXplanation||"),
                                  QStringLiteral("StaticText|参照・情報・語彙・解説のライブラリ||"),
                                  QStringLiteral("StaticText|Developed by VELMIRA||"),
                                  QStringLiteral("StaticText|System Ver.1.30 (Ver.2.00β)||"),
                                  QStringLiteral("ProgressBar|起動の進み具合|12|"),
                                  QStringLiteral("Window|LORIVEX メイン画面||")}));
}

TEST_F(StartupTest, ProgramFolderStaysWhenTheCurrentFolderChanges) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("RefFile")));
    Main();
    // Moves the process elsewhere after the start. Paths built from the current folder at the time
    // of use would now point to the wrong place, so RefFileFolder() has to build on gstrCurDir.
    QDir::setCurrent(QDir::tempPath());
    EXPECT_EQ(gstrCurDir, QDir(dir()).absolutePath());
    EXPECT_EQ(RefFileFolder(), QDir(dir()).absolutePath() + QStringLiteral("/RefFile"));
}

// Started with a knowledge base (`lorivex FILE`, a double-click in a file
// manager), the program opens it after the splash as the open command opens
// a chosen file, and says what that says when it cannot.
TEST_F(StartupTest, AKnowledgeBaseGivenAtTheStartIsOpenedAfterTheSplash) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("RefFile")));
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("kbs")));
    // One table, Main, with a single row of term, id and definition. The list further down shows
    // the same row as term, definition, id.
    testsupport::MakeKnowledgeBase(
        path(QStringLiteral("kbs/知識.mdb")),
        {{QStringLiteral("Main"),
          {{QStringLiteral("用語"), QStringLiteral("M-270101-001"), QStringLiteral("定義")}}}});
    // Two spellings of the same file. Both must end in the same absolute path in gdbData.
    const struct {
        const char* name;
        QString argument;
    } cases[] = {
        {"absolute", path(QStringLiteral("kbs/知識.mdb"))},
        {"relative to the program folder", QStringLiteral("kbs/知識.mdb")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        responder.clearRecords();
        // The second argument names a file that was never created. As the splash stays the sole
        // record, no error is shown for it, so just the first argument is used.
        Main({c.argument, QStringLiteral("ignored.mdb")});

        ASSERT_EQ(responder.records().size(), 1u);
        EXPECT_EQ(responder.records()[0].text, QStringLiteral("frmSplash"));
        auto* main = qobject_cast<frmMainMenu*>(ui::Forms::Find(QStringLiteral("frmMainMenu")));
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isVisible());
        ASSERT_NE(gdbData, nullptr);
        EXPECT_EQ(gdbData->path(), path(QStringLiteral("kbs/知識.mdb")));
        EXPECT_EQ(main->sbStatus->Text(QStringLiteral("Status")),
                  QStringLiteral("データベース (知識.mdb)が展開されています｡ "));
        EXPECT_EQ(testsupport::Rows(main->lsvData),
                  QStringList{QStringLiteral("用語|定義|M-270101-001")});
        EXPECT_TRUE(main->mnuData->menuAction()->isEnabled());
        // The next round calls Main() again and must not find this round's window or open
        // database.
        ui::Forms::DestroyAll();
        ResetProgramState();
    }
}

// The expected text is not written down here. Each file is first opened through the menu command,
// and the message it gives is then compared with the one from the start, so the two paths cannot
// drift apart.
TEST_F(StartupTest, AKnowledgeBaseThatCannotBeOpenedAtTheStartIsReportedAsTheOpenReportsIt) {
    ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("RefFile")));
    testsupport::WriteAll(path(QStringLiteral("broken.mdb")), QByteArray("not a knowledge base"));
    // Two ways to fail: a file that does not exist, and one that exists but holds plain text.
    for (const QString& file :
         {path(QStringLiteral("missing.mdb")), path(QStringLiteral("broken.mdb"))}) {
        SCOPED_TRACE(file.toStdString());
        // What the open command says of the file.
        ResetProgramState();
        auto* main = ui::Forms::Instance<frmMainMenu>();
        // Both answers are queued before the trigger: the file dialog takes the first, the error
        // message the second.
        responder.answerFileDialog(file);
        responder.answerMsgBox(ui::mb::OK);
        main->mnuFileOpen->trigger();
        // This is a copy, so it survives the clearRecords() below and can be compared with the
        // records of the second run.
        const auto said = responder.msgBoxes();
        ASSERT_EQ(said.size(), 1u);
        ui::Forms::DestroyAll();
        responder.clearRecords();

        responder.answerMsgBox(ui::mb::OK);
        Main({file});

        const auto& records = responder.records();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].text, QStringLiteral("frmSplash"));
        EXPECT_EQ(records[1].kind, ui::BoxRecord::Kind::MsgBox);
        EXPECT_EQ(records[1].text, said[0].text);
        EXPECT_EQ(records[1].title, said[0].title);
        // The window from the first half was destroyed, so the pointer has to be fetched again.
        main = qobject_cast<frmMainMenu*>(ui::Forms::Find(QStringLiteral("frmMainMenu")));
        ASSERT_NE(main, nullptr);
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(gdbData, nullptr);
        EXPECT_EQ(main->sbStatus->Text(QStringLiteral("Status")),
                  QStringLiteral("展開されているデータベースはありません。"));
        ui::Forms::DestroyAll();
        responder.clearRecords();
    }
}

TEST(VersionDisplayTest, HasCloseButtonNoProgressAndNeverClosesByItself) {
    frmSplash* splash = frmSplash::ShowVersionDisplay();
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->lblVersion->text(), kVersionText);
    EXPECT_TRUE(splash->cmdClose->isVisible());
    EXPECT_FALSE(splash->pgbSplash->isVisible());
    EXPECT_FALSE(splash->tmrSwitch->Enabled());
    // The timer is disabled and ticked by hand, 40 times, which is well past the 30 that end the
    // start-up splash. The same form must stay open here.
    for (int i = 0; i < 40; ++i) splash->tmrSwitch->Tick();
    EXPECT_TRUE(splash->isLoaded());
    EXPECT_EQ(splash->cmdClose->text(), QStringLiteral("閉じる(&C)"));
    splash->cmdClose->click();
    EXPECT_FALSE(splash->isLoaded());
    EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmSplash")), nullptr);
}

// The version display is a window of its own: a title bar with a close box
// that closes it like its button, and it does not stay above other windows.
TEST(VersionDisplayTest, HasATitleBarWhoseCloseBoxClosesIt) {
    frmSplash* splash = frmSplash::ShowVersionDisplay();
    const Qt::WindowFlags flags = splash->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    QCloseEvent close;
    QCoreApplication::sendEvent(splash, &close);
    // The opposite of the start-up splash, which refuses the same event.
    EXPECT_TRUE(close.isAccepted());
    EXPECT_EQ(ui::Forms::Find(QStringLiteral("frmSplash")), nullptr);
}

}  // namespace

namespace {

// Assistive technology and keyboard users find the splash's parts by their
// program names; the progress bar also has a Japanese name.
TEST(SplashControlsTest, CarryTheirProgramNamesAndTheProgressBarItsAccessibleName) {
    // Loaded but not shown, so this sees the state of the controls before either use of the form
    // has changed it.
    auto* splash = ui::Forms::Load<frmSplash>();
    EXPECT_EQ(splash->objectName(), QStringLiteral("frmSplash"));
    EXPECT_EQ(splash->windowTitle(), QString());  // no caption text
    EXPECT_EQ(splash->lblProductName->text(), QStringLiteral("LORIVEX"));
    EXPECT_EQ(splash->lblPlatform->text(),
              QStringLiteral("Library Of Reference, Information, Vocabulary and EXplanation"));
    EXPECT_EQ(splash->lblCompanyProduct->text(),
              QStringLiteral("参照・情報・語彙・解説のライブラリ"));
    const std::pair<QObject*, const char*> controls[] = {
        {splash->Frame1, "Frame1"},
        {splash->lblProductName, "lblProductName"},
        {splash->lblPlatform, "lblPlatform"},
        {splash->lblCompanyProduct, "lblCompanyProduct"},
        {splash->lblLicenseTo, "lblLicenseTo"},
        {splash->lblVersion, "lblVersion"},
        {splash->pgbSplash, "pgbSplash"},
        {splash->tmrSwitch, "tmrSwitch"},
        {splash->cmdClose, "cmdClose"},
    };
    for (const auto& [control, name] : controls) {
        EXPECT_EQ(control->objectName(), QString::fromLatin1(name));
        // A control sits directly on the form or inside Frame1. The name is added to the message
        // because the loop would otherwise not tell which control failed.
        EXPECT_EQ(control->parent() == splash || control->parent() == splash->Frame1, true) << name;
    }
    EXPECT_EQ(splash->pgbSplash->accessibleName(), QStringLiteral("起動の進み具合"));
    EXPECT_EQ(splash->pgbSplash->accessibleDescription(), QString());
    // isVisible() would be false for any child of a form that is not shown. isVisibleTo() asks
    // whether the control would appear if the form were, which is the setting of interest.
    EXPECT_FALSE(splash->pgbSplash->isVisibleTo(splash));
    EXPECT_FALSE(splash->cmdClose->isVisibleTo(splash));
    EXPECT_FALSE(splash->tmrSwitch->Enabled());
    // 30 ticks of 100 milliseconds make the splash's three seconds. A change to the interval or to
    // the bar's maximum changes that time.
    EXPECT_EQ(splash->tmrSwitch->Interval(), 100);
    EXPECT_EQ(splash->pgbSplash->Min(), 0);
    EXPECT_EQ(splash->pgbSplash->Max(), 30);
    ui::Forms::DestroyAll();
}

}  // namespace

namespace {

// Qt's own words in the dialogs are Japanese, like the program's.
TEST(ApplicationTest, QtsOwnWordsAreJapanese) {
    ASSERT_TRUE(LorivexApplication::InstallJapaneseQtWords(QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              QStringLiteral("キャンセル"));
    // Compares just the beginning, so a shortcut mark after the word does not matter.
    EXPECT_TRUE(
        QCoreApplication::translate("QPlatformTheme", "&Yes").startsWith(QStringLiteral("はい")));
}

// The file dialog as the program shows it, Qt's own widgets: its list says
// what a folder is in Japanese too, as it does its columns.
TEST(ApplicationTest, TheFileDialogsListIsJapanese) {
    ASSERT_TRUE(LorivexApplication::InstallJapaneseQtWords(QCoreApplication::instance()));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("資料")));
    QFileDialog dialog(nullptr, QStringLiteral("データベースを開く"), dir.path());
    // A native dialog has no Qt child widgets, and the findChild calls below would return null.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    const QAbstractItemModel* model = view->model();
    // Qt's file system model reads the folder in the background, so the row may not be there yet.
    // The wait keeps events running until the one subfolder is listed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 1; }));
    const QModelIndex name = model->index(0, 0, view->rootIndex());
    EXPECT_EQ(name.data().toString(), QStringLiteral("資料"));
    // Column 2 is the type column, the third of the headers checked below.
    EXPECT_EQ(name.siblingAtColumn(2).data().toString(), QStringLiteral("フォルダ"));
    QStringList headers;
    for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
        headers << model->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("名前"), QStringLiteral("サイズ"),
                                    QStringLiteral("タイプ"), QStringLiteral("更新日")}));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
              QStringLiteral("アドレス:"));
}

// The object's name and the event type's name are joined by an underscore. A plain QObject is
// enough, as the text does not depend on a widget.
TEST(ApplicationTest, ALocationNamesTheReceiverAndTheEvent) {
    QObject list;
    list.setObjectName(QStringLiteral("lsvData"));
    QEvent press(QEvent::KeyPress);
    EXPECT_EQ(LorivexApplication::LocationOf(&list, &press), QStringLiteral("lsvData_KeyPress"));
}

}  // namespace
