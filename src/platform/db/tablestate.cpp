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

void TableState::RowDeleted(std::int64_t rowid) {
    for (Recordset* rs : m_open) rs->RowDeleted(rowid);
}

}  // namespace platform::db
