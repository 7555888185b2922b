#pragma once
// A timer with an Interval and Enabled, as the window toolkit had. In manual
// mode (tests) no real clock runs: a test calls Tick() for each interval.

#include <QObject>
#include <QTimer>

namespace platform::ui {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    void SetInterval(int ms);
    int Interval() const { return m_interval; }
    void SetEnabled(bool on);
    bool Enabled() const { return m_enabled; }
    // One interval has passed (called by the real clock, or by a test).
    void Tick();

    static void SetManual(bool manual);
    static bool Manual();

Q_SIGNALS:
    void Timeout();

private:
    void restart();
    QTimer m_timer;
    int m_interval = 0;
    bool m_enabled = false;
};

}  // namespace platform::ui
