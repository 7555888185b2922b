#pragma once
// The counts of the classification overview, read on worker threads from
// the committed state of the file, on read-only connections of their own:
// for every category, the items of each kind classified into it and those
// classified into it or any category below it (an item once, however often
// it is classified there), and the items of each kind classified nowhere.

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// A category as the tree shows it, in the tree's order (every node after
// its parent, a node's sub-categories right after it).
struct CategoryNode {
    QString key;      // its Category_ID
    int parent = -1;  // the index of its parent in the list; -1 at the top
};

// Per kind: definitions, documents, files.
inline constexpr int kCountedKinds = 3;
using KindCounts = std::array<std::int64_t, kCountedKinds>;

struct CategoryCounts {
    std::vector<KindCounts> direct;   // per node
    std::vector<KindCounts> withSub;  // per node, its sub-categories' items included
    KindCounts unclassified{};
    // The file's change counter in the state the counts were read from
    // (platform::db::Database::FileVersion of that state).
    std::uint32_t stamp = 0;
};

// The counts for these nodes. A classification into a category the tree
// does not hold counts for its nearest ancestor that it does hold, among
// that one's sub-categories, as the category's list shows it; one whose
// Object_ID is of no kind is not counted. `readers` share the
// classifications (0: from the cores); setting `cancel` stops the reads
// with a failure (3000).
CategoryCounts CountCategories(const QString& file, const std::vector<CategoryNode>& nodes,
                               const std::atomic<bool>& cancel, int readers = 0);
