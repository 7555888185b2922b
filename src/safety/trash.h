#pragma once
// The trash: the items that deletions took away, read from the history with
// the links and classifications they lost, and brought back from there.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <utility>
#include <vector>

struct TrashEntry {
    std::int64_t change = 0;  // the item's deleted row in the history
    QDateTime deletedAt;
    QString table;  // Main, RefDoc or RefFile
    QVariantList row;
    QString id;  // the Object_ID it had
    QString name;
    // Its Link rows as they were (Link_Object_ID, Object_ID), its Category_IDs.
    std::vector<std::pair<QString, QString>> links;
    QStringList categories;
    // The history's rows of those links and classifications.
    std::vector<std::int64_t> related;
};

// Every item in the trash, the latest deletion first; none without a history.
std::vector<TrashEntry> TrashEntries();
// Brings the items back in one command, with their links to items that are
// stored and their classifications into categories that exist. An item
// whose Object_ID another item has taken meanwhile gets the next free one
// of its kind and day, and its links and classifications follow it. False
// after a failure, which is reported.
bool RestoreFromTrash(const std::vector<TrashEntry>& entries);
// Removes the items from the trash for good: their rows leave the history.
bool PurgeFromTrash(const std::vector<TrashEntry>& entries);
