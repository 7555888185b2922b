#include "platform/ui/timer.h"

namespace platform::ui {

namespace {
bool s_manual = false;
}

Timer::Timer(QObject* parent) : QObject(parent) {
    connect(&m_timer, &QTimer::timeout, this, &Timer::Tick);
}

void Timer::SetInterval(int ms) {
    m_interval = ms;
    restart();
}

void Timer::SetEnabled(bool on) {
    m_enabled = on;
    restart();
}

void Timer::Tick() {
    if (m_enabled) Q_EMIT Timeout();
}

void Timer::SetManual(bool manual) {
    s_manual = manual;
}
bool Timer::Manual() {
    return s_manual;
}

// Setting either property starts the interval afresh, as the toolkit's timer
// did; an interval of 0 never fires.
void Timer::restart() {
    if (s_manual || !m_enabled || m_interval <= 0)
        m_timer.stop();
    else
        m_timer.start(m_interval);
}

}  // namespace platform::ui
