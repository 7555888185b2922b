#include "platform/db/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/busy.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/failure.h"

namespace platform::db {
namespace {

// Pages per step of a copy: large enough that the steps cost nothing, small
// enough for the progress to move and for a fault to be injected mid-copy.
constexpr int kPagesPerStep = 1024;
constexpr int kBusyTimeoutMs = 5000;

// A file system for a new copy that gathers the page-sized writes the
// engine makes one by one (at consecutive offsets, as a backup writes them)
// into runs of kRunBytes: the kernel takes a few large writes at a fraction
// of the cost of many small ones, and a file written in runs syncs faster.
// Every other call first writes the run out, so that reads, sizes, syncs,
// locks and the close see the file as the engine wrote it; a failed write (a
// full disk) is the result code of the file system below, and stays the
// result of every later call: the engine ignores the result of some calls
// (hints, the close) that write the run out. Only the main file
// is gathered; a journal passes through. (Reading the source in runs instead
// of through its mapping was tried: no faster, since the engine then copies
// each page into its cache.)
// The unix file system writes at most 128 KiB less a byte in one call.
constexpr int kRunBytes = 124 * 1024;
constexpr char kGatheringVfs[] = "gathering-writes";
// The file control that writes the run out and says whether every write
// gathered so far was made.
constexpr int kSettleWrites = 0x4757;

struct GatheringFile {
    sqlite3_file base;  // first: the engine sees this struct as its sqlite3_file
    sqlite3_file* real;
    char* run;  // null: the file passes through
    sqlite3_int64 runStart;
    int runBytes;
    int failed;  // the first failed write's result code, SQLITE_OK while none
};

GatheringFile* Of(sqlite3_file* f) {
    return reinterpret_cast<GatheringFile*>(f);
}

const sqlite3_io_methods& Real(GatheringFile* r) {
    return *r->real->pMethods;
}

// Writes out what is gathered.
int Settle(GatheringFile* r) {
    const int bytes = std::exchange(r->runBytes, 0);
    if (bytes > 0 && r->failed == SQLITE_OK)
        r->failed = Real(r).xWrite(r->real, r->run, bytes, r->runStart);
    return r->failed;
}

// A call passed to the file below once the run is written out.
template <auto Method, typename... Args>
int Settled(sqlite3_file* f, Args... args) {
    GatheringFile* r = Of(f);
    if (const int rc = Settle(r); rc != SQLITE_OK) return rc;
    return (Real(r).*Method)(r->real, args...);
}

// A call that neither reads nor writes, passed as it is.
template <auto Method, typename... Args>
int Passed(sqlite3_file* f, Args... args) {
    return (Real(Of(f)).*Method)(Of(f)->real, args...);
}

int GatherClose(sqlite3_file* f) {
    GatheringFile* r = Of(f);
    const int settled = Settle(r);
    const int rc = Real(r).xClose(r->real);
    sqlite3_free(r->run);
    sqlite3_free(r->real);
    return settled != SQLITE_OK ? settled : rc;
}

int GatherWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
    GatheringFile* r = Of(f);
    if (!r->run) return Real(r).xWrite(r->real, data, amount, offset);
    if (r->failed != SQLITE_OK) return r->failed;
    if (r->runBytes > 0 &&
        (offset != r->runStart + r->runBytes || r->runBytes + amount > kRunBytes))
        if (const int rc = Settle(r); rc != SQLITE_OK) return rc;
    if (amount > kRunBytes) return r->failed = Real(r).xWrite(r->real, data, amount, offset);
    if (r->runBytes == 0) r->runStart = offset;
    std::memcpy(r->run + r->runBytes, data, size_t(amount));
    r->runBytes += amount;
    return SQLITE_OK;
}

int GatherFileControl(sqlite3_file* f, int op, void* arg) {
    GatheringFile* r = Of(f);
    if (const int rc = Settle(r); rc != SQLITE_OK || op == kSettleWrites) return rc;
    return Real(r).xFileControl(r->real, op, arg);
}

// Version 1: no shared memory and no mapping, which a new file written with no
// journal never uses.
using M = sqlite3_io_methods;
const sqlite3_io_methods kGatheringMethods = {1,
                                              GatherClose,
                                              Settled<&M::xRead, void*, int, sqlite3_int64>,
                                              GatherWrite,
                                              Settled<&M::xTruncate, sqlite3_int64>,
                                              Settled<&M::xSync, int>,
                                              Settled<&M::xFileSize, sqlite3_int64*>,
                                              Settled<&M::xLock, int>,
                                              Settled<&M::xUnlock, int>,
                                              Passed<&M::xCheckReservedLock, int*>,
                                              GatherFileControl,
                                              Passed<&M::xSectorSize>,
                                              Passed<&M::xDeviceCharacteristics>,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr};

int GatherOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* below = static_cast<sqlite3_vfs*>(vfs->pAppData);
    GatheringFile* r = Of(f);
    *r = GatheringFile{};
    r->real = static_cast<sqlite3_file*>(sqlite3_malloc(below->szOsFile));
    if ((flags & SQLITE_OPEN_MAIN_DB) && r->real)
        r->run = static_cast<char*>(sqlite3_malloc(kRunBytes));
    if (!r->real || ((flags & SQLITE_OPEN_MAIN_DB) && !r->run)) {
        sqlite3_free(r->real);
        sqlite3_free(r->run);
        return SQLITE_NOMEM;
    }
    std::memset(r->real, 0, size_t(below->szOsFile));
    const int rc = below->xOpen(below, name, r->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (r->real->pMethods) r->real->pMethods->xClose(r->real);
        sqlite3_free(r->real);
        sqlite3_free(r->run);
        return rc;
    }
    r->base.pMethods = &kGatheringMethods;
    return SQLITE_OK;
}

// The default file system with the writes of main files gathered; registered
// once.
const char* GatheringVfs() {
    static const bool registered = [] {
        sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs = *below;
        vfs.pAppData = below;
        vfs.szOsFile = int(sizeof(GatheringFile));
        vfs.zName = kGatheringVfs;
        vfs.pNext = nullptr;
        vfs.xOpen = GatherOpen;
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered ? kGatheringVfs : nullptr;
}

struct Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }
    void Close() {
        if (db) sqlite3_close_v2(std::exchange(db, nullptr));
    }
};

void Open(Connection& c, const QString& path, int flags, const char* vfs = nullptr) {
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db,
                                   flags | SQLITE_OPEN_NOMUTEX, vfs);
    if (rc != SQLITE_OK) detail::ThrowEngine(c.db, rc, QStringLiteral("open ") + path);
    sqlite3_extended_result_codes(c.db, 1);
    sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
}

void Exec(sqlite3* db, const char* sql) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        detail::ThrowEngine(db, sqlite3_extended_errcode(db), QString::fromUtf8(sql));
}

bool HasTable(sqlite3* db, const QString& table) {
    sqlite3_stmt* stmt = nullptr;
    bool found = false;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                           &stmt, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        found = sqlite3_step(stmt) == SQLITE_ROW;
    }
    sqlite3_finalize(stmt);
    return found;
}

// One statement's rows, each its first column as text; a failure is thrown.
QStringList Column(sqlite3* db, const QString& sql) {
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    QStringList values;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                        sqlite3_column_bytes(stmt, 0));
    if (rc != SQLITE_DONE) rc = sqlite3_extended_errcode(db);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) detail::ThrowEngine(db, rc, sql);
    return values;
}

std::vector<std::int64_t> Counts(sqlite3* db, const QStringList& tables) {
    std::vector<std::int64_t> counts;
    for (const QString& table : tables)
        counts.push_back(
            HasTable(db, table)
                ? Column(db,
                         QStringLiteral("SELECT count(*) FROM %1").arg(detail::QuoteName(table)))
                      .value(0)
                      .toLongLong()
                : -1);
    return counts;
}

// Page by page from one connection into another; the destination's write
// transaction spans every step and commits at the last one.
void Copy(sqlite3* from, sqlite3* into, const QString& what, CopyProgress* progress) {
    sqlite3_backup* backup = sqlite3_backup_init(into, "main", from, "main");
    if (!backup) detail::ThrowEngine(into, sqlite3_extended_errcode(into), what);
    int rc = SQLITE_OK;
    int waits = 0;
    try {
        do {
            detail::AtWrite(what);
            rc = sqlite3_backup_step(backup, kPagesPerStep);
            if (progress) {
                const int total = sqlite3_backup_pagecount(backup);
                progress->total = total;
                progress->done = total - sqlite3_backup_remaining(backup);
            }
            // Another connection writing: waited for as long as a look-up would.
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                if (++waits * 20 > kBusyTimeoutMs) break;
                sqlite3_sleep(20);
            }
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    } catch (...) {
        sqlite3_backup_finish(backup);
        throw;
    }
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) detail::ThrowEngine(into, rc, what);
}

void SyncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0) throw Failure(err::EngineFailure, QStringLiteral("cannot sync ") + path);
}

}  // namespace

CopyFacts Database::BackupTo(const QString& target, const CopyRequest& request,
                             CopyProgress* progress, const std::function<void()>& between) {
    if (InTransaction() || !StillAtItsPath())
        throw Failure(
            err::EngineFailure,
            QStringLiteral("no copy of %1 inside a transaction or after it moved").arg(m_path));
    CopyFacts facts;
    RunAndWait({[&] {
                   facts = CopyDatabase(m_path, target, request, progress);
                   VerifyCopy(target, request.countTables, facts.counts);
               }},
               between);
    return facts;
}

void Database::RestoreFrom(const QString& source, CopyProgress* progress,
                           const std::function<void()>& between) {
    if (InTransaction() || !StillAtItsPath())
        throw Failure(
            err::EngineFailure,
            QStringLiteral("no restore of %1 inside a transaction or after it moved").arg(m_path));
    RunAndWait({[&] { RestoreDatabase(source, m_path, progress); }}, between);
    SyncWithFile();
}

CopyFacts CopyDatabase(const QString& source, const QString& target, const CopyRequest& request,
                       CopyProgress* progress) {
    if (QFile::exists(target))
        throw Failure(err::DatabaseExists, QStringLiteral("already exists: ") + target);
    CopyFacts facts;
    Connection from;
    Connection into;
    try {
        Open(from, source, SQLITE_OPEN_READONLY);
        // The pages are read through a mapping of the file: the copy then
        // costs little more than a copy of the file.
        Exec(from.db, "PRAGMA mmap_size=2147418112");
        // One read transaction: the counts are those of the pages copied,
        // since no other connection can commit while it holds its lock.
        Exec(from.db, "BEGIN");
        facts.counts = Counts(from.db, request.countTables);
        if (!request.listTable.isEmpty() && HasTable(from.db, request.listTable))
            facts.texts = Column(from.db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                              .arg(detail::QuoteName(request.listColumn),
                                                   detail::QuoteName(request.listTable)));
        Open(into, target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
             GatheringVfs());
        // A new file nobody else reads: no journal, one sync at the end.
        Exec(into.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
        Copy(from.db, into.db, QStringLiteral("backup step into ") + target, progress);
        // (Not found: the copy was written ungathered.)
        if (const int rc = sqlite3_file_control(into.db, "main", kSettleWrites, nullptr);
            rc != SQLITE_OK && rc != SQLITE_NOTFOUND)
            detail::ThrowEngine(into.db, rc, QStringLiteral("write ") + target);
        Exec(from.db, "COMMIT");
        into.Close();
        SyncFile(target);
    } catch (...) {
        into.Close();
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        throw;
    }
    return facts;
}

void VerifyCopy(const QString& target, const QStringList& tables,
                const std::vector<std::int64_t>& counts) {
    Connection c;
    Open(c, target, SQLITE_OPEN_READONLY);
    const QStringList check = Column(c.db, QStringLiteral("PRAGMA quick_check"));
    if (check != QStringList{QStringLiteral("ok")})
        throw Failure(err::EngineFailure, QStringLiteral("the copy %1 fails its check: %2")
                                              .arg(target, check.join(QStringLiteral("; "))));
    Exec(c.db, "BEGIN");
    if (Counts(c.db, tables) != counts)
        throw Failure(
            err::EngineFailure,
            QStringLiteral("the copy %1 holds other row counts than its source").arg(target));
}

void RestoreDatabase(const QString& source, const QString& target, CopyProgress* progress) {
    Connection from;
    Connection into;
    Open(from, source, SQLITE_OPEN_READONLY);
    Open(into, target, SQLITE_OPEN_READWRITE);
    Exec(into.db, "PRAGMA synchronous=FULL");
    Copy(from.db, into.db, QStringLiteral("restore step into ") + target, progress);
}

std::vector<std::int64_t> CountRows(const QString& path, const QStringList& tables) {
    Connection c;
    Open(c, path, SQLITE_OPEN_READONLY);
    Exec(c.db, "BEGIN");
    return Counts(c.db, tables);
}

bool IsDamaged(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return false;
    static const QByteArray kHeader("SQLite format 3", 16);
    if (file.read(16) != kHeader) return true;
    file.close();
    return Database::LooksDamaged(path);
}

}  // namespace platform::db
