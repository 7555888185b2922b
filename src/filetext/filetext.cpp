#include "filetext/filetext.h"

#include "db/history.h"

QString TextIndexPathOf(const QString& path) {
    return CompanionPathOf(path, QStringLiteral(".lorivex-text"));
}

// TODO(filetext): stand-in until the index lands.
std::vector<FileTextHit> FindInFileTexts(const QString&, const QString&, platform::db::FoldOptions,
                                         const std::atomic<bool>&) {
    return {};
}
