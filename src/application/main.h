#pragma once

// The program's entry point: records the program folder, warns about a
// missing RefFile folder, shows the splash modally and then the main window.
void Main();
