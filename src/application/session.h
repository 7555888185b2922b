#pragma once
// The program draws windows and nothing else: without a graphical session
// Qt would end it with an abort and advice to reinstall it. These say what
// is wrong instead, in one line on stderr, and end the program with status 1.

#include <QString>

// The line shown; `why` says what is missing ("DISPLAY and WAYLAND_DISPLAY
// are not set", "the display :5 does not answer").
QString NoGraphicalSessionLine(const QString& why);

// Ends the program with that line when no display is named and no Qt
// platform is chosen (QT_QPA_PLATFORM, as the tests set it, is respected).
void RequireGraphicalSession();

// While it lives (around the QApplication's construction), a platform that
// cannot start, such as a display that does not answer, ends the program
// with that line instead of Qt's abort; Qt's own warnings still go through.
class GraphicalSessionGuard {
public:
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard&) = delete;
    GraphicalSessionGuard& operator=(const GraphicalSessionGuard&) = delete;
};
