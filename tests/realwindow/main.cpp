// The main of the real-window tests: a QApplication on the platform the
// environment names (xcb under the window-check script), otherwise set up as
// the offscreen tests are.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/ui/responder.h"
#include "platform/ui/timer.h"

int main(int argc, char** argv) {
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LORIVEX"));
    platform::ui::Timer::SetManual(true);
    platform::ui::Responder::setFailureHook(
        [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
