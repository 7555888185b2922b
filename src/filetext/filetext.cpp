#include "filetext/filetext.h"

#include <algorithm>

#include "db/history.h"
#include "db/lookups.h"
#include "filetext/textindex.h"
#include "platform/db/textstore.h"

namespace db = platform::db;

QString TextIndexPathOf(const QString& path) {
    return CompanionPathOf(path, QStringLiteral(".lorivex-text"));
}

std::vector<FileTextHit> FindInFileTexts(const QString& indexPath, const QString& pattern,
                                         db::FoldOptions fold, const std::atomic<bool>& cancel) {
    if (pattern.isEmpty()) return {};
    const QString criteria = db::kTextStoreTextColumn + QStringLiteral(" Like '*") +
                             CriteriaValue(pattern) + QStringLiteral("*'");
    const db::CompiledCriteria compiled =
        db::CompileCriteria(criteria, {db::kTextStoreTextColumn}, fold);
    const auto found = db::FindInTextStore(
        indexPath, kTextIndexMark, compiled,
        [&](const QString& text) {
            const std::vector<db::TextSpan> spans = db::FindLikeMatches(text, pattern, fold);
            return spans.empty() ? QString() : db::TextAround(text, spans.front());
        },
        cancel);
    if (!found) return {};
    std::vector<FileTextHit> hits;
    hits.reserve(found->size());
    for (const db::TextStoreHit& hit : *found)
        hits.push_back({hit.name, hit.paged ? hit.page : 0, hit.what});
    std::sort(hits.begin(), hits.end(),
              [](const FileTextHit& a, const FileTextHit& b) { return a.name < b.name; });
    return hits;
}

std::vector<UnreadableFile> UnreadableFileNames(const QString& indexPath) {
    std::vector<UnreadableFile> out;
    for (const db::StoredDocument& d : db::StoredDocumentsWithOutcome(
             indexPath, kTextIndexMark, OutcomeCode(platform::extract::Outcome::Unreadable)))
        out.push_back({d.name, d.reason});
    std::sort(out.begin(), out.end(),
              [](const UnreadableFile& a, const UnreadableFile& b) { return a.name < b.name; });
    return out;
}
