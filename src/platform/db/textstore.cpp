/*
 * Keeps document facts and page texts in an SQLite file that can be rebuilt at need. Open() makes
 * a missing file, checks its mark and tables, and replaces a refused file once before it gives up.
 * Write() puts a whole batch into one transaction, in which page rows hang on the Id of their
 * document's row. A search cuts the range of Ids into pieces that worker threads claim from a
 * shared counter; each worker gathers hits of its own and merges them under a mutex at its end.
 */
#include "platform/db/textstore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/busy.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/failure.h"

namespace platform::db {

namespace {

// The rollback journal, as every file of the program: nothing is left
// beside the store while no one writes it.
const char* const kSchema =
    "CREATE TABLE Document (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, Size INTEGER NOT "
    "NULL, Modified INTEGER NOT NULL, Sha256 BLOB NOT NULL, Outcome INTEGER NOT NULL, Paged "
    "INTEGER NOT NULL, Reason TEXT NOT NULL);"
    "CREATE TABLE Page (Document INTEGER NOT NULL, Number INTEGER NOT NULL, Text TEXT NOT NULL);"
    "CREATE INDEX Page_Document ON Page (Document, Number);";

// The most of a store's file a search reads through a memory mapping.
constexpr std::int64_t kMappedBytes = std::int64_t(4) << 30;

// Another instance's batch is short; a search holds its read a second at most.
constexpr int kWriterBusyTimeoutMs = 10000;

// The journal goes with the file: SQLite finds it by name, and one left behind could be taken for
// that of the next file at this path.
void Remove(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// An SQLite file that never set these two numbers reads 0 for both, so under the default mark (0
// and 1) it is the version that tells it apart.
bool OfMark(detail::StatementCache& cache, TextStoreMark mark) {
    detail::Query id(cache, QStringLiteral("PRAGMA application_id"));
    if (!id.Step() || id.Int(0) != mark.applicationId) return false;
    detail::Query version(cache, QStringLiteral("PRAGMA user_version"));
    return version.Step() && version.Int(0) == mark.formatVersion;
}

// Looks at table names, not at their columns: with Document alone the count is 1 and the file is
// refused. A change of columns passes here, so it needs a new formatVersion to have older files
// replaced.
bool HasTables(detail::StatementCache& cache) {
    detail::Query q(cache, QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type = 'table' "
                                          "AND name IN ('Document', 'Page')"));
    return q.Step() && q.Int(0) == 2;
}

// Made complete under a name of its own and moved into place, so that no
// half-made store ever stands under its name; one another instance made
// meanwhile is kept.
void Create(const QString& path, TextStoreMark mark) {
    // In the folder of the store itself, because a rename cannot cross file systems.
    const QString temporary = QFileInfo(path).path() + QStringLiteral("/.lorivex-") +
                              QString::number(QRandomGenerator::global()->generate(), 36) +
                              QStringLiteral(".tmp");
    const QByteArray native = QFile::encodeName(temporary);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(
        native.constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_NOMUTEX,
        nullptr);
    // The failure is held back rather than let through, so that the connection is closed on both
    // paths before the file is removed or moved.
    const std::exception_ptr failed = CaughtFailure([&] {
        if (rc != SQLITE_OK) detail::ThrowEngine(db, rc, QStringLiteral("create ") + temporary);
        detail::ExecuteOnce(db, QStringLiteral("BEGIN"));
        detail::ExecuteOnce(db, QString::fromUtf8(kSchema));
        detail::ExecuteOnce(db, QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2; "
                                               "COMMIT")
                                    .arg(mark.applicationId)
                                    .arg(mark.formatVersion));
    });
    sqlite3_close_v2(db);
    if (failed) {
        Remove(temporary);
        std::rethrow_exception(failed);
    }
    const QByteArray target = QFile::encodeName(path);
    // RENAME_NOREPLACE makes the check for an existing file and the move a single step. With
    // EEXIST another instance was first: the temporary goes, and Create() returns normally so that
    // Open() uses the other's file.
    const bool moved = ::renameat2(AT_FDCWD, native.constData(), AT_FDCWD, target.constData(),
                                   RENAME_NOREPLACE) == 0;
    // Copied at once, since the system calls in Remove() may change errno.
    const int error = errno;
    if (!moved) Remove(temporary);
    if (!moved && error != EEXIST)
        throw Failure(err::CannotOpenFile, QStringLiteral("cannot name the text store ") + path);
}

// The store's file opened for writing, or nullptr with `damaged` set when
// it is there but not a store of the mark.
sqlite3* OpenExisting(const QString& path, TextStoreMark mark, bool& damaged) {
    damaged = false;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a file that vanished since the caller's check is a failure here
    // and does not come back as an empty database.
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const auto close = qScopeGuard([db] { sqlite3_close_v2(db); });
        detail::ThrowEngine(db, rc, QStringLiteral("open ") + path);
    }
    sqlite3_extended_result_codes(db, 1);
    // Set before the probe, so that the first read waits for another connection's commit too.
    sqlite3_busy_timeout(db, kWriterBusyTimeoutMs);
    const int probe = detail::ProbeFile(db);
    bool ours = false;
    const std::exception_ptr failed = CaughtFailure([&] {
        if (probe != SQLITE_OK) {
            // Damage leaves `ours` false and ends in nullptr with `damaged` set, which lets Open()
            // discard the file. Any other error throws, so that the file is not thrown away for
            // it.
            if (!detail::IsDamage(probe))
                detail::ThrowEngine(db, probe, QStringLiteral("read ") + path);
            return;
        }
        // Lives inside the lambda only, so that its statements are gone before the connection is
        // closed below.
        detail::StatementCache cache(db);
        ours = OfMark(cache, mark) && HasTables(cache);
    });
    if (failed || !ours) {
        sqlite3_close_v2(db);
        if (failed) std::rethrow_exception(failed);
        damaged = true;
        return nullptr;
    }
    return db;
}

// Ends a write transaction that did not commit.
struct WriteScope {
    sqlite3* db;
    bool committed = false;
    // Autocommit is on again when BEGIN failed or when SQLite rolled back by itself after an error
    // such as a full disk; a ROLLBACK would then find no transaction.
    ~WriteScope() {
        if (!committed && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
};

// Reads by position, so it fits only a query that selects kDocumentColumns first and in that
// order.
StoredDocument DocumentOf(const detail::Query& q) {
    StoredDocument d;
    d.name = q.Text(0);
    d.size = q.Int(1);
    d.modified = q.Int(2);
    d.sha256 = q.Value(3).toByteArray();
    d.outcome = int(q.Int(4));
    d.paged = q.Int(5) != 0;
    d.reason = q.Text(6);
    return d;
}

// This order binds DocumentOf() and BindDocument() as well: Reason, the last name, is column 6
// when read and parameter 7 when written. A new column has to be added in all three, in the schema
// and in the statements of Write().
const QString kDocumentColumns =
    QStringLiteral("Name, Size, Modified, Sha256, Outcome, Paged, Reason");

void BindDocument(detail::Query& q, const StoredDocument& d) {
    q.BindText(1, d.name);
    q.BindInt(2, d.size);
    q.BindInt(3, d.modified);
    // Sha256 and Reason are NOT NULL columns, so a null value is swapped for a non-null one before
    // it is bound.
    q.Bind(4, QVariant(d.sha256.isNull() ? QByteArray("") : d.sha256));
    q.BindInt(5, d.outcome);
    q.BindInt(6, d.paged ? 1 : 0);
    q.BindText(7, d.reason.isNull() ? QStringLiteral("") : d.reason);
}

// A read-only connection to a store of the mark, or nothing.
std::unique_ptr<detail::ReadConnection> Reader(const QString& path, TextStoreMark mark,
                                               const std::atomic<bool>& cancel) {
    if (!QFileInfo(path).isFile()) return nullptr;
    auto reader = std::make_unique<detail::ReadConnection>(path, cancel);
    reader->BeginRead();
    // Both checks run within one read and so see the same state of the file. The read ends before
    // the connection is handed out.
    const bool ours = OfMark(reader->cache(), mark) && HasTables(reader->cache());
    reader->EndRead();
    return ours ? std::move(reader) : nullptr;
}

}  // namespace

// Two rounds at most. Round 0 may discard a file that is not of the mark, and round 1 then makes
// and opens a new one. A second refusal throws, so that two programs with different marks on one
// path cannot keep replacing each other's file without end.
std::unique_ptr<TextStore> TextStore::Open(const QString& path, TextStoreMark mark) {
    for (int attempt = 0;; ++attempt) {
        if (!QFileInfo::exists(path)) Create(path, mark);
        bool damaged = false;
        if (sqlite3* db = OpenExisting(path, mark, damaged))
            return std::unique_ptr<TextStore>(new TextStore(db, path));
        if (attempt == 1)
            throw Failure(err::NotADatabase, QStringLiteral("not a text store: ") + path);
        Discard(path);
    }
}

void TextStore::Discard(const QString& path) {
    // Renamed first: another instance that opens it meanwhile finds a
    // new one, never a half-removed one.
    const QString aside =
        path + QStringLiteral(".%1.lorivex-part")
                   .arg(QRandomGenerator::global()->generate64(), 16, 16, QChar(u'0'));
    if (QFile::rename(path, aside)) Remove(aside);
    // The rename moved only the database, so its journal still stands under the old name.
    QFile::remove(path + QStringLiteral("-journal"));
}

TextStore::TextStore(sqlite3* db, QString path)
    : m_db(db), m_path(std::move(path)), m_cache(std::make_unique<detail::StatementCache>(db)) {
    m_cache->countsWrites = false;
}

TextStore::~TextStore() {
    // Done by hand because members are destroyed after this body, and the cached statements must
    // go before their connection closes.
    m_cache.reset();
    sqlite3_close_v2(m_db);
}

std::vector<StoredDocument> TextStore::Documents() {
    std::vector<StoredDocument> out;
    detail::Query q(*m_cache, QStringLiteral("SELECT %1 FROM Document").arg(kDocumentColumns));
    while (q.Step()) out.push_back(DocumentOf(q));
    return out;
}

void TextStore::Write(const Batch& batch) {
    if (batch.empty()) return;
    // Declared before BEGIN and outlives every Query below, so that the statements are finished
    // with before a rollback runs.
    WriteScope scope{m_db};
    // Takes the write lock at once, so that the wait for another writer falls before the first
    // change.
    detail::ExecuteOnce(*m_cache, QStringLiteral("BEGIN IMMEDIATE"));
    for (const auto& [document, pages] : batch.put) {
        std::int64_t id = 0;
        {
            // The upsert keeps the Id of a row that is already there, and RETURNING gives it for
            // new and old rows alike. A document stored as Id 7 comes back as 7, so its old pages
            // can be found and deleted next.
            detail::Query q(*m_cache,
                            QStringLiteral("INSERT INTO Document (%1) VALUES (?1, ?2, ?3, ?4, ?5, "
                                           "?6, ?7) ON CONFLICT (Name) DO UPDATE SET "
                                           "Size = excluded.Size, Modified = excluded.Modified, "
                                           "Sha256 = excluded.Sha256, Outcome = excluded.Outcome, "
                                           "Paged = excluded.Paged, Reason = excluded.Reason "
                                           "RETURNING Id")
                                .arg(kDocumentColumns));
            BindDocument(q, document);
            if (q.Step()) id = q.Int(0);
        }
        {
            // Page has no unique key that would replace rows: without this, 5 pages overwritten by
            // 3 would leave 1 to 3 twice and the old 4 and 5 beside them.
            detail::Query q(*m_cache, QStringLiteral("DELETE FROM Page WHERE Document = ?1"));
            q.BindInt(1, id);
            q.Run();
        }
        for (qsizetype i = 0; i < pages.size(); ++i) {
            detail::Query q(*m_cache, QStringLiteral("INSERT INTO Page VALUES (?1, ?2, ?3)"));
            q.BindInt(1, id);
            q.BindInt(2, i + 1);
            q.BindText(3, pages[i].isNull() ? QStringLiteral("") : pages[i]);
            q.Run();
        }
    }
    // Matches by name and leaves Page alone; a name that is not in the store changes nothing.
    for (const StoredDocument& document : batch.touched) {
        detail::Query q(*m_cache, QStringLiteral("UPDATE Document SET Size = ?2, Modified = ?3, "
                                                 "Sha256 = ?4, Outcome = ?5, Paged = ?6, Reason "
                                                 "= ?7 WHERE Name = ?1"));
        BindDocument(q, document);
        q.Run();
    }
    for (const QString& name : batch.removed) {
        {
            // Pages first: their Id is looked up through the Document row, which the next
            // statement deletes. As removals come last, a name that is also in `put` ends up
            // removed.
            detail::Query q(*m_cache, QStringLiteral("DELETE FROM Page WHERE Document IN (SELECT "
                                                     "Id FROM Document WHERE Name = ?1)"));
            q.BindText(1, name);
            q.Run();
        }
        detail::Query q(*m_cache, QStringLiteral("DELETE FROM Document WHERE Name = ?1"));
        q.BindText(1, name);
        q.Run();
    }
    detail::ExecuteOnce(*m_cache, QStringLiteral("COMMIT"));
    // Set only after COMMIT returned; if that throws, the scope still rolls back.
    scope.committed = true;
}

std::optional<std::vector<TextStoreHit>> FindInTextStore(
    const QString& path, TextStoreMark mark, const CompiledCriteria& criteria,
    const std::function<QString(std::string_view pageUtf8)>& describe,
    const std::atomic<bool>& cancel, int threads) {
    // hardware_concurrency() may return 0 when the count is unknown.
    if (threads <= 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Ranges of documents: many per worker, so that the fast ones take over
    // from one held up by long documents.
    constexpr std::uint64_t kRangesPerWorker = 8;
    constexpr std::uint64_t kMinDocuments = 16;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    bool usable = false;
    if (CaughtFailure([&] {
            const auto planner = Reader(path, mark, cancel);
            if (!planner) return;
            usable = true;
            planner->BeginRead();
            const auto bounds = detail::RowidBounds(planner->cache(), QStringLiteral("Document"));
            planner->EndRead();
            // `usable` is already set, so a store without bounds gives an empty list of hits,
            // while a missing or foreign one gives nullopt.
            if (!bounds) return;
            const auto [lo, hi] = *bounds;
            // Measured in Ids, gaps included. For Ids 1 to 10000 and 4 threads it is 9999 / 32 + 1
            // = 313; for 1 to 100 it would be 4, so the minimum of 16 holds. The subtraction is
            // unsigned because the distance between two signed Ids can exceed the signed range.
            const std::uint64_t step =
                std::max(kMinDocuments, (std::uint64_t(hi) - std::uint64_t(lo)) /
                                                (std::uint64_t(threads) * kRangesPerWorker) +
                                            1);
            ranges = detail::SplitRowids(lo, hi, step);
        }) ||
        !usable)
        return std::nullopt;

    const int n = int(criteria.params.size());
    const QString documentsSql =
        QStringLiteral("SELECT Id, Name, Paged FROM Document WHERE Id BETWEEN ?1 AND ?2");
    // The criteria's parameters come first, so the document's Id takes the number after them: ?3
    // with two parameters. The brackets keep an OR in the criteria from reaching past the
    // document. The criteria's text is filled in last, so that a percent sign in it is not taken
    // for a placeholder.
    const QString pageSql = QStringLiteral(
                                "SELECT Number, Text FROM Page WHERE Document = ?%1 AND (%2) "
                                "ORDER BY Number LIMIT 1")
                                .arg(n + 1)
                                .arg(criteria.where);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::vector<TextStoreHit> hits;
    const auto work = [&] {
        std::unique_ptr<detail::ReadConnection> connection;
        std::vector<TextStoreHit> mine;
        for (;;) {
            if (cancel.load() || failed.load()) break;
            // Hands each index to one worker only.
            const std::size_t i = next.fetch_add(1);
            if (i >= ranges.size()) break;
            // Opened after a range was claimed, so that a worker that gets none opens no
            // connection.
            if (!connection) {
                connection = std::make_unique<detail::ReadConnection>(path, cancel);
                // The pages read straight from the file's mapping: no copy
                // through a system call per page of a long text.
                detail::ExecuteOnce(connection->db(),
                                    QStringLiteral("PRAGMA mmap_size = %1").arg(kMappedBytes));
            }
            // One read per range rather than one for the whole search: documents and their pages
            // agree within a range, and a waiting writer gets its turn between ranges.
            connection->BeginRead();
            struct Document {
                std::int64_t id;
                QString name;
                bool paged;
            };
            std::vector<Document> documents;
            {
                detail::Query q(connection->cache(), documentsSql);
                q.BindInt(1, ranges[i].first);
                q.BindInt(2, ranges[i].second);
                while (q.Step()) documents.push_back({q.Int(0), q.Text(1), q.Int(2) != 0});
            }
            for (const Document& d : documents) {
                // Leaves only this loop, so that EndRead() still runs; the hits gathered so far
                // are dropped at the end.
                if (cancel.load()) break;
                detail::Query q(connection->cache(), pageSql);
                for (int p = 0; p < n; ++p) q.BindText(p + 1, criteria.params[std::size_t(p)]);
                q.BindInt(n + 1, d.id);
                if (!q.Step()) continue;
                std::string_view text;
                q.Utf8(1, text);
                mine.push_back(
                    {d.name, int(q.Int(0)), d.paged, describe ? describe(text) : QString()});
            }
            connection->EndRead();
        }
        // Reached once per worker, so the lock is not taken for each hit.
        const std::lock_guard lock(mutex);
        hits.insert(hits.end(), std::make_move_iterator(mine.begin()),
                    std::make_move_iterator(mine.end()));
    };
    // No more workers than ranges: 3 ranges and 8 threads give 3. Without ranges a single worker
    // starts and ends at once.
    const int workers = std::min<int>(threads, int(std::max<std::size_t>(1, ranges.size())));
    std::vector<std::thread> running;
    for (int w = 0; w < workers; ++w)
        running.emplace_back([&] {
            // An exception that left the thread's function would end the program. The flag stops
            // the other workers before their next range.
            if (CaughtFailure(work)) failed.store(true);
        });
    for (std::thread& t : running) t.join();
    // A partial list is not handed out, as it would look like a complete one.
    if (failed.load() || cancel.load()) return std::nullopt;
    return hits;
}

std::vector<StoredDocument> StoredDocumentsWithOutcome(const QString& path, TextStoreMark mark,
                                                       int outcome) {
    std::vector<StoredDocument> out;
    // Reader() needs a flag to watch; this one stays false, so the read is not cancelled.
    const std::atomic<bool> never{false};
    CaughtFailure([&] {
        const auto reader = Reader(path, mark, never);
        if (!reader) return;
        detail::Query q(
            reader->cache(),
            QStringLiteral("SELECT %1 FROM Document WHERE Outcome = ?1").arg(kDocumentColumns));
        q.BindInt(1, outcome);
        while (q.Step()) out.push_back(DocumentOf(q));
    });
    return out;
}

}  // namespace platform::db
