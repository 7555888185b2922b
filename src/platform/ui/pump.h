#pragma once
// Letting the windows paint during a long command that runs on the GUI
// thread: at most every PaintInterval, the waiting events run. It is also
// what platform::WhileBusy() runs: the waits of the interface's thread for
// workers and the long steps below the toolkit let the windows paint too.
//
// What runs during a pump, and why it is safe inside a command:
// - paints, layouts and the window system's other events (expose, resize,
//   activation, a close asked for by the window manager): they draw what the
//   command has made so far and change no data; a close of a window goes
//   through its unload handler, which is deferred as any handler is, or
//   stops the work when it is the window that answers (below).
// - timers: the clocks and progress texts of the windows; a timer's handler
//   that would start a command is deferred (command.h).
// - posted calls, among them the actions of assistive technology that come
//   over D-Bus and the results that workers post: they run, but a button
//   they click, a menu item they choose, a key or a drop they deliver
//   reaches a handler, and a handler that comes in during a pump is deferred
//   until the command has ended (command.h).
// - not the user's input: what comes from the window system stays queued
//   until the command has returned, and input posted to a widget is held
//   and posted again when the pump is done. During a wait whose window
//   answers (the command waits on it: a search that Esc or a close stops),
//   that window's input runs; input to the other windows from the window
//   system is ignored there, as with a modal window, and posted input is
//   held.
// - not deferred deletes: Qt carries one out only once control is back in
//   the loop that ran when it was asked for, so no window or object the
//   command holds goes away under it.

#include <chrono>

namespace platform::ui {

// Runs the waiting events as above, unless the events ran less than the
// interval ago, by it or by an event loop, or it is running them already,
// or a scripted modal window is being answered.
void LetWindowsPaint();

// The interval; tests make it 0 to let every call through.
std::chrono::milliseconds PaintInterval();
void SetPaintInterval(std::chrono::milliseconds interval);

}  // namespace platform::ui
