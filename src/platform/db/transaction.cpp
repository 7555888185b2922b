/*
 * Ties a transaction or a command label to the life of a scope. A set m_db means that one
 * EndTransaction is still owed; a move or Commit() clears it, so that the destructor does not end
 * it again.
 */
#include "platform/db/transaction.h"

#include <utility>

namespace platform::db {
namespace {
thread_local int tOpen = 0;
}  // namespace

Transaction::Transaction(Database& db, const QString& label) : m_db(&db) {
    m_db->BeginTransaction(label);
    ++tOpen;
}

Transaction::Transaction(Transaction&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Transaction::~Transaction() {
    if (!m_db) return;
    --tOpen;
    m_db->EndTransaction(false);
}

void Transaction::Commit() {
    if (!m_db) return;
    // Cleared first, so that a throw from EndTransaction leaves the destructor nothing to end.
    Database* db = std::exchange(m_db, nullptr);
    --tOpen;
    db->EndTransaction(true);
}

void Transaction::SetLabel(const QString& label) {
    if (m_db) m_db->SetCommandLabel(label);
}

CommandLabel::CommandLabel(Database& db, const QString& label)
    : m_db(db), m_previous(std::exchange(db.m_nextLabel, label)) {}

CommandLabel::~CommandLabel() {
    m_db.m_nextLabel = m_previous;
}

int Transaction::OpenCount() {
    return tOpen;
}

}  // namespace platform::db
