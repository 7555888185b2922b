#pragma once
// One transaction on a Database: begun on construction, rolled back by the
// destructor unless Commit() ran, so that a command that fails half-way
// leaves the file as it was.
//
//     Transaction t(db);
//     ... writes ...
//     t.Commit();  // before anything tells the user it is stored
//
// Transactions nest: one made while another is open on the same database
// joins it. An inner Commit() only ends the inner scope; an inner scope left
// without Commit() dooms the outer one, whose Commit() then rolls back and
// fails. After a rollback every open recordset of the database shows the
// rows as they are on disk again.

#include "platform/db/database.h"

namespace platform::db {

class Transaction {
public:
    // Takes the file's write lock at once (waiting the busy timeout for
    // another connection), so that a command that cannot write fails before
    // its first change.
    // The label names the command in the database's history (the first
    // label given wins when transactions nest).
    explicit Transaction(Database& db, const QString& label = QString());
    ~Transaction();
    Transaction(Transaction&& other) noexcept;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    Transaction& operator=(Transaction&&) = delete;

    void Commit();
    // Names the command anew, once what it concerns is known.
    void SetLabel(const QString& label);

    // Transactions open in this thread, over all databases.
    static int OpenCount();

private:
    Database* m_db;  // null once committed, rolled back or moved from
};

// Names the command of the writes made outside a transaction while it
// lives: each such write is a command of its own.
class CommandLabel {
public:
    CommandLabel(Database& db, const QString& label);
    ~CommandLabel();
    CommandLabel(const CommandLabel&) = delete;
    CommandLabel& operator=(const CommandLabel&) = delete;

private:
    Database& m_db;
    QString m_previous;
};

}  // namespace platform::db
