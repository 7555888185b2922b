#include "platform/ui/pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <memory>
#include <utility>
#include <vector>

#include "platform/busy.h"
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

// Input posted to a widget rather than come from the window system passes
// the loop's filter: it is held and posted again once the pump is done.
class HeldInput : public QObject {
public:
    HeldInput() { QCoreApplication::instance()->installEventFilter(this); }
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
        m_held.emplace_back(receiver, event->clone());
        return true;
    }

private:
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
    {
        const HeldInput held;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
