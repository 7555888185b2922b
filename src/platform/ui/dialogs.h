#pragma once
// Message boxes, input boxes and the open/save file dialog. Every one goes
// through the installed Responder when there is one (tests), otherwise it is a
// real modal dialog.

#include <QString>

namespace platform::ui {

// Buttons and icon of a message box, and its answers, in the program's numbers.
namespace mb {
inline constexpr int OKOnly = 0;
inline constexpr int OKCancel = 1;
inline constexpr int YesNoCancel = 3;
inline constexpr int YesNo = 4;
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
inline constexpr int ButtonsMask = 7;
inline constexpr int IconMask = 112;

inline constexpr int OK = 1;
inline constexpr int Cancel = 2;
inline constexpr int Yes = 6;
inline constexpr int No = 7;

// The answer of a box closed without a choice: OK for OK alone, No for
// Yes/No, otherwise Cancel.
int CancelAnswer(int style);
}  // namespace mb

// The title a box without a title of its own shows.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// Shows a modal message box and returns the button pressed. Line breaks in
// the text are CR LF as the program writes them.
int MsgBox(const QString& text, int style = mb::OKOnly, const QString& title = QString());

// Shows a modal input box; the typed text, empty on Cancel.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());

// Shows a modal folder dialog; the chosen folder, empty on Cancel.
QString BrowseForFolder(const QString& title, const QString& initialDir);

// The open/save dialog object, configured like the common dialog control.
class FileDialog {
public:
    // Filter in the "description|pattern|description|pattern" form.
    QString Filter;
    // 2: ask before overwriting an existing file; 2048: the folder of the
    // chosen path must exist (the file itself need not).
    int Flags = 0;
    QString InitDir;
    QString FileName;  // in: initial name; out: the chosen path, empty on Cancel
    QString DialogTitle;

    static constexpr int OverwritePrompt = 2;
    static constexpr int PathMustExist = 2048;
    // The older name of the same flag; it never required the file itself.
    static constexpr int FileMustExist = PathMustExist;

    void ShowOpen();
    void ShowSave();

    // "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)|*.mdb" becomes the Qt filter "ﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ (*.mdb)".
    static QString QtFilter(const QString& vbFilter);
};

}  // namespace platform::ui
