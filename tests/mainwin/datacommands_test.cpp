// The main window's data commands: opening the current row's item, the
// registrations, closing all record windows, the keys and clicks of the list
// and the tree, their context menus, the drag of a row, and CheckMultiSelect.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>
#include <memory>

#include "app/globals.h"
#include "app/reporterror.h"
#include "app/titles.h"
#include "db/dbfile.h"
#include "mainwin/frmMainMenu.h"
#include "platform/failure.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/drag.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "records/frmMainData.h"
#include "records/recordforms.h"
#include "records/recordwindow.h"
#include "support/program.h"

namespace ui = platform::ui;

namespace {

// Drives the main window with real key and mouse events and menu triggers, and observes what
// follows: the windows that open, the boxes that are shown, the menus that pop up and the drags
// that start. SetUp swaps the popup and drag hooks for recorders, so neither a menu nor a drag
// takes over the event loop during a test. Most tests open the fixture database, pick a tree node
// with Show to fill the list, act on it and compare RecordWindows() with the expected lines. Boxes
// are answered from the responder, whose answers must be queued before the action that needs them.
const QString kNotSelected = QStringLiteral("データが選択されていません。");

// The cells are name, Object_ID and text. DIV therefore lists four rows, M_DIV three, R_DIV one
// and CATEGORY none, which the tests below count on.
const std::vector<testsupport::TableRows> kTables{
    {QStringLiteral("Main"),
     {{QStringLiteral("Alpha"), QStringLiteral("M-000101-001"), QStringLiteral("first")},
      {QStringLiteral("Beta"), QStringLiteral("M-000101-002"), QStringLiteral("second")},
      {QStringLiteral("Gamma"), QStringLiteral("M-000101-003"), QStringLiteral("third")}}},
    {QStringLiteral("RefDoc"),
     {{QStringLiteral("Doc1"), QStringLiteral("R-000101-001"), QStringLiteral("text")}}},
};

// Handling one event may post others, so a single pass may leave work behind. Several passes let
// such chains finish.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// One call of the main window's popup hook; the position is in global coordinates.
struct Popup {
    QMenu* menu;
    QPoint at;
};

class DataCommandsTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        gstrCurDir = dir();
        // The real handler is kept before it is replaced, because the context menu test calls it
        // at its end to show a menu for real.
        showPopup = form->popupMenu;
        form->popupMenu = [this](QMenu* menu, const QPoint& at) { popups.push_back({menu, at}); };
        // This hook belongs to the program and not to the form, so it outlives the test unless it
        // is reset.
        ui::SetDragStarter([this](QWidget*, const QString& text) { drags << text; });
        form->Show();
        Settle();
    }
    void TearDown() override {
        ProgramTest::TearDown();
        // The recorder captured this fixture, so it must not stay installed once the fixture is
        // destroyed.
        ui::SetDragStarter(nullptr);
    }

    void OpenFixture() { OpenKnowledgeBase(path(QStringLiteral("kb.mdb")), kTables); }
    // SetDataList fills the list for the selected node, so the selection has to come first.
    void Show(const QString& key) {
        form->tvwCategory->Select(key);
        form->SetDataList();
        Settle();
    }
    int RowOf(const QString& name) const {
        for (int r = 0; r < form->lsvData->Count(); ++r)
            if (form->lsvData->Text(r) == name) return r;
        // A missing row fails the test without stopping it, since a function that returns a value
        // cannot use the ASSERT macros. The caller then goes on with -1.
        ADD_FAILURE() << "no row " << name.toStdString();
        return -1;
    }
    // The point is in viewport coordinates, so mouse events that use it must go to the list's
    // viewport and not to the list itself.
    QPoint RowPoint(int row) const {
        return form->lsvData->visualRect(form->lsvData->model()->index(row, 0)).center();
    }

    // Every window but the main one as "class|caption|Object_ID|mode".
    static QStringList RecordWindows() {
        QStringList lines;
        for (ui::Form* f : ui::Forms::All()) {
            if (qobject_cast<frmMainMenu*>(f)) continue;
            // Only windows derived from RecordWindow have an Object_ID and a mode panel. Another
            // window, such as the file registration, ends in a single "?" and so has three parts
            // instead of four.
            auto* record = qobject_cast<RecordWindow*>(f);
            lines << f->className() + u'|' + f->Caption() + u'|' +
                         (record ? record->ObjectID() + u'|' + record->sbStatus->Text(1)
                                 : QStringLiteral("?"));
        }
        return lines;
    }
    static void CloseRecordWindows() {
        // The main window is spared because the next case of a table goes on using it.
        for (ui::Form* f : ui::Forms::All())
            if (!qobject_cast<frmMainMenu*>(f)) f->UnloadWithoutHandler();
        Settle();
    }
    QStringList MsgTexts() const {
        QStringList texts;
        for (const ui::BoxRecord& b : responder.msgBoxes()) texts << b.text + u'|' + b.title;
        return texts;
    }

    std::function<void(QMenu*, const QPoint&)> showPopup;
    std::vector<Popup> popups;
    QStringList drags;
};

// --- Opening the current row ---------------------------------------------------

TEST_F(DataCommandsTest, ViewingWithoutARowSaysNothingIsSelected) {
    OpenFixture();
    const auto enter = [](frmMainMenu* f) { QTest::keyClick(f->lsvData, Qt::Key_Return); };
    const auto menu = [](frmMainMenu* f) { f->mnuDataView->trigger(); };
    const struct {
        const char* name;
        QString node;
        std::function<void(frmMainMenu*)> act;
    } cases[] = {
        {"empty list, Enter", QStringLiteral("CATEGORY"), enter},
        {"empty list, keypad Enter", QStringLiteral("CATEGORY"),
         [](frmMainMenu* f) { QTest::keyClick(f->lsvData, Qt::Key_Enter); }},
        {"empty list, double click", QStringLiteral("CATEGORY"),
         [](frmMainMenu* f) {
             // The list is empty, so this point lies on no row and the double click has no item to
             // open.
             QTest::mouseDClick(f->lsvData->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
         }},
        {"empty list, menu", QStringLiteral("CATEGORY"), menu},
        // Rows, but none picked since the list was filled.
        {"no current row, Enter", QStringLiteral("M_DIV"), enter},
        {"no current row, menu", QStringLiteral("M_DIV"), menu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(c.node);
        // Cleared after the list is filled, so that only the boxes of the action itself are
        // counted.
        responder.clearRecords();
        responder.answerMsgBox(ui::mb::OK);
        c.act(form);
        const auto boxes = responder.msgBoxes();
        // This has to stop the test on a mismatch, as the next lines read the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, kNotSelected);
        EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX システム運用部"));
        EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);
        // The message replaces the opening; no window may appear besides it.
        EXPECT_TRUE(RecordWindows().isEmpty());
    }
}

TEST_F(DataCommandsTest, EnterOrDoubleClickOpensTheCurrentRowsItem) {
    OpenFixture();
    const struct {
        const char* name;
        QStringList selected;  // selected first; the last one becomes current
        bool doubleClick;
        QString window;
    } cases[] = {
        {"Enter on a definition",
         {QStringLiteral("Beta")},
         false,
         QStringLiteral("frmMainData|定義画面 - Beta|M-000101-002|表示モード")},
        {"Enter with several selected",
         {QStringLiteral("Alpha"), QStringLiteral("Gamma"), QStringLiteral("Beta")},
         false,
         QStringLiteral("frmMainData|定義画面 - Beta|M-000101-002|表示モード")},
        {"double click on a document",
         {QStringLiteral("Doc1")},
         true,
         QStringLiteral("frmRefDoc|文献画面-Doc1|R-000101-001|表示モード")},
        {"double click with several selected",
         {QStringLiteral("Alpha"), QStringLiteral("Gamma")},
         true,
         QStringLiteral("frmMainData|定義画面 - Gamma|M-000101-003|表示モード")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // DIV lists definitions and documents together, so one node serves all the cases.
        Show(QStringLiteral("DIV"));
        for (const QString& name : c.selected) form->lsvData->SetSelected(RowOf(name), true);
        // The last name selected decides. With Alpha, Gamma and Beta selected in that order Beta
        // is opened, although it is neither the first nor the last of them in the list.
        const int current = RowOf(c.selected.back());
        if (c.doubleClick) {
            // With several selected, a double click on one of them keeps them.
            QTest::mouseDClick(form->lsvData->viewport(), Qt::LeftButton, {}, RowPoint(current));
        } else {
            // The key acts on the current row, so it is set explicitly. A double click brings its
            // own position and needs no such step.
            form->lsvData->SetCurrentRow(current);
            QTest::keyClick(form->lsvData, Qt::Key_Return);
        }
        // One line is expected even with several rows selected: the command opens the current
        // item, not the whole selection.
        EXPECT_EQ(RecordWindows(), QStringList{c.window});
        EXPECT_TRUE(responder.records().empty());
        CloseRecordWindows();
    }
}

// The failure is raised below the key handler and reported by ShowData. The handler adds no box of
// its own, and no half-opened window stays behind.
TEST_F(DataCommandsTest, AFailureWhileShowingIsReportedOnceByShowData) {
    OpenFixture();
    Show(QStringLiteral("M_DIV"));
    form->lsvData->SetCurrentRow(0);
    // Taken away only after the list is filled, because filling it reads the same recordset.
    grsMain = nullptr;
    responder.answerMsgBox(ui::mb::OK);
    QTest::keyClick(form->lsvData, Qt::Key_Return);
    EXPECT_EQ(MsgTexts(), QStringList{ReportErrorText(platform::errnum::ObjectNotSet,
                                                      QStringLiteral("ShowData")) +
                                      u'|' + title::Failure});
    EXPECT_TRUE(RecordWindows().isEmpty());
}

// --- Registrations -------------------------------------------------------------

TEST_F(DataCommandsTest, InsertKeysAndEntryMenusOpenTheRegistrationOfTheirKind) {
    OpenFixture();
    Show(QStringLiteral("M_DIV"));
    // Shift alone is what leads to the document registration. Shift together with Ctrl or Alt
    // opens the definition registration, just as Insert without a modifier does.
    const struct {
        const char* name;
        std::function<void(frmMainMenu*)> act;
        QString window;  // class; empty for none
    } cases[] = {
        {"Insert", [](frmMainMenu* f) { QTest::keyClick(f->lsvData, Qt::Key_Insert); },
         QStringLiteral("frmMainData")},
        {"Shift+Insert",
         [](frmMainMenu* f) { QTest::keyClick(f->lsvData, Qt::Key_Insert, Qt::ShiftModifier); },
         QStringLiteral("frmRefDoc")},
        {"Ctrl+Insert",
         [](frmMainMenu* f) { QTest::keyClick(f->lsvData, Qt::Key_Insert, Qt::ControlModifier); },
         QStringLiteral("frmMainData")},
        {"Ctrl+Shift+Insert",
         [](frmMainMenu* f) {
             QTest::keyClick(f->lsvData, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
         },
         QStringLiteral("frmMainData")},
        {"Alt+Shift+Insert",
         [](frmMainMenu* f) {
             QTest::keyClick(f->lsvData, Qt::Key_Insert, Qt::AltModifier | Qt::ShiftModifier);
         },
         QStringLiteral("frmMainData")},
        {"定義データ(&M)", [](frmMainMenu* f) { f->mnuEntryMain->trigger(); },
         QStringLiteral("frmMainData")},
        {"文献データ(&R)", [](frmMainMenu* f) { f->mnuEntryRefDoc->trigger(); },
         QStringLiteral("frmRefDoc")},
        // The file registration window, which has no modes; the menu ends link mode.
        {"ファイルデータ(&Ｆ)", [](frmMainMenu* f) { f->mnuEntryRefFile->trigger(); },
         QStringLiteral("frmRefFileEntry")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since the file registration switches it off and the others have
        // to be seen leaving it on.
        gblnLinkMode = true;
        c.act(form);
        const QStringList windows = RecordWindows();
        if (c.window == QLatin1String("frmRefFileEntry")) {
            EXPECT_EQ(windows,
                      QStringList{QStringLiteral("frmRefFileEntry|ファイルデータ登録画面|?")});
            EXPECT_FALSE(gblnLinkMode);
        } else {
            // The parts are read by index below, so there must be exactly one window to split.
            // They are class, caption, Object_ID and mode.
            ASSERT_EQ(windows.size(), 1);
            const QStringList parts = windows[0].split(u'|');
            EXPECT_EQ(parts[0], c.window);
            const QString kind = c.window == QLatin1String("frmRefDoc") ? QStringLiteral("R-")
                                                                        : QStringLiteral("M-");
            // A new item gets its ID when the window opens. The value is not fixed here, so only
            // its kind and its length are compared.
            EXPECT_TRUE(parts[2].startsWith(kind)) << parts[2].toStdString();
            // An ID such as M-000101-001 has 1 + 1 + 6 + 1 + 3 = 12 characters.
            EXPECT_EQ(parts[2].size(), 12);
            EXPECT_EQ(parts[3], QStringLiteral("登録モード"));
            EXPECT_TRUE(gblnLinkMode);  // only the file registration ends it
        }
        EXPECT_TRUE(responder.records().empty());
        // Each case expects a single window, so those of this one must go before the next starts.
        CloseRecordWindows();
    }
}

// --- Closing all record windows ------------------------------------------------

TEST_F(DataCommandsTest, CloseAllClosesEveryRecordWindowAndKeepsTheMainWindow) {
    OpenFixture();
    // Two windows in view mode and one registration make up the three that are counted below.
    ShowData(QStringLiteral("M-000101-001"));
    ShowData(QStringLiteral("R-000101-001"));
    form->mnuEntryMain->trigger();
    ASSERT_NE(SharedMainDataForm(), nullptr);
    // Text typed into the registration window gives it something to lose, which is what makes it
    // ask before it closes. The two view windows close without a question.
    SharedMainDataForm()->txtFields[0].SetText(QStringLiteral("New"));
    ASSERT_EQ(RecordWindows().size(), 3);

    responder.answerMsgBox(ui::mb::No);  // the registration window asks
    form->mnuDataCloseAll->trigger();
    // The windows are looked at only after the events that the closing may have posted are
    // handled.
    Settle();

    EXPECT_EQ(MsgTexts(), QStringList{QStringLiteral("現在のデータを登録しますか。|LORIVEX")});
    EXPECT_TRUE(RecordWindows().isEmpty());
    EXPECT_TRUE(form->isLoaded());
    EXPECT_TRUE(form->isVisible());
}

// --- Before a database is open -------------------------------------------------

TEST_F(DataCommandsTest, WithoutADatabaseTheListAndTheTreeDoNothing) {
    // An empty tree is the sign that no database is open, the condition that this whole test rests
    // on.
    ASSERT_EQ(form->tvwCategory->Count(), 0);
    QTest::mouseClick(form->lsvData->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    QTest::mouseClick(form->tvwCategory->viewport(), Qt::RightButton, {}, QPoint(20, 20));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {Qt::Key_Insert, Qt::NoModifier},
        {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Return, Qt::NoModifier},
        {Qt::Key_Delete, Qt::NoModifier},
    };
    // The results are checked once after all the clicks and keys: a single popup, window or box
    // from any of them would show.
    for (const auto& k : keys) QTest::keyClick(form->lsvData, k.key, k.modifiers);
    EXPECT_TRUE(popups.empty());
    EXPECT_TRUE(RecordWindows().isEmpty());
    EXPECT_TRUE(responder.records().empty());

    // Nor does a row put there by hand give anything to drag.
    form->lsvData->AddRow(QStringLiteral("Alpha"),
                          {QStringLiteral("定義"), QStringLiteral("M-000101-001")});
    form->lsvData->SetCurrentRow(0);
    // mimeData hands a new object to its caller, so the pointer takes ownership. The row set by
    // hand is current, yet without a database it yields nothing.
    const std::unique_ptr<QMimeData> data(form->lsvData->listModel()->mimeData({}));
    EXPECT_EQ(data, nullptr);
}

// --- Context menus -------------------------------------------------------------

TEST_F(DataCommandsTest, RightClickShowsTheMenuOfTheListOrTheTreeAtTheMouse) {
    OpenFixture();
    Show(QStringLiteral("M_DIV"));
    ui::TreeView* tree = form->tvwCategory;
    // The row is Beta, and the node R_DIV is deliberately not the selected one, so a right click
    // that moved the selection would be noticed.
    const QPoint onRow = RowPoint(1);
    const QPoint onNode = tree->visualItemRect(tree->item(QStringLiteral("R_DIV"))).center();
    const struct {
        const char* name;
        QWidget* target;
        Qt::MouseButton button;
        QPoint at;
        QMenu* menu;  // nullptr: no menu
    } cases[] = {
        {"list, right", form->lsvData->viewport(), Qt::RightButton, onRow, form->mnuData},
        {"list, left", form->lsvData->viewport(), Qt::LeftButton, onRow, nullptr},
        {"list, middle", form->lsvData->viewport(), Qt::MiddleButton, onRow, nullptr},
        {"tree, right", tree->viewport(), Qt::RightButton, onNode, form->mnuCategory},
        {"tree, right twice", tree->viewport(), Qt::RightButton, onNode, form->mnuCategory},
        {"tree, middle", tree->viewport(), Qt::MiddleButton, onNode, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that one click is matched with at most one menu.
        popups.clear();
        QTest::mouseClick(c.target, c.button, {}, c.at);
        if (!c.menu) {
            EXPECT_TRUE(popups.empty());
            continue;
        }
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].menu, c.menu);
        // The click is given in the coordinates of the target widget, while the hook receives
        // screen coordinates.
        EXPECT_EQ(popups[0].at, c.target->mapToGlobal(c.at));
        // The category commands act on the selected node, not on the one clicked.
        EXPECT_EQ(tree->SelectedKey(), QStringLiteral("M_DIV"));
        // Three rows are those of M_DIV. Had the click switched to R_DIV, the refreshed list would
        // hold one.
        EXPECT_EQ(form->lsvData->Count(), 3);
    }
    EXPECT_TRUE(responder.records().empty());

    // The menu is shown without waiting for a choice.
    showPopup(form->mnuData, form->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(form->mnuData->isVisible());
    // This menu is really on screen, unlike the recorded ones, and is taken down before the test
    // ends.
    form->mnuData->hide();
}

TEST_F(DataCommandsTest, TheConsoleKeyOnTheTreeOnlyAsksForACommand) {
    OpenFixture();
    Show(QStringLiteral("M_DIV"));
    form->lsvData->SetCurrentRow(0);
    // Delete in the list deletes (tests/records/deletion_test.cpp); Delete and
    // Insert on the tree run the category commands: tests/categories. The
    // console's commands: tests/console.
    responder.answerInputBox(QString());  // Cancel
    // The cancelled input is treated like an unknown command and answered with a message, so a
    // second answer is needed after the one for the input box.
    responder.answerMsgBox(ui::mb::OK);
    QTest::keyClick(form->tvwCategory, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(form->lsvData->Count(), 3);
    EXPECT_EQ(form->tvwCategory->SelectedKey(), QStringLiteral("M_DIV"));
    EXPECT_TRUE(RecordWindows().isEmpty());
    // The order matters as well as the number: first the input box, then the message about the
    // command. The list, the selection and the windows stay as they were.
    ASSERT_EQ(responder.records().size(), 2u);
    EXPECT_EQ(responder.records()[0].kind, ui::BoxRecord::Kind::InputBox);
    EXPECT_EQ(responder.records()[1].text, QStringLiteral("入力されたコマンドは無効です。"));
}

// --- Drag and selection ----------------------------------------------------------

TEST_F(DataCommandsTest, DraggingARowCarriesTheCurrentRowsObjectID) {
    OpenFixture();
    const struct {
        const char* name;
        QStringList selected;  // before the press
        QString pressed;
        QString id;
    } cases[] = {
        {"one row", {}, QStringLiteral("Beta"), QStringLiteral("M-000101-002")},
        {"several selected, pressed on the last",
         {QStringLiteral("Alpha"), QStringLiteral("Gamma")},
         QStringLiteral("Gamma"),
         QStringLiteral("M-000101-003")},
        {"several selected, pressed on the middle",
         {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")},
         QStringLiteral("Beta"),
         QStringLiteral("M-000101-002")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Show(QStringLiteral("M_DIV"));
        // Selecting before the press makes the row under the mouse part of a larger selection,
        // where the ID of the pressed row must win over the others.
        for (const QString& name : c.selected) form->lsvData->SetSelected(RowOf(name), true);
        drags.clear();
        const QPoint from = RowPoint(RowOf(c.pressed));
        QWidget* viewport = form->lsvData->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        // The view takes the first move with the button down as the start of
        // a drag and starts it on the next one past the drag distance.
        const QPoint step(QApplication::startDragDistance() + 5, 0);
        QTest::mouseMove(viewport, from + step);
        QTest::mouseMove(viewport, from + step * 2);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, from);
        // One entry means that the drag was started once, and with a single ID however many rows
        // were selected.
        EXPECT_EQ(drags, QStringList{c.id});
        // Pressing on a selected row keeps the selection at two or three rows. In the case with
        // nothing selected the press itself selects one, hence the lower bound of 1.
        EXPECT_EQ(form->lsvData->SelectedCount(), std::max<int>(1, c.selected.size()));
    }

    // Plain text only, and nothing from an empty list.
    const std::unique_ptr<QMimeData> data(form->lsvData->listModel()->mimeData({}));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(data->text(), QStringLiteral("M-000101-002"));
    Show(QStringLiteral("CATEGORY"));
    // The list of CATEGORY has no rows and so no current one, which gives a null pointer instead
    // of empty data.
    EXPECT_EQ(std::unique_ptr<QMimeData>(form->lsvData->listModel()->mimeData({})), nullptr);
}

TEST_F(DataCommandsTest, CheckMultiSelectNeedsTwoSelectedRows) {
    OpenFixture();
    Show(QStringLiteral("M_DIV"));
    const struct {
        std::vector<int> rows;
        bool multi;
    } cases[] = {
        {{}, false},    {{0}, false},   {{2}, false},      {{0, 1}, true},
        {{0, 2}, true}, {{1, 2}, true}, {{0, 1, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.rows));
        // The selection adds up from case to case, so without this the single row 2 would follow
        // row 0 and count as two.
        form->lsvData->clearSelection();
        for (int row : c.rows) form->lsvData->SetSelected(row, true);
        // The rows need not be adjacent: 0 and 2 count as a multiple selection just as 0 and 1 do.
        EXPECT_EQ(form->CheckMultiSelect(), c.multi);
    }
    // All three rows were selected in the last case. Refilling the list with nothing has to end
    // that selection too.
    Show(QStringLiteral("CATEGORY"));
    EXPECT_FALSE(form->CheckMultiSelect());
}

}  // namespace
