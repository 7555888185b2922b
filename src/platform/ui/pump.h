#pragma once
// Letting the windows paint during a long command that runs on the GUI
// thread: at most every PaintInterval, the posted events, the timers and the
// paints run, while the user's input waits until the command has returned,
// so that no command starts inside another. It is also what
// platform::WhileBusy() runs: the waits of the interface's thread for
// workers and the long steps below the toolkit let the windows paint too.

#include <chrono>

namespace platform::ui {

// Runs the waiting events but the user's input (also input posted to a
// widget, which is posted again afterwards), unless the events ran less than
// the interval ago, by it or by an event loop, or it is running them already,
// or a scripted modal window is being answered.
void LetWindowsPaint();

// The interval; tests make it 0 to let every call through.
std::chrono::milliseconds PaintInterval();
void SetPaintInterval(std::chrono::milliseconds interval);

}  // namespace platform::ui
