#pragma once
// Long work of the thread that runs the user interface, and its waits for
// other threads, call WhileBusy() every so often: it does nothing until the
// toolkit installs what lets its windows paint meanwhile.

#include <exception>
#include <functional>
#include <vector>

namespace platform {

// Between two slices of a long step of the interface's thread.
void WhileBusy();
// What WhileBusy runs; nullptr for nothing. Returns what it ran before.
using BusyHook = void (*)();
BusyHook SetWhileBusy(BusyHook hook);

// Runs the body and gives the failure it let through, or none: at a thread
// boundary, where the failure is handed to the thread that reports it.
std::exception_ptr CaughtFailure(const std::function<void()>& body);

// Runs every task on a thread of its own and returns once all have ended.
// The calling thread waits in slices with WhileBusy() between them. A task's
// failure is thrown here, after all have ended (the first, in task order).
// `between`, when given, also runs between the slices (a progress bar).
void RunAndWait(std::vector<std::function<void()>> tasks,
                const std::function<void()>& between = {});

}  // namespace platform
