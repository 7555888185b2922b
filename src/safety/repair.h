#pragma once
// The repair of a checked knowledge base: the Link and Category rows that
// point at nothing go, in one transaction. It never deletes a file and never
// changes an item's or a category's own row.

#include <cstdint>
#include <optional>

struct RepairCounts {
    int links = 0;
    int classifications = 0;
};

// Removes the Link rows that name an item no item table holds, and the
// Category rows that name such an item or a category that does not exist,
// from the open knowledge base, in one transaction, provided the file is
// still in the committed state `checked` (a CheckReport's stamp): nullopt,
// with nothing changed, when it is not. No handler of its own.
std::optional<RepairCounts> RemoveDanglingRows(std::uint32_t checked);
