#include "application/session.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

[[noreturn]] void EndWithoutSession(const QString& why) {
    std::fputs(qPrintable(NoGraphicalSessionLine(why) + u'\n'), stderr);
    std::fflush(stderr);
    // Nothing has been opened yet, and Qt is half-built: no clean-up to run.
    std::_Exit(1);
}

bool displayRefused = false;

// Qt says "could not connect to display" as a warning and then fails for
// want of a platform; any other failure (a plugin that cannot be loaded) is
// Qt's own to tell.
void PlatformFailureHandler(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type != QtFatalMsg) {
        if (message.contains(QLatin1String("could not connect to display"), Qt::CaseInsensitive))
            displayRefused = true;
        if (previousHandler) previousHandler(type, context, message);
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    if (displayRefused && !display.isEmpty())
        EndWithoutSession(QStringLiteral("the display %1 does not answer").arg(display));
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        EndWithoutSession(QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set"));
    if (displayRefused) EndWithoutSession(QStringLiteral("no display could be opened"));
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

QString NoGraphicalSessionLine(const QString& why) {
    return QStringLiteral(
               "LORIVEX needs a graphical session (an X11 or Wayland desktop): %1. "
               "Start it from the desktop; QT_QPA_PLATFORM=offscreen shows nothing and is for "
               "tests, not for use.")
        .arg(why);
}

void RequireGraphicalSession() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    EndWithoutSession(QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set"));
}

GraphicalSessionGuard::GraphicalSessionGuard() {
    previousHandler = qInstallMessageHandler(PlatformFailureHandler);
}

GraphicalSessionGuard::~GraphicalSessionGuard() {
    qInstallMessageHandler(previousHandler);
}
