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
QRectF GeometryTwips(const QWidget* w);
// The outer size of a top-level window in twips, and setting it.
double WindowWidthTwips(const QWidget* w);
double WindowHeightTwips(const QWidget* w);
void ResizeWindowTwips(QWidget* w, double width, double height);

}  // namespace platform::ui
