#include "platform/ui/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "platform/busy.h"
#include "platform/ui/command.h"
#include "platform/ui/responder.h"

namespace platform::ui {

namespace {

// Often enough for the bar to move smoothly, rarely enough to cost little.
constexpr std::chrono::milliseconds kDefaultInterval{50};

std::chrono::milliseconds s_interval = kDefaultInterval;
bool s_pumping = false;

// The waits and the long steps of the core let the windows paint as a
// progress bar does, in every program that has windows.
[[maybe_unused]] const bool s_installed = (platform::SetWhileBusy(&LetWindowsPaint), true);

// Since the events last ran, by this pump or by any event loop: a command
// started from the loop pays for no pump in its first interval.
QElapsedTimer& LastPump() {
    static QElapsedTimer timer;
    return timer;
}

// Starts following the loop at the first call, which counts as a pump.
void FollowTheLoop(QCoreApplication* app) {
    static bool following = false;
    if (following) return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread())) {
        following = true;
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [] { LastPump().start(); });
        LastPump().start();
    }
}

bool Within(const QObject* receiver, const QWidget* window) {
    if (!receiver->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(receiver);
    return widget->window() == window || window->isAncestorOf(widget);
}

// Input posted to a widget rather than come from the window system passes
// the loop's filter: it is held and posted again once the pump is done. The
// answering window's own input runs; the window system's input to the other
// windows is ignored then, as a modal window makes it.
class HeldInput : public QObject {
public:
    explicit HeldInput(const QWidget* answering) : m_answering(answering) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~HeldInput() override {
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto& [receiver, event] : m_held)
            if (receiver) QCoreApplication::postEvent(receiver, event.release());
    }
    HeldInput(const HeldInput&) = delete;
    HeldInput& operator=(const HeldInput&) = delete;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (!event->isInputEvent()) return false;
        if (m_answering) {
            // The window's own events, delivered to its widgets next.
            if (!receiver->isWidgetType() || Within(receiver, m_answering)) return false;
            if (event->spontaneous()) return true;
        }
        m_held.emplace_back(receiver, event->clone());
        return true;
    }

private:
    const QWidget* m_answering;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

}  // namespace

void LetWindowsPaint() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || s_pumping || QThread::currentThread() != app->thread()) return;
    if (Responder::answeringModal()) return;
    FollowTheLoop(app);
    QElapsedTimer& last = LastPump();
    if (last.isValid() && last.elapsed() < s_interval.count()) return;
    struct Pumping {
        Pumping() { s_pumping = true; }
        ~Pumping() { s_pumping = false; }
    } pumping;
    // A deferred delete asked for by the running command is not carried out
    // here: Qt runs it only once control is back in the loop that was running
    // when it was asked for, so no window the command holds goes away.
    const QWidget* answering = AnsweringWindow();
    const CommandWait wait(answering);
    {
        const HeldInput held(answering);
        QCoreApplication::processEvents(answering ? QEventLoop::AllEvents
                                                  : QEventLoop::ExcludeUserInputEvents);
    }
    last.start();
}

std::chrono::milliseconds PaintInterval() {
    return s_interval;
}

void SetPaintInterval(std::chrono::milliseconds interval) {
    s_interval = interval;
}

}  // namespace platform::ui
