/*
 * Splits the available area of the anchor's screen into four strips around the anchor's frame and
 * takes the first that holds the whole window, which is then only moved. If none does, the strip
 * of largest area is used and the window is resized too.
 */
#include "platform/ui/placement.h"

#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <array>

namespace platform::ui {

namespace {

// The rectangle of size placed inside room, as near as it can be to the
// point it would take aligned with the anchor.
QRect PlacedIn(const QRect& room, QSize size, QPoint aligned) {
    // Bounding the size first keeps each lower limit below at or under its upper one, as
    // std::clamp requires.
    size = size.boundedTo(room.size());
    // QRect::right() is left + width - 1, hence the + 1: in a room spanning 0 to 99, a width of 30
    // turns an aligned x of 90 into 70.
    const int x = std::clamp(aligned.x(), room.left(), room.right() + 1 - size.width());
    const int y = std::clamp(aligned.y(), room.top(), room.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

}  // namespace

void PlaceBeside(QWidget* window, const QWidget* anchor) {
    const QScreen* screen = anchor->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect a = anchor->frameGeometry();
    // What the frame adds around the window, subtracted again before resize(), which takes a size
    // without it.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize size = window->frameGeometry().size();
    struct Side {
        QRect room;
        QPoint aligned;
    };
    // In the order tried: right, below, left, above.
    const std::array<Side, 4> sides{{
        {QRect(QPoint(a.right() + 1, area.top()), area.bottomRight()),
         QPoint(a.right() + 1, a.top())},
        {QRect(QPoint(area.left(), a.bottom() + 1), area.bottomRight()),
         QPoint(a.left(), a.bottom() + 1)},
        {QRect(area.topLeft(), QPoint(a.left() - 1, area.bottom())),
         QPoint(a.left() - size.width(), a.top())},
        {QRect(area.topLeft(), QPoint(area.right(), a.top() - 1)),
         QPoint(a.left(), a.top() - size.height())},
    }};
    const Side* largest = nullptr;
    for (const Side& side : sides) {
        if (side.room.width() >= size.width() && side.room.height() >= size.height()) {
            window->move(PlacedIn(side.room, size, side.aligned).topLeft());
            return;
        }
        // A strip turned inside out by an anchor reaching past the screen edge counts as 0; on
        // equal areas the earlier side stays.
        const auto areaOf = [](const QRect& r) {
            return r.isValid() ? qint64(r.width()) * r.height() : 0;
        };
        if (!largest || areaOf(side.room) > areaOf(largest->room)) largest = &side;
    }
    if (largest->room.isEmpty()) return;  // the anchor fills the screen
    const QRect placed = PlacedIn(largest->room, size, largest->aligned);
    window->resize((placed.size() - frame).expandedTo(window->minimumSize()));
    window->move(placed.topLeft());
}

}  // namespace platform::ui
