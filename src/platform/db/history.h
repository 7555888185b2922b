#pragma once
// The history of a database's commands, kept in a companion SQLite file that
// is attached to the database's own connection: every outermost transaction
// that changes rows of the database is recorded there, with the before and
// after image of each row (table, rowid, column values), in the same
// transaction, so that a command and its record commit together or not at
// all. Commands can then be undone and redone, each as one transaction that
// refuses when the rows are no longer as the command left them.
//
// The companion file holds the identity of the database it belongs to; one
// that does not belong (a copy of another database's) is set aside, renamed,
// never applied and never deleted. A database without a companion file gets
// one at its first change; where none can be made (a read-only folder) the
// database works without a history.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

struct sqlite3;

namespace platform::db {

class Database;

class History {
public:
    // One recorded command.
    struct Command {
        std::int64_t id = 0;
        QString label;
        QDateTime at;  // when it was committed (UTC)
    };
    // One row change of a command: no before image for an inserted row, no
    // after image for a deleted one.
    struct Change {
        std::int64_t id = 0;
        QString table;
        std::int64_t rowid = 0;
        std::optional<QVariantList> before;
        std::optional<QVariantList> after;
    };
    // A row deleted by a command that stands (not undone), not restored since.
    struct Deletion {
        Command command;
        Change change;
    };
    enum class Outcome { Done, Nothing, Conflict };

    History(Database& db, QString path, std::int32_t applicationId, QString defaultLabel,
            QStringList keptTables);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    const QString& path() const { return m_path; }
    // The name a companion file that did not belong was set aside under,
    // empty when none was.
    const QString& setAside() const { return m_setAside; }
    // False once the companion file could not be made or used: commands then
    // run without a record.
    bool Usable() const { return m_state != State::Unavailable; }

    // The command an undo would take back, and the one a redo would do
    // again; none when there is nothing to undo or redo.
    std::optional<Command> NextUndo();
    std::optional<Command> NextRedo();
    // Undoes the last standing command (redoes the first undone one) in one
    // transaction of its own. Conflict, with nothing changed, when a row is
    // no longer as the command left it (as it found it, for a redo).
    Outcome Undo();
    Outcome Redo();

    // The rows of the table deleted by commands that stand and that no later
    // command restored, newest command first.
    std::vector<Deletion> Deletions(const QString& table);
    // Every row change of a command, in the order they were made.
    std::vector<Change> Changes(std::int64_t command);
    // Marks a deleted row (a change of Deletions) as restored by the command
    // now being recorded: it leaves Deletions with that command, and comes
    // back when the command is undone.
    void MarkRestored(std::int64_t change);
    // Drops these row changes from the history for good, in a transaction of
    // its own.
    void Forget(const std::vector<std::int64_t>& changes);

    // For Database: the transaction's steps.
    void BeforeBegin();
    void Began();
    void Flush(const QString& label);
    void Ended();

private:
    enum class State { NotStarted, Attached, Unavailable };
    struct Pending;
    static void OnPreupdate(void* self, sqlite3* db, int op, const char* schema, const char* table,
                            long long oldKey, long long newKey);

    // Attaches the file, setting aside one that does not belong and making
    // one (with `create`) when there is none; Unavailable when that fails.
    void Start(bool create);
    void CreateFile();
    void Attach();
    void Detach();
    // False (the file set aside) when the attached file is not this
    // database's.
    bool Belongs();
    void SetAside();
    Outcome Replay(bool undo);
    std::optional<Command> CommandWhere(const QString& sql);
    std::optional<QVariantList> CurrentRow(const QString& table, std::int64_t rowid);
    void WriteRow(const QString& table, std::int64_t rowid, bool exists,
                  const std::optional<QVariantList>& values);
    void Prune();

    Database& m_db;
    QString m_path;
    std::int32_t m_applicationId;
    QString m_defaultLabel;
    QStringList m_keptTables;
    QString m_setAside;
    State m_state = State::NotStarted;
    bool m_capturing = false;
    bool m_replaying = false;
    bool m_restamp = false;  // the identity is to be written anew at the next record
    std::unique_ptr<Pending> m_pending;
};

}  // namespace platform::db
