// The tests about permissions run as an ordinary user even when the suite
// runs as root.

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/fixtures.h"

namespace {

TEST(UnprivilegedRunTest, TheTestBodyRunsAsAnOrdinaryUser) {
    if (testsupport::RanAsUnprivilegedChild()) return;
    if (::geteuid() == 0) GTEST_SKIP() << "no way to run as the user nobody here";
    EXPECT_NE(::geteuid(), 0u);
    EXPECT_NE(::getegid(), 0u);
}

}  // namespace
