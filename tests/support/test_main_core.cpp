// The main of the test executables of the layers below the windows: a
// QCoreApplication and the event log in a temporary folder of each test.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "support/fixtures.h"

int main(int argc, char** argv) {
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::GiveEveryTestItsOwnStateHome();
    return RUN_ALL_TESTS();
}
