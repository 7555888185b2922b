#include "platform/ui/progressbar.h"

#include "platform/failure.h"
#include "platform/ui/pump.h"

namespace platform::ui {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    // The control showed a bar only, and started at Min rather than "no
    // progress".
    setTextVisible(false);
    setRange(0, 100);
    setValue(0);
}

// A new range keeps the value inside it, as the control did; QProgressBar
// would reset it to "no progress" instead.
void ProgressBar::SetMin(int v) {
    const int old = value();
    setMinimum(v);
    setValue(qBound(minimum(), old, maximum()));
}

void ProgressBar::SetMax(int v) {
    const int old = value();
    setMaximum(v);
    setValue(qBound(minimum(), old, maximum()));
}

void ProgressBar::SetValue(int v) {
    if (v < minimum() || v > maximum())
        throw Failure(errnum::InvalidPropertyValue,
                      QStringLiteral("progress value %1 outside %2..%3")
                          .arg(v)
                          .arg(minimum())
                          .arg(maximum()));
    // QProgressBar repaints at once on every visible change, which made a
    // long fill pay a paint per step: here the change waits for the next
    // paint of the window (enabling updates again schedules one).
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    setValue(v);
    setUpdatesEnabled(updates);
    // A long command steps its bar on the GUI thread: the windows paint,
    // the bar with them, every so often while it runs.
    LetWindowsPaint();
}

}  // namespace platform::ui
