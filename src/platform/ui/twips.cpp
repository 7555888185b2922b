#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform::ui {

namespace {

constexpr double kTwipsPerInch = 1440.0;
constexpr double kFallbackDpi = 96.0;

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
    w->resize(TwipsToPixelsX(width) - frame.width(), TwipsToPixelsY(height) - frame.height());
}

}  // namespace platform::ui
