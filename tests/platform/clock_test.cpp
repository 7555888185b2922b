/*
 * Checks that a pinned clock gives one fixed moment and a released one follows system time.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/clock.h"

namespace {

TEST(ClockTest, PinnedMomentUntilUnpinned) {
    const QDateTime fixed(QDate(2001, 2, 9), QTime(23, 59, 58));
    platform::SetClock(fixed);
    EXPECT_EQ(platform::Now(), fixed);
    EXPECT_EQ(platform::Today(), QDate(2001, 2, 9));

    platform::SetClock({});
    const QDateTime real = QDateTime::currentDateTime();
    // The two readings are taken separately, so up to a minute is allowed.
    EXPECT_LE(std::abs(platform::Now().secsTo(real)), 60);
    EXPECT_NE(platform::Today(), QDate(2001, 2, 9));
}

}  // namespace
