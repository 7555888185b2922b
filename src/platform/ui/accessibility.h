#pragma once
// What assistive technology is told about the program's windows. Qt reads a
// plain QWidget window as a client area; a Form reads as a window, or as a
// dialog while it is shown modally (it then holds the user until it goes).
// Its name is its caption (Form::SetCaption), and labels and status panels
// are named by the text they show, so a screen reader reads what is on
// screen.

namespace platform::ui {

// Installs the interface of the program's windows; once is enough, and
// every Form does it when it is made.
void InstallAccessibility();

}  // namespace platform::ui
