#pragma once
// The history of a knowledge base's commands: the companion file beside it
// (知識.mdb → 知識.lorivex-history) in which every command that changes it is
// recorded, for undo, redo and the trash.

#include <QString>

#include "platform/db/database.h"

// A companion file of the knowledge base at this path: beside it, named
// after it, with its own extension (知識.mdb → 知識.lorivex-history).
QString CompanionPathOf(const QString& path, const QString& extension);
// The history file of the knowledge base at this path.
QString HistoryPathOf(const QString& path);
// Keeps the history of the database opened from this path; a history file
// there that belongs to another knowledge base is set aside.
void KeepHistory(platform::db::Database& database, const QString& path);
