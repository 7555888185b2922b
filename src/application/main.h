#pragma once

#include <QStringList>

// The program's entry point: records the program folder, warns about a
// missing RefFile folder, shows the splash modally and then the main window.
// With an argument (the program's first; the others are not used), the
// knowledge base it names is then opened as the open command opens a chosen
// file; a relative path is taken from the program folder.
void Main(const QStringList& arguments = {});
