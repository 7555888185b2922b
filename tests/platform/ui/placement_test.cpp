// A window opened beside another: on the other's screen, never over it.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include "platform/ui/placement.h"

using platform::ui::PlaceBeside;

namespace {

enum class Where { Right, Below, Left, Above, Shrunk };

// Which side of the anchor the window ended on.
Where SideOf(const QRect& placed, const QRect& anchor, QSize wanted) {
    // Size comes first, so a window made smaller counts as Shrunk whichever side it lies on.
    if (placed.size() != wanted) return Where::Shrunk;
    // QRect's right() is the last column inside the rectangle, so a strict comparison already
    // means no shared column.
    if (placed.left() > anchor.right()) return Where::Right;
    if (placed.top() > anchor.bottom()) return Where::Below;
    if (placed.right() < anchor.left()) return Where::Left;
    // Whatever is left counts as Above, even an overlap; the test's separate intersects check
    // tells the two apart.
    return Where::Above;
}

}  // namespace

TEST(PlaceBeside, TakesTheFirstSideWithRoomAndNeverCoversTheAnchor) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize windowSize(area.width() / 4, area.height() / 4);
    struct Case {
        const char* name;
        QRect anchor;
        Where where;
    };
    const int w = area.width(), h = area.height();
    // In an area 1200 wide from 0, the window is 300 wide before its frame. The anchor at the
    // right edge spans 799 to 1198, leaving one column to its right, so Below is next. The last
    // anchor leaves margins of a tenth, 120, too narrow for a quarter, hence Shrunk.
    const Case cases[] = {
        {"top left", QRect(area.left(), area.top(), w / 3, h / 3), Where::Right},
        {"at the right edge", QRect(area.right() - w / 3, area.top(), w / 3, h / 3), Where::Below},
        {"bottom right", QRect(area.right() - w / 3, area.bottom() - h / 3, w / 3, h / 3),
         Where::Left},
        {"bottom, full width", QRect(area.left(), area.bottom() - h / 3, w, h / 3), Where::Above},
        {"nearly the whole screen", area.adjusted(w / 10, h / 10, -w / 10, -h / 10), Where::Shrunk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget anchor;
        anchor.setGeometry(c.anchor);
        anchor.show();
        QWidget window;
        window.resize(windowSize);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Taken before the placement, which may resize the window, and with the frame, since
        // SideOf compares it with frameGeometry.
        const QSize framed = window.frameGeometry().size();
        PlaceBeside(&window, &anchor);
        const QRect placed = window.frameGeometry();
        EXPECT_EQ(SideOf(placed, anchor.frameGeometry(), framed), c.where);
        EXPECT_FALSE(placed.intersects(anchor.frameGeometry()));
        EXPECT_TRUE(area.contains(placed));
        // Beside the anchor's top or left edge, where the screen allows.
        if (c.where == Where::Right || c.where == Where::Left) {
            // Shrunk matches neither branch, so its alignment is left open.
            EXPECT_EQ(placed.top(), anchor.frameGeometry().top());
        } else if (c.where == Where::Below || c.where == Where::Above) {
            EXPECT_EQ(placed.left(), anchor.frameGeometry().left());
        }
    }
}
