#pragma once
// Creating, opening and converting a knowledge-base file; its progress and
// state go to the registered DbFileView. Every failure here is reported
// under "OpenDbFile".

#include <QString>
#include <functional>

#include "platform/db/database.h"

// The seven creation statements, in the order they run.
extern const char* const kCreateStatements[7];
// The locale the files are created with.
extern const QString kDbLocale;
// Look-up indexes (not constraints) of a new file: classifications by item
// and links by their first Object_ID. The one on Category also comes with
// the category tables that a conversion adds.
extern const char* const kCategoryIndexStatement;
extern const char* const kLinkIndexStatement;

// The status panel's text while no knowledge base is open.
extern const QString kNoDatabaseStatus;
// The status panel's text for the knowledge base that is open now (or
// kNoDatabaseStatus).
QString OpenDatabaseStatus();

// Makes the file with its seven tables, opens it and tells the user.
void CreateDbFile(const QString& path);
// Adds Category_ID and Category to the open database (older files lack them).
// No handler of its own.
bool CreateCategoryTable();
// The same on a database that is being opened and is not gdbData yet.
bool CreateCategoryTable(platform::db::Database& db);
// Opens the file and every table into the shared recordsets, converting an
// older file, enables the database menus and builds the tree; a file the
// engine opened read-only is then named as such. False after a failure; the
// previous knowledge base then stays open, and the status panel names it.
bool OpenDbFile(const QString& path);
// Asked by OpenDbFile when the file to open is damaged, before anything is
// reported: true when it put a good copy in its place and opened that. The
// safety net installs it; without one a damaged file fails as any other.
using DamagedFileHandler = std::function<bool(const QString& path)>;
void SetDamagedFileHandler(DamagedFileHandler handler);
// The installed handler's answer; false without one.
bool OfferForDamagedFile(const QString& path);
// True when the database has a table of exactly this name.
bool TableExistCheck(const platform::db::Database& db, const QString& name);
