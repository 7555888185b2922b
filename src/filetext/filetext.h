#pragma once
// The text inside the stored files: read in the background into the index
// beside the knowledge base (知識.mdb → 知識.lorivex-text), a cache that can
// always be made again from RefFile, and searched by the full-text search.

#include <QString>
#include <atomic>
#include <vector>

#include "platform/db/criteria.h"

// The text index of the knowledge base at this path.
QString TextIndexPathOf(const QString& path);

// One stored file whose text holds the searched text.
struct FileTextHit {
    QString name;    // the stored file's name (RefFile.Name)
    int page = 0;    // the page of the first place, from 1; 0 for a file without pages
    QString around;  // the text around the first place (TextAround)
};

// The stored files in the index whose text holds a Like '*pattern*' (folded
// as the search folds it), each once with its first place, ascending by
// name; the caller maps the names to the open knowledge base's file items
// (a name no item has any longer is among them until the next reading).
// Nothing without an index. Reads the index on worker threads of its own;
// safe to call from a worker thread; `cancel` stops it, and then it gives
// nothing.
std::vector<FileTextHit> FindInFileTexts(const QString& indexPath, const QString& pattern,
                                         platform::db::FoldOptions fold,
                                         const std::atomic<bool>& cancel);

// A stored file whose text could not be read (damaged, encrypted, over a
// limit), and why.
struct UnreadableFile {
    QString name;
    QString reason;
};
// The stored files the index lists as unreadable, ascending by name; none
// without an index.
std::vector<UnreadableFile> UnreadableFileNames(const QString& indexPath);
