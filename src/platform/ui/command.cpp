#include "platform/ui/command.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <utility>
#include <vector>

namespace platform::ui {

namespace {

// What runs now, outermost first: a command or a step of one, or a wait in
// an event loop with the window that answers during it.
struct Frame {
    bool wait = false;
    QPointer<const QWidget> answering;
};
std::vector<Frame> s_frames;

struct Deferred {
    QPointer<const QObject> owner;
    std::function<void()> body;
};
std::deque<Deferred> s_deferred;
bool s_scheduled = false;

void Schedule();

void Push(bool wait, const QWidget* answering) {
    s_frames.push_back({wait, answering});
}

void Pop() {
    s_frames.pop_back();
    if (s_frames.empty()) Schedule();
}

const QWidget* WindowOf(const QObject* owner) {
    for (const QObject* o = owner; o; o = o->parent())
        if (o->isWidgetType()) return static_cast<const QWidget*>(o)->window();
    return nullptr;
}

void RunDeferred();

// From the event loop, once nothing runs: the deferred handlers are run
// there, never inside whatever event loop happens to run next.
void Schedule() {
    if (s_scheduled || s_deferred.empty() || !QCoreApplication::instance()) return;
    s_scheduled = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &RunDeferred, Qt::QueuedConnection);
}

void RunDeferred() {
    s_scheduled = false;
    // Reached inside a wait: the end of what runs schedules it again.
    if (!s_frames.empty()) return;
    while (!s_deferred.empty() && s_frames.empty()) {
        Deferred next = std::move(s_deferred.front());
        s_deferred.pop_front();
        if (next.owner) {
            // One at a time: the rest follow from the event loop, after
            // what this one has let the loop do.
            RunCommand(next.owner, next.body);
            return;
        }
    }
}

}  // namespace

bool MayRunNow(const QObject* owner) {
    if (s_frames.empty() || !s_frames.back().wait) return true;
    const QWidget* answering = s_frames.back().answering;
    const QWidget* window = WindowOf(owner);
    return answering && window && (window == answering || answering->isAncestorOf(window));
}

bool RunCommand(const QObject* owner, const std::function<void()>& body) {
    if (!MayRunNow(owner)) {
        s_deferred.push_back({owner, body});
        return false;
    }
    Push(false, nullptr);
    struct End {
        ~End() { Pop(); }
    } end;
    body();
    return true;
}

bool CommandRunning() {
    return !s_frames.empty();
}

CommandWait::CommandWait(const QWidget* answering) {
    Push(true, answering);
}

CommandWait::~CommandWait() {
    Pop();
}

const QWidget* AnsweringWindow() {
    return !s_frames.empty() && s_frames.back().wait ? s_frames.back().answering.data() : nullptr;
}

void DiscardDeferredCommands() {
    s_deferred.clear();
}

}  // namespace platform::ui
