#pragma once
// One knowledge-base file on SQLite, in the shape the program expects of its
// engine: creation with a locale text, open, Execute of creation statements,
// the list of tables, and dynaset recordsets over whole tables. A Database
// and its recordsets are used from the thread that made them.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

struct sqlite3;

namespace platform::db {

class History;
class Recordset;
class TableState;
struct CopyFacts;
struct CopyProgress;
struct CopyRequest;
class Transaction;
namespace detail {
struct RowSlice;
class StatementCache;
}  // namespace detail

class Database : public std::enable_shared_from_this<Database> {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A new, empty database file. Fails with 3204 when the path exists and
    // with 3051 when it cannot be made. The file is marked as ours
    // (application_id, user_version).
    static std::shared_ptr<Database> Create(const QString& path, const QString& locale);

    // Opens an existing file, read and write, without changing a byte of it.
    // 3024 when it does not exist, 3051 for a folder or an unreadable file,
    // 3343 for an empty file or one that is not a SQLite database, 3049 for
    // one whose schema, size or the ends of its tables show damage (a
    // bounded look: damage elsewhere shows when it is read).
    //
    // Two kinds of file are opened read-only, every write then refused with
    // WriteRefusal(): one holding objects that act on writes (triggers,
    // virtual tables), which would change or drop what is written; and one
    // in the write-ahead log of another program that still has it open. A
    // file in the write-ahead log that nobody else has open is turned back
    // into the rollback journal (the one change opening makes to a file), so
    // that nothing is left beside it once it is closed.
    static std::shared_ptr<Database> Open(const QString& path);
    // Whether the file at path shows damage to the look that Open makes,
    // read through a read-only connection of its own.
    static bool LooksDamaged(const QString& path);

    const QString& path() const { return m_path; }

    // The mark that Create writes into every new file (PRAGMA application_id)
    // and the format number it gives it (PRAGMA user_version): the program's
    // own, set once before its first file. Zeros, SQLite's own, until then.
    struct FileMark {
        std::int32_t applicationId = 0;
        int formatVersion = 0;
    };
    static void SetFileMark(FileMark mark);
    // The marks of the open file: 0 and 0 for a SQLite file of another program.
    std::int32_t ApplicationId() const;
    int UserVersion() const;

    // Runs one creation statement (translated to SQLite's dialect) or, for the
    // look-up indexes the program adds, a CREATE INDEX statement as it stands.
    void Execute(const QString& statement);

    // Table names in the engine's order (creation order); SQLite's own
    // tables are not listed.
    QStringList TableDefs() const;

    // An updatable recordset over the whole table, in rowid order. 3078 when
    // the table does not exist. Its rows are read at its first use, so that
    // opening a file reads none of its tables.
    std::shared_ptr<Recordset> OpenRecordset(const QString& table);

    // Brings in what another connection (a second instance of the program)
    // committed since the last look: every open recordset of the database
    // then shows the rows as they are on disk. Called by the recordsets
    // before every look-up, list and walk; cheap when nothing changed.
    void SyncWithFile();
    // The file's change counter, which every commit moves on, this
    // connection's and any other's (rollback journal): what was read at one
    // value of it may be stale at another. Read as a look-up reads, waiting
    // for a file another connection is writing.
    std::uint32_t FileVersion();

    // Counts the commits of other connections brought in so far (by
    // SyncWithFile, which it runs first): whatever was built from the file
    // at one count may be out of date at a later one.
    std::uint64_t ChangesElsewhere();

    // The error number every write is refused with, 0 while the file may
    // be written: ForeignObjects or SharedJournal from the open on; Damaged
    // once any read or write met damage; NotRolledBack while a failed
    // command could not be rolled back (cleared once a later look finds the
    // file put back).
    long WriteRefusal() const;

    bool InTransaction() const { return m_txDepth > 0; }

    // Keeps the history of this database's commands in the companion file
    // at `path` (see history.h), marked with `applicationId`; `defaultLabel`
    // names a command that was given no label, and the rows deleted from
    // `keptTables` stay restorable after their command left the undo range.
    // A database opened read-only gets none; an empty path ends the history.
    void UseHistory(const QString& path, std::int32_t applicationId, const QString& defaultLabel,
                    const QStringList& keptTables);
    // The history, null when none is kept.
    History* history() const { return m_history.get(); }
    // True when writes are recorded as commands: a write outside a
    // transaction then runs in one of its own, with its record.
    bool RecordsCommands() const;
    // Names the command of the open transaction, for its record.
    void SetCommandLabel(const QString& label);
    // Called after every command committed on any database of the process
    // (an undo and a redo among them), for a display of what can be undone.
    static void SetCommitObserver(std::function<void()> observer);
    // True while the file at path() is still the one this connection opened
    // (not renamed away and replaced): other connections may then read it.
    bool StillAtItsPath() const;
    // Numbers the outermost transactions of this connection.
    std::uint64_t TransactionSerial() const { return m_txSerial; }

    // A copy of the file as it stands into the new file `target`, verified
    // (backup.h: CopyDatabase, VerifyCopy), made on a worker with connections
    // of its own while this thread waits, running `between` every slice.
    // Outside a transaction only.
    CopyFacts BackupTo(const QString& target, const CopyRequest& request, CopyProgress* progress,
                       const std::function<void()>& between);
    // Replaces the file's whole content by the database at `source`, all or
    // nothing (backup.h: RestoreDatabase), on a worker likewise; the open
    // recordsets then show the restored rows. Outside a transaction only.
    void RestoreFrom(const QString& source, CopyProgress* progress,
                     const std::function<void()>& between);

    // For the layer's own use (recordsets, tests of durability).
    sqlite3* handle() const { return m_db; }
    // The state shared by the open recordsets of a table (3078 when there is
    // no such table).
    TableState& tableState(const QString& table);
    // The rowids of the whole table, ascending.
    std::vector<std::int64_t> ReadRowids(const QString& table);
    // The rowid and the given columns (quoted, joined by commas; none for the
    // rowids alone) of every row of a long table, by rowid range on several
    // threads, at least `rowsPerReader` rowids each; false (nothing read)
    // when it cannot be read so.
    bool ReadTableInSlices(const QString& table, const QString& columns, int fields,
                           std::int64_t rowsPerReader, std::vector<detail::RowSlice>& slices);
    // The rowid ranges in which readers of their own, at least
    // `rowsPerReader` rowids each, can read the whole table on several
    // threads; none when it cannot be read so (a short table, an open
    // transaction, a file no longer at its path).
    std::vector<std::pair<std::int64_t, std::int64_t>> ParallelRanges(const QString& table,
                                                                      std::int64_t rowsPerReader);

private:
    friend class Transaction;
    friend class CommandLabel;
    friend class History;

    Database(sqlite3* db, QString path);
    static void Configure(sqlite3* db);
    // What Open checks on the engine's connection before it hands it out.
    void UseTheRollbackJournal();
    void CheckForDamage() const;
    void LookForForeignObjects();
    // Throws the refusal of a write, if any; outside a transaction a schema
    // that another connection changed is looked at again first.
    void CheckWritable();
    std::pair<std::int64_t, std::int64_t> SchemaVersions() const;
    void BeginTransaction(const QString& label);
    detail::StatementCache& cache();
    // The open recordsets of these tables show the rows on disk again.
    void RefreshTables(const std::set<QString>& tables);
    // Ends the innermost scope; the outermost commits or rolls back.
    void EndTransaction(bool commit);
    void Rollback() noexcept;
    void RefreshAll(bool rolledBack);

    sqlite3* m_db = nullptr;
    QString m_path;
    struct Tables;
    std::unique_ptr<Tables> m_tables;
    int m_txDepth = 0;
    bool m_txDoomed = false;
    std::uint64_t m_txSerial = 0;
    std::int64_t m_dataVersion = 0;
    std::uint64_t m_changesElsewhere = 0;
    // The file's identity when it was opened.
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    bool m_stale = false;  // a refresh after a rollback failed: redo it at the next look
    // The schema versions (main, temp) LookForForeignObjects last saw.
    std::pair<std::int64_t, std::int64_t> m_schemaVersions;
    QString m_label;      // of the command in the open transaction
    QString m_nextLabel;  // of a command that has no label of its own
    std::unique_ptr<History> m_history;
};

}  // namespace platform::db
