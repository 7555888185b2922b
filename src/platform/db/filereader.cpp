/*
 * Reads one database file on a read-only connection, with all reads after the first seeing the
 * same state of the file. Begin opens a read transaction once and keeps the file's change counter;
 * the reading methods call it first, and the destructor ends the transaction. CheckIntegrity
 * probes the schema in a short transaction before that, so that a file too damaged to read gives a
 * finding rather than a failure. The caller's cancel flag is looked at from a progress handler
 * during the check and between rows during a pass, and either way ends in a Failure.
 */
#include "platform/db/filereader.h"

#include <sqlite3.h>

#include <QScopeGuard>
#include <algorithm>

#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/failure.h"

namespace platform::db {
namespace {

// Virtual machine steps between two looks at the progress and the cancel.
constexpr int kStepsPerLook = 10000;
// A pass looks at the cancel after rows 4096, 8192 and so on, so a short table is read to its end
// even when cancelled.
constexpr int kRowsPerLook = 4096;

// Codes that say the file itself is damaged or is no database.
bool Damaged(int code) {
    // The low byte is the primary result code and the bits above it hold the extended detail:
    // SQLITE_CORRUPT_INDEX, 779 = 11 + 3 * 256, counts as damage too.
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// What the progress handler works with. It refers to CheckIntegrity's own arguments and lives on
// its stack, so the handler must be taken off the connection before that method returns.
struct Progress {
    sqlite3* db;
    const std::atomic<bool>& cancel;
    const std::function<void(double)>& report;
    double pages;
};

// Every page the check reads comes through the connection's cache: its
// misses, against the pages of the file, tell how far it is.
int OnSteps(void* context) {
    auto* p = static_cast<Progress*>(context);
    // A nonzero return makes the engine stop the running statement with SQLITE_INTERRUPT, which
    // CheckIntegrity turns into its cancelled Failure.
    if (p->cancel.load()) return 1;
    if (p->report && p->pages > 0) {
        int misses = 0, highest = 0;
        sqlite3_db_status(p->db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        // 250 misses on a file of 1000 pages report 0.25. A page dropped from the cache and read
        // again counts twice, so the share is held at 0.99; 1.0 is reported once the check has run
        // to its end.
        p->report(std::min(0.99, misses / p->pages));
    }
    return 0;
}

}  // namespace

FileReader::FileReader(const QString& file, const std::atomic<bool>& cancel)
    : m_cancel(cancel), m_connection(std::make_unique<detail::ReadConnection>(file, cancel)) {}

FileReader::~FileReader() {
    // The connection is still open here: members are destroyed after this body has run.
    if (m_reading) sqlite3_exec(m_connection->db(), "COMMIT", nullptr, nullptr, nullptr);
}

// Set only after BeginRead has returned, m_reading stays false when that throws, and the next call
// tries again.
void FileReader::Begin() {
    if (m_reading) return;
    m_stamp = m_connection->BeginRead();
    m_reading = true;
}

std::uint32_t FileReader::FileVersion() {
    Begin();
    return m_stamp;
}

QStringList FileReader::CheckIntegrity(int limit, const std::function<void(double)>& progress,
                                       const std::function<void()>& begun) {
    sqlite3* db = m_connection->db();
    // With a read transaction already open the schema has been read, and the probe is left out.
    if (!m_reading) {
        // Beginning reads the schema, where a damaged first page shows.
        if (const int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr); rc != SQLITE_OK)
            detail::ThrowEngine(db, rc, QStringLiteral("BEGIN"));
        const int rc =
            sqlite3_exec(db, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr);
        // The probe's transaction ends here so that Begin can open the lasting one; BEGIN fails
        // inside an open transaction.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (Damaged(rc)) return {QString::fromUtf8(sqlite3_errmsg(db))};
        if (rc != SQLITE_OK) detail::ThrowEngine(db, rc, QStringLiteral("read the schema"));
        Begin();
    }
    if (begun) begun();
    double pages = 0;
    {
        // The scope ends the query before the cache misses are set back to 0, so reading the page
        // count does not add to the progress.
        detail::Query q(m_connection->cache(), QStringLiteral("PRAGMA page_count"));
        if (q.Step()) pages = double(q.Int(0));
    }
    int misses = 0, highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);  // from 0
    Progress context{db, m_cancel, progress, pages};
    sqlite3_progress_handler(db, kStepsPerLook, &OnSteps, &context);
    // A limit of 0 or less is raised to 1, so that at least one finding can come back.
    const auto sql = QStringLiteral("PRAGMA integrity_check(%1)").arg(std::max(1, limit)).toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    QStringList found;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const QString line = QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0));
            // A file without faults gives the single row "ok", which is dropped, so an empty list
            // means that nothing was found.
            if (line != QLatin1String("ok")) found << line;
        }
    }
    // The message is copied first because finalizing and later calls on the connection may replace
    // it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    if (rc == SQLITE_DONE) {
        if (progress) progress(1.0);
        return found;
    }
    if ((rc & 0xff) == SQLITE_INTERRUPT)
        throw Failure(err::EngineFailure, QStringLiteral("the check was cancelled"));
    // The check itself stopped on a page it could not read.
    if (Damaged(rc)) return found << message;
    detail::ThrowEngine(db, rc, QStringLiteral("integrity_check"));
}

QStringList FileReader::Tables() {
    Begin();
    // The underscore is escaped because LIKE takes a bare one for any character: sqlite_sequence
    // is left out, while a table named sqlitedata is listed.
    detail::Query q(m_connection->cache(),
                    QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (q.Step()) names << q.Text(0);
    return names;
}

QStringList FileReader::Columns(const QString& table) {
    Begin();
    detail::Query q(m_connection->cache(),
                    QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
    q.BindText(1, table);
    QStringList names;
    while (q.Step()) names << q.Text(0);
    return names;
}

void FileReader::ForEachRow(const QString& table, const QStringList& columns,
                            const std::function<void(const Cells&)>& row) {
    // An empty range has neither bound, so no WHERE clause is made.
    ForEachRow(table, columns, TextRange{}, row);
}

void FileReader::ForEachRow(const QString& table, const QStringList& columns,
                            const TextRange& range, const std::function<void(const Cells&)>& row) {
    Begin();
    sqlite3* db = m_connection->db();
    QStringList names;
    for (const QString& c : columns) names << detail::QuoteName(c);
    // Both names go in with one arg call, so a column that is itself called %2 is not replaced
    // again. The list of columns must not be empty.
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(names.join(QLatin1String(", ")), detail::QuoteName(table));
    // The bounds are parameters; only the column's quoted name is written in.
    QStringList bounds;
    if (!range.from.isEmpty()) bounds << detail::QuoteName(range.column) + QStringLiteral(" >= ?1");
    if (!range.to.isEmpty()) bounds << detail::QuoteName(range.column) + QStringLiteral(" < ?2");
    if (!bounds.isEmpty()) sql += QStringLiteral(" WHERE ") + bounds.join(QStringLiteral(" AND "));
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    if (const int rc = sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, nullptr);
        rc != SQLITE_OK)
        detail::ThrowEngine(db, rc, sql);
    // Releases the statement on every way out, also when the callback throws or the pass is
    // cancelled.
    const auto finalize = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
    // SQLITE_STATIC makes the engine keep the pointers without copying, so both arrays must
    // outlive the stepping.
    const QByteArray from = range.from.toUtf8(), to = range.to.toUtf8();
    if (!range.from.isEmpty())
        sqlite3_bind_text(stmt, 1, from.constData(), int(from.size()), SQLITE_STATIC);
    if (!range.to.isEmpty())
        sqlite3_bind_text(stmt, 2, to.constData(), int(to.size()), SQLITE_STATIC);
    Cells cells(std::size_t(columns.size()));
    int rc = SQLITE_ROW;
    for (int n = 1; (rc = sqlite3_step(stmt)) == SQLITE_ROW; ++n) {
        for (int c = 0; c < int(cells.size()); ++c) {
            // Any value but NULL as the text the engine gives it.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            // The length is asked after the text, because the conversion to UTF-8 can change it.
            // The view points into the statement's memory and holds until the next step, so a
            // callback that keeps a value must copy it.
            cells[std::size_t(c)] = text ? std::optional(std::string_view(
                                               text, std::size_t(sqlite3_column_bytes(stmt, c))))
                                         : std::nullopt;
        }
        row(cells);
        if (n % kRowsPerLook == 0 && m_cancel.load())
            throw Failure(err::EngineFailure, QStringLiteral("the pass was cancelled"));
    }
    if (rc != SQLITE_DONE) detail::ThrowEngine(db, rc, sql);
}

std::optional<FileReader::Rowids> FileReader::RowidBounds(const QString& table) {
    Begin();
    return detail::RowidBounds(m_connection->cache(), table);
}

std::int64_t FileReader::CountWithoutMatch(const QString& table, const QString& column,
                                           const QString& other, const QString& otherColumn,
                                           std::optional<Rowids> rowids) {
    Begin();
    // With an index on the other column each value is looked up in it; without
    // one the engine gathers that column's values once (a temporary index of
    // its own), where a search per row would scan the whole table each time.
    // The two differ only on NULL, which matches nothing in either.
    detail::Query indexed(m_connection->cache(),
                          QStringLiteral("SELECT 1 FROM pragma_index_list(?1) AS l, "
                                         "pragma_index_info(l.name) AS i "
                                         "WHERE i.seqno = 0 AND i.name = ?2 LIMIT 1"));
    // Only an index whose first column (seqno 0) is the other column can serve the look-up by
    // value.
    indexed.BindText(1, other);
    indexed.BindText(2, otherColumn);
    const QString t = detail::QuoteName(table), o = detail::QuoteName(other);
    const QString c = detail::QuoteName(column), oc = detail::QuoteName(otherColumn);
    const QString within = rowids ? QStringLiteral("t.rowid BETWEEN ?1 AND ?2 AND ") : QString();
    // With a, b and NULL in the column and only a in the other one, both forms count 2. NOT IN
    // needs its two NULL tests for that: a NULL among the other values would make the comparison
    // NULL for b, and a NULL in the column itself would drop out of the count.
    const QString sql =
        indexed.Step() ? QStringLiteral(
                             "SELECT count(*) FROM %1 AS t WHERE %5NOT EXISTS "
                             "(SELECT 1 FROM %2 AS o WHERE o.%3 = t.%4)")
                             .arg(t, o, oc, c, within)
                       : QStringLiteral(
                             "SELECT count(*) FROM %1 AS t WHERE %5(t.%4 IS NULL OR t.%4 NOT IN "
                             "(SELECT o.%3 FROM %2 AS o WHERE o.%3 IS NOT NULL))")
                             .arg(t, o, oc, c, within);
    detail::Query q(m_connection->cache(), sql);
    if (rowids) {
        q.BindInt(1, rowids->first);
        q.BindInt(2, rowids->second);
    }
    return q.Step() ? q.Int(0) : 0;
}

}  // namespace platform::db
