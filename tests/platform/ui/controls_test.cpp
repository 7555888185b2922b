// The small controls: status bar panels, the progress bar, the timer, the
// key table and twips.

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "platform/ui/controls.h"
#include "platform/ui/errors.h"
#include "platform/ui/keys.h"
#include "platform/ui/progressbar.h"
#include "platform/ui/statusbar.h"
#include "platform/ui/timer.h"
#include "platform/ui/twips.h"
#include "support/screenreader.h"
#include "uitest.h"

using namespace platform::ui;
using uitest::FailureNumber;

namespace {

class PinnedClock : public ::testing::Test {
protected:
    void TearDown() override { platform::SetClock({}); }
};

}  // namespace

TEST_F(PinnedClock, StatusPanelsByPositionAndKeyWithDateAndTimeFromTheClock) {
    platform::SetClock(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30)));
    StatusBar bar;
    bar.AddPanel(QStringLiteral("Message"), StatusBar::PanelKind::Text, 0, QStringLiteral("準備"),
                 QStringLiteral("メッセージ"));
    bar.AddPanel(QStringLiteral("Count"), StatusBar::PanelKind::Text, 1200, {}, {});
    bar.AddPanel(QStringLiteral("Date"), StatusBar::PanelKind::Date, 1200, {},
                 QStringLiteral("日付"));
    bar.AddPanel(QStringLiteral("Time"), StatusBar::PanelKind::Time, 800, {},
                 QStringLiteral("時刻"));

    EXPECT_EQ(bar.PanelCount(), 4);
    EXPECT_EQ(bar.Text(1), QStringLiteral("準備"));
    bar.SetText(QStringLiteral("Count"), QStringLiteral("12 件"));
    EXPECT_EQ(bar.Text(2), QStringLiteral("12 件"));
    bar.SetText(1, QStringLiteral("検索中"));
    EXPECT_EQ(bar.Text(QStringLiteral("Message")), QStringLiteral("検索中"));
    EXPECT_EQ(bar.Panel(2), bar.Panel(QStringLiteral("Count")));
    EXPECT_EQ(bar.Panel(5), nullptr);
    EXPECT_EQ(bar.Panel(QStringLiteral("None")), nullptr);
    // A screen reader reads a panel by the text it shows, with its tool tip
    // as the description and the help; the key is never heard.
    EXPECT_EQ(screenreader::Read(&bar, QStringLiteral("Message")),
              QStringLiteral("StaticText|検索中||メッセージ"));
    EXPECT_EQ(screenreader::Read(&bar, QStringLiteral("Count")),
              QStringLiteral("StaticText|12 件||"));
    EXPECT_EQ(screenreader::Help(&bar, QStringLiteral("Message")), QStringLiteral("メッセージ"));
    // Each panel is a child widget of the bar that assistive technology
    // reaches, and shows its tool tip.
    for (int i = 1; i <= bar.PanelCount(); ++i) {
        EXPECT_EQ(bar.Panel(i)->parentWidget(), &bar) << i;
        EXPECT_EQ(bar.Panel(i)->accessibleDescription(), QString()) << i;
    }
    EXPECT_EQ(bar.Panel(3)->toolTip(), QStringLiteral("日付"));
    EXPECT_EQ(bar.Panel(2)->width(), TwipsToPixelsX(1200));

    EXPECT_EQ(bar.Text(QStringLiteral("Date")), QStringLiteral("2024/03/05"));
    EXPECT_EQ(bar.Text(QStringLiteral("Time")), QStringLiteral("9:07"));
    platform::SetClock(QDateTime(QDate(2024, 12, 31), QTime(23, 59)));
    bar.RefreshClock();
    EXPECT_EQ(bar.Text(3), QStringLiteral("2024/12/31"));
    EXPECT_EQ(bar.Text(4), QStringLiteral("23:59"));

    EXPECT_EQ(FailureNumber([&] { bar.SetText(5, {}); }), IndexOutOfBounds);
    EXPECT_EQ(FailureNumber([&] { bar.Text(0); }), IndexOutOfBounds);
    EXPECT_EQ(FailureNumber([&] { bar.SetText(QStringLiteral("None"), {}); }),
              platform::errnum::ElementNotFound);
}

// Each new text of a panel is announced, the clock's as well; a text that
// stays the same is not.
TEST_F(PinnedClock, AStatusPanelAnnouncesEachNewText) {
    platform::SetClock(QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
    StatusBar bar;
    bar.AddPanel(QStringLiteral("Mode"), StatusBar::PanelKind::Text, 0,
                 QStringLiteral("登録モード"), QStringLiteral("状態"));
    bar.AddPanel(QStringLiteral("Date"), StatusBar::PanelKind::Date, 1200, {}, {});
    bar.AddPanel(QStringLiteral("Time"), StatusBar::PanelKind::Time, 800, {}, {});
    bar.show();

    screenreader::Listener listener;
    bar.SetText(QStringLiteral("Mode"), QStringLiteral("表示モード"));
    bar.SetText(1, QStringLiteral("表示モード"));
    platform::SetClock(QDateTime(QDate(2024, 3, 5), QTime(9, 8)));
    bar.RefreshClock();
    EXPECT_EQ(listener.NameChanges(),
              (QStringList{QStringLiteral("Mode|表示モード"), QStringLiteral("Time|9:08")}));
    EXPECT_EQ(screenreader::Walk(&bar, {QAccessible::StaticText}),
              (QStringList{QStringLiteral("StaticText|表示モード||状態"),
                           QStringLiteral("StaticText|2024/03/05||"),
                           QStringLiteral("StaticText|9:08||")}));
}

TEST(ProgressBar, AValueOutsideMinToMaxFailsWith380) {
    ProgressBar bar;
    EXPECT_EQ(bar.Value(), 0);
    bar.SetMin(10);
    bar.SetMax(20);
    EXPECT_EQ(bar.Value(), 10);  // kept inside the new range
    struct Case {
        int value;
        long number;
    };
    for (const Case& c : {Case{10, 0}, Case{20, 0}, Case{15, 0}, Case{9, 380}, Case{21, 380}}) {
        EXPECT_EQ(FailureNumber([&] { bar.SetValue(c.value); }), c.number) << c.value;
    }
    EXPECT_EQ(bar.Value(), 15);  // the refused values changed nothing
}

// A long fill sets the value thousands of times: each change is painted with
// the window's next paint, never at once.
TEST(ProgressBar, AValueChangeIsPaintedLaterNotAtOnce) {
    ProgressBar bar;
    bar.SetMax(1000);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    bar.installEventFilter(&counter);
    for (int v = 0; v <= 1000; v += 100) bar.SetValue(v);
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(bar.Value(), 1000);
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_GE(counter.paints, 1);
}

TEST(Timer, InManualModeTicksOnlyWhileEnabled) {
    ASSERT_TRUE(Timer::Manual());
    Timer timer;
    int timeouts = 0;
    QObject::connect(&timer, &Timer::Timeout, [&] { ++timeouts; });
    timer.SetInterval(500);
    timer.Tick();
    timer.SetEnabled(true);
    timer.Tick();
    timer.Tick();
    timer.SetEnabled(false);
    timer.Tick();
    EXPECT_EQ(timeouts, 2);
    EXPECT_EQ(timer.Interval(), 500);
}

// Shift+1 arrives as "!"; the program still sees the digit key it was.
TEST(Keys, AShiftedDigitIsItsDigitKey) {
    const auto press = [](int qtKey, quint32 scanCode) {
        QKeyEvent e(QEvent::KeyPress, qtKey, Qt::ShiftModifier, scanCode, 0, 0);
        return KeyCode(&e);
    };
    EXPECT_EQ(press(Qt::Key_Exclam, 10), 49);
    EXPECT_EQ(press(Qt::Key_ParenRight, 19), 48);
    EXPECT_EQ(press(Qt::Key_A, 38), 65);     // a named key keeps its own code
    EXPECT_EQ(press(Qt::Key_Exclam, 0), 0);  // no native code: nothing to go by
    EXPECT_EQ(press(Qt::Key_Question, 61), 0);
}

TEST(Keys, TheTableMapsBothWays) {
    struct Case {
        int qt;
        int code;
    };
    const Case cases[] = {
        {Qt::Key_A, 65},      {Qt::Key_Z, 90},        {Qt::Key_0, 48},      {Qt::Key_9, 57},
        {Qt::Key_F1, 112},    {Qt::Key_F2, 113},      {Qt::Key_F12, 123},   {Qt::Key_Backspace, 8},
        {Qt::Key_Tab, 9},     {Qt::Key_Return, 13},   {Qt::Key_Escape, 27}, {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},    {Qt::Key_Home, 36},
        {Qt::Key_Left, 37},   {Qt::Key_Up, 38},       {Qt::Key_Right, 39},  {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},   {Qt::Key_Shift, 16},  {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyCode(c.qt), c.code) << c.code;
        EXPECT_EQ(QtKey(c.code), c.qt) << c.code;
    }
    EXPECT_EQ(KeyCode(Qt::Key_Enter), key::Return);  // the keypad's Enter
    EXPECT_EQ(KeyCode(Qt::Key_Backtab), key::Tab);
    EXPECT_EQ(KeyCode(Qt::Key_F13), 0);
    EXPECT_EQ(QtKey(0), 0);
    for (int shift = 0; shift <= 7; ++shift) EXPECT_EQ(ShiftState(Modifiers(shift)), shift);
    EXPECT_EQ(ShiftState(Qt::ControlModifier | Qt::AltModifier), shift::Ctrl | shift::Alt);
}

TEST(Twips, FollowTheScreensLogicalDpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(TwipsToPixelsX(1440), qRound(screen->logicalDotsPerInchX()));
    EXPECT_EQ(TwipsToPixelsY(720), qRound(screen->logicalDotsPerInchY() / 2));
    EXPECT_DOUBLE_EQ(PixelsToTwipsX(TwipsToPixelsX(2880)), 2880.0);

    QWidget parent;
    auto* child = new QWidget(&parent);
    MoveTwips(child, 1440, 720, 2880, 1440);
    EXPECT_EQ(GeometryTwips(child), QRectF(1440, 720, 2880, 1440));

    QWidget window;
    ResizeWindowTwips(&window, 7200, 4320);
    window.show();
    ResizeWindowTwips(&window, 7200, 4320);
    EXPECT_NEAR(WindowWidthTwips(&window), 7200, PixelsToTwipsX(1));
    EXPECT_NEAR(WindowHeightTwips(&window), 4320, PixelsToTwipsY(1));
}

// The frame is unknown until the window is shown; the first outer size is
// set again once it is known, and only then.
TEST(Twips, AFirstOuterSizeCountsTheFrameOnceItIsKnown) {
    QWidget window;
    SetInitialWindowSizeTwips(&window, 7200, 4320);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_NE(window.frameGeometry().size(), window.geometry().size()) << "no frame to count";
    EXPECT_EQ(window.frameGeometry().size(), QSize(TwipsToPixelsX(7200), TwipsToPixelsY(4320)));

    window.resize(300, 200);  // the user's size from then on
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(300, 200));
}

// --- The keys of the menus -----------------------------------------------------

namespace {

// A window with its menus made as the program makes them: データ(&D) with a
// submenu whose last item has a full-width access key, and a text box that
// holds the focus before the menus are entered.
class MenuKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        QVBoxLayout* layout = WindowLayout(&window, bar);
        box = new QLineEdit(&window);
        layout->addWidget(box);
        data = AddMenu(bar, "mnuData", QStringLiteral("データ(&D)"));
        entry = AddMenu(data, "mnuEntry", QStringLiteral("新規データ登録(&E)"));
        for (const char* caption : {"定義データ(&M)", "ファイルデータ(&Ｆ)", "ＸＹ(&Ｘ)"}) {
            QAction* item = AddItem(entry, caption, QString::fromUtf8(caption));
            QObject::connect(item, &QAction::triggered,
                             [this, caption] { chosen << QString::fromUtf8(caption); });
        }
        // A half-width key of another item wins over a full-width one.
        QObject::connect(AddItem(entry, "x", QStringLiteral("半角(&X)")), &QAction::triggered,
                         [this] { chosen << QStringLiteral("半角(&X)"); });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus();
    }
    void TearDown() override {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // A key as the user presses it: into the open menu, else the focus.
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::activePopupWidget();
        if (!target) target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key, modifiers);
    }

    QWidget window;
    QMenuBar* bar = nullptr;
    QLineEdit* box = nullptr;
    QMenu* data = nullptr;
    QMenu* entry = nullptr;
    QStringList chosen;
};

}  // namespace

TEST_F(MenuKeysTest, AFullWidthAccessKeyAnswersToItsHalfWidthLetter) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString chosen;
    };
    const Case cases[] = {
        {Qt::Key_M, Qt::NoModifier, QStringLiteral("定義データ(&M)")},
        {Qt::Key_F, Qt::NoModifier, QStringLiteral("ファイルデータ(&Ｆ)")},
        {Qt::Key_F, Qt::ShiftModifier, QStringLiteral("ファイルデータ(&Ｆ)")},
        {Qt::Key_X, Qt::NoModifier, QStringLiteral("半角(&X)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        chosen.clear();
        Press(Qt::Key_D, Qt::AltModifier);
        ASSERT_EQ(QApplication::activePopupWidget(), data);
        Press(Qt::Key_E);
        ASSERT_EQ(QApplication::activePopupWidget(), entry);
        Press(c.key, c.modifiers);
        EXPECT_EQ(chosen, QStringList{c.chosen});
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_EQ(entry->actions()[1]->text(), QStringLiteral("ファイルデータ(&Ｆ)"));
}

// Esc goes back one level: from the submenu to its menu, from the menu to
// the box that had the focus, with no further Esc for the bar.
TEST_F(MenuKeysTest, EscapeLeavesTheMenusForTheControlThatHadTheFocus) {
    Press(Qt::Key_D, Qt::AltModifier);
    Press(Qt::Key_E);
    ASSERT_EQ(QApplication::activePopupWidget(), entry);
    Press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), data);
    Press(Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(bar->activeAction(), nullptr);
    // The next key is the box's.
    Press(Qt::Key_A);
    EXPECT_EQ(box->text(), QStringLiteral("a"));
    EXPECT_EQ(chosen, QStringList{});
}

// A shortcut does what the item does, and only while the item could be
// chosen: not while it, or a menu above it, is disabled. (Qt asks the menus
// above the item; the program's disabled menus rely on it.)
TEST_F(MenuKeysTest, AShortcutWorksOnlyWhileItsItemCouldBeChosen) {
    QAction* item = entry->actions()[0];
    item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(item->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Ctrl+N"));
    struct Case {
        QAction* disabled;
        int chosen;
    };
    const Case cases[] = {
        {nullptr, 1}, {item, 0}, {entry->menuAction(), 0}, {data->menuAction(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disabled ? c.disabled->text().toStdString() : "all enabled");
        chosen.clear();
        if (c.disabled) c.disabled->setEnabled(false);
        Press(Qt::Key_N, Qt::ControlModifier);
        EXPECT_EQ(chosen.size(), c.chosen);
        if (c.disabled) c.disabled->setEnabled(true);
    }
    EXPECT_EQ(box->text(), QString());
}

// Designs let a label's rectangle reach under its field; the label keeps
// its text clear of it: one left of its field ends where the field begins
// (reaching further left for a text that needs it), one above ends above it
// at least a line high.
TEST(Controls, ALabelKeepsClearOfItsField) {
    QWidget area;
    const auto place = [&area](const QString& text, const QRect& label, const QRect& field) {
        auto* l = new QLabel(text, &area);
        auto* f = new QLineEdit(&area);
        l->setBuddy(f);
        l->setGeometry(label);
        f->setGeometry(field);
        KeepClearOfBuddy(l);
        return std::pair{l, f};
    };
    const int line = QFontMetrics(area.font()).height();
    // Left of it, room enough.
    auto [id, idBox] = place(QStringLiteral("ID :"), {100, 4, 200, 17}, {172, 0, 81, 19});
    EXPECT_EQ(id->geometry(), QRect(100, 4, 72, 17));
    // Left of it, too little room: the text ends at the field.
    auto [wide, wideBox] =
        place(QStringLiteral("ファイルの指定 :"), {160, 4, 40, 17}, {172, 0, 81, 19});
    EXPECT_EQ(wide->geometry().right(), wideBox->geometry().left() - 1);
    EXPECT_GE(wide->width(), wide->fontMetrics().horizontalAdvance(wide->text()));
    auto [name, nameBox] = place(QStringLiteral("名称"), {12, 8, 49, 17}, {4, 24, 249, 24});
    EXPECT_EQ(name->geometry().bottom(), 23);
    EXPECT_GE(name->height(), line);
    // Above it, too low for a line: it reaches up.
    auto [body, bodyBox] = place(QStringLiteral("定義"), {12, 60, 57, 8}, {4, 64, 249, 83});
    EXPECT_EQ(body->geometry().bottom(), 63);
    EXPECT_EQ(body->height(), line);
    // Clear of it: as it was.
    auto [clear, clearBox] = place(QStringLiteral("文献"), {12, 200, 49, 17}, {4, 230, 249, 83});
    EXPECT_EQ(clear->geometry(), QRect(12, 200, 49, 17));
    (void)idBox;
    (void)nameBox;
    (void)bodyBox;
    (void)clearBox;
}
