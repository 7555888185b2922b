#include "platform/ui/twips.h"

#include <QTimer>

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <functional>

namespace platform::ui {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kPointsPerInch = 72.0;
constexpr double kFallbackDpi = 96.0;
// The design font's em: 9 pt.
constexpr double kTwipsPerDesignEm = 9 * kTwipsPerInch / kPointsPerInch;

// Watches a window until its frame is known, then acts: the window manager
// has framed and placed it by then. Some window managers give the frame in
// steps and place the window after that, so for a short while the action runs
// again whenever the frame's size changes, and with `again` on each move.
// A window maximized or minimized first is the user's, and is left alone.
class OnceFramed : public QObject {
public:
    OnceFramed(QWidget* window, std::function<void()> action, bool again = false)
        : QObject(window), m_window(window), m_action(std::move(action)), m_again(again) {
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
        if (m_window->windowState() != Qt::WindowNoState) {
            Stop();
            return false;
        }
        const QSize frame = m_window->frameGeometry().size() - m_window->geometry().size();
        if (!m_window->isVisible() || frame.isNull()) return false;
        if (!m_framed) {
            m_framed = true;
            m_frame = frame;
            QTimer::singleShot(kSettleMs, this, [this] { Stop(); });
            m_action();
        } else if ((m_again && event->type() == QEvent::Move) || frame != m_frame) {
            m_frame = frame;
            m_action();
        }
        return false;
    }

private:
    static constexpr int kSettleMs = 2000;
    void Stop() {
        m_window->removeEventFilter(this);
        deleteLater();
    }
    QWidget* m_window;
    std::function<void()> m_action;
    bool m_again;
    bool m_framed = false;
    QSize m_frame;
};

double DpiY() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : kFallbackDpi;
}

}  // namespace

double PixelsPerTwip() {
    // The application font's em in pixels, as Qt turns its points into
    // pixels; a font given in pixels is taken as it is.
    const QFont font = QGuiApplication::font();
    const double em =
        font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * DpiY() / kPointsPerInch;
    return em > 0 ? em / kTwipsPerDesignEm : kFallbackDpi / kTwipsPerInch;
}

double ScaledPoints(double designPoints) {
    const double twips = designPoints * kTwipsPerInch / kPointsPerInch;
    return twips * PixelsPerTwip() * kPointsPerInch / DpiY();
}

// One scale for both directions keeps the designed proportions.
int TwipsToPixelsX(double twips) {
    return qRound(twips * PixelsPerTwip());
}
int TwipsToPixelsY(double twips) {
    return qRound(twips * PixelsPerTwip());
}
double PixelsToTwipsX(int pixels) {
    return pixels / PixelsPerTwip();
}
double PixelsToTwipsY(int pixels) {
    return pixels / PixelsPerTwip();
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
    new OnceFramed(w, [w, width, height] { ResizeWindowTwips(w, width, height); });
}

void FitOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen || window->windowState() != Qt::WindowNoState) return;
    const QRect free = screen->availableGeometry();
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    const QSize room = free.size() - frame;
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    const QSize outer = size + frame;
    const QPoint at = window->frameGeometry().topLeft();
    const QPoint fitted(std::max(free.left(), std::min(at.x(), free.right() + 1 - outer.width())),
                        std::max(free.top(), std::min(at.y(), free.bottom() + 1 - outer.height())));
    if (fitted != at) window->move(fitted);
}

void KeepOnScreen(QWidget* window) {
    FitOnScreen(window);
    // After the window's other handlers of the event that shows the frame:
    // one of them may give the window its first size (SetInitialWindowSizeTwips).
    new OnceFramed(
        window,
        [window] {
            QMetaObject::invokeMethod(
                window, [window] { FitOnScreen(window); }, Qt::QueuedConnection);
        },
        true);
}

}  // namespace platform::ui
