#include "info/categorycounts.h"

#include <QByteArray>
#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

#include "db/vocabulary.h"
#include "platform/busy.h"
#include "platform/db/dberrors.h"
#include "platform/db/filereader.h"
#include "platform/failure.h"

namespace {

using platform::db::FileReader;

const QString kCategoryTable = QStringLiteral("Category");
const QString kCategoryColumn = QStringLiteral("Category_ID");
const QString kObjectColumn = QStringLiteral("Object_ID");
const QString kItemTables[kCountedKinds] = {QStringLiteral("Main"), QStringLiteral("RefDoc"),
                                            QStringLiteral("RefFile")};
// Counts read in different states of the file are read again, this often
// at most; then they are given as they are, and the stamp tells.
constexpr int kAttempts = 3;
constexpr int kMaxReaders = 8;

int KindOf(std::string_view objectId) {
    if (objectId.empty()) return -1;
    const QChar letter = QChar::fromLatin1(objectId.front());
    if (letter == kind::Main.front()) return 0;
    if (letter == kind::RefDoc.front()) return 1;
    if (letter == kind::RefFile.front()) return 2;
    return -1;
}

// Texts looked up by their UTF-8 bytes as the engine hands them over,
// without a copy for each look-up.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TextIndex = std::unordered_map<std::string, int, TextHash, std::equal_to<>>;

std::string Utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// The node a classification into this Category_ID counts for, and whether
// the category is that node's own (false: one below it the tree lacks).
struct Place {
    int node = -1;
    bool own = false;
};

Place PlaceOf(const TextIndex& nodes, std::string_view id) {
    for (bool own = true;; own = false) {
        if (const auto it = nodes.find(id); it != nodes.end()) return {it->second, own};
        const std::size_t dash = id.rfind('-');
        if (dash == std::string_view::npos) return {};
        id = id.substr(0, dash);
    }
}

struct Part {
    std::vector<KindCounts> direct;
    std::vector<KindCounts> withSub;
    std::uint32_t stamp = 0;
};

// The classifications of one range of Category_IDs. The range holds whole
// families (a category and all below it begin with the same character), so
// an item counts once in each of its categories' ancestors without a look
// at the other ranges.
Part CountRange(const QString& file, const std::vector<CategoryNode>& nodes,
                const TextIndex& nodeIndex, const FileReader::TextRange& range,
                const std::atomic<bool>& cancel) {
    FileReader reader(file, cancel);
    Part part{std::vector<KindCounts>(nodes.size()), std::vector<KindCounts>(nodes.size()),
              reader.FileVersion()};
    // Each classification as (2 × node + 1 when the category is one below
    // it), item; the items numbered as they come.
    struct Entry {
        int slot;
        int item;
    };
    std::vector<Entry> entries;
    std::vector<signed char> kinds;
    TextIndex items;
    std::string category;
    Place place;
    bool first = true;
    reader.ForEachRow(kCategoryTable, {kCategoryColumn, kObjectColumn}, range,
                      [&](const FileReader::Cells& row) {
                          if (!row[0] || !row[1]) return;
                          const int kind = KindOf(*row[1]);
                          if (kind < 0) return;
                          // The rows of one category mostly come together.
                          if (first || *row[0] != category) {
                              category.assign(*row[0]);
                              place = PlaceOf(nodeIndex, category);
                              first = false;
                          }
                          if (place.node < 0) return;
                          auto it = items.find(*row[1]);
                          if (it == items.end()) {
                              it = items.emplace(std::string(*row[1]), int(kinds.size())).first;
                              kinds.push_back(static_cast<signed char>(kind));
                          }
                          entries.push_back({place.node * 2 + (place.own ? 0 : 1), it->second});
                      });

    // In the tree's order, a node's own classifications before those of the
    // categories below it that the tree lacks: a counting sort by slot.
    std::vector<int> starts(nodes.size() * 2 + 1, 0);
    for (const Entry& e : entries) ++starts[std::size_t(e.slot) + 1];
    for (std::size_t s = 1; s < starts.size(); ++s) starts[s] += starts[s - 1];
    std::vector<int> ordered(entries.size());
    for (const Entry& e : entries) ordered[std::size_t(starts[std::size_t(e.slot)]++)] = e.item;
    // starts[s] is now where slot s + 1 begins.

    // Walking the nodes in the tree's order, the nodes of a subtree come one
    // after another from its top on: an item last seen at a node from a
    // subtree's top on has been counted for that subtree already.
    std::vector<int> lastSeen(kinds.size(), -1);
    std::size_t next = 0;
    for (std::size_t slot = 0; slot < nodes.size() * 2; ++slot) {
        const int node = int(slot / 2);
        const bool own = slot % 2 == 0;
        for (; next < std::size_t(starts[slot]); ++next) {
            const int item = ordered[next];
            const int seen = lastSeen[std::size_t(item)];
            if (seen == node) continue;
            const int kind = kinds[std::size_t(item)];
            if (own) ++part.direct[std::size_t(node)][std::size_t(kind)];
            for (int up = node; up >= 0 && seen < up; up = nodes[std::size_t(up)].parent)
                ++part.withSub[std::size_t(up)][std::size_t(kind)];
            lastSeen[std::size_t(item)] = node;
        }
    }
    return part;
}

// The first character of a key, as the engine orders texts (UTF-8 bytes).
QString FirstCharacter(const QString& key) {
    if (key.isEmpty()) return {};
    return key.left(key.front().isHighSurrogate() && key.size() > 1 ? 2 : 1);
}

// Ranges of Category_IDs by their first character, about as many nodes in
// each; the first and the last are open, so that no classification falls
// outside them.
std::vector<FileReader::TextRange> Ranges(const std::vector<CategoryNode>& nodes, int readers) {
    std::map<QByteArray, int> firsts;  // first character, nodes that begin with it
    for (const CategoryNode& node : nodes) ++firsts[FirstCharacter(node.key).toUtf8()];
    std::vector<FileReader::TextRange> ranges{{kCategoryColumn, QString(), QString()}};
    const double share = double(nodes.size()) / std::max(1, readers);
    int taken = 0;
    for (const auto& [first, count] : firsts) {
        if (taken >= share * double(ranges.size()) && int(ranges.size()) < readers) {
            ranges.back().to = QString::fromUtf8(first);
            ranges.push_back({kCategoryColumn, QString::fromUtf8(first), QString()});
        }
        taken += count;
    }
    return ranges;
}

CategoryCounts CountOnce(const QString& file, const std::vector<CategoryNode>& nodes,
                         const TextIndex& nodeIndex, const std::atomic<bool>& cancel, int readers) {
    const std::vector<FileReader::TextRange> ranges = Ranges(nodes, readers);
    std::vector<Part> parts(ranges.size());
    std::array<std::int64_t, kCountedKinds> unclassified{};
    std::array<std::uint32_t, kCountedKinds> unclassifiedStamps{};
    std::vector<std::function<void()>> tasks;
    for (std::size_t r = 0; r < ranges.size(); ++r)
        tasks.push_back(
            [&, r] { parts[r] = CountRange(file, nodes, nodeIndex, ranges[r], cancel); });
    for (std::size_t k = 0; k < kCountedKinds; ++k)
        tasks.push_back([&, k] {
            FileReader reader(file, cancel);
            unclassifiedStamps[k] = reader.FileVersion();
            unclassified[k] = reader.CountWithoutMatch(kItemTables[k], kObjectColumn,
                                                       kCategoryTable, kObjectColumn);
        });
    std::vector<std::exception_ptr> failures(tasks.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < tasks.size(); ++t)
            threads.emplace_back([&, t] { failures[t] = platform::CaughtFailure(tasks[t]); });
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    // A short read may end before it looks at the cancel.
    if (cancel.load())
        throw platform::Failure(platform::db::err::EngineFailure,
                                QStringLiteral("the count was cancelled"));

    CategoryCounts counts{std::vector<KindCounts>(nodes.size()),
                          std::vector<KindCounts>(nodes.size()), unclassified,
                          unclassifiedStamps[0]};
    bool oneState = unclassifiedStamps[1] == counts.stamp && unclassifiedStamps[2] == counts.stamp;
    for (const Part& part : parts) {
        oneState = oneState && part.stamp == counts.stamp;
        for (std::size_t n = 0; n < nodes.size(); ++n)
            for (std::size_t k = 0; k < kCountedKinds; ++k) {
                counts.direct[n][k] += part.direct[n][k];
                counts.withSub[n][k] += part.withSub[n][k];
            }
    }
    // Read in two states: no stamp tells of them both.
    if (!oneState) counts.stamp = 0;
    return counts;
}

}  // namespace

CategoryCounts CountCategories(const QString& file, const std::vector<CategoryNode>& nodes,
                               const std::atomic<bool>& cancel, int readers) {
    if (readers <= 0)
        readers = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, kMaxReaders);
    TextIndex nodeIndex;
    nodeIndex.reserve(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n) nodeIndex.emplace(Utf8(nodes[n].key), int(n));
    CategoryCounts counts;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        counts = CountOnce(file, nodes, nodeIndex, cancel, readers);
        if (counts.stamp != 0) break;
    }
    return counts;
}
