#pragma once
// "Now" for the whole program, settable so that tests can pin the day.

#include <QDateTime>

namespace platform {

QDateTime Now();
QDate Today();

// Pins the clock to a fixed moment; an invalid QDateTime returns to real time.
void SetClock(const QDateTime& fixed);

}  // namespace platform
