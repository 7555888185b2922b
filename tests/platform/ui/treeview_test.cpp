// The keyed tree: positions in add order, failures, clicks, and text drops
// on nodes.

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "platform/ui/errors.h"
#include "platform/ui/treeview.h"
#include "uitest.h"

using namespace platform::ui;
using uitest::FailureNumber;

namespace {

// Builds the same five-node tree before each test, then drives it both through its keyed calls and
// through Qt events. The keyed tests check what the calls return and the numbers of the failures
// they throw. The mouse and drag tests send events to the viewport at the middle of a node's
// rectangle, so the tree needs a size and must be shown first. Signal spies, set up before the
// action, record what the tree reports to the program.
class TreeViewTest : public ::testing::Test {
protected:
    // Parents go in before their children, since adding under a missing key fails. The branches
    // are interleaved on purpose: add order is R1, A, R2, B, C, while a walk down the tree would
    // give R1, A, B, R2, C, so the two can't be confused.
    TreeViewTest() {
        tree.Add({}, QStringLiteral("R1"), QStringLiteral("分類"));
        tree.Add(QStringLiteral("R1"), QStringLiteral("A"), QStringLiteral("文書"));
        tree.Add({}, QStringLiteral("R2"), QStringLiteral("未分類"));
        tree.Add(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("手順"));
        tree.Add(QStringLiteral("R2"), QStringLiteral("C"), QStringLiteral("雑記"));
    }
    // Positions count from 1 to Count() inclusive; 0 is out of bounds.
    QStringList keysInOrder() const {
        QStringList keys;
        for (int i = 1; i <= tree.Count(); ++i) keys << tree.Key(i);
        return keys;
    }
    TreeView tree;
};

}  // namespace

TEST_F(TreeViewTest, PositionsFollowTheAddOrderAndCloseUpOnRemove) {
    EXPECT_EQ(keysInOrder(), (QStringList{"R1", "A", "R2", "B", "C"}));
    EXPECT_EQ(tree.IndexOf(QStringLiteral("B")), 4);
    EXPECT_EQ(tree.ParentKey(QStringLiteral("B")), QStringLiteral("A"));
    EXPECT_EQ(tree.ParentKey(QStringLiteral("R2")), QString());
    EXPECT_EQ(tree.ChildKeys(QStringLiteral("R1")), QStringList{"A"});

    // Positions 2 and 4 fall out together, so R2 moves from 3 to 2 and C from 5 to 3.
    tree.Remove(QStringLiteral("A"));  // and B beneath it
    EXPECT_EQ(keysInOrder(), (QStringList{"R1", "R2", "C"}));
    EXPECT_EQ(tree.IndexOf(QStringLiteral("C")), 3);
    // 0 means not found, which can't clash with a position because those start at 1.
    EXPECT_EQ(tree.IndexOf(QStringLiteral("B")), 0);
    EXPECT_EQ(tree.ChildKeys(QStringLiteral("R1")), QStringList{});
    // The keys are free again.
    tree.Add(QStringLiteral("R1"), QStringLiteral("B"), QStringLiteral("戻り"));
    // B is again at 4, but as the newest node after R1, R2 and C, not because its old place was
    // kept.
    EXPECT_EQ(tree.IndexOf(QStringLiteral("B")), 4);
    EXPECT_EQ(tree.Text(QStringLiteral("B")), QStringLiteral("戻り"));

    tree.Clear();
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.IndexOf(QStringLiteral("R1")), 0);
}

TEST_F(TreeViewTest, LookUpsOfWhatIsNotThereFailOrGiveNothing) {
    EXPECT_EQ(tree.IndexOf(QStringLiteral("ZZ")), 0);
    EXPECT_EQ(tree.IndexOf(QStringLiteral("r1")), 0);  // keys keep their letter case
    EXPECT_EQ(tree.KeyAt(QPoint(-5, -5)), QString());
    struct Case {
        const char* what;
        std::function<void()> action;
        long number;
    };
    // The cases run in turn on one tree, so each must leave it as it was. Position 6 is the first
    // past the five nodes.
    const Case cases[] = {
        {"duplicate key", [&] { tree.Add({}, QStringLiteral("C"), {}); },
         platform::errnum::KeyNotUnique},
        {"missing parent", [&] { tree.Add(QStringLiteral("X"), QStringLiteral("D"), {}); },
         platform::errnum::ElementNotFound},
        {"text of an unknown key", [&] { tree.Text(QStringLiteral("X")); },
         platform::errnum::ElementNotFound},
        {"remove an unknown key", [&] { tree.Remove(QStringLiteral("X")); },
         platform::errnum::ElementNotFound},
        {"position 0", [&] { tree.Key(0); }, IndexOutOfBounds},
        {"position past the end", [&] { tree.Key(6); }, IndexOutOfBounds},
    };
    // FailureNumber gives 0 when nothing is thrown, so an action that quietly succeeds shows up as
    // a wrong number under its label.
    for (const Case& c : cases) EXPECT_EQ(FailureNumber(c.action), c.number) << c.what;
    EXPECT_EQ(tree.Count(), 5);  // a failed Add adds nothing
}

TEST_F(TreeViewTest, AClickOnANodeSelectsItAndIsReportedSelectingFromCodeIsNot) {
    // A lies beneath R1, and a node inside a closed parent has no visible rectangle to click.
    tree.SetExpanded(QStringLiteral("R1"), true);
    EXPECT_TRUE(tree.Expanded(QStringLiteral("R1")));
    tree.resize(300, 300);
    tree.show();
    QSignalSpy clicks(&tree, &TreeView::NodeClick);
    QSignalSpy downs(&tree, &TreeView::MouseDown);

    tree.Select(QStringLiteral("R2"));
    EXPECT_EQ(tree.SelectedKey(), QStringLiteral("R2"));
    EXPECT_EQ(clicks.size(), 0);

    // The rectangle is in viewport coordinates, so the point suits both KeyAt and a click sent to
    // the viewport.
    const QPoint onA = tree.visualItemRect(tree.item(QStringLiteral("A"))).center();
    EXPECT_EQ(tree.KeyAt(onA), QStringLiteral("A"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, onA);
    // Stops the test here if the count is wrong, since the next lines index into the first record.
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toString(), QStringLiteral("A"));
    EXPECT_EQ(tree.SelectedKey(), QStringLiteral("A"));
    ASSERT_EQ(downs.size(), 1);
    EXPECT_EQ(downs[0][0].toInt(), 1);
}

TEST_F(TreeViewTest, PlainTextDroppedOnANodeIsReportedWithItsKey) {
    tree.resize(300, 300);
    tree.show();
    QSignalSpy drops(&tree, &TreeView::TextDropped);
    const QPoint onR2 = tree.visualItemRect(tree.item(QStringLiteral("R2"))).center();

    // Carries data but no text, so the tree must refuse it on entry.
    QMimeData other;
    other.setData(QStringLiteral("application/x-other"), "x");
    QDragEnterEvent refused(onR2, Qt::CopyAction, &other, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData text;
    text.setText(QStringLiteral("000000000042"));
    QDragEnterEvent enter(onR2, Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // The highlight follows the drag: it is checked after the move and must be gone after the
    // drop.
    QDragMoveEvent move(onR2, Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.viewport(), &move);
    EXPECT_EQ(tree.DropHighlight(), QStringLiteral("R2"));
    QDropEvent drop(onR2, Qt::CopyAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.viewport(), &drop);

    ASSERT_EQ(drops.size(), 1);
    // The text arrives as a string with its leading zeros; read as a number it would be 42.
    EXPECT_EQ(drops[0][0].toString(), QStringLiteral("000000000042"));
    EXPECT_EQ(drops[0][1].toString(), QStringLiteral("R2"));
    EXPECT_EQ(tree.DropHighlight(), QString());
}

// Drops are copies: a text box offers a move and cuts its selection when it
// gets one, so the tree answers every drop with a copy; a drag that can only
// move is refused.
TEST_F(TreeViewTest, ADropIsTakenAsACopyAndAMoveOnlyDragIsRefused) {
    tree.resize(300, 300);
    tree.show();
    QSignalSpy drops(&tree, &TreeView::TextDropped);
    const QPoint onR1 = tree.visualItemRect(tree.item(QStringLiteral("R1"))).center();
    QMimeData text;
    text.setText(QStringLiteral("選択した文"));
    const Qt::DropActions textBox = Qt::CopyAction | Qt::MoveAction;

    QDragEnterEvent enter(onR1, textBox, &text, Qt::LeftButton, Qt::ShiftModifier);
    // With both actions on offer, Shift makes Qt propose a move. Without this precondition the
    // copy answers below would prove nothing.
    ASSERT_EQ(enter.proposedAction(), Qt::MoveAction);
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Accepting is not enough: the drag's source acts on the drop action, and a move there would
    // make it cut its text.
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDragMoveEvent move(onR1, textBox, &text, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(tree.viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(onR1, textBox, &text, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(tree.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0][0].toString(), QStringLiteral("選択した文"));

    QDragEnterEvent moveOnlyEnter(onR1, Qt::MoveAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.viewport(), &moveOnlyEnter);
    EXPECT_FALSE(moveOnlyEnter.isAccepted());
    // Sent even though the entry was refused, so the drop handler has to refuse a move by itself.
    QDropEvent moveOnly(onR1, Qt::MoveAction, &text, Qt::LeftButton, {});
    QCoreApplication::sendEvent(tree.viewport(), &moveOnly);
    EXPECT_FALSE(moveOnly.isAccepted());
    // The one report is still that of the copy drop above.
    EXPECT_EQ(drops.size(), 1);
    EXPECT_EQ(tree.DropHighlight(), QString());
}

// A held key repeats its press and release; the program hears one release.
TEST_F(TreeViewTest, AHeldKeyIsReleasedOnce) {
    QSignalSpy released(&tree, &TreeView::KeyUp);
    // Two releases marked as auto-repeat come first, then the real one; only the last may be
    // reported.
    for (bool repeat : {true, true, false}) {
        QKeyEvent e(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QCoreApplication::sendEvent(&tree, &e);
    }
    ASSERT_EQ(released.count(), 1);
    // KeyUp reports 40 for the Down key, not Qt's own value for Key_Down.
    EXPECT_EQ(released.at(0).at(0).toInt(), 40);
}
