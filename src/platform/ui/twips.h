#pragma once
// Twips (1/1440 inch) from the screen's logical DPI.

#include <QRect>
#include <QWidget>

namespace platform::ui {

int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
double PixelsToTwipsX(int pixels);
double PixelsToTwipsY(int pixels);

// Position and size of a widget in twips (relative to its parent).
void MoveTwips(QWidget* w, double left, double top, double width, double height);
// Only the position, keeping the size.
void MoveLeftTopTwips(QWidget* w, double left, double top);
QRectF GeometryTwips(const QWidget* w);
// The outer size of a top-level window in twips, and setting it.
double WindowWidthTwips(const QWidget* w);
double WindowHeightTwips(const QWidget* w);
void ResizeWindowTwips(QWidget* w, double width, double height);
// Gives a window that is not shown yet its first outer size. The frame is
// unknown until a window manager has put it around the shown window, so the
// size is set again, once, when the frame appears, unless the window has
// left its normal state by then.
void SetInitialWindowSizeTwips(QWidget* w, double width, double height);

}  // namespace platform::ui
