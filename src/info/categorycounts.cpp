#include "info/categorycounts.h"

#include <QByteArray>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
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
// Rowids per reader of the unclassified items.
constexpr std::uint64_t kSliceRows = 100000;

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

// Texts numbered in the order they are first met, their bytes in one
// buffer, looked up by open addressing. Written here because a map with a
// node per text costs an allocation each and scatters the texts over the
// heap, which at a million items is most of the count's time.
class TextNumbers {
public:
    // The text's number, and whether it is met for the first time.
    std::pair<int, bool> Number(std::string_view text) {
        if ((m_hashes.size() + 1) * 2 > m_slots.size()) Grow();
        const std::size_t hash = std::hash<std::string_view>{}(text);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const int number = m_slots[at];
            if (number < 0) {
                const int added = int(m_hashes.size());
                m_slots[at] = added;
                m_hashes.push_back(hash);
                m_bytes.insert(m_bytes.end(), text.begin(), text.end());
                m_ends.push_back(m_bytes.size());
                return {added, true};
            }
            if (m_hashes[std::size_t(number)] == hash && Text(number) == text)
                return {number, false};
        }
    }
    std::string_view Text(int number) const {
        const std::size_t begin = number == 0 ? 0 : m_ends[std::size_t(number) - 1];
        return {m_bytes.data() + begin, m_ends[std::size_t(number)] - begin};
    }
    int Size() const { return int(m_hashes.size()); }

private:
    void Grow() {
        m_slots.assign(std::max<std::size_t>(1024, m_slots.size() * 2), -1);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t n = 0; n < m_hashes.size(); ++n) {
            std::size_t at = m_hashes[n] & mask;
            while (m_slots[at] >= 0) at = (at + 1) & mask;
            m_slots[at] = int(n);
        }
    }

    std::vector<char> m_bytes;
    std::vector<std::size_t> m_ends;  // per number, where its text ends
    std::vector<std::size_t> m_hashes;
    std::vector<int> m_slots;  // numbers; -1 for a free slot
};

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
    // Per node whose family other ranges share: the items counted for it
    // here (their numbers in `items`).
    std::vector<std::vector<int>> shared;
    TextNumbers items;
    std::uint32_t stamp = 0;
};

// The classifications of one range of Category_IDs. An item counts once in
// each ancestor of its categories; for a node whose family (the node and
// every Category_ID below it) other ranges share, the items are kept, to be
// counted once over all ranges.
void CountRange(const QString& file, const std::vector<CategoryNode>& nodes,
                const TextIndex& nodeIndex, const std::vector<char>& sharedNodes,
                const FileReader::TextRange& range, const std::atomic<bool>& cancel, Part& part) {
    FileReader reader(file, cancel);
    part.stamp = reader.FileVersion();
    part.direct.assign(nodes.size(), KindCounts{});
    part.withSub.assign(nodes.size(), KindCounts{});
    part.shared.assign(nodes.size(), {});
    // Each classification as (2 × node + 1 when the category is one below
    // it that the tree lacks), item; the items numbered as they come.
    struct Entry {
        int slot;
        int item;
    };
    std::vector<Entry> entries;
    std::vector<signed char> kinds;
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
                          const auto [item, added] = part.items.Number(*row[1]);
                          if (added) kinds.push_back(static_cast<signed char>(kind));
                          entries.push_back({place.node * 2 + (place.own ? 0 : 1), item});
                      });

    // In the tree's order, a node's own classifications before those of the
    // categories below it that the tree lacks: a counting sort by slot.
    std::vector<int> ends(nodes.size() * 2 + 1, 0);
    for (const Entry& e : entries) ++ends[std::size_t(e.slot) + 1];
    for (std::size_t s = 1; s < ends.size(); ++s) ends[s] += ends[s - 1];
    std::vector<int> ordered(entries.size());
    for (const Entry& e : entries) ordered[std::size_t(ends[std::size_t(e.slot)]++)] = e.item;
    // ends[s] is now where slot s ends.

    // Walking the nodes in the tree's order, the nodes of a subtree come one
    // after another from its top on: an item last seen at a node from a
    // subtree's top on has been counted for that subtree already.
    std::vector<int> lastSeen(kinds.size(), -1);
    std::size_t next = 0;
    for (std::size_t slot = 0; slot < nodes.size() * 2; ++slot) {
        const int node = int(slot / 2);
        const bool own = slot % 2 == 0;
        for (; next < std::size_t(ends[slot]); ++next) {
            const int item = ordered[next];
            const int seen = lastSeen[std::size_t(item)];
            if (seen == node) continue;
            const int kind = kinds[std::size_t(item)];
            if (own) ++part.direct[std::size_t(node)][std::size_t(kind)];
            for (int up = node; up >= 0 && seen < up; up = nodes[std::size_t(up)].parent) {
                ++part.withSub[std::size_t(up)][std::size_t(kind)];
                if (sharedNodes[std::size_t(up)]) part.shared[std::size_t(up)].push_back(item);
            }
            lastSeen[std::size_t(item)] = node;
        }
    }
}

// Bounds of ranges of Category_IDs with about as many nodes in each, at
// nodes' keys (UTF-8, the engine's order of texts); the first range and the
// last are open, so that no classification falls outside them.
std::vector<QByteArray> Bounds(const std::vector<CategoryNode>& nodes, int readers) {
    std::vector<QByteArray> keys;
    keys.reserve(nodes.size());
    for (const CategoryNode& node : nodes) keys.push_back(node.key.toUtf8());
    std::sort(keys.begin(), keys.end());
    std::vector<QByteArray> bounds;
    for (int r = 1; r < readers; ++r) {
        const std::size_t at = keys.size() * std::size_t(r) / std::size_t(readers);
        if (at == 0 || at >= keys.size()) continue;
        if (bounds.empty() || bounds.back() < keys[at]) bounds.push_back(keys[at]);
    }
    return bounds;
}

// Whether a bound falls inside the node's family: after the key itself and
// before the end of the texts that begin with the key and "-" (in the
// engine's order "." follows "-").
bool SharedFamily(const QByteArray& key, const std::vector<QByteArray>& bounds) {
    const auto it = std::upper_bound(bounds.begin(), bounds.end(), key);
    return it != bounds.end() && *it < key + '.';
}

// The unclassified items of one slice of a kind's table.
struct Slice {
    int kind;
    FileReader::Rowids rowids;
    std::int64_t count = 0;
    std::uint32_t stamp = 0;
};

std::vector<Slice> Slices(const QString& file, const std::atomic<bool>& cancel) {
    FileReader reader(file, cancel);
    std::vector<Slice> slices;
    for (int k = 0; k < kCountedKinds; ++k) {
        const auto rowids = reader.RowidBounds(kItemTables[k]);
        if (!rowids) continue;
        // Unsigned: the span of the extreme rowids does not fit a signed one.
        const std::uint64_t low = std::uint64_t(rowids->first);
        const std::uint64_t span = std::uint64_t(rowids->second) - low;
        for (std::uint64_t from = 0;; from += kSliceRows) {
            const std::uint64_t to = span - from < kSliceRows ? span : from + kSliceRows - 1;
            slices.push_back({k, {std::int64_t(low + from), std::int64_t(low + to)}});
            if (to == span) break;
        }
    }
    return slices;
}

CategoryCounts CountOnce(const QString& file, const std::vector<CategoryNode>& nodes,
                         const TextIndex& nodeIndex, const std::atomic<bool>& cancel, int readers) {
    const std::vector<QByteArray> bounds = Bounds(nodes, readers);
    std::vector<char> sharedNodes(nodes.size(), 0);
    for (std::size_t n = 0; n < nodes.size(); ++n)
        sharedNodes[n] = SharedFamily(nodes[n].key.toUtf8(), bounds);
    std::vector<FileReader::TextRange> ranges;
    for (std::size_t r = 0; r <= bounds.size(); ++r)
        ranges.push_back({kCategoryColumn, r == 0 ? QString() : QString::fromUtf8(bounds[r - 1]),
                          r == bounds.size() ? QString() : QString::fromUtf8(bounds[r])});
    std::vector<Part> parts(ranges.size());
    std::vector<Slice> slices = Slices(file, cancel);
    std::vector<std::function<void()>> tasks;
    for (std::size_t r = 0; r < ranges.size(); ++r)
        tasks.push_back([&, r] {
            CountRange(file, nodes, nodeIndex, sharedNodes, ranges[r], cancel, parts[r]);
        });
    for (Slice& slice : slices)
        tasks.push_back([&file, &cancel, &slice] {
            FileReader reader(file, cancel);
            slice.stamp = reader.FileVersion();
            slice.count = reader.CountWithoutMatch(kItemTables[slice.kind], kObjectColumn,
                                                   kCategoryTable, kObjectColumn, slice.rowids);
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
                          std::vector<KindCounts>(nodes.size()), KindCounts{}, parts[0].stamp};
    bool oneState = true;
    for (const Slice& slice : slices) {
        counts.unclassified[std::size_t(slice.kind)] += slice.count;
        oneState = oneState && slice.stamp == counts.stamp;
    }
    for (const Part& part : parts) {
        oneState = oneState && part.stamp == counts.stamp;
        for (std::size_t n = 0; n < nodes.size(); ++n)
            for (std::size_t k = 0; k < kCountedKinds; ++k) {
                counts.direct[n][k] += part.direct[n][k];
                counts.withSub[n][k] += part.withSub[n][k];
            }
    }
    // A family several ranges share counts each item once over them all.
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        if (!sharedNodes[n]) continue;
        TextNumbers items;
        counts.withSub[n] = {};
        for (const Part& part : parts)
            for (const int item : part.shared[n]) {
                const std::string_view id = part.items.Text(item);
                if (items.Number(id).second) ++counts.withSub[n][std::size_t(KindOf(id))];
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
