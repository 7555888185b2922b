#include "platform/db/tablestate.h"

#include <algorithm>

#include "platform/db/recordset.h"

namespace platform::db {

void TableState::ValuesChanged() {
    ++m_version;
}

void TableState::Detach(Recordset* rs) {
    m_open.erase(std::remove(m_open.begin(), m_open.end(), rs), m_open.end());
}

void TableState::Refresh(bool rolledBack) {
    ValuesChanged();
    if (m_open.empty()) return;
    std::vector<std::int64_t> rowids;
    {
        detail::Query q(
            m_cache,
            QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(detail::QuoteName(m_name)));
        while (q.Step()) rowids.push_back(q.Int(0));
    }
    for (Recordset* rs : m_open) rs->Reconcile(rowids, rolledBack);
}

void TableState::RowDeleted(std::int64_t rowid) {
    for (Recordset* rs : m_open) rs->RowDeleted(rowid);
}

}  // namespace platform::db
