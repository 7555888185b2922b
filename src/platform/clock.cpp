#include "platform/clock.h"

namespace platform {

namespace {
// Touched only from the GUI thread, like everything that asks for "today".
QDateTime& Pinned() {
    static QDateTime pinned;
    return pinned;
}
}  // namespace

QDateTime Now() {
    const QDateTime& pinned = Pinned();
    return pinned.isValid() ? pinned : QDateTime::currentDateTime();
}

QDate Today() {
    return Now().date();
}

void SetClock(const QDateTime& fixed) {
    Pinned() = fixed;
}

}  // namespace platform
