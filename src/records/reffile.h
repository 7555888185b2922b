#pragma once
// File items: a copy of a file in the RefFile folder, opened with the
// application the desktop associates with its type, and registered in the
// file registration window.

#include <QString>

// Opens the file item's file with the application the desktop associates
// with its type; says so when the folder, the item or its file is missing,
// or when no application takes the type.
void ShowRefFile(const QString& id);

// Registers an outside file as a new file item in the registration window,
// shown modally, and links the item id to it. True when the file item was
// registered and linked; false when the user closed the window without
// registering. No handler of its own.
bool LinkNewRefFile(const QString& id);
