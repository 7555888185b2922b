#include "filetext/filetext.h"

#include <algorithm>

#include "db/history.h"
#include "db/lookups.h"
#include "filetext/textindex.h"
#include "platform/db/textstore.h"

namespace db = platform::db;

namespace {

// A hit's page is read into UTF-16 only as far as its first place, for the
// text around it: a common word stands near the start of a long page. A
// place found in a part ends well before the part's end, further than any
// place of a pattern without wildcards stretches, so no earlier place runs
// past the part's end.
constexpr std::size_t kFirstPartBytes = 16 << 10;

QString AroundIn(const QString& text, const QString& pattern, db::FoldOptions fold,
                 qsizetype before) {
    const std::vector<db::TextSpan> spans = db::FindLikeMatches(text, pattern, fold);
    if (spans.empty() || spans.front().start + spans.front().length > before) return {};
    return db::TextAround(text, spans.front());
}

QString Around(std::string_view page, const QString& pattern, db::FoldOptions fold) {
    const bool wildcards = pattern.contains(u'*') || pattern.contains(u'?');
    if (!wildcards && page.size() > 2 * kFirstPartBytes) {
        std::size_t cut = kFirstPartBytes;
        while (cut > 0 && (static_cast<unsigned char>(page[cut]) & 0xC0) == 0x80) --cut;
        const QString part = QString::fromUtf8(page.data(), qsizetype(cut));
        // Room for the place and the text after it.
        const qsizetype margin = 4 * pattern.size() + 32;
        if (QString found = AroundIn(part, pattern, fold, part.size() - margin); !found.isNull())
            return found;
    }
    const QString text = QString::fromUtf8(page.data(), qsizetype(page.size()));
    return AroundIn(text, pattern, fold, text.size());
}

}  // namespace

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
        [&](std::string_view page) { return Around(page, pattern, fold); }, cancel);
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
