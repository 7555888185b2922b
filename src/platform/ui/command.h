#pragma once
// One command at a time.
//
// A command is what a window's handler does from the moment an event starts
// it until it returns, its waits included: the message boxes and modal
// windows it shows, the pumps between its long steps (pump.h), the workers
// it waits for. Whatever comes in during a wait (the user's input, a timer,
// a drop, a posted call, an action of assistive technology, which presses
// the button or chooses the menu item) starts no command inside it: the
// handler it reaches is deferred and runs once the running command has
// ended, in the order they came, each as a command of its own. Nothing is
// dropped, so a key pressed or an item chosen during a long command is
// carried out afterwards, as typed-ahead input is.
//
// During a wait only the window the command waits on answers: the handlers
// of the modal window it shows, or of the window whose Esc or close stops
// its work, run as steps of the command. A handler the command itself calls
// (a button it clicks) is a step of it too.

#include <functional>

class QObject;
class QWidget;

namespace platform::ui {

// True when a handler of owner's window may run now: no command runs, the
// running one is calling it, or owner's window is the one that answers.
bool MayRunNow(const QObject* owner);

// Runs body, a handler of owner's window, now when it may (as a command of
// its own when none runs), otherwise once the running command has ended;
// a deferred body whose owner has gone by then is not run. True when it ran
// now.
bool RunCommand(const QObject* owner, const std::function<void()>& body);

// Whether a command (or a wait outside any) is running.
bool CommandRunning();

// The program waits in an event loop while it lives, inside a command or
// not: the handlers that events reach meanwhile are deferred, but those of
// `answering` (and of the windows it owns), which run as steps of the
// command.
class CommandWait {
public:
    explicit CommandWait(const QWidget* answering = nullptr);
    ~CommandWait();
    CommandWait(const CommandWait&) = delete;
    CommandWait& operator=(const CommandWait&) = delete;
};

// The window that answers during the innermost wait, when no step of the
// command is running in it; nullptr otherwise.
const QWidget* AnsweringWindow();

// Forgets the deferred handlers (the program's end, test teardown).
void DiscardDeferredCommands();

}  // namespace platform::ui
