// The main of the real-window tests: a QApplication on the platform the
// environment names (xcb under the window-check script), otherwise set up as
// the offscreen tests are. LORIVEX_FONT_POINTS gives the application font's
// size, as a desktop's settings would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QTemporaryDir>

#include "platform/ui/responder.h"
#include "platform/ui/timer.h"

int main(int argc, char** argv) {
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("LORIVEX"));
    if (const double points = qEnvironmentVariable("LORIVEX_FONT_POINTS").toDouble(); points > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    platform::ui::Timer::SetManual(true);
    platform::ui::Responder::setFailureHook(
        [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
