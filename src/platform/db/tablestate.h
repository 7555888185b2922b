#pragma once
// Internal to platform/db: what the open recordsets of one table share within
// one Database — the columns, a version counter that every change of stored
// values bumps, and the list of open recordsets, so that a row deleted
// through one of them vanishes from all.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "platform/db/engine.h"

namespace platform::db {

class Recordset;

class TableState {
public:
    TableState(detail::StatementCache& cache, QString name, QStringList columns)
        : m_cache(cache), m_name(std::move(name)), m_columns(std::move(columns)) {}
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
    // connection's commit): every open one takes the rows on disk again.
    void Refresh(bool rolledBack);

private:
    detail::StatementCache& m_cache;
    QString m_name;
    QStringList m_columns;
    std::uint64_t m_version = 1;
    std::vector<Recordset*> m_open;
};

}  // namespace platform::db
