#pragma once
// File items.

#include <QString>

// Opens the file item's file with the application the desktop associates
// with its type.
void ShowRefFile(const QString& id);
