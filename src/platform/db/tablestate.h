#pragma once
// Internal to platform/db: what the open recordsets of one table share within
// one Database — the columns, a version counter that every change of stored
// values bumps, the list of open recordsets, so that a row deleted through
// one of them vanishes from all, and the in-memory look-up indexes of the
// columns the file itself has no index on.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/engine.h"

namespace platform::db {

class Recordset;

class TableState {
public:
    TableState(detail::StatementCache& cache, QString name, QStringList columns)
        : m_cache(cache),
          m_name(std::move(name)),
          m_columns(std::move(columns)),
          m_lookups(std::size_t(m_columns.size())) {}
    TableState(const TableState&) = delete;
    TableState& operator=(const TableState&) = delete;

    const QString& name() const { return m_name; }
    const QStringList& columns() const { return m_columns; }
    detail::StatementCache& cache() { return m_cache; }

    // Bumped whenever stored values of existing rows change.
    std::uint64_t version() const { return m_version; }
    void ValuesChanged();

    void Attach(Recordset* rs) { m_open.push_back(rs); }
    void Detach(Recordset* rs);
    // A row was deleted through one of the recordsets: every open one drops it.
    void RowDeleted(std::int64_t rowid);
    // The table may differ from what the recordsets hold (a rollback, another
    // connection's commit): every open one takes the rows on disk again,
    // the table's rowids as `readRowids` gives them.
    void Refresh(bool rolledBack, const std::function<std::vector<std::int64_t>()>& readRowids);

    // True when the column is TEXT and compares in binary: "=" on it is a
    // comparison of the stored bytes.
    bool ComparesAsText(int column);
    // True when a full index of the file leads with the column.
    bool HasFileIndex(int column);
    // A full index of the table in the file, by name, or "" when it has
    // none: the rowids are read from its pages, which are smaller.
    const QString& FullIndex();

    // --- equality look-ups ----------------------------------------------
    // "column = text" as SQL compares it (binary, a TEXT value only), for
    // look-ups made once per row of a list: on a column the file has no
    // index on, the rows come from an index of the column kept in memory,
    // built by one pass over the table at the first look-up and kept up to
    // date with this connection's writes; a rollback or another
    // connection's commit drops it. Without an in-memory index (the file has
    // one, or the column compares otherwise) this returns nullopt and the
    // caller asks SQL.
    std::optional<std::vector<std::int64_t>> RowidsEqual(int column, const QString& text);
    // The same, for a criteria text compiled to SQL: nullopt unless it is the
    // one comparison "column = ?1".
    std::optional<std::vector<std::int64_t>> RowidsMatching(const QString& where,
                                                            const std::vector<QString>& params);
    // Writes through the recordsets, for the in-memory indexes.
    void RowInserted(std::int64_t rowid);
    void BeforeDelete(std::int64_t rowid);
    void ColumnsWritten(const std::vector<int>& columns);
    // The file's indexes changed (CREATE INDEX): decide anew.
    void IndexesChanged();

private:
    // An entry per row with a TEXT value: the hash of its bytes and the
    // rowid, sorted; 16 bytes a row. A hash hit is confirmed against the
    // stored value, so a collision never gives a wrong row.
    struct Lookup {
        std::optional<bool> text;       // ComparesAsText, asked once
        std::optional<bool> fileIndex;  // HasFileIndex, asked once
        bool built = false;
        std::vector<std::pair<std::uint64_t, std::int64_t>> entries;
    };
    bool UsesMemoryIndex(int column);
    void Build(int column);
    std::optional<std::string> StoredText(int column, std::int64_t rowid);
    void DropLookups();

    detail::StatementCache& m_cache;
    QString m_name;
    QStringList m_columns;
    std::uint64_t m_version = 1;
    std::vector<Recordset*> m_open;
    std::vector<Lookup> m_lookups;       // one per column
    std::optional<QString> m_fullIndex;  // FullIndex, asked once
    // Values of the row being deleted, per built index: removed once the
    // delete succeeded.
    std::vector<std::pair<int, std::uint64_t>> m_leaving;
    std::int64_t m_leavingRowid = 0;
};

}  // namespace platform::db
