// The main window: menus, status bar, layout, splitter, hints, leaving, and
// the two file commands.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/globals.h"
#include "app/reporterror.h"
#include "app/titles.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/command.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/pump.h"
#include "platform/ui/responder.h"
#include "platform/ui/twips.h"
#include "support/layoutcheck.h"
#include "support/program.h"
#include "support/recordtest.h"

namespace ui = platform::ui;

namespace {

// Both file commands must hand this exact string to their dialog; the two File menu tests compare
// it character for character, half-width katakana included.
const QString kFilter = QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)|*.mdb");

// Delivers a mouse event straight to one widget, past the event queue, so its handler has finished
// when this returns. The position is in the target's own coordinates; the global one is worked out
// from it.
void SendMouse(QWidget* target, QEvent::Type type, QPoint pos,
               Qt::MouseButton button = Qt::LeftButton) {
    // Qt reports the buttons still down separately from the button that caused the event. A
    // release therefore holds nothing, a press or a default move holds the left button, which
    // makes the move a drag, and NoButton gives a plain hover.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || button == Qt::NoButton
                                      ? Qt::NoButton
                                      : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Handling one event may post another, such as a resize that asks for a new layout, so several
// rounds are run. Nothing here waits for time to pass; only events already due are handled.
void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Geometry in pixels against a value in twips, one pixel of rounding allowed.
void ExpectX(int pixels, double twips, const char* what) {
    // The widgets can only sit on whole pixels while the rules are fractions of twips, so an exact
    // comparison would fail on rounding alone.
    EXPECT_NEAR(pixels, ui::TwipsToPixelsX(twips), 1) << what;
}
void ExpectY(int pixels, double twips, const char* what) {
    EXPECT_NEAR(pixels, ui::TwipsToPixelsY(twips), 1) << what;
}

class MainWindowTest : public testsupport::ProgramTest {
protected:
    // The base class supplies form and the test's own folder. The current folder is pointed there
    // before the window shows, because the file command tests expect the dialogs to start in
    // gstrCurDir.
    void SetUp() override {
        ProgramTest::SetUp();
        gstrCurDir = dir();
        form->Show();
        Settle();
    }
    // The end hook is set through a static call and so outlives a test. It is taken out here, or
    // the next test would still run a lambda that refers to variables of this one.
    void TearDown() override {
        ProgramTest::TearDown();
        ui::Forms::SetEndHook(nullptr);
    }
};

// --- Menus and status bar ------------------------------------------------------

// One line per menu and item in menu-bar order: parent, name, caption ("—"
// for a separator) and whether it is enabled.
QStringList MenuLines(const QString& parent, const QList<QAction*>& actions) {
    QStringList lines;
    for (QAction* a : actions) {
        // A submenu is reached through an action that stands for it, but the name is carried by
        // the QMenu itself, so the name is read from there. Captions and the enabled state come
        // from the action in both cases.
        const bool isMenu = a->menu() != nullptr;
        const QString name = isMenu ? a->menu()->objectName() : a->objectName();
        const QString caption = a->isSeparator() ? QStringLiteral("—") : a->text();
        lines << parent + QLatin1Char('|') + name + QLatin1Char('|') + caption +
                     (a->isEnabled() ? QStringLiteral("|on") : QStringLiteral("|off"));
        // The children follow their parent's line at once, with the parent's name as their prefix.
        // That is why the three mnuEntry items stand between mnuEntry and mnuDataView in the
        // expected list.
        if (isMenu) lines << MenuLines(name, a->menu()->actions());
    }
    return lines;
}

TEST_F(MainWindowTest, MenuBarHasEveryItemInOrderWithItsStartState) {
    // The state on each line is the action's own. An item may read "on" beneath a menu that reads
    // "off", as mnuDataView does under mnuData: greying the menu is enough to keep its items out
    // of reach.
    const QStringList expected{
        QStringLiteral("|mnuFile|ファイル(&F)|on"),
        QStringLiteral("mnuFile|mnuFileNew|新規データベース作成(&N)|on"),
        QStringLiteral("mnuFile|mnuFileOpen|既存データベース展開(&O)|on"),
        QStringLiteral("mnuFile|mnuFileRecent|最近使ったデータベース(&R)|off"),
        QStringLiteral("mnuFile|mnuFileLine|—|on"),
        QStringLiteral("mnuFile|mnuEnd|システム終了(&E)|on"),
        QStringLiteral("|mnuData|データ(&D)|off"),
        QStringLiteral("mnuData|mnuDataUndo|元に戻す(&U)|off"),
        QStringLiteral("mnuData|mnuDataRedo|やり直し(&Y)|off"),
        QStringLiteral("mnuData|mnuDataUndoLine|—|on"),
        QStringLiteral("mnuData|mnuEntry|新規データ登録(&E)|on"),
        QStringLiteral("mnuEntry|mnuEntryMain|定義データ(&M)|on"),
        QStringLiteral("mnuEntry|mnuEntryRefDoc|文献データ(&R)|on"),
        QStringLiteral("mnuEntry|mnuEntryRefFile|ファイルデータ(&Ｆ)|on"),
        QStringLiteral("mnuData|mnuDataView|データ表示(&V)|on"),
        QStringLiteral("mnuData|mnuDataCategoryDelete|分類を解除(&C)|on"),
        QStringLiteral("mnuData|mnuDataCloseAll|全画面を閉じる(&A)|on"),
        QStringLiteral("mnuData|mnuDataLine|—|on"),
        QStringLiteral("mnuData|mnuDataDelete|データ削除(&D)|on"),
        QStringLiteral("|mnuCategory|カテゴリ(&C)|off"),
        QStringLiteral("mnuCategory|mnuCategoryEntry|新規カテゴリ登録(&E)|on"),
        QStringLiteral("mnuCategory|mnuCategoryDelete|カテゴリ削除(&D)|on"),
        QStringLiteral("mnuCategory|mnuCategoryRename|名称変更(&R)|on"),
        QStringLiteral("|mnuFind|検索(&F)|off"),
        QStringLiteral("mnuFind|mnuFindName|全文検索(&D)|on"),
        QStringLiteral("|mnuTool|ツール(&T)|off"),
        QStringLiteral("mnuTool|mnuToolBackup|バックアップの作成(&B)|on"),
        QStringLiteral("mnuTool|mnuToolRestore|バックアップから復元(&R)...|on"),
        QStringLiteral("mnuTool|mnuToolCheck|データベースの検査と修復(&C)|on"),
        QStringLiteral("mnuTool|mnuToolTrash|ごみ箱(&T)|on"),
        QStringLiteral("mnuTool|mnuToolBackupFolder|バックアップ先の変更(&F)...|on"),
        QStringLiteral("|mnuInfo|情報(&I)|on"),
        QStringLiteral("mnuInfo|mnuInfoLink|データリンク状況の表示(&L)|off"),
        QStringLiteral("mnuInfo|mnuInfoCategory|データ分類状況の表示(&C)|off"),
        QStringLiteral("mnuInfo|mnuInfoEntry|データ登録状況の表示(&E)|off"),
        QStringLiteral("mnuInfo|mnuInfoLine|—|on"),
        QStringLiteral("mnuInfo|mnuInfoReadme|Readme.txt (&R)|on"),
        QStringLiteral("mnuInfo|mnuInfoRef|機能仕様書.txt (&F)|on"),
        QStringLiteral("mnuInfo|mnuInfoSystem|システム情報 (&S)|on"),
    };
    // The top level has no parent name, so its lines begin with the bar. Comparing whole lists
    // makes a missing, additional or moved item fail just as a wrong caption does.
    EXPECT_EQ(MenuLines(QString(), form->menuBar->actions()), expected);

    // The members other parts of the program switch are the items of those names.
    const std::vector<std::pair<QObject*, const char*>> members{
        {form->mnuFile, "mnuFile"},
        {form->mnuFileNew, "mnuFileNew"},
        {form->mnuFileOpen, "mnuFileOpen"},
        {form->mnuFileRecent, "mnuFileRecent"},
        {form->mnuFileLine, "mnuFileLine"},
        {form->mnuEnd, "mnuEnd"},
        {form->mnuData, "mnuData"},
        {form->mnuDataUndo, "mnuDataUndo"},
        {form->mnuDataRedo, "mnuDataRedo"},
        {form->mnuDataUndoLine, "mnuDataUndoLine"},
        {form->mnuEntry, "mnuEntry"},
        {form->mnuEntryMain, "mnuEntryMain"},
        {form->mnuEntryRefDoc, "mnuEntryRefDoc"},
        {form->mnuEntryRefFile, "mnuEntryRefFile"},
        {form->mnuDataView, "mnuDataView"},
        {form->mnuDataCategoryDelete, "mnuDataCategoryDelete"},
        {form->mnuDataCloseAll, "mnuDataCloseAll"},
        {form->mnuDataLine, "mnuDataLine"},
        {form->mnuDataDelete, "mnuDataDelete"},
        {form->mnuCategory, "mnuCategory"},
        {form->mnuCategoryEntry, "mnuCategoryEntry"},
        {form->mnuCategoryDelete, "mnuCategoryDelete"},
        {form->mnuCategoryRename, "mnuCategoryRename"},
        {form->mnuFind, "mnuFind"},
        {form->mnuFindName, "mnuFindName"},
        {form->mnuTool, "mnuTool"},
        {form->mnuToolCheck, "mnuToolCheck"},
        {form->mnuToolTrash, "mnuToolTrash"},
        {form->mnuInfo, "mnuInfo"},
        {form->mnuInfoLink, "mnuInfoLink"},
        {form->mnuInfoCategory, "mnuInfoCategory"},
        {form->mnuInfoEntry, "mnuInfoEntry"},
        {form->mnuInfoLine, "mnuInfoLine"},
        {form->mnuInfoReadme, "mnuInfoReadme"},
        {form->mnuInfoRef, "mnuInfoRef"},
        {form->mnuInfoSystem, "mnuInfoSystem"},
    };
    // Menus and plain actions share the table as QObject pointers, which is all that objectName
    // needs. The null check is an ASSERT because the next line dereferences the member.
    for (const auto& [member, name] : members) {
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(member->objectName(), QString::fromLatin1(name));
    }
}

TEST_F(MainWindowTest, StatusBarHasFourKeyedPanels) {
    ui::StatusBar* sb = form->sbStatus;
    // Panels are counted from 1, so the valid numbers are 1 to 4. The test stops here on another
    // count, since the later lines use each of these panels.
    ASSERT_EQ(sb->PanelCount(), 4);
    EXPECT_EQ(sb->Panel(QStringLiteral("Status")), sb->Panel(1));
    EXPECT_EQ(sb->Panel(QStringLiteral("Date")), sb->Panel(3));
    EXPECT_EQ(sb->Panel(QStringLiteral("Time")), sb->Panel(4));

    // The date is computed when the table is built, with the same formatter the panel is expected
    // to use. The time panel has a null text, which means that its text is not compared in the
    // loop.
    const struct {
        int index;
        QString text;
        QString toolTip;
    } panels[] = {
        {1, QStringLiteral("展開されているデータベースはありません。"),
         QStringLiteral("システムの状態を表示します。")},
        {2, QStringLiteral("表示データ数 ： "),
         QStringLiteral("現在表示されているデータ数を表示します。")},
        {3, ui::StatusBar::DateText(QDateTime::currentDateTime()),
         QStringLiteral("全体の日付を表示します。")},
        {4, QString(), QStringLiteral("現在の時刻を表示します。")},
    };
    for (const auto& p : panels) {
        SCOPED_TRACE(p.index);
        // The test is for null and not for empty: an empty but non-null text in the table would
        // still be compared.
        if (!p.text.isNull()) {
            EXPECT_EQ(sb->Text(p.index), p.text);
        }
        EXPECT_EQ(sb->Panel(p.index)->toolTip(), p.toolTip);
    }

    // The clock panels show now (the second may turn while we look).
    const QString before = ui::StatusBar::TimeText(QDateTime::currentDateTime());
    // The refresh is placed between two readings of the clock, so a panel showing either reading
    // passes. If the second turns from 07 to 08 meanwhile, both 07 and 08 are accepted.
    sb->RefreshClock();
    const QString after = ui::StatusBar::TimeText(QDateTime::currentDateTime());
    EXPECT_TRUE(sb->Text(4) == before || sb->Text(4) == after) << sb->Text(4).toStdString();

    EXPECT_NEAR(sb->Panel(2)->width(), ui::TwipsToPixelsX(2000), 1);
    EXPECT_NEAR(sb->Panel(3)->width(), ui::TwipsToPixelsX(1200), 1);
    EXPECT_NEAR(sb->Panel(4)->width(), ui::TwipsToPixelsX(1200), 1);
    EXPECT_GT(sb->Panel(1)->width(), sb->Panel(2)->width());  // takes what the others leave
}

TEST_F(MainWindowTest, ControlsCarryTheirNamesAndTellWhatTheyAre) {
    const struct {
        QWidget* control;
        const char* name;
        QString accessibleName;
    } controls[] = {
        {form->tvwCategory, "tvwCategory", QStringLiteral("分類ツリー")},
        {form->lsvData, "lsvData", QStringLiteral("データ一覧")},
        {form->sbStatus, "sbStatus", QStringLiteral("状態表示")},
        {form->pgbMain, "pgbMain", QStringLiteral("読み込みの進み具合")},
    };
    // The object name is the program's handle for the control and the accessible name is what a
    // screen reader speaks. Both are checked, because changing one does not change the other.
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.control->objectName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.control->accessibleName(), c.accessibleName);
        // The name in the program is never what assistive technology hears.
        EXPECT_EQ(c.control->accessibleDescription(), QString());
    }
    EXPECT_EQ(form->Caption(), QStringLiteral("LORIVEX メイン画面"));
    EXPECT_EQ(form->imgSplitter->objectName(), QStringLiteral("imgSplitter"));
    EXPECT_EQ(form->picSplitter->objectName(), QStringLiteral("picSplitter"));
    // Both widgets exist from the start but stay hidden: the splitter bar appears only during a
    // drag, and the progress bar is not shown while nothing is loading.
    EXPECT_FALSE(form->pgbMain->isVisible());
    EXPECT_FALSE(form->picSplitter->isVisible());

    QStringList headers;
    for (int c = 0; c < form->lsvData->ColumnCount(); ++c)
        headers << form->lsvData->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("名称"), QStringLiteral("種別"),
                                    QStringLiteral("ＩＤ"), QStringLiteral("下位分類")}));
    // Only the order of the widths is fixed, not their values: the first column is wider than each
    // of the others, and the second is narrower than the third and the fourth. Nothing is said
    // about the last two against each other.
    for (int c = 1; c < 4; ++c) {
        EXPECT_GT(form->lsvData->columnWidth(0), form->lsvData->columnWidth(c));
        if (c > 1) {
            EXPECT_LT(form->lsvData->columnWidth(1), form->lsvData->columnWidth(c));
        }
    }
}

// --- Layout --------------------------------------------------------------------

// The rules see the area between menu bar and status bar grown by the room
// they keep for the frame and the bars: 50 twips across, 695 down.
double RuleWidth(const frmMainMenu* form) {
    // The client widget is found by its object name and used without a null check, so that name
    // has to stay. At 15 twips a pixel, a client 790 pixels wide gives 11850 + 50 = 11900.
    return ui::PixelsToTwipsX(form->findChild<QWidget*>(QStringLiteral("client"))->width()) + 50;
}
// Layout checks take their height from here and not from the window, so a taller menu bar or
// status bar shrinks the client and the expected values follow. At 15 twips a pixel, 520 pixels
// give 7800 + 695 = 8495.
double RuleHeight(const frmMainMenu* form) {
    return ui::PixelsToTwipsY(form->findChild<QWidget*>(QStringLiteral("client"))->height()) + 695;
}

TEST_F(MainWindowTest, FirstShowsAtItsOuterSize) {
    // The 12000 by 9000 twips include the window frame, hence frameGeometry and not geometry. No
    // rounding is allowed here, as both sides go through the same conversion.
    EXPECT_EQ(form->frameGeometry().width(), ui::TwipsToPixelsX(12000));
    EXPECT_EQ(form->frameGeometry().height(), ui::TwipsToPixelsY(9000));
    EXPECT_TRUE(testsupport::ControlsOutsideTheArea(form).isEmpty())
        << testsupport::ControlsOutsideTheArea(form).join(QLatin1Char('\n')).toStdString();
}

TEST_F(MainWindowTest, PanesFollowTheAreaTheyLiveIn) {
    // The list starts at the opening size, goes down to the least size, then up, and ends with a
    // tall narrow and a low wide window, so that width and height are seen to act independently.
    // Each size follows from the one before in the same window.
    const struct {
        double width, height;
    } sizes[] = {{12000, 9000}, {8000, 6000}, {15000, 11000}, {8000, 14000}, {20000, 6000}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.width << "x" << s.height);
        ui::ResizeWindowTwips(form, s.width, s.height);
        Settle();
        // A window takes whole pixels only, so its size read back in twips may miss the request by
        // up to one pixel's worth.
        EXPECT_NEAR(ui::WindowWidthTwips(form), s.width, ui::PixelsToTwipsX(1));
        EXPECT_NEAR(ui::WindowHeightTwips(form), s.height, ui::PixelsToTwipsY(1));
        // These are read after the resize has settled; values taken earlier would describe the
        // previous size.
        const double w = RuleWidth(form);
        const double h = RuleHeight(form);

        const QRect tree = form->tvwCategory->geometry();
        ExpectX(tree.x(), 50, "tree left");
        ExpectY(tree.y(), 50, "tree top");
        // With w = 12000 the tree runs from 50 to 3850, the grip starts at 3880 and the list runs
        // from 3920 to 11820. The grip thus begins in the gap between the two panes, whatever the
        // width.
        ExpectX(tree.width(), w / 3 - 200, "tree width");
        ExpectY(tree.height(), h - 1000, "tree height");
        const QRect list = form->lsvData->geometry();
        ExpectX(list.x(), w / 3 - 80, "list left");
        ExpectY(list.y(), 50, "list top");
        ExpectX(list.width(), w / 1.5 - 100, "list width");
        ExpectY(list.height(), h - 1000, "list height");
        ExpectX(form->imgSplitter->x(), w / 3 - 120, "grip left");
        ExpectY(form->imgSplitter->y(), 200, "grip top");
        const QRect bar = form->pgbMain->geometry();
        ExpectX(bar.x(), 50, "progress left");
        // The panes start at 50 and are h - 1000 high, so they end at h - 950. The progress bar
        // begins 50 twips above that edge and lies over the foot of the panes when it is shown.
        ExpectY(bar.y(), h - 1000, "progress top");
        ExpectX(bar.width(), w - 150, "progress width");
        EXPECT_TRUE(testsupport::ControlsOutsideTheArea(form).isEmpty())
            << testsupport::ControlsOutsideTheArea(form).join(QLatin1Char('\n')).toStdString();
    }
}

// Maximized, restored, and with a desktop font that makes the menu bar and
// the status bar taller: every control stays in sight.
TEST_F(MainWindowTest, EveryControlStaysInsideTheArea) {
    // The names of the controls that stick out are put in the message, together with the stage,
    // since the same check runs four times in this test.
    const auto inside = [this](const char* what) {
        const QStringList outside = testsupport::ControlsOutsideTheArea(form);
        EXPECT_TRUE(outside.isEmpty()) << what << "\n"
                                       << outside.join(QLatin1Char('\n')).toStdString();
    };
    form->showMaximized();
    Settle();
    // Without this the next check could pass on a window that was never maximized.
    ASSERT_TRUE(form->isMaximized());
    inside("maximized");
    form->showNormal();
    Settle();
    inside("restored");

    const QFont desktop = QApplication::font();
    // The height is noted before the font changes, as the later comparison needs the old value.
    const int statusHeight = form->sbStatus->height();
    QFont large = desktop;
    large.setPointSizeF(desktop.pointSizeF() * 2);
    QApplication::setFont(large);
    Settle();
    // The status bar must have grown by more than half, for example from 20 pixels to over 30.
    // This proves that the larger font reached the window; otherwise the two checks after it would
    // show nothing new.
    EXPECT_GT(form->sbStatus->height(), statusHeight * 3 / 2);
    inside("large font");
    ui::ResizeWindowTwips(form, 8000, 6000);
    Settle();
    inside("large font, least size");
    // The font belongs to the whole application and would carry over into later tests. The checks
    // since it was changed are EXPECTs, so a failure among them still reaches this line.
    QApplication::setFont(desktop);
}

TEST_F(MainWindowTest, TooSmallWindowSnapsBackToTheMinimum) {
    ui::ResizeWindowTwips(form, 5000, 3000);
    // At once, with no later pass of the layout to mend it: the status bar
    // has gone along to the new bottom, and the panes with it.
    EXPECT_EQ(form->sbStatus->geometry().bottom(), form->rect().bottom());
    EXPECT_TRUE(testsupport::ControlsOutsideTheArea(form).isEmpty())
        << testsupport::ControlsOutsideTheArea(form).join(QLatin1Char('\n')).toStdString();
    Settle();
    // Both dimensions were below the limit, so 5000 becomes 8000 and 3000 becomes 6000.
    EXPECT_NEAR(ui::WindowWidthTwips(form), 8000, ui::PixelsToTwipsX(1));
    EXPECT_NEAR(ui::WindowHeightTwips(form), 6000, ui::PixelsToTwipsY(1));

    // Only the dimension that is too small changes.
    ui::ResizeWindowTwips(form, 14000, 3000);
    Settle();
    EXPECT_NEAR(ui::WindowWidthTwips(form), 14000, ui::PixelsToTwipsX(1));
    EXPECT_NEAR(ui::WindowHeightTwips(form), 6000, ui::PixelsToTwipsY(1));
}

TEST_F(MainWindowTest, NothingIsLaidOutWhileMinimizedAndRestoringLaysOutAgain) {
    // SizeControls takes its argument by reference and may write to it, so a variable is needed
    // here and not a literal.
    double x = 4000;
    // The panes are first moved to a place that the one-third rule would not give at the opening
    // size. Had they been left at one third, a layout run while minimized might go unnoticed.
    form->SizeControls(x);
    form->setWindowState(Qt::WindowMinimized);
    ui::ResizeWindowTwips(form, 5000, 3000);
    Settle();
    // The bound of 7000 lies between the 5000 asked for and the minimum of 8000, so it tells the
    // two outcomes apart without depending on an exact size.
    EXPECT_LT(ui::WindowWidthTwips(form), 7000);  // not snapped while minimized
    ExpectX(form->tvwCategory->width(), 4000, "tree kept while minimized");

    // Leaving the minimized state must do both things that were held back: raise the window to its
    // minimum and lay out the panes by the rule, which drops the 4000 set by hand.
    form->setWindowState(Qt::WindowNoState);
    Settle();
    EXPECT_NEAR(ui::WindowWidthTwips(form), 8000, ui::PixelsToTwipsX(1));
    ExpectX(form->tvwCategory->width(), RuleWidth(form) / 3 - 200, "tree back at one third");
}

TEST_F(MainWindowTest, SplitterDragStaysWithinItsLimits) {
    // The window is not resized in this test, so the width is read once and holds for all the
    // cases.
    const double w = RuleWidth(form);
    // Two limits apply. The bar follows the pointer between 500 and w - 500, while the panes keep
    // to 1500 and w - 1500. So a pointer at 1000 draws the bar at 1000, yet the drop leaves the
    // tree 1500 wide.
    const struct {
        const char* name;
        double pointer;  // where the pointer goes, from the area's left edge
        double bar;      // where the bar is drawn meanwhile
        double tree;     // tree width after the drop
    } cases[] = {
        {"far left", 100, 500, 1500},
        {"near left", 1000, 1000, 1500},
        {"middle", 5000, 5000, 5000},
        {"near right", w - 1000, w - 1000, w - 1500},
        {"far right", w - 100, w - 500, w - 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel* grip = form->imgSplitter;
        // The press alone shows the bar, exactly over the grip. Each case starts from where the
        // previous one dropped the grip, the first from the one-third layout.
        SendMouse(grip, QEvent::MouseButtonPress, QPoint(1, 1));
        EXPECT_TRUE(form->picSplitter->isVisible());
        EXPECT_EQ(form->picSplitter->x(), grip->x());
        ExpectX(form->picSplitter->width(), 75, "bar width");  // half the 150 of the grip
        // The event goes to the grip, so its x is relative to the grip. The grip's own position is
        // subtracted to turn a place in the area into one the handler can add back.
        SendMouse(grip, QEvent::MouseMove, QPoint(ui::TwipsToPixelsX(c.pointer) - grip->x(), 5));
        ExpectX(form->picSplitter->x(), c.bar, "bar during the drag");
        // The release is sent at the point of the press, far from where the pointer went. The
        // widths checked below can therefore only come from the last move, not from the position
        // of the release.
        SendMouse(grip, QEvent::MouseButtonRelease, QPoint(1, 1));
        EXPECT_FALSE(form->picSplitter->isVisible());

        ExpectX(form->tvwCategory->width(), c.tree, "tree width");
        // The grip's left edge equals the tree's width. With the tree starting at 50, the grip
        // begins 50 twips before the tree's right edge.
        ExpectX(grip->x(), c.tree, "grip left");
        ExpectX(form->lsvData->x(), c.tree + 100, "list left");
        // The list starts at tree + 100, so this width always ends it at w - 150. For a tree of
        // 5000 the list starts at 5100 and is w - 5250 wide.
        ExpectX(form->lsvData->width(), w - (c.tree + 250), "list width");
        EXPECT_EQ(form->lsvData->height(), form->tvwCategory->height());
        // After a drag the grip is level with the tree, unlike after a resize, where its top is at
        // 200 twips.
        EXPECT_EQ(grip->y(), form->tvwCategory->y());
        EXPECT_EQ(grip->height(), form->tvwCategory->height());
    }

    // A move without a press moves nothing.
    const int barBefore = form->picSplitter->x();
    // The bar is hidden but keeps its last position, so a handler that took a hover for a drag
    // would show up as a changed x.
    SendMouse(form->imgSplitter, QEvent::MouseMove, QPoint(30, 5), Qt::NoButton);
    EXPECT_EQ(form->picSplitter->x(), barBefore);
}

// A caller of the public SizeControls gets back the position the panes took.
TEST_F(MainWindowTest, SizeControlsWritesBackTheLimitedPosition) {
    // The upper limit depends on the width of the area, so the expected values for the right side
    // are built from it.
    const double w = RuleWidth(form);
    // The cases sit on and beside the limits: 1499 is raised to 1500 and 1500 is kept, w - 1500 is
    // kept and w - 1 is cut back to it. The 4000 in the middle passes through unchanged.
    const struct {
        double given, kept;
    } cases[] = {{0, 1500},    {1499, 1500},         {1500, 1500},
                 {4000, 4000}, {w - 1500, w - 1500}, {w - 1, w - 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        // The call overwrites its argument, so the case's value is copied first and stays intact
        // for the comparison.
        double x = c.given;
        form->SizeControls(x);
        // The written-back value is compared as a double in twips: it must be the limit itself,
        // not a value that went through whole pixels. Only the tree's width is allowed a pixel of
        // rounding.
        EXPECT_DOUBLE_EQ(x, c.kept);
        ExpectX(form->tvwCategory->width(), c.kept, "tree width");
    }
}

TEST_F(MainWindowTest, MouseOverTheListOrTheTreeShowsItsHint) {
    const struct {
        QAbstractScrollArea* pane;
        QString hint;
    } cases[] = {
        {form->lsvData, QStringLiteral("ドラック＆ドロップでデータをカテゴリに登録できます。")},
        {form->tvwCategory, QStringLiteral("右クリックでカテゴリを追加できます。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pane->objectName().toStdString());
        // The panel is given another text first, so the hint can only have come from the move that
        // follows. For the tree this also wipes out the hint left by the list.
        form->sbStatus->SetText(QStringLiteral("Status"),
                                QStringLiteral("データベース (kb.mdb)が展開されています｡ "));
        // In a scroll area the mouse events arrive at the viewport, not at the pane itself, so
        // both the tracking flag and the move concern the viewport.
        EXPECT_TRUE(c.pane->viewport()->hasMouseTracking());  // no button needed
        SendMouse(c.pane->viewport(), QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
        EXPECT_EQ(form->sbStatus->Text(QStringLiteral("Status")), c.hint);
    }
}

// --- Leaving -------------------------------------------------------------------

// Another window with a closing question of its own.
class frmProbe : public ui::Form {
public:
    frmProbe() : Form(QStringLiteral("frmProbe")) {}
    bool unloadRan = false;

protected:
    // Only records that it ran and leaves the argument alone, so it does not object to closing.
    // The leaving test expects it not to run at all, whichever answer is given.
    void Form_Unload(int&) override { unloadRan = true; }
};

TEST_F(MainWindowTest, LeavingAsksOnceAndEndsEverythingOnlyOnOK) {
    const struct {
        const char* name;
        bool viaMenu;
        int answer;
    } cases[] = {
        {"menu, Cancel", true, ui::mb::Cancel},
        {"close box, Cancel", false, ui::mb::Cancel},
        {"menu, OK", true, ui::mb::OK},
        {"close box, OK", false, ui::mb::OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ended = false;
        // The hook tells the test that the program's end was reached. It is set anew for each
        // case, because it refers to a variable that lives only for one pass of the loop.
        ui::Forms::SetEndHook([&] { ended = true; });
        // Every pass ends by destroying the windows, so the main window is fetched again and the
        // fixture's form is not used here. The QPointer turns null if the window is deleted, which
        // the Cancel branch relies on.
        QPointer<frmMainMenu> main = ui::Forms::Instance<frmMainMenu>();
        main->Show();
        auto* probe = ui::Forms::Load<frmProbe>();
        probe->Show();
        // Whatever was recorded while the windows loaded is dropped, so the count below covers the
        // leaving alone.
        responder.clearRecords();

        responder.answerMsgBox(c.answer);
        if (c.viaMenu)
            main->mnuEnd->trigger();
        else
            main->close();

        const auto boxes = responder.msgBoxes();
        // One question only, by either route: the menu item and the close box must not each add
        // their own. The count is asserted because the first entry is read next.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, QStringLiteral("LORIVEXを終了しますか。"));
        EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX システム運用部"));
        EXPECT_EQ(boxes[0].buttons, ui::mb::OKCancel);
        // This holds for OK as well as Cancel: on OK the other windows go without being asked.
        EXPECT_FALSE(probe->unloadRan);
        if (c.answer == ui::mb::OK) {
            EXPECT_TRUE(ended);
            EXPECT_EQ(ui::Forms::Count(), 0);
        } else {
            EXPECT_FALSE(ended);
            // On Cancel the window must still exist, and the lines below dereference it. The probe
            // has to survive too, so nothing may be unloaded before the answer is known.
            ASSERT_TRUE(main);
            EXPECT_TRUE(main->isLoaded());
            EXPECT_TRUE(main->isVisible());
            EXPECT_TRUE(probe->isLoaded());
        }
        // After Cancel the windows are still there and would be counted in the next case; after OK
        // there is nothing left to destroy.
        ui::Forms::DestroyAll();
        Settle();
    }
}

// --- File menu -----------------------------------------------------------------

TEST_F(MainWindowTest, NewDatabaseNeverTouchesAnExistingFile) {
    // These bytes are written to each existing file and read back afterwards, so even a file that
    // was opened and truncated would be noticed.
    const QByteArray kept("not a knowledge base\r\n");
    const struct {
        const char* name;
        QString typed;     // "" cancels the dialog
        QString existing;  // what is there before; a trailing "/" makes a folder
        QString created;   // the new file, "" for none
    } cases[] = {
        {"cancelled", QString(), QString(), QString()},
        {"existing file", QStringLiteral("old.mdb"), QStringLiteral("old.mdb"), QString()},
        {"existing file, typed without extension", QStringLiteral("old"), QStringLiteral("old.mdb"),
         QString()},
        {"existing file of another kind", QStringLiteral("notes.txt"), QStringLiteral("notes.txt"),
         QString()},
        {"existing folder", QStringLiteral("dir.mdb"), QStringLiteral("dir.mdb/"), QString()},
        {"new file", QStringLiteral("kb.mdb"), QString(), QStringLiteral("kb.mdb")},
        {"new file, typed without extension", QStringLiteral("new"), QString(),
         QStringLiteral("new.mdb")},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a numbered folder of its own, "1", "2" and so on, so the directory listing
        // at the end shows only what that case left there.
        const QString folder = path(QString::number(++n));
        ASSERT_TRUE(QDir().mkpath(folder));
        if (c.existing.endsWith(QLatin1Char('/')))
            ASSERT_TRUE(QDir().mkpath(folder + QLatin1Char('/') + c.existing));
        else if (!c.existing.isEmpty())
            testsupport::WriteAll(folder + QLatin1Char('/') + c.existing, kept);
        responder.clearRecords();
        // Answers are queued before the command starts, because the trigger returns only when its
        // dialogs are done. A null name stands for a cancelled dialog.
        responder.answerFileDialog(c.typed.isEmpty() ? QString()
                                                     : folder + QLatin1Char('/') + c.typed);
        // Once a name is typed exactly one message is due, either the refusal or the report of
        // success. A cancelled dialog must lead to none, so no answer is queued for it.
        if (!c.typed.isEmpty()) responder.answerMsgBox(ui::mb::OK);

        form->mnuFileNew->trigger();

        ASSERT_FALSE(responder.records().empty());
        // The file dialog has to be the first thing recorded; any message comes after it. The line
        // before makes sure that there is a first record.
        const ui::BoxRecord& dialog = responder.records().front();
        EXPECT_EQ(dialog.kind, ui::BoxRecord::Kind::SaveDialog);
        EXPECT_EQ(dialog.text, kFilter);
        EXPECT_EQ(dialog.flags, ui::FileDialog::OverwritePrompt);
        EXPECT_EQ(dialog.defaultText, gstrCurDir);

        const auto boxes = responder.msgBoxes();
        QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Three outcomes are told apart here: cancelled, refused because something of that name
        // exists, and created. The first two must leave the folder as it was.
        if (c.typed.isEmpty()) {
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(entries.isEmpty());
        } else if (!c.existing.isEmpty()) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("LORIVEX ではデータベースの上書き作成を承認できません。"));
            EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX システム監査部"));
            EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);
            // The folder case is written "dir.mdb/" and listed as "dir.mdb", so the slash is cut
            // off. For "old" the listing must still hold old.mdb alone, which shows that the
            // extension is added before the command looks for an existing file.
            EXPECT_EQ(entries, QStringList{c.existing.chopped(c.existing.endsWith('/') ? 1 : 0)});
            if (!c.existing.endsWith(QLatin1Char('/'))) {
                EXPECT_EQ(testsupport::ReadAll(folder + QLatin1Char('/') + c.existing), kept);
            }
        } else {
            // Exactly one entry is allowed, so a helper file left beside the new database would
            // fail here. Typing "new" has to give "new.mdb" and no file called "new".
            EXPECT_EQ(entries, QStringList{c.created});
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("LORIVEX 用のデータベースを作成しました。"));
            EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX"));
            EXPECT_EQ(form->sbStatus->Text(QStringLiteral("Status")),
                      QStringLiteral("データベース (") + c.created +
                          QStringLiteral(")が展開されています｡ "));
            // The status text and the enabled data menu show that the new database is also opened,
            // not merely written.
            EXPECT_TRUE(form->mnuData->menuAction()->isEnabled());
        }
        // An answer left over would mean that a dialog or message expected by the case never
        // appeared.
        EXPECT_TRUE(responder.unusedAnswers().isEmpty());
    }
}

TEST_F(MainWindowTest, OpenCancelledOrNotFoundChangesNothing) {
    // A folder that carries the extension makes sure that the command looks for a file, and not
    // merely for something of that name.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.mdb"))));
    const struct {
        const char* name;
        QString chosen;
        bool notFound;
    } cases[] = {
        {"cancelled", QString(), false},
        {"missing file", path(QStringLiteral("missing.mdb")), true},
        {"a folder", path(QStringLiteral("folder.mdb")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        responder.clearRecords();
        responder.answerFileDialog(c.chosen);
        // Both the missing file and the folder lead to the same message; only a cancelled dialog
        // stays silent.
        if (c.notFound) responder.answerMsgBox(ui::mb::OK);

        form->mnuFileOpen->trigger();

        ASSERT_FALSE(responder.records().empty());
        const ui::BoxRecord& dialog = responder.records().front();
        EXPECT_EQ(dialog.kind, ui::BoxRecord::Kind::OpenDialog);
        EXPECT_EQ(dialog.text, kFilter);
        EXPECT_EQ(dialog.defaultText, gstrCurDir);
        const auto boxes = responder.msgBoxes();
        if (c.notFound) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, QStringLiteral("指定されたファイルが見つかりません。"));
            EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX データ調査分析部"));
            EXPECT_EQ(boxes[0].buttons, ui::mb::OKOnly);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // The window must look as it did at the start, with the data menu still grey and no
        // database object. No case opens anything, so this holds after each pass of the loop.
        EXPECT_EQ(form->sbStatus->Text(QStringLiteral("Status")),
                  QStringLiteral("展開されているデータベースはありません。"));
        EXPECT_FALSE(form->mnuData->menuAction()->isEnabled());
        EXPECT_EQ(gdbData, nullptr);
    }
}

}  // namespace

// The open runs on the GUI thread: each step's text is painted while the
// step runs, and the window's timers go on.
TEST_F(MainWindowTest, EveryStepOfTheOpenIsPaintedWhileItRuns) {
    // The interval is a setting of the whole program, so the old value is kept and put back after
    // the open.
    const std::chrono::milliseconds interval = ui::PaintInterval();
    ui::SetPaintInterval(std::chrono::milliseconds(0));  // the windows run at every step
    const QString file = path(QStringLiteral("kb.mdb"));
    testsupport::MakeKnowledgeBase(file);
    QLabel* panel = form->sbStatus->Panel(QStringLiteral("Status"));
    // Looks at the label just before each paint is handled and notes its text. A text painted
    // several times in a row is noted once, and a text that was set but never painted does not
    // appear. Returning false lets the label go on to paint itself.
    struct PaintLog : QObject {
        QStringList painted;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                // The cast relies on the filter being installed on the status panel alone, which
                // is a QLabel.
                const QString text = static_cast<QLabel*>(o)->text();
                if (painted.isEmpty() || painted.back() != text) painted << text;
            }
            return false;
        }
    } log;
    panel->installEventFilter(&log);
    bool ticked = false;
    // A timer of zero fires as soon as the event loop gets a turn. No events are processed between
    // the trigger and the check of ticked, so it can only have fired during the open.
    QTimer::singleShot(0, form, [&] { ticked = true; });
    responder.answerFileDialog(file);
    form->mnuFileOpen->trigger();
    // The filter is removed as soon as the open ends, so paints after it do not enter the log.
    panel->removeEventFilter(&log);
    ui::SetPaintInterval(interval);

    EXPECT_TRUE(ticked);
    // The order matters as well as the texts: the file's name first, then the six tables one after
    // another, then the finished state. A step whose text was replaced before it was painted would
    // be missing.
    EXPECT_EQ(log.painted, (QStringList{
                               QStringLiteral("データベース : kb.mdb を展開中です。"),
                               QStringLiteral("定義データテーブルを展開中です。"),
                               QStringLiteral("ファイルデータテーブルを展開中です。"),
                               QStringLiteral("文献データテーブルを展開中です。"),
                               QStringLiteral("リンク情報テーブルを展開中です。"),
                               QStringLiteral("カテゴリ情報テーブルを展開中です。"),
                               QStringLiteral("分類情報テーブルを展開中です。"),
                               QStringLiteral("データベース (kb.mdb)が展開されています｡ "),
                           }));
}

// --- Recent knowledge bases ------------------------------------------------------

namespace {

// The recent menu as the file menu shows it: "caption|on" per item.
QStringList RecentItems(frmMainMenu* form) {
    // The signal is sent by hand, so no popup has to open. The tests remove files and expect the
    // next call to show them greyed, so the items have to be brought up to date on this signal.
    Q_EMIT form->mnuFile->aboutToShow();
    QStringList items;
    for (QAction* a : form->mnuFileRecent->actions())
        items << a->text() + (a->isEnabled() ? QStringLiteral("|on") : QStringLiteral("|off"));
    return items;
}

// Builds the line expected from RecentItems: number 2 and a file x.mdb give "&2 x.mdb|on". The
// ampersand makes the digit the access key. File and state are filled in by one call, so a percent
// sign in the path is not taken for a place marker.
QString Item(int number, const QString& file, bool on = true) {
    return QStringLiteral("&%1 %2|%3").arg(number).arg(file, on ? "on" : "off");
}

QString OpenedText(const QString& name) {
    return QStringLiteral("データベース (") + name + QStringLiteral(")が展開されています｡ ");
}

}  // namespace

// The last five files opened, the most recent first, each once; a file that
// has gone is shown but cannot be chosen; choosing one opens it and puts it
// first; a new instance of the program offers the same.
TEST_F(MainWindowTest, TheRecentMenuOffersTheLastFiveKnowledgeBasesOpened) {
    // With nothing opened yet the list is empty, and the submenu is greyed so that it cannot be
    // opened on nothing.
    EXPECT_TRUE(RecentItems(form).isEmpty());
    EXPECT_FALSE(form->mnuFileRecent->menuAction()->isEnabled());

    QStringList files;
    // Six files are made for five places, so the first one has to fall out. The last has an
    // ampersand in its name, which a menu would otherwise swallow as an access key marker.
    for (const char* name : {"一.mdb", "二.mdb", "三.mdb", "四.mdb", "五.mdb", "六 & 七.mdb"}) {
        files << path(QString::fromUtf8(name));
        testsupport::MakeKnowledgeBase(files.back());
    }
    // By the open command, by its dialog: each once, the last first.
    for (const QString& file : files) {
        responder.answerFileDialog(file);
        form->mnuFileOpen->trigger();
    }
    // After six opens the order is files 5, 4, 3, 2, 1, with file 0 dropped. Opening file 3 again
    // moves it to the front without a second entry: 3, 5, 4, 2, 1.
    responder.answerFileDialog(files[3]);
    form->mnuFileOpen->trigger();
    EXPECT_TRUE(responder.msgBoxes().empty());
    // In the menu the ampersand must be doubled to be shown. This path serves only for comparing
    // captions; no file has that name.
    const QString sixAndSeven = path(QStringLiteral("六 && 七.mdb"));
    EXPECT_EQ(RecentItems(form),
              (QStringList{Item(1, files[3]), Item(2, sixAndSeven), Item(3, files[4]),
                           Item(4, files[2]), Item(5, files[1])}));
    EXPECT_TRUE(form->mnuFileRecent->menuAction()->isEnabled());

    // A file that has gone: disabled, in its place.
    ASSERT_TRUE(QFile::remove(files[2]));
    EXPECT_EQ(RecentItems(form),
              (QStringList{Item(1, files[3]), Item(2, sixAndSeven), Item(3, files[4]),
                           Item(4, files[2], false), Item(5, files[1])}));

    // Chosen: opened as the open command opens it, and first from then on.
    form->mnuFileRecent->actions()[4]->trigger();
    EXPECT_TRUE(responder.msgBoxes().empty());
    EXPECT_EQ(form->sbStatus->Text(QStringLiteral("Status")), OpenedText(QStringLiteral("二.mdb")));
    ASSERT_NE(gdbData, nullptr);
    // The status text shows only the name, so the open database is asked for its full path as
    // well.
    EXPECT_EQ(gdbData->path(), files[1]);
    // The chosen file goes from fifth to first and the others move down one place, including
    // files[2], which is gone but keeps its entry.
    const QStringList expected{Item(1, files[1]), Item(2, files[3]), Item(3, sixAndSeven),
                               Item(4, files[4]), Item(5, files[2], false)};
    EXPECT_EQ(RecentItems(form), expected);

    // Gone between the menu's showing and the choice: said as the open says it.
    RecentItems(form);
    // The menu was brought up to date while this file still existed, so its item is enabled. That
    // matters because triggering a disabled action does nothing, and the message below would never
    // come.
    ASSERT_TRUE(QFile::remove(files[4]));
    responder.answerMsgBox(ui::mb::OK);
    form->mnuFileRecent->actions()[3]->trigger();
    const auto boxes = responder.msgBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("指定されたファイルが見つかりません。"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("LORIVEX データ調査分析部"));
    // The failed choice must leave the database that was open before in place.
    EXPECT_EQ(gdbData->path(), files[1]);

    // The next run of the program.
    ui::Forms::DestroyAll();
    // Windows and program state are both cleared, so the list can only come back from something
    // kept outside them.
    ResetProgramState();
    // The old window was destroyed, so the fixture's pointer has to be replaced before it is used
    // again.
    form = ui::Forms::Instance<frmMainMenu>();
    // The order is the same as before the failed choice: files[4] is still fourth and now greyed,
    // as a failed open does not move an entry.
    EXPECT_EQ(RecentItems(form),
              (QStringList{Item(1, files[1]), Item(2, files[3]), Item(3, sixAndSeven),
                           Item(4, files[4], false), Item(5, files[2], false)}));
}

// Every open that succeeds enters the list, whatever asked for it; one that
// fails does not.
TEST_F(MainWindowTest, EveryOpenThatSucceedsEntersTheRecentMenu) {
    const QString made = path(QStringLiteral("made.mdb"));
    responder.answerFileDialog(made);
    // This answers the message that reports the new database; the next answer below is for the
    // message about the broken file.
    responder.answerMsgBox(ui::mb::OK);
    form->mnuFileNew->trigger();
    const QString opened = path(QStringLiteral("opened.mdb"));
    OpenKnowledgeBase(opened);
    const QString broken = path(QStringLiteral("broken.mdb"));
    // The file exists but its content is no database, so the open gets past the check for a
    // missing file and fails later.
    testsupport::WriteAll(broken, QByteArray("not a knowledge base"));
    responder.answerMsgBox(ui::mb::OK);
    EXPECT_FALSE(form->OpenChosenFile(broken));
    // The broken file was tried last, so it would stand first if it had been entered. The other
    // two came by different routes and are both listed, the later one in front.
    EXPECT_EQ(RecentItems(form), (QStringList{Item(1, opened), Item(2, made)}));
}

// --- Keys ----------------------------------------------------------------------

namespace {

// For tests that press keys: they need an open knowledge base, an active window and the focus on
// the tree, which SetUp arranges in that order.
class MainKeysTest : public recordtest::RecordTest {
protected:
    void SetUp() override {
        RecordTest::SetUp();
        recordtest::Kb kb;
        // One definition record is enough. The F5 test counts on exactly this one being there
        // before it adds another.
        kb.main = {{QStringLiteral("用語A"), recordtest::kM1, QStringLiteral("定義A")}};
        OpenKb(kb);
        Activate();
    }
    // A test that stops early may leave a menu open, and an open menu takes the keys of the whole
    // application. Popups are therefore closed first, innermost first, before the base class
    // clears the windows.
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        ui::Forms::SetEndHook(nullptr);
        RecordTest::TearDown();
    }
    void Activate() {
        form->Show();
        // Shortcuts and focus work only in the active window, and activation comes from the window
        // system with a delay, so it has to be waited for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        form->tvwCategory->setFocus();
    }
    // A key as the user presses it: into the open menu, else the focus.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // An open menu gets the keys before the focused widget does, and sending them elsewhere
        // would bypass the menu.
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }
    // The windows loaded besides the main one, by class.
    static QStringList Others() {
        // A window that is loaded twice appears twice, so a shortcut that ran its command two
        // times would fail the comparisons with a single name.
        QStringList classes;
        for (ui::Form* f : ui::Forms::All())
            if (f->className() != QStringLiteral("frmMainMenu")) classes << f->className();
        return classes;
    }
};

}  // namespace

// Each shortcut shows beside its item and does what choosing the item does.
TEST_F(MainKeysTest, EachShortcutIsShownInItsMenuAndRunsItsItem) {
    // The script queues the answers a command will need before the key is pressed, and done tells
    // afterwards, as text, what happened. That lets dialogs, windows and message boxes be compared
    // in the same way.
    struct Case {
        QAction* item;
        QString keys;
        std::function<void()> script;
        std::function<QString()> done;
    };
    // For commands that open a window, the result is the class name of whatever is loaded besides
    // the main window.
    const auto opened = [] { return Others().join(u','); };
    const Case cases[] = {
        {form->mnuFileOpen, QStringLiteral("Ctrl+O"),
         [&] { responder.answerFileDialog(QString()); },
         [&] {
             const auto& records = responder.records();
             return !records.empty() && records.back().kind == ui::BoxRecord::Kind::OpenDialog
                        ? QStringLiteral("open dialog")
                        : QStringLiteral("no dialog");
         }},
        {form->mnuEntryMain, QStringLiteral("Ctrl+N"), [] {}, opened},
        {form->mnuFindName, QStringLiteral("Ctrl+F"), [] {}, opened},
        {form->mnuEnd, QStringLiteral("Ctrl+Q"), [&] { responder.answerMsgBox(ui::mb::Cancel); },
         [&] { return Boxes().join(u','); }},
    };
    // These entries match the cases by index, so a case added or moved above needs the same change
    // here. The last one is the title and the text of the leaving question, joined by a bar.
    const QStringList expected = {QStringLiteral("open dialog"), QStringLiteral("frmMainData"),
                                  QStringLiteral("frmFind"),
                                  QStringLiteral("LORIVEX システム運用部|LORIVEXを終了しますか。")};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.keys.toStdString());
        EXPECT_EQ(c.item->shortcut().toString(QKeySequence::NativeText), c.keys);
        responder.clearRecords();
        c.script();
        // The keys go to the tree, where the user's focus would be, and not to the main window, so
        // the shortcut must work from within a child control.
        QTest::keySequence(form->tvwCategory, c.item->shortcut());
        EXPECT_EQ(c.done(), expected[i]);
        // The window opened by this case is removed without its own closing handler, so no
        // question interrupts the test. It had taken the focus, hence the new call to Activate.
        for (ui::Form* f : ui::Forms::All())
            if (f != form) f->UnloadWithoutHandler();
        Activate();
    }
}

// Before a knowledge base is open the data and search menus are greyed, and
// so are their keys.
TEST_F(MainKeysTest, TheKeysOfAGreyedMenuDoNothing) {
    // SetUp has already opened a knowledge base, so the windows and the state are discarded and
    // the main window is created afresh, as at the start of the program.
    ui::Forms::DestroyAll();
    ResetProgramState();
    form = ui::Forms::Instance<frmMainMenu>();
    Activate();
    // Ctrl+N belongs to an item of the data menu and Ctrl+F to one of the search menu. The items
    // themselves are enabled, so the greyed menus above them must be what stops the keys.
    Press(Qt::Key_N, Qt::ControlModifier);
    Press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Others(), QStringList{});
}

// A shortcut pressed while a command waits is a command of its own: it runs
// once the other has ended, as a menu item chosen then would.
TEST_F(MainKeysTest, AShortcutDuringACommandRunsAfterIt) {
    {
        // While this object lives, the program counts as being in the middle of a command. The
        // inner braces decide when that ends.
        ui::CommandWait wait;
        Press(Qt::Key_F, Qt::ControlModifier);
        // Events are handled once during the wait, to show that the shortcut is really held back
        // and not just still lying in the queue.
        QCoreApplication::processEvents();
        EXPECT_EQ(Others(), QStringList{});
        EXPECT_TRUE(ui::CommandRunning());
    }
    // The wait has ended with the block. The shortcut held back is now due, and exactly one search
    // window must result from it.
    Settle();
    EXPECT_EQ(Others(), QStringList{QStringLiteral("frmFind")});
}

// F5 lists the selected node again, with what another instance stored
// meanwhile.
TEST_F(MainKeysTest, F5ListsTheSelectedNodeAgain) {
    SelectNode(QStringLiteral("M_DIV"));
    form->SetDataList();
    EXPECT_EQ(form->lsvData->Count(), 1);
    // The row is written straight into the file, so the running program is not told of it. Only
    // reading the database again can bring it into the list.
    testsupport::QueryFile(path(QStringLiteral("kb.mdb")),
                           "INSERT INTO Main VALUES ('用語B', 'M-240101-002', '定義B')");
    // F5 is sent to the widget that has the focus, so the tree is given it explicitly after the
    // list was filled.
    form->tvwCategory->setFocus();
    Press(Qt::Key_F5);
    // Both rows must be there: the old one once and not doubled, and the new one in addition.
    EXPECT_EQ(testsupport::Rows(form->lsvData, 1),
              (QStringList{QStringLiteral("用語A|定義"), QStringLiteral("用語B|定義")}));
}

// The file item of the entry menu is written with a full-width Ｆ and is
// reached with F; Esc twice leaves the menus for the tree again.
TEST_F(MainKeysTest, TheMenusAreWalkedWithTheirAccessKeysAndLeftWithEsc) {
    // Alt is needed only to open the data menu from the window. From then on the plain letter goes
    // to the open menu, where E opens the entry submenu.
    Press(Qt::Key_D, Qt::AltModifier);
    Press(Qt::Key_E);
    EXPECT_EQ(QApplication::activePopupWidget(), form->mnuEntry);
    // Each Esc closes one level: the first the submenu, the second the data menu itself.
    Press(Qt::Key_Escape);
    Press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), form->tvwCategory);

    // The second walk starts from the tree, which the line before has shown to hold the focus
    // again, so it also proves that leaving by Esc did not block the menus.
    Press(Qt::Key_D, Qt::AltModifier);
    Press(Qt::Key_E);
    Press(Qt::Key_F);
    EXPECT_EQ(Others(), QStringList{QStringLiteral("frmRefFileEntry")});
}
