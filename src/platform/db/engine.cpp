/*
 * Runs SQL on a SQLite connection and turns the engine's refusals into Failure with the layer's
 * own numbers. A Query borrows a prepared statement from the connection's StatementCache, is
 * bound, stepped and read, and hands it back reset when it goes. Errors met in Step or Get pass
 * through StatementCache::Fail, which also keeps the refusal that later writes meet. Long tables
 * can be cut into rowid ranges and read by several threads, each on a read-only connection of its
 * own. ReadScope and ReadConnection hold one state of the file across several reads.
 */
#include "platform/db/engine.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QFile>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "platform/busy.h"
#include "platform/db/criteria.h"
#include "platform/db/dberrors.h"
#include "platform/failure.h"

namespace platform::db::detail {

namespace {

// SQL NULL comes out as a null QString, since the engine then gives a null pointer and no bytes.
QString ColumnText(sqlite3_stmt* stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// Goes by the type stored in this row, not the declared type of the column, so one column may give
// different QVariant types from row to row. NULL becomes an invalid QVariant, which Query::Bind
// turns back into NULL.
QVariant ColumnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, column));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
        }
        default:
            return QVariant(ColumnText(stmt, column));
    }
}

// Opens a read-only connection of the calling thread for a slice of rows.
sqlite3* OpenSliceReader(const QByteArray& path) {
    sqlite3* db = nullptr;
    // NOMUTEX drops the engine's own locking of the connection, so the handle must stay with one
    // thread at a time.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still allocates a handle, which would leak without this; closing a
        // null one does nothing.
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Every slice not read yet, each on a thread of its own, while the calling
// thread only waits and lets the windows paint meanwhile; true when all were
// read to their end.
template <class Slice, class Read>
bool ReadSlices(std::vector<Slice>& slices, Read read) {
    // The tasks hold `read` by reference and each slice by address, so the vector must not grow or
    // move until RunAndWait has returned. Each task touches its own slice only, which is why no
    // lock is needed.
    std::vector<std::function<void()>> reads;
    for (Slice& slice : slices)
        if (!slice.ok) reads.emplace_back([&read, s = &slice] { read(*s); });
    RunAndWait(std::move(reads));
    return std::all_of(slices.begin(), slices.end(), [](const Slice& s) { return s.ok; });
}

}  // namespace

// Expects an extended result code: a broken UNIQUE constraint and a failed CHECK share the primary
// code SQLITE_CONSTRAINT and differ only in the upper bits. CHECK means a text too long because
// the creation statements turn TEXT(n) into CHECK (length(C) <= n). Other constraints fall through
// to EngineFailure.
long ErrorNumberOf(int code, int systemErrno) {
    switch (code) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return err::Duplicate;
        case SQLITE_CONSTRAINT_CHECK:
            return err::FieldTooSmall;
        default:
            break;
    }
    // The low byte is the primary code: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10,
    // SQLITE_IOERR. With ENOSPC that gives DiskFull, 3026; with an errno not listed here it goes
    // on to the second switch and ends as DiskIo, 3043.
    const int primary = code & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN) {
        switch (systemErrno) {
            case ENOSPC:
            case EDQUOT:
            case EFBIG:  // a file-size limit: the file cannot grow either
                return err::DiskFull;
            case EACCES:
            case EPERM:
            case EROFS:
                return err::ReadOnly;
            default:
                break;
        }
    }
    switch (primary) {
        case SQLITE_FULL:
            return err::DiskFull;
        case SQLITE_READONLY:
            return err::ReadOnly;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:  // the header was one once: the file was damaged since
            return err::Damaged;
        case SQLITE_IOERR:
            return err::DiskIo;
        case SQLITE_CANTOPEN:
            return err::CannotOpenFile;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return err::Locked;
        default:
            return err::EngineFailure;
    }
}

namespace {

// The errno of the system call that failed last on the connection: the
// engine keeps it for some failures (a failed statement), the file of the
// database for others (a failed commit).
int SystemErrno(sqlite3* db) {
    if (!db) return 0;
    int error = sqlite3_system_errno(db);
    if (error == 0) sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    return error;
}

}  // namespace

// Throws without touching any StatementCache, so damage found here is not remembered as a refusal.
// With a null `db` the text comes from the code alone and the errno counts as 0.
void ThrowEngine(sqlite3* db, int code, const QString& what) {
    const char* message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw Failure(ErrorNumberOf(code, SystemErrno(db)), what + QStringLiteral(": ") +
                                                            QString::fromUtf8(message) +
                                                            QStringLiteral(" (%1)").arg(code));
}

// Counting the schema's rows makes the engine take a read lock, play back a leftover journal if it
// has to, and read the first pages; a mere open does none of this. Returns SQLITE_OK or the
// extended code, which is fetched before the finalize can replace it.
int ProbeFile(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) rc = sqlite3_extended_errcode(db);
    sqlite3_finalize(stmt);
    return rc;
}

// Doubles the quotes inside, so that a"b becomes "a""b" and stays one identifier.
QString QuoteName(const QString& name) {
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// `where` goes into the statement as it stands and must already be valid SQL. Both texts are put
// in by one arg call, so a %1 inside the table name is not taken for a placeholder.
QString MatchingRowidsSql(const QString& table, const QString& where) {
    return QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid")
        .arg(QuoteName(table), where);
}

// Must run while the connection is still open, and after the last Query that borrowed from the
// cache.
StatementCache::~StatementCache() {
    for (sqlite3_stmt* stmt : std::as_const(m_statements)) sqlite3_finalize(stmt);
}

// The exact text is the key, so statements should carry their values as bindings: a value written
// into the text would add an entry per value. The cache keeps ownership; callers reset the
// statement but never finalize it. A text that fails to prepare is not stored and is tried anew
// next time.
sqlite3_stmt* StatementCache::Get(const QString& sql) {
    if (sqlite3_stmt* stmt = m_statements.value(sql)) return stmt;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Fail(sqlite3_extended_errcode(m_db), QStringLiteral("prepare ") + sql);
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

// Takes primary and extended codes alike: SQLITE_CORRUPT_INDEX, 779, has the low byte 11,
// SQLITE_CORRUPT.
bool IsDamage(int code) {
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// Tells whether the file is readable again once a transaction was rolled back; 0 means nothing to
// refuse. Busy and locked count as 0 as well: another connection is at the file, which says
// nothing about a rollback left half done.
long RefusalAfterRollback(sqlite3* db) {
    const int probe = ProbeFile(db);
    if (probe == SQLITE_OK || (probe & 0xff) == SQLITE_BUSY || (probe & 0xff) == SQLITE_LOCKED)
        return 0;
    return IsDamage(probe) ? err::Damaged : err::NotRolledBack;
}

// Damage replaces whatever refusal stood before; other numbers leave it as it is.
void StatementCache::Saw(long number) {
    if (number == err::Damaged) refusal = err::Damaged;
}

void StatementCache::Fail(int code, const QString& what) {
    const char* message = sqlite3_errmsg(m_db);
    long number = ErrorNumberOf(code, SystemErrno(m_db));
    // The engine's message is copied here because RefusalAfterRollback below runs a statement on
    // the same connection, which would overwrite it.
    const QString detail = what + QStringLiteral(": ") + QString::fromUtf8(message) +
                           QStringLiteral(" (%1)").arg(code);
    Saw(number);
    // While the journal of a failed command cannot be played back, every
    // read fails for that reason.
    if (refusal == err::NotRolledBack && number != err::Damaged) number = err::NotRolledBack;
    // Autocommit is on again although the layer believes itself in a transaction, so the engine
    // has ended it, as it may on a full disk or an I/O error.
    if (inTransaction && sqlite3_get_autocommit(m_db)) {
        // The engine rolled the transaction back on its own.
        if (const long after = RefusalAfterRollback(m_db)) {
            // An earlier refusal is kept unless the probe found damage, but the number thrown is
            // that of the probe either way.
            if (refusal == 0 || after == err::Damaged) refusal = after;
            number = after;
        }
    }
    throw Failure(number, detail);
}

// Normally borrows the cached statement; only a nested use of the same text pays for a private
// one, which the destructor then finalizes.
Query::Query(StatementCache& cache, const QString& sql)
    : m_cache(cache), m_stmt(cache.Get(sql)), m_sql(sql) {
    if (!sqlite3_stmt_busy(m_stmt)) return;
    // The same query is running further up the stack: never disturb it.
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* own = nullptr;
    const int rc =
        sqlite3_prepare_v2(cache.db(), utf8.constData(), int(utf8.size()), &own, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(own);
        ThrowEngine(cache.db(), rc, QStringLiteral("prepare ") + sql);
    }
    m_stmt = own;
    m_owned = true;
}

Query::~Query() {
    if (m_owned) {
        sqlite3_finalize(m_stmt);
        return;
    }
    // The reset ends the statement, so that it no longer holds a read lock and the next Query does
    // not find it busy. Clearing the bindings matters because a reset keeps them: the next user
    // would inherit the values it did not bind itself.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Query::BindText(int position, const QString& text) {
    // UTF-16 in native order straight from the QString; SQLite copies it.
    // A null QString is still a text: bind "" rather than SQL NULL.
    static const char16_t empty[] = u"";
    const void* data =
        text.isNull() ? static_cast<const void*>(empty) : static_cast<const void*>(text.utf16());
    // The length is in bytes, not characters: "abc" is passed as 6.
    sqlite3_bind_text16(m_stmt, position, data, int(text.size() * sizeof(char16_t)),
                        SQLITE_TRANSIENT);
}

void Query::BindInt(int position, std::int64_t value) {
    sqlite3_bind_int64(m_stmt, position, value);
}

void Query::BindNull(int position) {
    sqlite3_bind_null(m_stmt, position);
}

// Integers and booleans are stored as 64-bit integers, byte arrays as blobs; a type not listed is
// stored as the text QVariant makes of it.
void Query::Bind(int position, const QVariant& value) {
    if (value.isNull()) {
        BindNull(position);
        return;
    }
    switch (value.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            sqlite3_bind_blob(m_stmt, position, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
            return;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            BindInt(position, value.toLongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(m_stmt, position, value.toDouble());
            return;
        default:
            BindText(position, value.toString());
            return;
    }
}

bool Query::Step() {
    // True only before the first step of a writing statement, so the hooks run once per execution,
    // not once per row, and reads skip them. After a Reset they run again.
    if (!sqlite3_stmt_busy(m_stmt) && !sqlite3_stmt_readonly(m_stmt)) {
        if (m_cache.beforeWrite) m_cache.beforeWrite();
        if (m_cache.countsWrites) AtWrite(m_sql);
        // Comes after both hooks, so a rollback during them is noticed too. Without it the write
        // would run in autocommit mode and be committed alone, although the command it belongs to
        // is gone.
        if (m_cache.inTransaction && sqlite3_get_autocommit(m_cache.db()))
            throw Failure(err::EngineFailure,
                          QStringLiteral("the engine rolled the transaction back: ") + m_sql);
    }
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    // Callers must stop at false: another step would start the statement over from the beginning.
    if (rc == SQLITE_DONE) return false;
    // The statement's own code: sqlite3_reset returns it again.
    m_cache.Fail(sqlite3_extended_errcode(m_cache.db()), m_sql);
}

// Rows the statement returns are passed over.
void Query::Run() {
    while (Step()) {
    }
}

// Keeps the bindings, so a loop needs to bind only what changes before it steps again.
void Query::Reset() {
    sqlite3_reset(m_stmt);
}

std::int64_t Query::Int(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString Query::Text(int column) const {
    return ColumnText(m_stmt, column);
}

// Gives the text without a copy; the view points into the statement's memory and holds only until
// the next step, reset or end of the Query. False with an empty view means the value is not stored
// as text, which tells NULL from an empty string.
bool Query::Utf8(int column, std::string_view& bytes) const {
    if (sqlite3_column_type(m_stmt, column) != SQLITE_TEXT) {
        bytes = {};
        return false;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    bytes = std::string_view(text, std::size_t(sqlite3_column_bytes(m_stmt, column)));
    return true;
}

QVariant Query::Value(int column) const {
    return ColumnValue(m_stmt, column);
}

// Runs each statement of `sql` in turn, uncached. Nothing here wraps them in a transaction: when
// the second of two fails, the first stays done unless the caller opened one.
void ExecuteOnce(sqlite3* db, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &next);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            ThrowEngine(db, sqlite3_extended_errcode(db), sql);
        }
        if (!stmt) break;  // only blanks and semicolons were left
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            // Code, errno and message are all taken before the finalize, which may change what the
            // connection reports.
            const int code = sqlite3_extended_errcode(db);
            const int systemErrno = SystemErrno(db);
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            throw Failure(ErrorNumberOf(code, systemErrno), sql + QStringLiteral(": ") + message);
        }
        sqlite3_finalize(stmt);
        tail = next;
    }
}

// Bypasses Query, so the write hooks of Step do not run; only damage is passed on to the cache.
void ExecuteOnce(StatementCache& cache, const QString& sql) {
    try {
        ExecuteOnce(cache.db(), sql);
    } catch (const Failure& f) {
        cache.Saw(f.number());
        throw;
    }
}

namespace {

// Steps `sql` over the slice's rowid range on a read-only connection of the
// calling thread, handing each row's statement to `row`.
template <class Slice, class Row>
void StepSlice(const QByteArray& path, const QByteArray& sql, Slice& slice, Row row) {
    // When the connection or the statement cannot be made, slice.ok keeps the value it had, and
    // ReadSlices reports false through it.
    sqlite3* db = OpenSliceReader(path);
    if (!db) return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(stmt, 1, slice.first);
        sqlite3_bind_int64(stmt, 2, slice.last);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) row(stmt);
        // Only a walk to the very end counts; an error halfway leaves ok false although rows were
        // already handed over.
        slice.ok = rc == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}

// Expects the rowid, the key and the value as columns 0, 1 and 2. Rows whose key is not text or
// not wanted are skipped; the others add one entry to each of the three vectors, which therefore
// stay aligned. `wanted` is searched by several threads at once and must not change meanwhile.
void ReadKeyedSlice(const QByteArray& path, const QByteArray& sql, const WantedKeys& wanted,
                    KeyedSlice& slice) {
    // Kept across rows so that its buffer is reused rather than allocated for each key.
    std::string key;
    StepSlice(path, sql, slice, [&](sqlite3_stmt* stmt) {
        if (sqlite3_column_type(stmt, 1) != SQLITE_TEXT) return;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        key.assign(text, std::size_t(sqlite3_column_bytes(stmt, 1)));
        const auto hit = wanted.find(key);
        if (hit == wanted.end()) return;
        slice.rowids.push_back(sqlite3_column_int64(stmt, 0));
        slice.places.push_back(hit->second);
        slice.values.push_back(ColumnValue(stmt, 2));
    });
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> RowidBounds(StatementCache& cache,
                                                                 const QString& table) {
    // SQLite reads only an end of the table for a lone min() or max(), but
    // scans the whole table for both in one select.
    Query q(cache, QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
                       .arg(QuoteName(table)));
    // An empty table still gives one row, with NULL for both ends.
    if (!q.Step() || q.Value(0).isNull()) return std::nullopt;
    return std::make_pair(q.Int(0), q.Int(1));
}

// Cuts lo..hi, both included, into adjoining ranges of `step` rowids, the last one shorter if need
// be: 1 to 10 by 4 gives 1-4, 5-8 and 9-10. These are ranges of numbers, not of rows, so gaps in
// the rowids make some hold fewer rows. An empty span or a step of 0 gives none.
std::vector<std::pair<std::int64_t, std::int64_t>> SplitRowids(std::int64_t lo, std::int64_t hi,
                                                               std::uint64_t step) {
    // Unsigned: the span of the extreme rowids does not fit a signed one.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    if (hi < lo || step == 0) return ranges;
    const std::uint64_t span = std::uint64_t(hi) - std::uint64_t(lo);
    for (std::uint64_t done = 0;; done += step) {
        // Compares what is left rather than computing done + step first, which could wrap around
        // near the top of the unsigned range.
        const std::uint64_t end = span - done < step ? span : done + step - 1;
        ranges.emplace_back(std::int64_t(std::uint64_t(lo) + done),
                            std::int64_t(std::uint64_t(lo) + end));
        if (end == span) break;
    }
    return ranges;
}

// The texts of all rows lie in one flat vector: with 3 fields, row 2 (from 0) has texts 6 to 8.
// With no fields only the rowids are read.
void ReadRowSlice(const QByteArray& path, const QByteArray& sql, int fields, RowSlice& slice) {
    StepSlice(path, sql, slice, [&](sqlite3_stmt* stmt) {
        slice.rowids.push_back(sqlite3_column_int64(stmt, 0));
        for (int j = 1; j <= fields; ++j) slice.texts.push_back(ColumnText(stmt, j));
    });
}

// At most 8, at most one per processor, and none with less than a full share: 250000 rows at
// 100000 each allow 2 readers, 90000 rows give 0. `rowsPerReader` must not be 0.
// hardware_concurrency may answer 0 when it does not know, hence the floor of 1.
std::size_t ParallelReaders(std::uint64_t rows, std::uint64_t rowsPerReader) {
    return std::min<std::uint64_t>(
        {std::max(1u, std::thread::hardware_concurrency()), 8, rows / rowsPerReader});
}

bool ReadRowSlices(const QByteArray& path, const QByteArray& sql, int fields,
                   std::vector<RowSlice>& slices) {
    return ReadSlices(slices, [&](RowSlice& s) { ReadRowSlice(path, sql, fields, s); });
}

bool ReadKeyedSlices(const QByteArray& path, const QByteArray& sql, const WantedKeys& wanted,
                     std::vector<KeyedSlice>& slices) {
    return ReadSlices(slices, [&](KeyedSlice& s) { ReadKeyedSlice(path, sql, wanted, s); });
}

// Makes several reads see one state of the file. Inside an open transaction it does nothing, as
// that already holds the state and must not be ended here. DEFERRED takes no lock until the first
// read.
ReadScope::ReadScope(sqlite3* db) : m_db(db) {
    if (!sqlite3_get_autocommit(db)) return;
    ExecuteOnce(db, QStringLiteral("BEGIN DEFERRED"));
    m_began = true;
}

ReadScope::~ReadScope() {
    // Only reads ran inside: ending it cannot lose anything.
    if (m_began && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

namespace {
constexpr int kReaderBusyTimeoutMs = 5000;
}  // namespace

ReadConnection::ReadConnection(const QString& file, const std::atomic<bool>& cancel)
    : m_cancel(cancel) {
    const QByteArray native = QFile::encodeName(file);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(native.constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open still gives a handle to close.
        const auto close = qScopeGuard([db] { sqlite3_close_v2(db); });
        ThrowEngine(db, rc, QStringLiteral("open read-only ") + file);
    }
    m_db = db;
    // Without extended codes ErrorNumberOf could not tell one broken constraint from another.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_handler(m_db, &ReadConnection::Busy, this);
    RegisterFold(m_db);
    m_cache = std::make_unique<StatementCache>(m_db);
}

ReadConnection::~ReadConnection() {
    // The cached statements have to go first: sqlite3_close_v2 would otherwise keep the
    // connection, and the file, open behind the scenes.
    m_cache.reset();
    sqlite3_close_v2(m_db);
}

// Called by the engine with the number of earlier tries for the same lock; 0 makes it give up with
// SQLITE_BUSY. At 5 ms a try it stops at try 1000, after some 5 seconds, or at the next try once
// the cancel flag is set, which a plain busy timeout would not notice.
int ReadConnection::Busy(void* self, int tries) {
    constexpr int kPauseMs = 5;
    if (static_cast<ReadConnection*>(self)->m_cancel.load() ||
        tries * kPauseMs >= kReaderBusyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPauseMs));
    return 1;
}

// The counter is read last, under the shared lock the SELECT took, so it belongs to the very state
// that the reads up to EndRead will see.
std::uint32_t ReadConnection::BeginRead() {
    ExecuteOnce(m_db, QStringLiteral("BEGIN"));
    // The shared lock is taken by the first read.
    ExecuteOnce(m_db, QStringLiteral("SELECT 1 FROM sqlite_schema LIMIT 1"));
    return ReadChangeCounter(m_db);
}

// Lets go of the shared lock, which in the rollback journal keeps other connections from
// committing.
void ReadConnection::EndRead() {
    ExecuteOnce(m_db, QStringLiteral("COMMIT"));
}

// Bytes 24 to 27 of the file hold the counter, high byte first: 0, 0, 1, 2 is 258. It is read
// through the engine's own file handle, because on POSIX systems opening and closing the file
// separately would drop the locks this process holds on it. A file too short for the four bytes
// ends in the Failure too.
std::uint32_t ReadChangeCounter(sqlite3* db) {
    sqlite3_file* file = nullptr;
    unsigned char bytes[4] = {};
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK)
        throw Failure(err::EngineFailure, QStringLiteral("cannot read the file's counter"));
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
           std::uint32_t(bytes[2]) << 8 | std::uint32_t(bytes[3]);
}

}  // namespace platform::db::detail
