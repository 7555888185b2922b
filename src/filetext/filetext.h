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

// The stored files of the open knowledge base whose text holds a Like
// '*pattern*', each once, in the order of the knowledge base's RefFile
// table. Safe to run on a worker thread; `cancel` stops it, and then it gives
// nothing.
std::vector<FileTextHit> FindInFileTexts(const QString& indexPath, const QString& pattern,
                                         platform::db::FoldOptions fold,
                                         const std::atomic<bool>& cancel);
