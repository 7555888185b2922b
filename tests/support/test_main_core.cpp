// The main of the test executables of the layers below the windows: a
// QCoreApplication and the event log in a temporary folder of each test;
// files are read by the reading process this build made.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "platform/extract/extract.h"
#include "support/fixtures.h"

int main(int argc, char** argv) {
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    QCoreApplication app(argc, argv);
    platform::extract::SetHelperProgram(QStringLiteral(LORIVEX_EXTRACT_HELPER));
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::GiveEveryTestItsOwnStateHome();
    return RUN_ALL_TESTS();
}
