#pragma once
// Letting the windows paint during a long command that runs on the GUI
// thread: at most every PaintInterval, the posted events, the timers and the
// paints run, while the user's input waits until the command has returned,
// so that no command starts inside another.

#include <chrono>

namespace platform::ui {

// Runs the waiting events but the user's input, unless it did so less than
// the interval ago, or is already doing so, or a scripted modal window is
// being answered.
void LetWindowsPaint();
// The same without the interval: for a step whose text is to be seen while
// the work after it runs.
void LetWindowsPaintNow();

// The interval; tests make it 0 to let every call through.
std::chrono::milliseconds PaintInterval();
void SetPaintInterval(std::chrono::milliseconds interval);

}  // namespace platform::ui
