#pragma once
// Internal to platform/db: the statement cache, the scoped use of one cached
// statement, and the one mapping of SQLite's result codes to error numbers.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/criteria.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::db::detail {

// The error number of a SQLite result code (extended codes understood);
// the errno of the failing system call, when known, tells an I/O error on a
// full disk or a write-protected file from other ones.
long ErrorNumberOf(int sqliteCode, int systemErrno = 0);

// Throws the Failure for a SQLite result code, with the connection's message.
[[noreturn]] void ThrowEngine(sqlite3* db, int sqliteCode, const QString& what);

// Reads the file's schema: the result code (SQLITE_OK when it could be
// read).
int ProbeFile(sqlite3* db);
// True for the result codes of a damaged file.
bool IsDamage(int sqliteCode);
// After a rollback: where a write failed half-way, the engine plays its
// journal back only at the next read of the file, so this reads it at once.
// Damaged or NotRolledBack when the file could not be put back as it was,
// 0 when it is (or another connection only keeps it busy).
long RefusalAfterRollback(sqlite3* db);

// "name" with embedded quotes doubled: an SQL identifier for any name.
QString QuoteName(const QString& name);

// FoldForLike on UTF-8 text, into `out`: what the SQL function lx_fold (with
// kana, lx_fold_kana) gives for a column value, without a detour through
// UTF-16 for the characters that need no normalization.
void FoldUtf8ForLike(const char* text, qsizetype size, QByteArray& out, FoldOptions fold = {});

// The query that FindFirst and Filter run for a compiled criteria.
QString MatchingRowidsSql(const QString& table, const QString& where);

// Every write to the engine passes here first: the test seam of faults.h
// throws the injected failure when this write is the one.
void AtWrite(const QString& what);

// Prepared statements kept for the life of the connection (prepared once with
// SQLITE_PREPARE_PERSISTENT, reset after every use).
class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : m_db(db) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* db() const { return m_db; }
    sqlite3_stmt* Get(const QString& sql);

    // Set while a Transaction is open on the connection: a write that finds
    // the engine back in autocommit (it rolled back on its own after a full
    // disk or an I/O error) fails instead of being committed on its own.
    bool inTransaction = false;
    // The error number every write of the connection is refused with; 0
    // while it may write.
    long refusal = 0;
    // Runs before every write statement; throws to refuse it.
    std::function<void()> beforeWrite;
    // False for a cache file kept beside the program's files and written in
    // the background: the writes faults.h counts are the commands' own.
    bool countsWrites = true;

    // Throws the Failure of a result code of this connection. Damage seen
    // anywhere refuses every later write; a write whose failure made the
    // engine roll back a transaction on its own, and whose rollback could
    // not put the file back, fails as NotRolledBack.
    [[noreturn]] void Fail(int sqliteCode, const QString& what);
    // Notes what a failure of this connection says about the file.
    void Saw(long number);

private:
    sqlite3* m_db;
    QHash<QString, sqlite3_stmt*> m_statements;
};

// One use of a cached statement: bind, step, read; reset and unbound when the
// scope ends, so no statement is ever left in the middle of a step.
class Query {
public:
    Query(StatementCache& cache, const QString& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void Bind(int position, const QVariant& value);
    void BindText(int position, const QString& text);
    void BindInt(int position, std::int64_t value);
    void BindNull(int position);
    // True while a row is there; throws the mapped Failure on an error.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();
    // Ready to be bound and stepped again, its bindings kept.
    void Reset();

    std::int64_t Int(int column) const;
    QString Text(int column) const;
    // The column's bytes as stored, for a TEXT value; empty and false for
    // any other type.
    bool Utf8(int column, std::string_view& bytes) const;
    QVariant Value(int column) const;

private:
    StatementCache& m_cache;
    sqlite3_stmt* m_stmt;
    bool m_owned = false;  // a statement of its own: the cached one was in use
    QString m_sql;
};

// Runs one statement that is not cached (creation statements, pragmas).
void ExecuteOnce(sqlite3* db, const QString& sql);
// The same on a connection whose failures are noted (StatementCache::Saw).
void ExecuteOnce(StatementCache& cache, const QString& sql);

// The lowest and the highest rowid of a table, or nullopt when it is empty:
// two look-ups at the ends of the table, not a scan of it.
std::optional<std::pair<std::int64_t, std::int64_t>> RowidBounds(StatementCache& cache,
                                                                 const QString& table);

// The rowids lo..hi in consecutive ranges of `step` rowids each (the last
// one shorter), in order; none when hi < lo.
std::vector<std::pair<std::int64_t, std::int64_t>> SplitRowids(std::int64_t lo, std::int64_t hi,
                                                               std::uint64_t step);

// One slice of a table's rows, read by a connection of its own: the rows of
// rowid first..last that `sql` (bound with ?1 = first, ?2 = last) gives,
// their rowid in column 0 and `fields` texts after it.
struct RowSlice {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::vector<std::int64_t> rowids;
    std::vector<QString> texts;  // fields per row, row after row
    bool ok = false;             // read to the end
};
// Reads the slice through a read-only connection of the calling thread:
// SQLite lets each connection be used by one thread while others use theirs.
void ReadRowSlice(const QByteArray& path, const QByteArray& sql, int fields, RowSlice& slice);
// How many readers share `rows` rows, at least `rowsPerReader` each: one per
// core, at most 8 (beyond that they wait on the disk and on each other).
std::size_t ParallelReaders(std::uint64_t rows, std::uint64_t rowsPerReader);
// Every slice not read yet, each on a thread of its own, while the calling
// thread waits with platform::WhileBusy(); true when all were read to their
// end.
bool ReadRowSlices(const QByteArray& path, const QByteArray& sql, int fields,
                   std::vector<RowSlice>& slices);

// One slice of a look-up by key, read by a connection of its own: the rows
// of rowid first..last that `sql` gives (rowid, key, value) whose key is
// stored as TEXT with the bytes of a wanted key, in rowid order, with the
// key's place and the value.
struct KeyedSlice {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::vector<std::int64_t> rowids;
    std::vector<std::size_t> places;
    std::vector<QVariant> values;
    bool ok = false;  // read to the end
};
using WantedKeys = std::unordered_map<std::string, std::size_t>;
// As ReadRowSlices; `wanted` is only read meanwhile.
bool ReadKeyedSlices(const QByteArray& path, const QByteArray& sql, const WantedKeys& wanted,
                     std::vector<KeyedSlice>& slices);

// A read transaction around many small queries, so that the file's shared
// lock is taken once rather than once per query; nothing when a transaction
// is open already. It writes nothing.
class ReadScope {
public:
    explicit ReadScope(sqlite3* db);
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

private:
    sqlite3* m_db;
    bool m_began = false;
};

// A read-only connection of a worker thread to a database file, closed with
// it. A file another connection is writing is waited for, as by the
// program's own connection, but no longer once `cancel` is set.
class ReadConnection {
public:
    ReadConnection(const QString& file, const std::atomic<bool>& cancel);
    ~ReadConnection();
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    sqlite3* db() const { return m_db; }
    StatementCache& cache() { return *m_cache; }

    // A read transaction, and the file's change counter in it, which every
    // commit in rollback-journal mode moves on: two read transactions with
    // the same counter read the same rows. (A file in WAL mode keeps its
    // counter: there it tells nothing.)
    std::uint32_t BeginRead();
    void EndRead();

private:
    static int Busy(void* self, int tries);
    const std::atomic<bool>& m_cancel;
    sqlite3* m_db = nullptr;
    std::unique_ptr<StatementCache> m_cache;  // finalized before the handle closes
};

// The change counter in the header of db's main file, read through the
// connection's open file; db holds a read lock.
std::uint32_t ReadChangeCounter(sqlite3* db);

}  // namespace platform::db::detail
