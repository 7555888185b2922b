/*
 * Replaces Qt's abort for want of a display with a readable message and an exit.
 * RequireGraphicalSession tests the environment before Qt starts; the guard then installs a
 * message handler that notes a refused display from Qt's warning and decides at the fatal message
 * that follows. The handler is a plain function, so its state is file-wide and only one guard may
 * live at a time: a nested one would make the handler forward to itself.
 */
#include "application/session.h"

#include <QLocale>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler previousHandler = nullptr;

[[noreturn]] void EndWithoutSession(NoSession why, const QString& display = QString()) {
    std::fputs(qPrintable(NoGraphicalSessionText(why, display, SpeaksJapanese())), stderr);
    // std::_Exit need not flush streams, so the text is pushed out first.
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
        // The match depends on Qt's wording; if that changes, the flag stays false and a refused
        // display is no longer recognised here.
        if (message.contains(QLatin1String("could not connect to display"), Qt::CaseInsensitive))
            displayRefused = true;
        if (previousHandler) previousHandler(type, context, message);
        return;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    // The order decides the message. A refused display that DISPLAY names is quoted first.
    if (displayRefused && !display.isEmpty()) EndWithoutSession(NoSession::NoAnswer, display);
    // Reached with neither variable set when, for example, QT_QPA_PLATFORM=xcb let the program
    // past RequireGraphicalSession.
    if (display.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        EndWithoutSession(NoSession::NotSet);
    // What remains is a refusal with DISPLAY empty and WAYLAND_DISPLAY set, so there is no X11
    // name to quote.
    if (displayRefused) EndWithoutSession(NoSession::NotOpened);
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

bool SpeaksJapanese() {
    // Qt's reading of the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG);
    // it needs no application object.
    const QStringList languages = QLocale::system().uiLanguages();
    // Only the first preference counts: Japanese listed second after English gives false. The
    // emptiness test must come first, as constFirst needs an element.
    return !languages.isEmpty() && QLocale(languages.constFirst()).language() == QLocale::Japanese;
}

QString NoGraphicalSessionText(NoSession why, const QString& display, bool japanese) {
    QString english;
    QString inJapanese;
    switch (why) {
        case NoSession::NotSet:
            english = QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set");
            inJapanese = QStringLiteral("DISPLAY と WAYLAND_DISPLAY が設定されていません");
            break;
        case NoSession::NoAnswer:
            english = QStringLiteral("the display %1 does not answer").arg(display);
            inJapanese = QStringLiteral("ディスプレイ %1 が応答しません").arg(display);
            break;
        case NoSession::NotOpened:
            english = QStringLiteral("no display could be opened");
            inJapanese = QStringLiteral("ディスプレイを開けませんでした");
            break;
    }
    const QString englishLine =
        QStringLiteral(
            "LORIVEX needs a graphical session (an X11 or Wayland desktop): %1. "
            "Start it from the desktop; QT_QPA_PLATFORM=offscreen shows nothing and is for "
            "tests, not for use.\n")
            .arg(english);
    if (!japanese) return englishLine;
    return QStringLiteral(
               "LORIVEX の実行にはグラフィカルセッション（X11 または Wayland のデスクトップ）が"
               "必要です：%1。デスクトップから起動してください。QT_QPA_PLATFORM=offscreen "
               "は何も表示しない、テスト用の設定です。\n")
               .arg(inJapanese) +
           englishLine;
}

void RequireGraphicalSession() {
    // A variable set to an empty string counts as not set, here and in the handler.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    EndWithoutSession(NoSession::NotSet);
}

GraphicalSessionGuard::GraphicalSessionGuard() {
    previousHandler = qInstallMessageHandler(PlatformFailureHandler);
}

GraphicalSessionGuard::~GraphicalSessionGuard() {
    qInstallMessageHandler(previousHandler);
}
