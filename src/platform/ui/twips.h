#pragma once
// Twips, the unit the windows are designed in, scaled by the font in use.
//
// The design's font is 9 pt at 96 dpi: an em of 180 twips (12 px). A twip
// here is 1/180 of the em of the application's font (its pixel size: the
// width of a full-width character, the unit Japanese captions are measured
// in), so a window keeps its designed proportions at any desktop font size
// and text that fits at the design's size fits at every other. With the
// design's font the scale is the classic 1/1440 inch at the logical DPI.

#include <QRect>
#include <QWidget>

namespace platform::ui {

// Device-independent pixels per twip: the application font's em over 180.
double PixelsPerTwip();
// The point size that a face the design gives in points takes at the font
// in use (11.25 pt with the design's 9 pt is 15 pt with a 12 pt font).
double ScaledPoints(double designPoints);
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

// Brings a top-level window wholly onto the screen it is shown on: made
// smaller where it is larger than the screen's free area (down to its least
// size, so a fixed-size window keeps its size), then moved up and left so
// that it ends on the screen, its title bar and menus never above or left of
// it. Done now and once more when the window manager has framed and placed
// the shown window; a window the user moves later is left where it is.
void KeepOnScreen(QWidget* window);
// The fitting alone, with the frame the window has now.
void FitOnScreen(QWidget* window);

}  // namespace platform::ui
