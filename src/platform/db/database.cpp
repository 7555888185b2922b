#include "platform/db/database.h"

#include <algorithm>
#include <tuple>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>

#include "platform/db/criteria.h"
#include "platform/db/dberrors.h"
#include "platform/db/dialect.h"
#include "platform/db/engine.h"
#include "platform/db/history.h"
#include "platform/db/recordset.h"
#include "platform/db/tablestate.h"
#include "platform/failure.h"

namespace platform::db {

struct Database::Tables {
    explicit Tables(sqlite3* db) : cache(db) {}
    detail::StatementCache cache;
    std::map<QString, std::unique_ptr<TableState>> states;
};

namespace {

constexpr int kBusyTimeoutMs = 5000;
// A Database belongs to the thread that made it: no locking per call.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

// Closes a connection that has not become a Database yet.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle() {
        if (db) sqlite3_close_v2(db);
    }
    sqlite3* release() { return std::exchange(db, nullptr); }
};

// SQLite's memory statistics take one process-wide lock around every
// allocation, which makes parallel readers (the search, long lists) take
// turns instead of running side by side. Nothing reads the statistics; the
// setting must be made before SQLite's first use, which comes after the start
// of the program.
[[maybe_unused]] const bool kNoMemoryStatistics =
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

int ReadPragmaInt(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    int value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// The first column of the first row of a statement that needs no binding,
// or the statement's result code when it fails.
int ReadText(sqlite3* db, const QString& sql, QString& text) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc != SQLITE_OK) rc = sqlite3_extended_errcode(db);
    sqlite3_finalize(stmt);
    return rc;
}

[[noreturn]] void ThrowDamaged(const QString& path, const QString& what) {
    throw Failure(err::Damaged, QStringLiteral("damaged: %1: %2").arg(path, what));
}

// How long opening waits for another program to let go of its write-ahead
// log: its connection stays open as long as that program runs, so a long
// wait would only delay the open.
constexpr int kJournalSwitchWaitMs = 200;

}  // namespace

Database::Database(sqlite3* db, QString path)
    : m_db(db),
      m_path(std::move(path)),
      m_tables(std::make_unique<Tables>(db)),
      m_dataVersion(ReadPragmaInt(db, "PRAGMA data_version")) {
    m_tables->cache.beforeWrite = [this] { CheckWritable(); };
    m_schemaVersions = SchemaVersions();
    struct stat st;
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_device = std::uint64_t(st.st_dev);
        m_inode = std::uint64_t(st.st_ino);
    }
}

bool Database::StillAtItsPath() const {
    struct stat st;
    return m_inode != 0 && ::stat(QFile::encodeName(m_path).constData(), &st) == 0 &&
           std::uint64_t(st.st_dev) == m_device && std::uint64_t(st.st_ino) == m_inode;
}

Database::~Database() {
    m_history.reset();
    m_tables.reset();  // finalizes the cached statements first
    sqlite3_close_v2(m_db);
}

void Database::Configure(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    // Per connection: changes nothing in the file.
    detail::ExecuteOnce(db, QStringLiteral("PRAGMA synchronous=FULL"));
    detail::RegisterFold(db);
}

namespace {
Database::FileMark& InstalledMark() {
    static Database::FileMark mark;
    return mark;
}
}  // namespace

void Database::SetFileMark(FileMark mark) {
    InstalledMark() = mark;
}

std::shared_ptr<Database> Database::Create(const QString& path, const QString& /*locale*/) {
    // The locale text is accepted as the engine took it; collation is the
    // UI's business, the file stores plain Unicode.
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (path.isEmpty()) throw Failure(err::CannotOpenFile, QStringLiteral("empty path"));
    if (::lstat(native.constData(), &st) == 0)
        throw Failure(err::DatabaseExists, QStringLiteral("already exists: ") + path);

    // Made here with O_EXCL, so an existing file is never opened for writing.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int e = errno;
        if (e == EEXIST)
            throw Failure(err::DatabaseExists, QStringLiteral("already exists: ") + path);
        throw Failure(err::CannotOpenFile,
                      QStringLiteral("cannot create %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(e))));
    }
    ::close(fd);

    Handle h;
    try {
        const int rc = sqlite3_open_v2(native.constData(), &h.db, kOpenFlags, nullptr);
        if (rc != SQLITE_OK) detail::ThrowEngine(h.db, rc, QStringLiteral("create ") + path);
        sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
        Configure(h.db);
        detail::ExecuteOnce(h.db, QStringLiteral("PRAGMA journal_mode=DELETE"));
        detail::ExecuteOnce(h.db, QStringLiteral("BEGIN IMMEDIATE; "
                                                 "PRAGMA application_id=%1; "
                                                 "PRAGMA user_version=%2; COMMIT")
                                      .arg(InstalledMark().applicationId)
                                      .arg(InstalledMark().formatVersion));
    } catch (...) {
        if (h.db) {
            sqlite3_close_v2(h.release());
        }
        ::unlink(native.constData());
        throw;
    }
    return std::shared_ptr<Database>(new Database(h.release(), path));
}

std::shared_ptr<Database> Database::Open(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0) {
        const int e = path.isEmpty() ? ENOENT : errno;
        if (e == ENOENT || e == ENOTDIR)
            throw Failure(err::CouldNotFindFile, QStringLiteral("no such file: ") + path);
        throw Failure(err::CannotOpenFile,
                      QStringLiteral("cannot reach %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(e))));
    }
    if (!S_ISREG(st.st_mode))
        throw Failure(err::CannotOpenFile, QStringLiteral("not a file: ") + path);

    // The header is checked here, read-only: SQLite itself would take an
    // empty file for an empty database and write into it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        throw Failure(err::CannotOpenFile,
                      QStringLiteral("cannot read %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(e))));
    }
    static const char kHeader[16] = "SQLite format 3";  // with its terminating NUL
    char header[16];
    ssize_t got = 0;
    int readErrno = 0;
    while (got < 16) {
        const ssize_t n = ::read(fd, header + got, 16 - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readErrno = errno;
        if (n <= 0) break;
        got += n;
    }
    ::close(fd);
    if (readErrno != 0) throw Failure(err::CannotOpenFile, QStringLiteral("cannot read ") + path);
    if (got == 0) throw Failure(err::NotADatabase, QStringLiteral("empty file: ") + path);
    if (got < 16 || std::memcmp(header, kHeader, 16) != 0)
        throw Failure(err::NotADatabase, QStringLiteral("not a database: ") + path);

    Handle h;
    const int rc = sqlite3_open_v2(native.constData(), &h.db, kOpenFlags, nullptr);
    if (rc != SQLITE_OK) detail::ThrowEngine(h.db, rc, QStringLiteral("open ") + path);
    // Before the first read: a file another instance is writing is waited
    // for, not refused at once.
    sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
    // Reading the schema is where a file that is no database shows.
    if (const int code = detail::ProbeFile(h.db); code != SQLITE_OK) {
        const QString what = QString::fromUtf8(sqlite3_errstr(code));
        if ((code & 0xff) == SQLITE_NOTADB)
            throw Failure(err::NotADatabase,
                          QStringLiteral("not a database: %1: %2").arg(path, what));
        if (detail::IsDamage(code)) ThrowDamaged(path, what);
        detail::ThrowEngine(h.db, code, QStringLiteral("open ") + path);
    }
    Configure(h.db);
    std::shared_ptr<Database> database(new Database(h.release(), path));
    database->UseTheRollbackJournal();
    database->CheckForDamage();
    database->LookForForeignObjects();
    return database;
}

void Database::UseTheRollbackJournal() {
    QString mode;
    if (ReadText(m_db, QStringLiteral("PRAGMA journal_mode"), mode) != SQLITE_OK ||
        mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        return;
    // Only possible while no other connection has the file open.
    sqlite3_busy_timeout(m_db, kJournalSwitchWaitMs);
    const int rc = ReadText(m_db, QStringLiteral("PRAGMA journal_mode=DELETE"), mode);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (rc == SQLITE_OK && mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0) return;
    m_tables->cache.refusal = err::SharedJournal;
    detail::ExecuteOnce(m_db, QStringLiteral("PRAGMA query_only=1"));
}

namespace {

// The cheap look for damage of an open connection: what it found, or
// nothing.
QString DamageFound(sqlite3* db, const QString& path, bool sizeKnown, const QStringList& tables) {
    // Every page a table's rows need must be in the file: a file cut short
    // (a copy broken off) shows here without reading its tables.
    const std::int64_t pages = ReadPragmaInt(db, "PRAGMA page_count");
    const std::int64_t pageSize = ReadPragmaInt(db, "PRAGMA page_size");
    struct stat st;
    if (sizeKnown && ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
        pages * pageSize > st.st_size)
        return QStringLiteral("%1 pages of %2 bytes in a file of %3 bytes")
            .arg(pages)
            .arg(pageSize)
            .arg(st.st_size);
    // The schema's own pages in full, and the first and the last rows of
    // every table: a few pages each, however long the file, where a check
    // of every page would read all of it at every open.
    QString verdict;
    int rc = ReadText(db, QStringLiteral("PRAGMA quick_check(sqlite_master)"), verdict);
    if (rc == SQLITE_OK && verdict != QLatin1String("ok")) return verdict;
    if (detail::IsDamage(rc)) return QString::fromUtf8(sqlite3_errstr(rc));
    for (const QString& table : tables) {
        const QString name = detail::QuoteName(table);
        for (const char* end : {"min", "max"}) {
            // A table without rowids does not prepare: no sign of damage.
            rc = ReadText(db, QStringLiteral("SELECT %1(rowid) FROM %2").arg(end, name), verdict);
            if (detail::IsDamage(rc))
                return table + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc));
        }
    }
    return {};
}

}  // namespace

void Database::CheckForDamage() const {
    // A file another program holds in its write-ahead log is larger than its
    // own pages say until that program checkpoints.
    const QString what =
        DamageFound(m_db, m_path, m_tables->cache.refusal != err::SharedJournal, TableDefs());
    if (!what.isEmpty()) ThrowDamaged(m_path, what);
}

bool Database::LooksDamaged(const QString& path) {
    Handle h;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h.db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(h.db, kBusyTimeoutMs);
    if (const int code = detail::ProbeFile(h.db); code != SQLITE_OK)
        return (code & 0xff) == SQLITE_NOTADB || detail::IsDamage(code);
    QStringList tables;
    {
        detail::StatementCache cache(h.db);
        detail::Query q(cache, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                              "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (q.Step()) tables << q.Text(0);
    }
    // Not the size: a file in another program's write-ahead log may be
    // shorter than its pages until that program checkpoints.
    return !DamageFound(h.db, path, false, tables).isEmpty();
}

std::pair<std::int64_t, std::int64_t> Database::SchemaVersions() const {
    return {ReadPragmaInt(m_db, "PRAGMA main.schema_version"),
            ReadPragmaInt(m_db, "PRAGMA temp.schema_version")};
}

void Database::LookForForeignObjects() {
    m_schemaVersions = SchemaVersions();
    // A trigger runs on the program's writes and may drop them (RAISE
    // IGNORE) or change other rows; a virtual table's writes go to code of
    // another program. Views are harmless: they share the tables' names, so
    // none can stand in for one of them, and only a trigger writes through
    // one.
    QString count;
    const int rc =
        ReadText(m_db,
                 QStringLiteral("SELECT count(*) FROM (SELECT type, sql FROM sqlite_master "
                                "UNION ALL SELECT type, sql FROM sqlite_temp_master) "
                                "WHERE type = 'trigger' OR (type = 'table' AND "
                                "sql LIKE 'CREATE VIRTUAL TABLE%')"),
                 count);
    if (rc != SQLITE_OK) detail::ThrowEngine(m_db, rc, QStringLiteral("read the schema"));
    if (count == QLatin1String("0")) return;
    long& refusal = m_tables->cache.refusal;
    if (refusal == 0 || refusal == err::SharedJournal) refusal = err::ForeignObjects;
    detail::ExecuteOnce(m_db, QStringLiteral("PRAGMA query_only=1"));
}

long Database::WriteRefusal() const {
    return m_tables->cache.refusal;
}

void Database::CheckWritable() {
    const auto refuse = [this] {
        if (const long refusal = m_tables->cache.refusal)
            throw Failure(refusal, QStringLiteral("writes to %1 are refused").arg(m_path));
    };
    refuse();
    // Another program may have added a trigger since the open. Inside a
    // transaction the schema was looked at under the write lock, after
    // which nobody else can change it.
    if (m_txDepth == 0 && SchemaVersions() != m_schemaVersions) LookForForeignObjects();
    refuse();
}

std::int32_t Database::ApplicationId() const {
    return std::int32_t(ReadPragmaInt(m_db, "PRAGMA application_id"));
}

int Database::UserVersion() const {
    return ReadPragmaInt(m_db, "PRAGMA user_version");
}

void Database::Execute(const QString& statement) {
    static const QRegularExpression createTable(QStringLiteral("^\\s*CREATE\\s+TABLE\\s"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(QStringLiteral("^\\s*CREATE\\s+INDEX\\s"),
                                                QRegularExpression::CaseInsensitiveOption);

    if (createTable.match(statement).hasMatch()) {
        const QString sql = TranslateCreateStatement(statement);
        const QString name = CreatedTableName(statement);
        CheckWritable();
        for (const QString& existing : TableDefs())
            if (existing.compare(name, Qt::CaseInsensitive) == 0)
                throw Failure(err::TableExists, QStringLiteral("table exists: ") + name);
        detail::AtWrite(statement);
        detail::ExecuteOnce(m_tables->cache, sql);
        return;
    }
    if (createIndex.match(statement).hasMatch()) {
        // As it stands, but one statement only. (A UNIQUE index would be a
        // constraint, which the schema's own statements alone make.)
        QString body = statement.trimmed();
        while (body.endsWith(QLatin1Char(';'))) body.chop(1);
        if (body.contains(QLatin1Char(';')))
            throw Failure(err::CreateTableSyntax,
                          QStringLiteral("more than one statement: ") + statement);
        CheckWritable();
        detail::AtWrite(statement);
        detail::ExecuteOnce(m_tables->cache, body);
        for (auto& [name, state] : m_tables->states) state->IndexesChanged();
        return;
    }
    throw Failure(err::CreateTableSyntax, QStringLiteral("not a creation statement: ") + statement);
}

QStringList Database::TableDefs() const {
    detail::Query q(m_tables->cache,
                    QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                   "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
    QStringList names;
    while (q.Step()) names << q.Text(0);
    return names;
}

TableState& Database::tableState(const QString& table) {
    auto& slot = m_tables->states[table];
    if (!slot) {
        if (!TableDefs().contains(table)) {
            m_tables->states.erase(table);
            throw Failure(err::TableNotFound, QStringLiteral("no table ") + table);
        }
        QStringList columns;
        detail::Query q(m_tables->cache,
                        QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
        q.BindText(1, table);
        while (q.Step()) columns << q.Text(0);
        slot = std::make_unique<TableState>(m_tables->cache, table, columns);
    }
    return *slot;
}

std::shared_ptr<Recordset> Database::OpenRecordset(const QString& table) {
    // Case-sensitive: the table of that exact name.
    if (!TableDefs().contains(table))
        throw Failure(err::TableNotFound, QStringLiteral("no table ") + table);
    tableState(table);
    return Recordset::MakeUnread(shared_from_this(), table);
}

std::vector<std::int64_t> Database::ReadRowids(const QString& table) {
    // The rowids come from a full index when the table has one: its pages
    // hold a few bytes a row, where the table's hold the long texts too.
    const QString index = tableState(table).FullIndex();
    std::vector<std::int64_t> rowids;
    // Without an index every page of the table is read: a long one on
    // several threads.
    constexpr std::int64_t kRowidsPerReader = 32768;
    std::vector<detail::RowSlice> slices;
    if (index.isEmpty() && ReadTableInSlices(table, QString(), 0, kRowidsPerReader, slices)) {
        for (const detail::RowSlice& s : slices)
            rowids.insert(rowids.end(), s.rowids.begin(), s.rowids.end());
        return rowids;
    }
    const QString sql =
        index.isEmpty()
            ? QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(detail::QuoteName(table))
            : QStringLiteral("SELECT rowid FROM %1 INDEXED BY %2")
                  .arg(detail::QuoteName(table), detail::QuoteName(index));
    {
        detail::Query q(m_tables->cache, sql);
        while (q.Step()) rowids.push_back(q.Int(0));
    }
    if (!index.isEmpty() && !rowids.empty()) {
        // Rowids are distinct: as many as their range holds means the whole
        // range, in order, with no sort.
        const auto [low, high] = std::minmax_element(rowids.begin(), rowids.end());
        if (std::uint64_t(*high - *low) + 1 == rowids.size())
            std::iota(rowids.begin(), rowids.end(), *low);
        else
            std::sort(rowids.begin(), rowids.end());
    }
    return rowids;
}

std::vector<std::pair<std::int64_t, std::int64_t>> Database::ParallelRanges(
    const QString& table, std::int64_t rowsPerReader) {
    // Other connections see only what is committed, and the file they open
    // by its name must be this one.
    if (InTransaction() || !StillAtItsPath()) return {};
    const auto bounds = detail::RowidBounds(m_tables->cache, table);
    if (!bounds) return {};
    const auto [low, high] = *bounds;
    if ((high - low) / rowsPerReader < 2) return {};
    const auto readers = std::int64_t(
        detail::ParallelReaders(std::uint64_t(high - low), std::uint64_t(rowsPerReader)));
    return detail::SplitRowids(low, high, std::uint64_t(high - low) / std::uint64_t(readers) + 1);
}

bool Database::ReadTableInSlices(const QString& table, const QString& columns, int fields,
                                 std::int64_t rowsPerReader,
                                 std::vector<detail::RowSlice>& slices) {
    const auto ranges = ParallelRanges(table, rowsPerReader);
    if (ranges.empty()) return false;
    slices.assign(ranges.size(), detail::RowSlice());
    for (std::size_t i = 0; i < ranges.size(); ++i)
        std::tie(slices[i].first, slices[i].last) = ranges[i];
    const QString selected =
        columns.isEmpty() ? QStringLiteral("rowid") : QStringLiteral("rowid, ") + columns;
    const QByteArray path = QFile::encodeName(m_path);
    const QByteArray sql = QStringLiteral(
                               "SELECT %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 "
                               "ORDER BY rowid")
                               .arg(selected, detail::QuoteName(table))
                               .toUtf8();
    if (detail::ReadRowSlices(path, sql, fields, slices)) return true;
    slices.clear();
    return false;
}

void Database::SyncWithFile() {
    if (m_txDepth > 0) return;  // the write lock is ours: nobody else commits
    // A rollback that could not be completed is completed by the first read
    // that can play the journal back (the disk has room again).
    long& refusal = m_tables->cache.refusal;
    if (refusal == err::NotRolledBack && detail::ProbeFile(m_db) == SQLITE_OK) {
        refusal = 0;
        m_stale = true;
    }
    std::int64_t version = 0;
    {
        detail::Query q(m_tables->cache, QStringLiteral("PRAGMA data_version"));
        if (q.Step()) version = q.Int(0);
    }
    if (version == m_dataVersion && !m_stale) return;
    if (version != m_dataVersion) ++m_changesElsewhere;
    m_dataVersion = version;
    RefreshAll(false);
}

std::uint64_t Database::ChangesElsewhere() {
    SyncWithFile();
    return m_changesElsewhere;
}

std::uint32_t Database::FileVersion() {
    const detail::ReadScope read(m_db);
    // The shared lock is taken by the first read.
    detail::ExecuteOnce(m_db, QStringLiteral("SELECT 1 FROM sqlite_schema LIMIT 1"));
    return detail::ReadChangeCounter(m_db);
}

void Database::RefreshAll(bool rolledBack) {
    m_stale = true;
    for (auto& [name, state] : m_tables->states)
        state->Refresh(rolledBack, [this, &table = name] { return ReadRowids(table); });
    m_stale = false;
}

namespace {
std::function<void()>& CommitObserver() {
    static std::function<void()> observer;
    return observer;
}
}  // namespace

void Database::SetCommitObserver(std::function<void()> observer) {
    CommitObserver() = std::move(observer);
}

void Database::UseHistory(const QString& path, std::int32_t applicationId,
                          const QString& defaultLabel, const QStringList& keptTables) {
    m_history.reset();
    if (path.isEmpty()) return;
    m_history = std::make_unique<History>(*this, path, applicationId, defaultLabel, keptTables);
}

bool Database::RecordsCommands() const {
    return m_history && m_history->Usable();
}

void Database::SetCommandLabel(const QString& label) {
    if (m_txDepth > 0) m_label = label;
}

detail::StatementCache& Database::cache() {
    return m_tables->cache;
}

void Database::RefreshTables(const std::set<QString>& tables) {
    m_stale = true;
    for (auto& [name, state] : m_tables->states)
        if (tables.count(name))
            state->Refresh(false, [this, &table = name] { return ReadRowids(table); });
    m_stale = false;
    // What this connection wrote is not another's commit.
    detail::Query q(m_tables->cache, QStringLiteral("PRAGMA data_version"));
    if (q.Step()) m_dataVersion = q.Int(0);
}

void Database::BeginTransaction(const QString& label) {
    if (m_txDepth > 0) {
        ++m_txDepth;
        if (m_label.isEmpty()) m_label = label;
        return;
    }
    CheckWritable();
    // The history is attached (or made) before BEGIN: SQLite attaches no
    // file inside a transaction.
    if (m_history) m_history->BeforeBegin();
    detail::AtWrite(QStringLiteral("BEGIN"));
    // IMMEDIATE: the write lock now, so that a file another instance is
    // writing is waited for here rather than failing half-way.
    detail::ExecuteOnce(m_tables->cache, QStringLiteral("BEGIN IMMEDIATE"));
    // Only now, with the lock held, is what the file holds settled: a commit
    // of another instance that the lock waited for is in view before the
    // first check of the transaction, and none can follow until it ends.
    try {
        SyncWithFile();
        CheckWritable();  // the schema as it stands under the lock
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_txDepth = 1;
    m_txDoomed = false;
    ++m_txSerial;
    m_tables->cache.inTransaction = true;
    m_label = label.isEmpty() ? m_nextLabel : label;
    if (m_history) m_history->Began();
}

void Database::EndTransaction(bool commit) {
    if (m_txDepth > 1) {
        --m_txDepth;
        if (!commit) m_txDoomed = true;
        return;
    }
    m_txDepth = 0;
    m_tables->cache.inTransaction = false;
    const bool doomed = std::exchange(m_txDoomed, false);
    const QString label = std::exchange(m_label, QString());
    if (!commit) {
        if (m_history) m_history->Ended();
        Rollback();
        return;
    }
    try {
        if (doomed)
            throw Failure(err::EngineFailure,
                          QStringLiteral("a part of the transaction was left unfinished"));
        if (sqlite3_get_autocommit(m_db))
            throw Failure(err::EngineFailure,
                          QStringLiteral("the engine rolled the transaction back"));
        // The record of the command, in the command's own transaction.
        if (m_history) m_history->Flush(label);
        detail::AtWrite(QStringLiteral("COMMIT"));
        detail::ExecuteOnce(m_tables->cache, QStringLiteral("COMMIT"));
    } catch (const Failure& f) {
        if (m_history) m_history->Ended();
        Rollback();
        if (m_tables->cache.refusal == err::NotRolledBack)
            throw Failure(err::NotRolledBack,
                          f.detail() + QStringLiteral(", and the rollback could not be completed"));
        throw;
    } catch (...) {
        if (m_history) m_history->Ended();
        Rollback();
        throw;
    }
    if (m_history) m_history->Ended();
    if (CommitObserver()) CommitObserver()();
}

void Database::Rollback() noexcept {
    // A failed COMMIT may leave the transaction open; a full disk may have
    // ended it already.
    if (!sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // The file as it was before the command before anything else happens,
    // or every write refused while it cannot be put back.
    long& refusal = m_tables->cache.refusal;
    if (const long after = detail::RefusalAfterRollback(m_db);
        after == err::Damaged || (after != 0 && refusal == 0))
        refusal = after;
    try {
        RefreshAll(true);
    } catch (...) {
        // m_stale stays set: the next look-up refreshes.
    }
}

}  // namespace platform::db
