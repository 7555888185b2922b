#pragma once
// The program draws windows and nothing else: without a graphical session
// Qt would end it with an abort and advice to reinstall it. These say what
// is wrong instead, in one line on stderr (a Japanese one before it for a
// Japanese user), and end the program with status 1.

#include <QString>

// What is missing: no display named, one that does not answer, or none
// that Qt could open.
enum class NoSession { NotSet, NoAnswer, NotOpened };

// Whether the user's language is Japanese, by the locale's variables.
bool SpeaksJapanese();

// What is shown, each line ending in a newline: in English, and for a user
// whose language is Japanese first in Japanese. `display` names the display
// that does not answer.
QString NoGraphicalSessionText(NoSession why, const QString& display, bool japanese);

// Ends the program with those lines when no display is named and no Qt
// platform is chosen (QT_QPA_PLATFORM, as the tests set it, is respected).
void RequireGraphicalSession();

// While it lives (around the QApplication's construction), a platform that
// cannot start, such as a display that does not answer, ends the program
// with those lines instead of Qt's abort; Qt's own warnings still go through.
class GraphicalSessionGuard {
public:
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard&) = delete;
    GraphicalSessionGuard& operator=(const GraphicalSessionGuard&) = delete;
};
