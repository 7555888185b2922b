// The preupdate hook is declared only when asked for; the system library is
// built with it (as with the session extension, which needs it).
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "platform/db/history.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/db/tablestate.h"
#include "platform/db/transaction.h"
#include "platform/failure.h"

namespace platform::db {

namespace {

// The attached file's schema name, in every statement on its tables.
constexpr const char* kSchema = "history";
constexpr int kFormat = 1;
// Commands that can be undone; older ones stay only while the rows they
// deleted can still be restored.
constexpr int kUndoable = 1000;

// Copies a value out of the engine, whose memory for it lasts only for the hook call. Replay
// compares these images with rows read through Query::Value, so both conversions must give the
// same types, or an unchanged row would count as a conflict.
QVariant ValueOf(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_value_int64(value)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(value));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
            return QVariant(QByteArray(data, sqlite3_value_bytes(value)));
        }
        default:
            return QVariant(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                  sqlite3_value_bytes(value)));
    }
}

// The stream version is fixed so that the stored bytes do not depend on the Qt version that wrote
// them. Decode must use the same one.
QByteArray Encode(const QVariantList& values) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << values;
    return bytes;
}

// NULL stands for a row that did not exist, which is not the same as an empty list of values.
std::optional<QVariantList> Decode(const QVariant& stored) {
    if (stored.isNull()) return std::nullopt;
    QByteArray bytes = stored.toByteArray();
    QDataStream in(&bytes, QIODevice::ReadOnly);
    in.setVersion(QDataStream::Qt_6_0);
    QVariantList values;
    in >> values;
    return values;
}

// Inserts leave before as NULL and deletions leave after as NULL; Deletions and Prune find deleted
// rows by that.
void BindImage(detail::Query& q, int position, const std::optional<QVariantList>& image) {
    if (image)
        q.Bind(position, QVariant(Encode(*image)));
    else
        q.BindNull(position);
}

// Every dollar sign becomes the schema name, as in $.meta to history.meta, so the text must hold
// no other one. Values and table names are bound as parameters instead of passing through here.
QString Sql(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("$"), QString::fromUtf8(kSchema));
}

// The tables of the companion file.
constexpr const char* kSchemaStatements =
    "PRAGMA journal_mode=DELETE;"
    "BEGIN IMMEDIATE;"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value);"
    "CREATE TABLE command (id INTEGER PRIMARY KEY, label TEXT NOT NULL, at TEXT NOT NULL,"
    " undone INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE change (id INTEGER PRIMARY KEY, command INTEGER NOT NULL, tbl TEXT NOT NULL,"
    " row INTEGER NOT NULL, before BLOB, after BLOB);"
    "CREATE INDEX change_command ON change (command);"
    "CREATE INDEX change_deleted ON change (tbl) WHERE after IS NULL;"
    "CREATE TABLE restored (change INTEGER PRIMARY KEY, command INTEGER NOT NULL);";

// A command's time as stored: ISO 8601 in UTC, to the millisecond.
QString TimeText(const QDateTime& at) {
    return at.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace

// What one transaction has gathered so far: the row images from the hook, in the order of the
// writes, and the ids of earlier deletions it has brought back. Flush writes both; Began and Ended
// empty them.
struct History::Pending {
    std::vector<Change> changes;
    std::vector<std::int64_t> restored;
};

History::History(Database& db, QString path, std::int32_t applicationId, QString defaultLabel,
                 QStringList keptTables)
    : m_db(db),
      m_path(std::move(path)),
      m_applicationId(applicationId),
      m_defaultLabel(std::move(defaultLabel)),
      m_keptTables(std::move(keptTables)),
      m_pending(std::make_unique<Pending>()) {
    // A read-only database is never changed, and gets no history.
    if (sqlite3_db_readonly(m_db.handle(), "main") == 1) {
        // BeforeBegin starts a history only from NotStarted, so this state lasts for the life of
        // the object.
        m_state = State::Unavailable;
        return;
    }
    // An existing file is checked at once, so that a stray one is set aside
    // before anything could read it; a missing one waits for the first change.
    if (QFileInfo::exists(m_path)) Start(false);
}

History::~History() {
    // The connection may take another history later.
    Detach();
}

// --- the file ----------------------------------------------------------------

void History::Start(bool create) {
    // Without a history the commands run as they always did: a file that
    // cannot be made or read costs the undo, never the command.
    try {
        // A file that does not belong is moved away and, with create set, replaced by a new one in
        // the same call. Without create the state is back at NotStarted by then, and the next
        // BeforeBegin makes the file.
        if (QFileInfo::exists(m_path)) {
            Attach();
            if (Belongs()) return;
            SetAside();
        }
        if (!create) return;
        CreateFile();
        Attach();
        // Checked even right after CreateFile, because the file now under the name may be one that
        // another instance made for a different database file.
        if (!Belongs()) {
            SetAside();
            m_state = State::Unavailable;
        }
    } catch (const Failure&) {
        // Detach acts only in the Attached state, so it must come before the state is changed; the
        // other way round the file would stay attached with its hook.
        Detach();
        m_state = State::Unavailable;
    }
}

void History::CreateFile() {
    // Made complete under a name of its own and moved into place, so that
    // no half-made history ever stands under the history's name; one that
    // another instance made meanwhile is kept.
    const QString temporary = QFileInfo(m_path).path() + QStringLiteral("/.lorivex-") +
                              QString::number(QRandomGenerator::global()->generate(), 36) +
                              QStringLiteral(".tmp");
    const QByteArray native = QFile::encodeName(temporary);
    sqlite3* file = nullptr;
    int rc = sqlite3_open_v2(native.constData(), &file,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE,
                             nullptr);
    try {
        // SQLite usually hands out a connection even when opening fails. Its message is read for
        // the Failure first, and the handler below closes it.
        if (rc != SQLITE_OK) detail::ThrowEngine(file, rc, QStringLiteral("create ") + temporary);
        detail::ExecuteOnce(file, QStringLiteral("PRAGMA synchronous=FULL"));
        // These statements open a transaction and leave it open; the COMMIT at the end of the next
        // call closes it. The tables, the application id and the meta rows thus reach the file in
        // one commit.
        detail::ExecuteOnce(file, QString::fromUtf8(kSchemaStatements));
        // The device and inode numbers name the database file this history is for; Belongs
        // compares them. A floor of 0 lies below every command id, so at first nothing is too old
        // to undo.
        detail::ExecuteOnce(file, QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2;"
                                                 "INSERT INTO meta VALUES ('device', %3),"
                                                 " ('inode', %4), ('floor', 0); COMMIT")
                                      .arg(m_applicationId)
                                      .arg(kFormat)
                                      .arg(qint64(m_db.m_device))
                                      .arg(qint64(m_db.m_inode)));
    } catch (...) {
        sqlite3_close_v2(file);
        QFile::remove(temporary);
        throw;
    }
    sqlite3_close_v2(file);
    const QByteArray target = QFile::encodeName(m_path);
    // RENAME_NOREPLACE makes the move fail with EEXIST where a plain rename would overwrite the
    // other instance's file.
    const bool moved = ::renameat2(AT_FDCWD, native.constData(), AT_FDCWD, target.constData(),
                                   RENAME_NOREPLACE) == 0;
    // Saved at once, since removing the temporary file can change errno.
    const int error = errno;
    if (!moved) QFile::remove(temporary);
    // EEXIST is no failure: the file already there is the one Start attaches next.
    if (!moved && error != EEXIST)
        throw Failure(err::CannotOpenFile, QStringLiteral("cannot name the history ") + m_path);
    // Syncing the directory makes the new name itself survive a crash. When the directory cannot
    // be opened the step is left out, and the history is used all the same.
    if (const int fd = ::open(QFile::encodeName(QFileInfo(m_path).path()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void History::Attach() {
    sqlite3* db = m_db.handle();
    {
        detail::Query attach(
            m_db.cache(),
            QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(QString::fromUtf8(kSchema)));
        attach.BindText(1, m_path);
        attach.Run();
    }
    // Set before the steps that can still throw, so that Detach, called from Start's handler, sees
    // that there is something to undo.
    m_state = State::Attached;
    if (sqlite3_db_readonly(db, kSchema) != 0)
        throw Failure(err::ReadOnly, QStringLiteral("read-only history ") + m_path);
    // Both files in the rollback journal, synchronous: SQLite then commits
    // them together through a super-journal.
    detail::ExecuteOnce(db, Sql("PRAGMA $.synchronous=FULL; PRAGMA $.journal_mode=DELETE"));
    // The hook gets this object as its context and a connection holds one preupdate hook at a
    // time, so Detach has to remove it before the object goes.
    sqlite3_preupdate_hook(db, &History::OnPreupdate, this);
}

void History::Detach() {
    if (m_state != State::Attached) return;
    sqlite3_preupdate_hook(m_db.handle(), nullptr, nullptr);
    m_state = State::NotStarted;
    sqlite3_exec(m_db.handle(), "DETACH DATABASE history", nullptr, nullptr, nullptr);
}

// Tells whether the attached file is a history of this database. It needs the file attached, as it
// reads through the schema name. The cheap marks come first (application id, the four tables,
// device and inode), and only when the file numbers differ are rows compared.
bool History::Belongs() {
    detail::StatementCache& cache = m_db.cache();
    {
        detail::Query q(cache, Sql("PRAGMA $.application_id"));
        if (!q.Step() || std::int32_t(q.Int(0)) != m_applicationId) return false;
    }
    {
        detail::Query q(cache, Sql("SELECT count(*) FROM $.sqlite_master WHERE name IN "
                                   "('meta', 'command', 'change', 'restored')"));
        if (!q.Step() || q.Int(0) != 4) return false;
    }
    // A missing meta row leaves its number at -1.
    std::int64_t device = -1, inode = -1;
    {
        detail::Query q(cache, Sql("SELECT key, value FROM $.meta"));
        while (q.Step()) {
            if (q.Text(0) == QLatin1String("device")) device = q.Int(1);
            if (q.Text(0) == QLatin1String("inode")) inode = q.Int(1);
        }
    }
    if (device == std::int64_t(m_db.m_device) && inode == std::int64_t(m_db.m_inode)) return true;
    // Another file (a copy put back, a restore): the history still belongs
    // when the rows stand as its last command left them.
    std::optional<std::int64_t> last;
    bool undone = false;
    {
        detail::Query q(cache, Sql("SELECT id, undone FROM $.command ORDER BY id DESC LIMIT 1"));
        if (q.Step()) {
            last = q.Int(0);
            undone = q.Int(1) != 0;
        }
    }
    // With no command there is nothing to compare, so an empty history made for another file is
    // not taken over.
    if (!last) return false;
    for (const Change& c : Changes(*last)) {
        // If the last command changed row 7 once, from A to B, the row must now read B, or A when
        // that command stands as undone.
        const auto& expected = undone ? c.before : c.after;
        if (CurrentRow(c.table, c.rowid) != expected) return false;
    }
    // Only noted here; Flush writes the new device and inode numbers together with the next
    // command. The flag stays set, so a command that is rolled back does not lose them.
    m_restamp = true;
    return true;
}

// Detached first, so that the connection lets go of the file before it is renamed.
void History::SetAside() {
    Detach();
    // <name>.stray-YYYYMMDD-HHMMSS.lorivex-history, beside it.
    const QFileInfo info(m_path);
    const QString stamp = platform::Now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // When the name is taken, -2, -3 and so on follow the time stamp until a free one is found.
    for (int n = 1;; ++n) {
        QString target = info.path() + u'/' + info.completeBaseName() + QStringLiteral(".stray-") +
                         stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + u'.' +
                         info.suffix();
        if (QFileInfo::exists(target)) continue;
        // Its journal first: a hot journal must never meet a new history.
        QFile::rename(m_path + QStringLiteral("-journal"), target + QStringLiteral("-journal"));
        // The journal's rename above may fail, as it does when there is none, but the history
        // itself must move: otherwise this throws, and Start goes on without a history.
        if (!QFile::rename(m_path, target))
            throw Failure(err::CannotOpenFile, QStringLiteral("cannot set aside ") + m_path);
        m_setAside = target;
        return;
    }
}

// --- capture -------------------------------------------------------------------

void History::OnPreupdate(void* self, sqlite3* db, int op, const char* schema, const char* table,
                          long long oldKey, long long newKey) {
    // Called by the engine just before each row change, while the old values can still be read.
    // Only the tables of main are recorded: the history's own tables lie in another schema, the
    // engine's internal ones start with sqlite_, and what Replay writes must not become a new
    // command.
    auto* h = static_cast<History*>(self);
    if (!h->m_capturing || h->m_replaying || std::strcmp(schema, "main") != 0 ||
        std::strncmp(table, "sqlite_", 7) == 0)
        return;
    const int columns = sqlite3_preupdate_count(db);
    auto image = [&](int (*read)(sqlite3*, int, sqlite3_value**)) {
        QVariantList values;
        values.reserve(columns);
        for (int i = 0; i < columns; ++i) {
            sqlite3_value* value = nullptr;
            read(db, i, &value);
            values << ValueOf(value);
        }
        return values;
    };
    Change c;
    c.table = QString::fromUtf8(table);
    // The engine offers old values only for updates and deletions, and new ones only for inserts
    // and updates.
    if (op != SQLITE_INSERT) c.before = image(&sqlite3_preupdate_old);
    if (op != SQLITE_DELETE) c.after = image(&sqlite3_preupdate_new);
    // An update that moves row 5 to rowid 9 is kept as two changes, a deletion of 5 with the old
    // values and an insert of 9 with the new ones. Replay looks rows up by rowid, so a single
    // change could not describe the move.
    if (op == SQLITE_UPDATE && oldKey != newKey) {
        // A row that moved to another rowid: gone from one, new at the other.
        Change gone = c;
        gone.rowid = oldKey;
        gone.after.reset();
        h->m_pending->changes.push_back(std::move(gone));
        c.before.reset();
    }
    c.rowid = op == SQLITE_INSERT ? newKey : (op == SQLITE_UPDATE ? newKey : oldKey);
    h->m_pending->changes.push_back(std::move(c));
}

// To be called before the transaction opens, because Attach sets the synchronous mode, which
// SQLite does not change inside a transaction.
void History::BeforeBegin() {
    if (m_state == State::NotStarted) Start(true);
}

// Drops leftovers of an earlier transaction. Without an attached history nothing is captured, and
// the writes go on as usual.
void History::Began() {
    m_pending->changes.clear();
    m_pending->restored.clear();
    m_capturing = m_state == State::Attached;
}

void History::Ended() {
    m_capturing = false;
    m_pending->changes.clear();
    m_pending->restored.clear();
}

// Turns the captured changes into one command. It has to run before the commit, so that the
// history rows stand or fall with the rows they describe. Without changes it returns early and
// leaves the commands that can be redone alone; that also holds during Replay, where the hook
// records nothing.
void History::Flush(const QString& label) {
    m_capturing = false;
    if (m_state != State::Attached || m_pending->changes.empty()) return;
    detail::StatementCache& cache = m_db.cache();
    // A new command ends what could be redone.
    detail::Query(cache, Sql("DELETE FROM $.change WHERE command IN "
                             "(SELECT id FROM $.command WHERE undone)"))
        .Run();
    detail::Query(cache, Sql("DELETE FROM $.restored WHERE command IN "
                             "(SELECT id FROM $.command WHERE undone)"))
        .Run();
    // The command rows go last because the two deletions above find their rows through them.
    detail::Query(cache, Sql("DELETE FROM $.command WHERE undone")).Run();
    std::int64_t command = 0;
    {
        detail::Query q(cache, Sql("INSERT INTO $.command (label, at) VALUES (?1, ?2)"));
        q.BindText(1, label.isEmpty() ? m_defaultLabel : label);
        q.BindText(2, TimeText(platform::Now().toUTC()));
        q.Run();
        // Read before the change rows go in, as each of those inserts moves the connection's last
        // rowid on.
        command = sqlite3_last_insert_rowid(m_db.handle());
    }
    {
        const QString sql =
            Sql("INSERT INTO $.change (command, tbl, row, before, after) VALUES (?1,?2,?3,?4,?5)");
        for (const Change& c : m_pending->changes) {
            detail::Query q(cache, sql);
            q.BindInt(1, command);
            q.BindText(2, c.table);
            q.BindInt(3, c.rowid);
            BindImage(q, 4, c.before);
            BindImage(q, 5, c.after);
            q.Run();
        }
    }
    // A deletion has one row here, keyed by its change id; when it is marked again, the row is
    // replaced and names the newest restoring command.
    for (std::int64_t change : m_pending->restored) {
        detail::Query q(cache,
                        Sql("INSERT OR REPLACE INTO $.restored (change, command) VALUES (?1, ?2)"));
        q.BindInt(1, change);
        q.BindInt(2, command);
        q.Run();
    }
    if (m_restamp) {
        detail::Query q(cache, Sql("UPDATE $.meta SET value = CASE key WHEN 'device' THEN ?1 "
                                   "ELSE ?2 END WHERE key IN ('device', 'inode')"));
        q.BindInt(1, std::int64_t(m_db.m_device));
        q.BindInt(2, std::int64_t(m_db.m_inode));
        q.Run();
    }
    Prune();
}

// Moves the floor of what can be undone and drops commands below it. With commands 1 to 1001,
// skipping the newest 1000 finds id 1, so the floor becomes 2 and commands 2 to 1001 can be
// undone. With 1000 or fewer there is no such row and nothing happens.
void History::Prune() {
    detail::StatementCache& cache = m_db.cache();
    std::int64_t floor = 0;
    {
        detail::Query q(cache, Sql("SELECT id FROM $.command ORDER BY id DESC LIMIT 1 OFFSET ?1"));
        q.BindInt(1, kUndoable);
        if (!q.Step()) return;
        floor = q.Int(0) + 1;
    }
    {
        // max keeps the floor from going back when ending a redo has removed newer commands and
        // the count reaches further down: commands below the old floor may already be gone.
        detail::Query q(cache, Sql("UPDATE $.meta SET value = max(value, ?1) WHERE key = 'floor'"));
        q.BindInt(1, floor);
        q.Run();
    }
    // Below the floor a command stays only while a row it deleted from one
    // of the kept tables can be restored.
    QStringList marks;
    // Parameter 1 is the floor, so the tables start at 2: two kept tables give ?2,?3. With none
    // the list is NULL, which matches no table, and every command below the floor goes.
    for (qsizetype i = 0; i < m_keptTables.size(); ++i) marks << QStringLiteral("?%1").arg(i + 2);
    const QString old =
        Sql("SELECT c.id FROM $.command c WHERE c.id < ?1 AND NOT EXISTS ("
            "SELECT 1 FROM $.change d WHERE d.command = c.id AND d.after IS NULL AND d.tbl IN (") +
        (marks.isEmpty() ? QStringLiteral("NULL") : marks.join(u',')) +
        Sql(") AND NOT EXISTS (SELECT 1 FROM $.restored r JOIN $.command rc ON rc.id = r.command "
            "WHERE r.change = d.id AND NOT rc.undone))");
    // Each statement works out the old commands anew from the command table, so that table must be
    // emptied last; otherwise the other two would find no ids and leave their rows behind.
    for (const char* statement : {"DELETE FROM $.change WHERE command IN (%1)",
                                  "DELETE FROM $.restored WHERE command IN (%1)",
                                  "DELETE FROM $.command WHERE id IN (%1)"}) {
        detail::Query q(cache, Sql(statement).arg(old));
        q.BindInt(1, floor);
        for (qsizetype i = 0; i < m_keptTables.size(); ++i) q.BindText(int(i) + 2, m_keptTables[i]);
        q.Run();
    }
}

// Takes the id of a recorded deletion whose row is being brought back. It counts only between
// Began, which clears the list, and Flush, which stores it with the new command; a transaction
// without captured changes stores nothing.
void History::MarkRestored(std::int64_t change) {
    m_pending->restored.push_back(change);
}

// --- reading -------------------------------------------------------------------

std::optional<History::Command> History::CommandWhere(const QString& sql) {
    // The query must give id, label and time in that order. No attached history and no matching
    // row both give nullopt.
    if (m_state != State::Attached) return std::nullopt;
    detail::Query q(m_db.cache(), sql);
    if (!q.Step()) return std::nullopt;
    return Command{q.Int(0), q.Text(1), QDateTime::fromString(q.Text(2), Qt::ISODateWithMs)};
}

// The newest command not undone. Once commands 3 and 2 of three are undone, this gives 1, while
// NextRedo gives 2, the lowest undone one, so that commands are redone in the order they were
// first run.
std::optional<History::Command> History::NextUndo() {
    return CommandWhere(
        Sql("SELECT id, label, at FROM $.command WHERE NOT undone AND id >= "
            "(SELECT value FROM $.meta WHERE key = 'floor') "
            "ORDER BY id DESC LIMIT 1"));
}

std::optional<History::Command> History::NextRedo() {
    return CommandWhere(
        Sql("SELECT id, label, at FROM $.command WHERE undone ORDER BY id LIMIT 1"));
}

// The ids follow the order in which the hook saw the changes, and Replay depends on that order.
std::vector<History::Change> History::Changes(std::int64_t command) {
    std::vector<Change> changes;
    if (m_state != State::Attached) return changes;
    detail::Query q(m_db.cache(), Sql("SELECT id, tbl, row, before, after FROM $.change "
                                      "WHERE command = ?1 ORDER BY id"));
    q.BindInt(1, command);
    while (q.Step())
        changes.push_back({q.Int(0), q.Text(1), q.Int(2), Decode(q.Value(3)), Decode(q.Value(4))});
    return changes;
}

// Rows of the table that can still be brought back, from the newest command to the oldest. A
// deletion is left out once a command has restored it, and appears again when that restoring
// command is undone.
std::vector<History::Deletion> History::Deletions(const QString& table) {
    std::vector<Deletion> deletions;
    if (m_state != State::Attached) return deletions;
    detail::Query q(m_db.cache(),
                    Sql("SELECT c.id, c.label, c.at, d.id, d.row, d.before FROM $.change d "
                        "JOIN $.command c ON c.id = d.command "
                        "WHERE d.tbl = ?1 AND d.after IS NULL AND NOT c.undone AND NOT EXISTS ("
                        "SELECT 1 FROM $.restored r JOIN $.command rc ON rc.id = r.command "
                        "WHERE r.change = d.id AND NOT rc.undone) ORDER BY c.id DESC, d.id"));
    q.BindText(1, table);
    while (q.Step()) {
        Deletion d;
        d.command = {q.Int(0), q.Text(1), QDateTime::fromString(q.Text(2), Qt::ISODateWithMs)};
        d.change = {q.Int(3), table, q.Int(4), Decode(q.Value(5)), std::nullopt};
        deletions.push_back(std::move(d));
    }
    return deletions;
}

// Removes the recorded changes and their restored marks in one transaction. The command rows
// themselves stay.
void History::Forget(const std::vector<std::int64_t>& changes) {
    if (m_state != State::Attached || changes.empty()) return;
    Transaction transaction(m_db);
    for (std::int64_t change : changes) {
        detail::Query q(m_db.cache(), Sql("DELETE FROM $.change WHERE id = ?1"));
        q.BindInt(1, change);
        q.Run();
        detail::Query r(m_db.cache(), Sql("DELETE FROM $.restored WHERE change = ?1"));
        r.BindInt(1, change);
        r.Run();
    }
    transaction.Commit();
}

// --- undo and redo ---------------------------------------------------------------

std::optional<QVariantList> History::CurrentRow(const QString& table, std::int64_t rowid) {
    // Reads the row as it stands now, with its values in the table's column order, so that the
    // list can be compared with a stored image. A missing row gives nullopt, which equals the
    // image of a row that did not exist.
    detail::Query q(
        m_db.cache(),
        QStringLiteral("SELECT * FROM main.%1 WHERE rowid = ?1").arg(detail::QuoteName(table)));
    q.BindInt(1, rowid);
    if (!q.Step()) return std::nullopt;
    QVariantList values;
    const int columns = int(m_db.tableState(table).columns().size());
    for (int i = 0; i < columns; ++i) values << q.Value(i);
    return values;
}

// Makes the row equal to the wanted image: no image deletes it, otherwise it is updated or
// inserted, as exists tells. The insert names the rowid, because later changes of the history
// refer to the row by it.
void History::WriteRow(const QString& table, std::int64_t rowid, bool exists,
                       const std::optional<QVariantList>& values) {
    const QString name = QStringLiteral("main.") + detail::QuoteName(table);
    const QStringList& columns = m_db.tableState(table).columns();
    if (!values) {
        detail::Query q(m_db.cache(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(name));
        q.BindInt(1, rowid);
        q.Run();
        return;
    }
    QStringList names, marks;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        names << detail::QuoteName(columns[i]);
        // The rowid is parameter 1, so column 0 is bound at 2: an insert into columns a and b ends
        // in VALUES (?1, ?2,?3).
        marks << QStringLiteral("?%1").arg(i + 2);
    }
    QString sql;
    if (exists) {
        QStringList sets;
        for (qsizetype i = 0; i < columns.size(); ++i) sets << names[i] + u'=' + marks[i];
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?1").arg(name, sets.join(u','));
    } else {
        sql = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (?1, %3)")
                  .arg(name, names.join(u','), marks.join(u','));
    }
    detail::Query q(m_db.cache(), sql);
    q.BindInt(1, rowid);
    // A row can come back from an image made before the table gained a column; the columns beyond
    // the image then get NULL.
    for (qsizetype i = 0; i < columns.size(); ++i)
        q.Bind(int(i) + 2, i < values->size() ? values->at(i) : QVariant());
    q.Run();
}

History::Outcome History::Undo() {
    return Replay(true);
}

History::Outcome History::Redo() {
    return Replay(false);
}

History::Outcome History::Replay(bool undo) {
    // A first look without a transaction, so that an undo with nothing to do takes no write lock.
    if (!(undo ? NextUndo() : NextRedo())) return Outcome::Nothing;
    std::set<QString> touched;
    bool conflict = false;
    {
        Transaction transaction(m_db);
        // Keeps the hook from recording the rows written below; the guard clears the flag on every
        // way out, exceptions included.
        m_replaying = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_replaying};
        // Asked again under the write lock: another instance may have
        // undone it meanwhile.
        const auto command = undo ? NextUndo() : NextRedo();
        if (!command) return Outcome::Nothing;
        std::vector<Change> changes = Changes(command->id);
        // If a command took a row from A to B and then from B to C, undo must go from C to B and
        // then to A. Forwards, the first check would expect B and find C.
        if (undo) std::reverse(changes.begin(), changes.end());
        for (const Change& c : changes) {
            const auto& expected = undo ? c.after : c.before;
            const auto& target = undo ? c.before : c.after;
            const auto current = CurrentRow(c.table, c.rowid);
            // A row changed since by other means is not overwritten. The loop ends and the block
            // is left without a commit, so the command is replayed as a whole or not at all.
            if (current != expected) {
                conflict = true;
                break;
            }
            try {
                WriteRow(c.table, c.rowid, current.has_value(), target);
            } catch (const Failure& f) {
                // Another row took the place of the one to bring back (the
                // same key under a unique constraint).
                if (f.number() != err::Duplicate) throw;
                conflict = true;
                break;
            }
            touched.insert(c.table);
        }
        if (!conflict) {
            // The mark is set in the same transaction as the rows, so the history cannot call a
            // command undone whose rows did not change.
            detail::Query q(m_db.cache(), Sql("UPDATE $.command SET undone = ?1 WHERE id = ?2"));
            q.BindInt(1, undo ? 1 : 0);
            q.BindInt(2, command->id);
            q.Run();
            transaction.Commit();
        }
    }
    if (conflict) return Outcome::Conflict;
    // Runs once the block has ended the transaction, and only after a commit, for the tables in
    // which a row was written.
    m_db.RefreshTables(touched);
    return Outcome::Done;
}

}  // namespace platform::db
