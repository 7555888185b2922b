#pragma once
// Where a window opens next to another one.

class QWidget;

namespace platform::ui {

// Moves window beside anchor on anchor's screen, frames included, never over
// it: to its right when the window fits there, else below it, to its left,
// above it, aligned with its top or left edge as far as the screen allows.
// Where it fits nowhere it takes the largest of those spaces, made smaller
// to fit; beside an anchor that fills the screen it stays where it is.
void PlaceBeside(QWidget* window, const QWidget* anchor);

}  // namespace platform::ui
