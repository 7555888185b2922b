/*
 * Converts between twips, 1440 to the inch, and pixels at the primary screen's logical resolution,
 * and moves and sizes widgets by them. MoveTwips and GeometryTwips work on the geometry without
 * the window frame, while the functions with Window in their name count the frame in. As a window
 * has no known frame before it is shown, SetInitialWindowSizeTwips sizes it at once and leaves an
 * InitialSize behind to correct the size later.
 */
#include "platform/ui/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace platform::ui {

namespace {

constexpr double kTwipsPerInch = 1440.0;
// Used when there is no screen; a pixel is then 15 twips.
constexpr double kFallbackDpi = 96.0;

// Watches a window until its frame is known, then sizes it once and goes.
class InitialSize : public QObject {
public:
    // As a child of the window it is deleted with it, so m_window stays valid even if the frame
    // never becomes known.
    InitialSize(QWidget* window, double width, double height)
        : QObject(window), m_window(window), m_width(width), m_height(height) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                break;
            default:
                return false;
        }
        // Maximized or minimized first: the user's state wins.
        if (m_window->windowState() != Qt::WindowNoState) {
            // deleteLater waits for the event loop, so the filter is removed now to keep further
            // events from coming here.
            m_window->removeEventFilter(this);
            deleteLater();
        } else if (m_window->isVisible() &&
                   m_window->frameGeometry().size() != m_window->geometry().size()) {
            // Removed before the resize below, which sends a Resize event that would otherwise
            // enter this filter again.
            m_window->removeEventFilter(this);
            deleteLater();
            ResizeWindowTwips(m_window, m_width, m_height);
        }
        // The event is just watched; the window still receives it.
        return false;
    }

private:
    QWidget* m_window;
    double m_width;
    double m_height;
};

double DpiX() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchX() : kFallbackDpi;
}

double DpiY() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : kFallbackDpi;
}

}  // namespace

int TwipsToPixelsX(double twips) {
    // Rounding makes the way back inexact: at 96 dpi 100 twips become 7 pixels, and these become
    // 105 twips.
    return qRound(twips * DpiX() / kTwipsPerInch);
}
int TwipsToPixelsY(double twips) {
    return qRound(twips * DpiY() / kTwipsPerInch);
}
double PixelsToTwipsX(int pixels) {
    return pixels * kTwipsPerInch / DpiX();
}
double PixelsToTwipsY(int pixels) {
    return pixels * kTwipsPerInch / DpiY();
}

void MoveTwips(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), TwipsToPixelsX(width),
                   TwipsToPixelsY(height));
}

void MoveLeftTopTwips(QWidget* w, double left, double top) {
    // For a top-level window move() places the frame's corner, whereas setGeometry() in MoveTwips
    // places the client area.
    w->move(TwipsToPixelsX(left), TwipsToPixelsY(top));
}

QRectF GeometryTwips(const QWidget* w) {
    const QRect g = w->geometry();
    return {PixelsToTwipsX(g.x()), PixelsToTwipsY(g.y()), PixelsToTwipsX(g.width()),
            PixelsToTwipsY(g.height())};
}

double WindowWidthTwips(const QWidget* w) {
    return PixelsToTwipsX(w->frameGeometry().width());
}
double WindowHeightTwips(const QWidget* w) {
    return PixelsToTwipsY(w->frameGeometry().height());
}

void ResizeWindowTwips(QWidget* w, double width, double height) {
    // The twips are the outer size; Qt sizes the client area, so take the
    // frame off (nothing before the window is first shown).
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    // At 96 dpi a width of 4800 twips is 320 pixels; with a frame taking 16 of them the client
    // area becomes 304 wide.
    w->resize(TwipsToPixelsX(width) - frame.width(), TwipsToPixelsY(height) - frame.height());
}

void SetInitialWindowSizeTwips(QWidget* w, double width, double height) {
    ResizeWindowTwips(w, width, height);
    // Not stored, because it belongs to the window and deletes itself once its work is done.
    new InitialSize(w, width, height);
}

}  // namespace platform::ui
