/*
 * Keeps the open recordsets of one table in step with its rows, and answers equality look-ups on
 * text columns from sorted lists of (hash, rowid) pairs in memory. The first look-up on a column
 * builds its list; inserts and deletes then patch it, while a write to the column or a refresh
 * discards it. A hash hit is only a candidate: the stored text is read back and compared before
 * its rowid is returned. A delete takes two calls, BeforeDelete while the row can still be read
 * and RowDeleted afterwards.
 */
#include "platform/db/tablestate.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>

#include "platform/db/recordset.h"

namespace platform::db {
namespace {

// Equal bytes give equal hashes within one run of the program, but different bytes may collide, so
// a match has to be confirmed against the stored text.
std::uint64_t HashOf(std::string_view bytes) {
    return std::hash<std::string_view>{}(bytes);
}

// SQLite's affinity rule for a declared type: TEXT when it names CHAR, CLOB
// or TEXT and not INT.
bool HasTextAffinity(const char* declared) {
    // SQLite reports a null type for a column declared without one; it counts as empty here and so
    // is not text.
    const QString type = QString::fromUtf8(declared ? declared : "").toUpper();
    // Tested first because INT wins in SQLite's rule: "CHARINT" contains CHAR but has integer
    // affinity.
    if (type.contains(QLatin1String("INT"))) return false;
    return type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
           type.contains(QLatin1String("TEXT"));
}

// Under NOCASE or RTRIM, texts with different bytes can be equal, and a hash of the bytes would
// miss them.
bool IsBinary(const char* collation) {
    return collation &&
           QString::fromUtf8(collation).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
}

}  // namespace

void TableState::ValuesChanged() {
    ++m_version;
}

void TableState::Detach(Recordset* rs) {
    m_open.erase(std::remove(m_open.begin(), m_open.end(), rs), m_open.end());
}

// Calls readRowids at most once, and not at all when no open recordset has read its rows. The list
// handed to Reconcile is then empty because nothing was read, which does not mean that the table
// is empty.
void TableState::Refresh(bool rolledBack,
                         const std::function<std::vector<std::int64_t>()>& readRowids) {
    ValuesChanged();
    DropLookups();
    m_fullIndex.reset();  // another connection may have changed the indexes too
    // Recordsets whose rows are not read yet will read them as they are:
    // without a read one, the table is not read now.
    std::vector<std::int64_t> rowids;
    if (std::any_of(m_open.begin(), m_open.end(),
                    [](const Recordset* rs) { return rs->RowsRead(); }))
        rowids = readRowids();
    for (Recordset* rs : m_open) rs->Reconcile(rowids, rolledBack);
}

// The row's text can no longer be read here, so its entries are found by the hashes BeforeDelete
// kept. They are used only if rowid is the one announced there.
void TableState::RowDeleted(std::int64_t rowid) {
    if (rowid == m_leavingRowid) {
        for (const auto& [column, hash] : m_leaving) {
            auto& entries = m_lookups[std::size_t(column)].entries;
            const auto it =
                std::lower_bound(entries.begin(), entries.end(), std::make_pair(hash, rowid));
            // The list may have been emptied since BeforeDelete, so the entry need not be there.
            if (it != entries.end() && *it == std::make_pair(hash, rowid)) entries.erase(it);
        }
    }
    m_leaving.clear();
    m_leavingRowid = 0;
    for (Recordset* rs : m_open) rs->RowDeleted(rowid);
}

// --- equality look-ups ---------------------------------------------------

void TableState::DropLookups() {
    for (Lookup& lookup : m_lookups) {
        lookup.built = false;
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<std::pair<std::uint64_t, std::int64_t>>().swap(lookup.entries);
    }
    // The kept hashes point into lists that no longer exist.
    m_leaving.clear();
}

void TableState::IndexesChanged() {
    DropLookups();
    m_fullIndex.reset();
    for (Lookup& lookup : m_lookups) {
        lookup.fileIndex.reset();
        lookup.text.reset();
    }
}

// The answer is kept per column until IndexesChanged, including the false that a failed metadata
// call gives.
bool TableState::ComparesAsText(int column) {
    if (column < 0 || column >= int(m_columns.size())) return false;
    Lookup& lookup = m_lookups[std::size_t(column)];
    if (lookup.text) return *lookup.text;
    const char* declared = nullptr;
    const char* collation = nullptr;
    const QByteArray table = m_name.toUtf8();
    const QByteArray col = m_columns[column].toUtf8();
    lookup.text = sqlite3_table_column_metadata(m_cache.db(), "main", table.constData(),
                                                col.constData(), &declared, &collation, nullptr,
                                                nullptr, nullptr) == SQLITE_OK &&
                  HasTextAffinity(declared) && IsBinary(collation);
    return *lookup.text;
}

// An empty name is a kept answer too: it records that no full index exists, while an unset
// m_fullIndex means the file has not been asked. The reference holds until Refresh or
// IndexesChanged resets the member.
const QString& TableState::FullIndex() {
    if (!m_fullIndex) {
        detail::Query q(m_cache,
                        QStringLiteral("SELECT name FROM pragma_index_list(?1) WHERE partial = 0 "
                                       "ORDER BY name LIMIT 1"));
        q.BindText(1, m_name);
        m_fullIndex = q.Step() ? q.Text(0) : QString();
    }
    return *m_fullIndex;
}

// An index over (a, b) counts for a, which has seqno 0, but not for b, which has seqno 1.
bool TableState::HasFileIndex(int column) {
    if (column < 0 || column >= int(m_columns.size())) return false;
    Lookup& lookup = m_lookups[std::size_t(column)];
    if (lookup.fileIndex) return *lookup.fileIndex;
    // A full index of the file that leads with the column, in binary order,
    // serves "=" on its own.
    detail::Query q(m_cache, QStringLiteral("SELECT 1 FROM pragma_index_list(?1) AS l, "
                                            "pragma_index_xinfo(l.name) AS x WHERE l.partial = 0 "
                                            "AND x.seqno = 0 AND x.name = ?2 COLLATE NOCASE "
                                            "AND x.coll = 'BINARY' COLLATE NOCASE LIMIT 1"));
    q.BindText(1, m_name);
    q.BindText(2, m_columns[column]);
    lookup.fileIndex = q.Step();
    return *lookup.fileIndex;
}

bool TableState::UsesMemoryIndex(int column) {
    // Only where a hash of the stored bytes finds what "=" finds.
    return ComparesAsText(column) && !HasFileIndex(column);
}

// One pass over the whole table; rows for which Utf8 gives no text get no entry.
void TableState::Build(int column) {
    Lookup& lookup = m_lookups[std::size_t(column)];
    lookup.entries.clear();
    detail::Query q(m_cache,
                    QStringLiteral("SELECT rowid, %1 FROM %2")
                        .arg(detail::QuoteName(m_columns[column]), detail::QuoteName(m_name)));
    std::string_view bytes;
    while (q.Step())
        if (q.Utf8(1, bytes)) lookup.entries.emplace_back(HashOf(bytes), q.Int(0));
    // The binary searches in look-ups, inserts and deletes rely on this order, by hash and then by
    // rowid.
    std::sort(lookup.entries.begin(), lookup.entries.end());
    lookup.built = true;
}

std::optional<std::string> TableState::StoredText(int column, std::int64_t rowid) {
    detail::Query q(m_cache,
                    QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                        .arg(detail::QuoteName(m_columns[column]), detail::QuoteName(m_name)));
    q.BindInt(1, rowid);
    std::string_view bytes;
    if (!q.Step() || !q.Utf8(0, bytes)) return std::nullopt;
    // An owned copy, as the query that supplied the bytes ends on return.
    return std::string(bytes);
}

// No value means that the memory list does not serve this column and the caller must search
// another way; an empty vector means that no row matches. Rowids come back ascending.
std::optional<std::vector<std::int64_t>> TableState::RowidsEqual(int column, const QString& text) {
    if (column < 0 || column >= int(m_columns.size()) || !UsesMemoryIndex(column))
        return std::nullopt;
    Lookup& lookup = m_lookups[std::size_t(column)];
    if (!lookup.built) Build(column);
    const QByteArray wanted = text.toUtf8();
    const std::string_view key(wanted.constData(), std::size_t(wanted.size()));
    const std::uint64_t hash = HashOf(key);
    std::vector<std::int64_t> rowids;
    // The smallest rowid places the search at the first entry of the hash. With (5,9), (7,2),
    // (7,8) and hash 7 it lands on (7,2), and the loop below collects 2 and 8.
    auto it = std::lower_bound(lookup.entries.begin(), lookup.entries.end(),
                               std::make_pair(hash, std::numeric_limits<std::int64_t>::min()));
    // Copied first: confirming a hit runs a query, never while iterating.
    std::vector<std::int64_t> candidates;
    for (; it != lookup.entries.end() && it->first == hash; ++it) candidates.push_back(it->second);
    for (std::int64_t rowid : candidates) {
        const std::optional<std::string> stored = StoredText(column, rowid);
        if (stored && *stored == key) rowids.push_back(rowid);
    }
    return rowids;
}

// Recognises just one form of criteria, a quoted column name followed by " = ?1" with a single
// parameter. Anything else gives no value.
std::optional<std::vector<std::int64_t>> TableState::RowidsMatching(
    const QString& where, const std::vector<QString>& params) {
    if (params.size() != 1 || !where.endsWith(QLatin1String(" = ?1"))) return std::nullopt;
    // The suffix " = ?1" is five characters long, which leaves the quoted name.
    const QStringView field = QStringView(where).chopped(5);
    for (int c = 0; c < int(m_columns.size()); ++c)
        if (field == detail::QuoteName(m_columns[c])) return RowidsEqual(c, params[0]);
    return std::nullopt;
}

// Must be called once the row is in the table, since its text is read back from there. A list not
// yet built is passed over, as building it will pick the row up.
void TableState::RowInserted(std::int64_t rowid) {
    for (Recordset* rs : m_open) rs->RowAdded(rowid);
    for (int c = 0; c < int(m_lookups.size()); ++c) {
        Lookup& lookup = m_lookups[std::size_t(c)];
        if (!lookup.built) continue;
        const std::optional<std::string> stored = StoredText(c, rowid);
        if (!stored) continue;
        const auto entry = std::make_pair(HashOf(*stored), rowid);
        lookup.entries.insert(std::lower_bound(lookup.entries.begin(), lookup.entries.end(), entry),
                              entry);
    }
}

// Only one delete can be pending: a second call replaces what the first one kept.
void TableState::BeforeDelete(std::int64_t rowid) {
    m_leaving.clear();
    m_leavingRowid = rowid;
    for (int c = 0; c < int(m_lookups.size()); ++c) {
        if (!m_lookups[std::size_t(c)].built) continue;
        if (const std::optional<std::string> stored = StoredText(c, rowid))
            m_leaving.emplace_back(c, HashOf(*stored));
    }
}

// Neither the row nor its old text is passed in, so a single stale entry could not be found and
// the column's whole list goes.
void TableState::ColumnsWritten(const std::vector<int>& columns) {
    // Rare for a look-up column (an Object_ID is never edited): built anew
    // at the next look-up.
    for (int c : columns) {
        if (c < 0 || c >= int(m_lookups.size())) continue;
        m_lookups[std::size_t(c)].built = false;
        m_lookups[std::size_t(c)].entries.clear();
    }
}

}  // namespace platform::db
