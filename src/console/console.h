#pragma once
// The system command console of the main window: Shift+Escape asks for one
// command word, which repeats a menu command, shows the version or the
// command list, shows internal state for diagnosis or switches the operating
// mode. Every answer is a message box.

#include <QString>

class frmMainMenu;

// Asks for a command word and carries it out. No handler of its own: the
// main window's key handler reports what a command lets through.
void RunSystemConsole(frmMainMenu& form);

// Carries out one command word, already in upper case; an unknown word (the
// empty word included) is refused with a message.
void ExecuteSystemCommand(frmMainMenu& form, const QString& strCommand);

// The public commands as the command "CMDLIST" shows them, CR LF between lines.
QString SystemCommandList();
