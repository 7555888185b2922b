#include "platform/db/recordset.h"

#include <sqlite3.h>

#include <QFile>
#include <QHash>
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/db/tablestate.h"
#include "platform/db/transaction.h"
#include "platform/failure.h"

namespace platform::db {
namespace {

// Rows per block of cached values.
constexpr std::size_t kBlockRows = 256;

[[noreturn]] void NoCurrentRecord(const QString& what) {
    throw Failure(err::NoCurrentRecord, QStringLiteral("no current record: ") + what);
}

// Columns from 64 on have no bit: they still work, but are never fetched along with another
// column.
std::uint64_t Bit(int column) {
    return column < 64 ? (std::uint64_t(1) << column) : 0;
}

// "?1, ?2, ..., ?256": the IN-list of a block of scattered rows.
const QString& BlockPlaceholders() {
    static const QString text = [] {
        QStringList marks;
        for (std::size_t i = 1; i <= kBlockRows; ++i) marks << QStringLiteral("?%1").arg(i);
        return marks.join(QLatin1String(", "));
    }();
    return text;
}

// A whole table this long is read on several threads, a reader for every
// few thousand rows: a table of long texts (documents of a few KB a row)
// is most of the file in a few ten thousand rows.
constexpr std::size_t kParallelReadRows = 8192;
// The threshold of 8192 rows is the smallest count that gives two readers of 4096 rows each.
constexpr std::size_t kRowsPerReader = 4096;

}  // namespace

Recordset::Recordset(std::shared_ptr<Database> db, QString table, std::vector<std::int64_t> rowids,
                     bool wholeTable, bool unread)
    : m_db(std::move(db)),
      m_state(&m_db->tableState(table)),
      m_table(std::move(table)),
      m_rowids(std::move(rowids)),
      m_unread(unread),
      m_wholeTable(wholeTable) {
    m_blocks.resize(std::size_t(m_state->columns().size()));
    // An unread set is assumed to stand on a first row until Load finds out. An empty one stands
    // at -1, where Bof and Eof both hold.
    m_pos = m_rowids.empty() && !m_unread ? -1 : 0;
    m_state->Attach(this);
}

Recordset::~Recordset() {
    // The table state holds a bare pointer to this object from Attach on, so it has to be taken
    // back before the object is gone.
    m_state->Detach(this);
}

std::shared_ptr<Recordset> Recordset::Make(std::shared_ptr<Database> db, const QString& table,
                                           std::vector<std::int64_t> rowids, bool wholeTable) {
    return std::shared_ptr<Recordset>(
        new Recordset(std::move(db), table, std::move(rowids), wholeTable, false));
}

std::shared_ptr<Recordset> Recordset::MakeUnread(std::shared_ptr<Database> db,
                                                 const QString& table) {
    return std::shared_ptr<Recordset>(new Recordset(std::move(db), table, {}, true, true));
}

void Recordset::Load() const {
    // The rows are fetched once; later calls return here. It is const because reading accessors
    // trigger it, so the members it fills are a cache to them.
    if (!m_unread) return;
    m_db->SyncWithFile();
    m_rowids = m_db->ReadRowids(m_table);
    // A set that was read at its opening would not have taken in rows added by other recordsets,
    // so an unread one leaves them out too. Opened over 1..3 with 4 added elsewhere, it loads 1..4
    // and drops 4.
    std::erase_if(m_rowids, [this](std::int64_t rowid) { return AddedElsewhere(rowid); });
    m_unread = false;
    m_addedElsewhere.clear();
    if (m_rowids.empty()) m_pos = -1;  // it stood on a first row there is not
}

const QStringList& Recordset::columns() const {
    return m_state->columns();
}

// --- navigation ----------------------------------------------------------

bool Recordset::HasCurrent() const {
    // Load comes before the position is tested, since it may move the cursor from 0 to -1 when the
    // table turns out to be empty.
    Load();
    return !m_onDeleted && m_pos >= 0 && m_pos < std::ptrdiff_t(m_rowids.size());
}

std::int64_t Recordset::CurrentRowid() const {
    // Callers must have made sure of HasCurrent(): at -1 or past the end this would index outside
    // the list.
    return m_rowids[std::size_t(m_pos)];
}

bool Recordset::Eof() const {
    Load();
    // On a deleted row neither Eof nor Bof holds, even if it was the last one; the next move
    // decides where the cursor is.
    return !m_onDeleted && (m_rowids.empty() || m_pos >= std::ptrdiff_t(m_rowids.size()));
}

bool Recordset::Bof() const {
    Load();
    return !m_onDeleted && (m_rowids.empty() || m_pos < 0);
}

long Recordset::RecordCount() const {
    Load();
    return long(m_rowids.size());
}

void Recordset::MoveFirst() {
    // Moving drops a pending AddNew or Edit without saving it. MoveFirst and MoveLast also look at
    // the file again, which MoveNext does not do for every row.
    EndEdit();
    m_db->SyncWithFile();
    Load();
    if (m_rowids.empty())
        NoCurrentRecord(QStringLiteral("MoveFirst on an empty set of ") + m_table);
    m_pos = 0;
    m_onDeleted = false;
}

void Recordset::MoveLast() {
    EndEdit();
    m_db->SyncWithFile();
    Load();
    if (m_rowids.empty()) NoCurrentRecord(QStringLiteral("MoveLast on an empty set of ") + m_table);
    m_pos = std::ptrdiff_t(m_rowids.size()) - 1;
    m_onDeleted = false;
}

void Recordset::MoveNext() {
    EndEdit();
    Load();
    const auto size = std::ptrdiff_t(m_rowids.size());
    if (m_onDeleted) {
        // m_pos already names the row that followed the deleted one.
        m_onDeleted = false;
        // With rows 10, 20, 30 and the cursor on 20, a deletion leaves 10, 30 and m_pos 1, which
        // already means 30. Adding one would skip it.
        m_pos = std::min(m_pos, size);
        return;
    }
    // One step past the last row is allowed and makes Eof true; a further step throws. From -1 the
    // step leads to the first row.
    if (size == 0 || m_pos >= size)
        NoCurrentRecord(QStringLiteral("MoveNext at the end of ") + m_table);
    ++m_pos;
}

void Recordset::FindFirst(const QString& criteria) {
    // Compiling comes first, so a malformed criteria throws while the pending edit and the cursor
    // are still untouched.
    const CompiledCriteria compiled = CompileCriteria(criteria, columns());
    EndEdit();
    m_db->SyncWithFile();
    Load();
    const auto found = [&](std::int64_t rowid) {
        // A match in the table need not belong to this set. Its rowid is searched in the sorted
        // list, and the cursor moves just when it is there.
        const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
        if (it == m_rowids.end() || *it != rowid) return false;
        m_pos = it - m_rowids.begin();
        m_onDeleted = false;
        m_noMatch = false;
        return true;
    };
    // One comparison on a column the file has no index on: the in-memory
    // index answers, not a scan of the table.
    if (const auto rows = m_state->RowidsMatching(compiled.where, compiled.params)) {
        for (std::int64_t rowid : *rows)
            if (found(rowid)) return;
        // The cursor stays where it was when nothing matches; m_noMatch is the sign to test.
        m_noMatch = true;
        return;
    }
    detail::Query q(m_state->cache(), detail::MatchingRowidsSql(m_table, compiled.where));
    for (std::size_t i = 0; i < compiled.params.size(); ++i)
        q.BindText(int(i) + 1, compiled.params[i]);
    while (q.Step())
        if (found(q.Int(0))) return;
    m_noMatch = true;
}

std::vector<std::int64_t> Recordset::MatchingRowids(const QString& criteria) const {
    // The cursor and a pending edit are left alone here. Neither is the file synchronized, which
    // OpenRecordset does before calling.
    const CompiledCriteria compiled = CompileCriteria(criteria, columns());
    Load();
    if (const auto rows = m_state->RowidsMatching(compiled.where, compiled.params)) {
        std::vector<std::int64_t> out;
        // set_intersection needs both inputs ascending and gives its result ascending, as a new
        // recordset requires.
        std::set_intersection(rows->begin(), rows->end(), m_rowids.begin(), m_rowids.end(),
                              std::back_inserter(out));
        return out;
    }
    detail::Query q(m_state->cache(), detail::MatchingRowidsSql(m_table, compiled.where));
    for (std::size_t i = 0; i < compiled.params.size(); ++i)
        q.BindText(int(i) + 1, compiled.params[i]);
    std::vector<std::int64_t> out;
    // Both lists ascend: a merge keeps the rows of this recordset only.
    auto mine = m_rowids.begin();
    while (q.Step() && mine != m_rowids.end()) {
        const std::int64_t rowid = q.Int(0);
        // The search starts at the last hit and not at the beginning, since neither list goes
        // back. Once mine reaches the end no later rowid can match, and the loop stops.
        mine = std::lower_bound(mine, m_rowids.end(), rowid);
        if (mine != m_rowids.end() && *mine == rowid) out.push_back(rowid);
    }
    return out;
}

std::shared_ptr<Recordset> Recordset::OpenRecordset() {
    m_db->SyncWithFile();
    Load();
    // Without a filter the new set gets a copy of this one's rows; with one, just those of them
    // that match. Neither reads more rows into this set.
    std::vector<std::int64_t> rows = m_filter.isEmpty() ? m_rowids : MatchingRowids(m_filter);
    return Make(m_db, m_table, std::move(rows));
}

std::shared_ptr<Recordset> Recordset::RowsWithoutMatch(int field, const Recordset& other,
                                                       int otherField) const {
    CheckIndex(field);
    other.CheckIndex(otherField);
    // The query names both tables on a single connection, so they have to be in the same database.
    if (other.m_db != m_db)
        throw Failure(err::EngineFailure, QStringLiteral("recordsets of two databases"));
    m_db->SyncWithFile();
    Load();
    // One anti-join instead of one search per row; names come from the
    // schema, never from a criteria text. When the file has no index on the
    // other column and both compare alike (TEXT, binary), its values are
    // gathered once (SQLite builds a temporary index of them) rather than
    // searched once per row; NOT IN differs from NOT EXISTS only on NULL,
    // which matches nothing in either.
    const QString ours = detail::QuoteName(columns()[field]);
    const QString theirs = detail::QuoteName(other.columns()[otherField]);
    // NOT IN compares against a gathered list, so it is used just where both columns compare as
    // text; otherwise the correlated "=" applies its own conversion rules.
    const bool alike = !other.m_state->HasFileIndex(otherField) && m_state->ComparesAsText(field) &&
                       other.m_state->ComparesAsText(otherField);
    // The inner IS NOT NULL is needed because one NULL in the list would keep NOT IN from being
    // true for any row. With 'A', NULL, 'C' on our side and 'A', NULL on the other, both forms
    // return the rows of NULL and 'C'.
    const QString sql =
        alike
            ? QStringLiteral(
                  "SELECT t.rowid FROM %1 AS t WHERE t.%4 IS NULL OR t.%4 NOT IN "
                  "(SELECT o.%3 FROM %2 AS o WHERE o.%3 IS NOT NULL) "
                  "ORDER BY t.rowid")
                  .arg(detail::QuoteName(m_table), detail::QuoteName(other.m_table), theirs, ours)
            : QStringLiteral(
                  "SELECT t.rowid FROM %1 AS t WHERE NOT EXISTS "
                  "(SELECT 1 FROM %2 AS o WHERE o.%3 = t.%4) ORDER BY t.rowid")
                  .arg(detail::QuoteName(m_table), detail::QuoteName(other.m_table), theirs, ours);
    detail::Query q(m_state->cache(), sql);
    std::vector<std::int64_t> out;
    auto mine = m_rowids.begin();
    while (q.Step() && mine != m_rowids.end()) {
        const std::int64_t rowid = q.Int(0);
        // The query covers the whole table, so its result is merged with this set's rows to leave
        // out those the set does not hold.
        mine = std::lower_bound(mine, m_rowids.end(), rowid);
        if (mine != m_rowids.end() && *mine == rowid) out.push_back(rowid);
    }
    return Make(m_db, m_table, std::move(out));
}

void Recordset::ReadTexts(const std::vector<int>& fields,
                          const std::function<void(const std::vector<QString>&)>& row) {
    // A bad field position throws before the pending edit is dropped or a row is handed over.
    for (int f : fields) CheckIndex(f);
    EndEdit();
    m_db->SyncWithFile();
    if (m_unread) {
        ReadTextsWithRowids(fields, row);
        return;
    }
    std::vector<QString> texts(fields.size());
    if (!m_rowids.empty()) {
        // A set that holds most rows of its range is read in one pass over
        // that range; a sparse one through the cached blocks.
        const std::int64_t first = m_rowids.front();
        const std::int64_t last = m_rowids.back();
        // 60 rows within the rowids 1..100 have a span of 99, below 120, and are read as a range.
        // 10 rows in the same range are not, as 99 is above 20 and most rows read would be thrown
        // away.
        if (std::uint64_t(last - first) < 2 * m_rowids.size()) {
            QStringList names;
            for (int f : fields) names << detail::QuoteName(columns()[f]);
            const QString sql =
                QStringLiteral(
                    "SELECT rowid, %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2 "
                    "ORDER BY rowid")
                    .arg(names.join(QLatin1String(", ")), detail::QuoteName(m_table));
            // A false result means that row has not been called yet, so the single pass below can
            // begin at the first row without handing any over twice.
            if (ReadTextsInParallel(sql, fields.size(), row)) {
                m_pos = std::ptrdiff_t(m_rowids.size());
                m_onDeleted = false;
                return;
            }
            detail::Query q(m_state->cache(), sql);
            q.BindInt(1, first);
            q.BindInt(2, last);
            auto mine = m_rowids.begin();
            // Testing mine first ends the reading as soon as the last row of the set has been
            // delivered, without stepping the statement once more.
            while (mine != m_rowids.end() && q.Step()) {
                const std::int64_t rowid = q.Int(0);
                while (mine != m_rowids.end() && *mine < rowid) ++mine;  // gone meanwhile
                if (mine == m_rowids.end() || *mine != rowid) continue;
                ++mine;
                for (std::size_t j = 0; j < fields.size(); ++j) texts[j] = q.Text(int(j) + 1);
                row(texts);
            }
        } else {
            // Text() reads the current row, so the cursor itself walks here and the block cache
            // serves the values.
            for (m_pos = 0; m_pos < std::ptrdiff_t(m_rowids.size()); ++m_pos) {
                m_onDeleted = false;
                for (std::size_t j = 0; j < fields.size(); ++j) texts[j] = Text(fields[j]);
                row(texts);
            }
        }
    }
    // The cursor ends past the last row, where a loop of MoveNext up to Eof would leave it.
    m_pos = std::ptrdiff_t(m_rowids.size());
    m_onDeleted = false;
}

bool Recordset::ReadTextsInParallel(
    const QString& sql, std::size_t fields,
    const std::function<void(const std::vector<QString>&)>& row) const {
    // Other connections see only what is committed, and the file they open
    // by its name must be this one.
    if (m_rowids.size() < kParallelReadRows || m_db->InTransaction() || !m_db->StillAtItsPath())
        return false;
    // With several cores, 10000 rows give 10000 / 4096 = 2 readers. A single reader would gain
    // nothing over the connection already open.
    const std::size_t readers = detail::ParallelReaders(m_rowids.size(), kRowsPerReader);
    if (readers < 2) return false;
    std::vector<detail::RowSlice> slices(readers);
    // The division rounds up so that no row is left over: 10001 rows for 2 readers make 5001, and
    // the slices hold 5001 and 5000 rows.
    const std::size_t per = (m_rowids.size() + readers - 1) / readers;
    for (std::size_t i = 0; i < readers; ++i) {
        const std::size_t begin = std::min(m_rowids.size(), i * per);
        const std::size_t end = std::min(m_rowids.size(), begin + per);
        if (begin == end) {
            slices[i].ok = true;  // nothing to read
            continue;
        }
        // The bounds are taken from the set's own rowids, which gives each reader about the same
        // number of wanted rows even where the table has gaps. Rows in between that are not of
        // this set are dropped in the merge.
        slices[i].first = m_rowids[begin];
        slices[i].last = m_rowids[end - 1];
    }
    const QByteArray path = QFile::encodeName(m_db->path());
    const QByteArray query = sql.toUtf8();
    // Any slice that could not be read (a lock held too long, a journal to
    // roll back first): the one connection reads it all instead.
    if (!detail::ReadRowSlices(path, query, int(fields), slices)) return false;

    std::vector<QString> texts(fields);
    auto mine = m_rowids.begin();
    // The slices are in rowid order, so going through them one by one delivers the rows as a
    // single ordered query would. row is called on this thread, after the readers are done.
    for (detail::RowSlice& s : slices) {
        for (std::size_t k = 0; k < s.rowids.size(); ++k) {
            const std::int64_t rowid = s.rowids[k];
            while (mine != m_rowids.end() && *mine < rowid) ++mine;  // gone meanwhile
            if (mine == m_rowids.end() || *mine != rowid) continue;  // not of this set
            ++mine;
            // Texts lie row after row: with 3 fields, field 1 of row 2 is at 2 * 3 + 1 = 7. Each
            // is moved out, as it is needed once.
            for (std::size_t j = 0; j < fields; ++j) texts[j] = std::move(s.texts[k * fields + j]);
            row(texts);
        }
        // Frees the slice's memory once its rows are delivered, so the whole table is not held
        // until the end.
        s = detail::RowSlice();
    }
    return true;
}

void Recordset::ReadTextsWithRowids(const std::vector<int>& fields,
                                    const std::function<void(const std::vector<QString>&)>& row) {
    QStringList names;
    for (int f : fields) names << detail::QuoteName(columns()[f]);
    const QString selected = names.join(QLatin1String(", "));
    std::vector<detail::RowSlice> slices;
    // One read serves for both the texts and the rowids, which saves the separate pass that Load
    // would make over the table.
    if (!m_db->ReadTableInSlices(m_table, selected, int(fields.size()),
                                 std::int64_t(kRowsPerReader), slices)) {
        // The one connection reads it all, also what its open transaction
        // wrote.
        slices.assign(1, detail::RowSlice());
        detail::Query q(m_state->cache(), QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                                              .arg(selected, detail::QuoteName(m_table)));
        while (q.Step()) {
            slices[0].rowids.push_back(q.Int(0));
            for (std::size_t j = 0; j < fields.size(); ++j)
                slices[0].texts.push_back(q.Text(int(j) + 1));
        }
    }
    // The rows are known before the first is handed over: RecordCount is
    // exact inside `row`.
    std::vector<std::int64_t> rowids;
    for (const detail::RowSlice& s : slices)
        for (std::int64_t rowid : s.rowids)
            if (!AddedElsewhere(rowid)) rowids.push_back(rowid);
    // Both members are set before the first callback: a RecordCount() inside it then finds the set
    // read and does not start a Load.
    m_rowids = std::move(rowids);
    m_unread = false;
    std::vector<QString> texts(fields.size());
    for (detail::RowSlice& s : slices) {
        for (std::size_t k = 0; k < s.rowids.size(); ++k) {
            if (AddedElsewhere(s.rowids[k])) continue;
            for (std::size_t j = 0; j < fields.size(); ++j)
                texts[j] = std::move(s.texts[k * fields.size() + j]);
            row(texts);
        }
        s = detail::RowSlice();
    }
    // The list is still needed by the loop above, which has to skip the same rows as the first
    // one. It cannot grow meanwhile, because RowAdded ignores a set that has been read.
    m_addedElsewhere.clear();
    m_pos = std::ptrdiff_t(m_rowids.size());
    m_onDeleted = false;
}

std::vector<std::optional<QVariant>> Recordset::LookUp(int keyField, int field,
                                                       const QStringList& keys) const {
    CheckIndex(keyField);
    CheckIndex(field);
    m_db->SyncWithFile();
    // A whole table without an index, not read yet, is looked up in the one
    // pass below rather than read once for its rows and once more for that.
    const bool passOverUnread = m_unread && m_state->FullIndex().isEmpty();
    // In the other case the set stays unread and m_rowids stays empty, so the code below must not
    // judge membership by that list.
    if (!passOverUnread) Load();
    // One read transaction for all the queries: without it every query takes
    // and drops the file's shared lock, which costs more than the query.
    detail::ReadScope read(m_db->handle());
    // An element without a value means that no row of this set has the key; a null QVariant inside
    // means that the row was found and its field is NULL.
    std::vector<std::optional<QVariant>> values(std::size_t(keys.size()));
    // For the keys A, B, A the map holds A at 0 and B at 1, and repeats holds 2. The last step
    // copies values[0] to values[2].
    QHash<QString, std::size_t> first;  // a key listed twice is looked up once
    std::vector<std::size_t> repeats;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto it = first.constFind(keys[i]);
        if (it == first.constEnd())
            first.insert(keys[i], std::size_t(i));
        else
            repeats.push_back(std::size_t(i));
    }
    const QString table = detail::QuoteName(m_table);
    const QString key = detail::QuoteName(columns()[keyField]);
    const QString value = detail::QuoteName(columns()[field]);
    const auto mine = [&](std::int64_t rowid) {
        // An unread set consists of the whole table except the rows added by others, so that is
        // the membership test while m_rowids is empty.
        if (passOverUnread) return !AddedElsewhere(rowid);
        return std::binary_search(m_rowids.begin(), m_rowids.end(), rowid);
    };

    // With 100 different keys a set of up to 800 rows is read in one pass; from 801 rows on each
    // key is looked up by itself. The pass compares bytes, which equals "=" just for a column that
    // compares as text.
    if (m_state->ComparesAsText(keyField) &&
        (passOverUnread || std::size_t(first.size()) * 8 >= m_rowids.size())) {
        // Keys for a good part of the rows: one pass over the table, the
        // stored bytes compared as "=" compares them.
        detail::WantedKeys wanted;
        for (auto it = first.constBegin(); it != first.constEnd(); ++it)
            wanted.emplace(it.key().toStdString(), it.value());
        const QString sql = QStringLiteral(
                                "SELECT rowid, %1, %2 FROM %3 WHERE rowid BETWEEN ?1 AND ?2 "
                                "ORDER BY rowid")
                                .arg(key, value, table);
        // A false result leaves values untouched, so the single pass can fill it from the start.
        if (LookUpInParallel(sql, wanted, mine, values)) {
            for (std::size_t i : repeats) values[i] = values[first.value(keys[qsizetype(i)])];
            return values;
        }
        detail::Query q(
            m_state->cache(),
            QStringLiteral("SELECT rowid, %1, %2 FROM %3 ORDER BY rowid").arg(key, value, table));
        std::string_view bytes;
        std::size_t left = wanted.size();
        // Ends as soon as each key has its value, which may spare the rest of the table.
        while (left > 0 && q.Step()) {
            if (!q.Utf8(1, bytes)) continue;
            const auto hit = wanted.find(std::string(bytes));
            // Membership is tested before the key is used up: a row outside this set must not hide
            // a later one inside it.
            if (hit == wanted.end() || !mine(q.Int(0))) continue;
            values[hit->second] = q.Value(2);
            // Removing the key makes the first row in rowid order win, since later rows with the
            // same key find nothing. hit->second has to be read before this.
            wanted.erase(hit);
            --left;
        }
    } else {
        const QString byKey =
            QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 = ?1 ORDER BY rowid")
                .arg(value, table, key);
        const QString byRowid =
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(value, table);
        for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
            std::optional<QVariant>& slot = values[it.value()];
            // The table state may answer from memory. Without such an answer the query by key
            // below asks the file.
            if (const auto rows = m_state->RowidsEqual(keyField, it.key())) {
                for (std::int64_t rowid : *rows) {
                    if (!mine(rowid)) continue;
                    detail::Query q(m_state->cache(), byRowid);
                    q.BindInt(1, rowid);
                    slot = q.Step() ? q.Value(0) : QVariant();
                    break;
                }
                continue;
            }
            detail::Query q(m_state->cache(), byKey);
            q.BindText(1, it.key());
            // Several rows may share the key. The lowest rowid that belongs to this set gives the
            // value, and the Query resets its statement on leaving the loop early.
            while (q.Step()) {
                if (!mine(q.Int(0))) continue;
                slot = q.Value(1);
                break;
            }
        }
    }
    for (std::size_t i : repeats) values[i] = values[first.value(keys[qsizetype(i)])];
    return values;
}

bool Recordset::LookUpInParallel(const QString& sql, const detail::WantedKeys& wanted,
                                 const std::function<bool(std::int64_t)>& mine,
                                 std::vector<std::optional<QVariant>>& values) const {
    const auto ranges = m_db->ParallelRanges(m_table, std::int64_t(kRowsPerReader));
    // No ranges means that the table is not to be read in parallel now, and the caller goes on
    // with its single pass.
    if (ranges.empty()) return false;
    std::vector<detail::KeyedSlice> slices(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i)
        std::tie(slices[i].first, slices[i].last) = ranges[i];
    if (!detail::ReadKeyedSlices(QFile::encodeName(m_db->path()), sql.toUtf8(), wanted, slices))
        return false;
    // The slices follow each other in rowid order: the first row of this set
    // that has the key gives its value, as the one pass finds it.
    for (detail::KeyedSlice& s : slices)
        for (std::size_t k = 0; k < s.rowids.size(); ++k) {
            std::optional<QVariant>& slot = values[s.places[k]];
            // A slot that is already filled came from a lower rowid and is kept. The readers do
            // not look at membership; it is tested here, on the calling thread.
            if (!slot && mine(s.rowids[k])) slot = std::move(s.values[k]);
        }
    return true;
}

// --- reading -------------------------------------------------------------

int Recordset::FieldCount() const {
    return int(columns().size());
}

void Recordset::CheckIndex(int index) const {
    if (index < 0 || index >= FieldCount())
        throw Failure(err::ItemNotFound,
                      QStringLiteral("no field %1 in %2").arg(index).arg(m_table));
}

int Recordset::FieldIndex(const QString& name) const {
    // Letter case is ignored, as SQLite does for column names. An unknown name throws and does not
    // return -1, so the result can be used as an index at once.
    const QStringList& cols = columns();
    for (qsizetype i = 0; i < cols.size(); ++i)
        if (cols[i].compare(name, Qt::CaseInsensitive) == 0) return int(i);
    throw Failure(err::ItemNotFound, QStringLiteral("no field %1 in %2").arg(name, m_table));
}

QVariant Recordset::Value(int index) const {
    CheckIndex(index);
    const auto i = std::size_t(index);
    // During AddNew the fields come from the new row, where an unassigned one is null, and no
    // current record is needed.
    if (m_editMode == EditMode::AddNew) return m_buffer[i];
    // During Edit an assigned field shows its new value, while the others fall through to the
    // stored row.
    if (m_editMode == EditMode::Edit && m_assigned[i]) return m_buffer[i];
    if (!HasCurrent()) NoCurrentRecord(QStringLiteral("reading a field of ") + m_table);
    return CachedValue(index);
}

QVariant Recordset::Value(const QString& name) const {
    return Value(FieldIndex(name));
}

QString Recordset::Text(int index) const {
    const QVariant v = Value(index);
    // NULL becomes an empty but non-null QString, so callers of Text() cannot tell it from a
    // stored empty text; Value() can.
    return v.isNull() ? QString(QLatin1String("")) : v.toString();
}

const QVariant& Recordset::CachedValue(int index) const {
    const auto pos = std::size_t(m_pos);
    // Noted on cache hits as well, because LoadBlock uses these marks to guess what the walk will
    // read next.
    m_hotColumns |= Bit(index);
    const Block& b = m_blocks[std::size_t(index)];
    // A block serves as long as the table state's version is the one it was loaded under and the
    // position lies inside it. The returned reference ends with the next load or deletion, so
    // callers copy it.
    if (!b.valid || b.version != m_state->version() || pos < b.first ||
        pos >= b.first + b.values.size())
        LoadBlock(index, pos);
    return b.values[pos - b.first];
}

void Recordset::LoadBlock(int column, std::size_t pos) const {
    const QStringList& cols = columns();
    // The column asked for, and those read since the last load: a walk that
    // reads two fields of every row fetches both in one pass.
    std::vector<int> load{column};
    for (int c = 0; c < int(cols.size()) && c < 64; ++c)
        if (c != column && (m_hotColumns & Bit(c))) load.push_back(c);
    // In a walk that reads the fields 1 and 3, the first row loads them one after the other. From
    // then on both are marked when the next block is due, so one query fetches the two.
    m_hotColumns = Bit(column);

    // The block begins at the asked row and runs forward, which suits a walk towards the end. At
    // position 900 of 1000 rows it holds the 100 that are left.
    const std::size_t n = std::min(kBlockRows, m_rowids.size() - pos);
    const auto slice = m_rowids.begin() + std::ptrdiff_t(pos);
    const std::int64_t first = slice[0];
    const std::int64_t last = slice[std::ptrdiff_t(n) - 1];
    // Nearly consecutive rows are read as one rowid range; scattered ones
    // (a sparse filtered set) by their rowids.
    const bool dense = std::uint64_t(last - first) < 2 * n;

    QStringList names;
    for (int c : load) names << detail::QuoteName(cols[c]);
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid %3")
                            .arg(names.join(QLatin1String(", ")), detail::QuoteName(m_table),
                                 dense ? QStringLiteral("BETWEEN ?1 AND ?2")
                                       : QStringLiteral("IN (%1)").arg(BlockPlaceholders()));

    // Taken before the query, so a change of version during the read makes the block count as
    // stale and not as fresh.
    const std::uint64_t version = m_state->version();
    for (int c : load) {
        Block& b = m_blocks[std::size_t(c)];
        b.first = pos;
        b.version = version;
        // The block becomes valid again after the last step. If a step throws, the half-filled
        // values are not used.
        b.valid = false;
        // A row that is no longer in the file leaves its place null, so the other values keep
        // their offsets.
        b.values.assign(n, QVariant());
    }
    detail::Query q(m_state->cache(), sql);
    if (dense) {
        q.BindInt(1, first);
        q.BindInt(2, last);
    } else {
        // With fewer than 256 rows the remaining placeholders stay unbound, hence NULL, and match
        // nothing. That lets all scattered blocks share one cached statement.
        for (std::size_t i = 0; i < n; ++i) q.BindInt(int(i) + 1, slice[std::ptrdiff_t(i)]);
    }
    const auto end = slice + std::ptrdiff_t(n);
    auto at = slice;
    while (q.Step()) {
        const std::int64_t rowid = q.Int(0);
        // Rows usually arrive in the order of the slice, so at is tried first. The query has no
        // ORDER BY, and the search covers the whole slice when that guess is wrong.
        if (at == end || *at != rowid) at = std::lower_bound(slice, end, rowid);
        if (at == end || *at != rowid) continue;  // a row of the table not in this set
        const auto k = std::size_t(at - slice);
        for (std::size_t j = 0; j < load.size(); ++j)
            m_blocks[std::size_t(load[j])].values[k] = q.Value(int(j) + 1);
        ++at;
    }
    for (int c : load) m_blocks[std::size_t(c)].valid = true;
}

// --- writing -------------------------------------------------------------

namespace {

// A write outside a transaction is a command of its own; with a history it
// runs in a transaction, so that the write and its record commit together.
template <class Write>
void AsCommand(Database& db, Write write) {
    if (db.InTransaction() || !db.RecordsCommands()) return write();
    Transaction own(db);
    write();
    own.Commit();
}

}  // namespace

void Recordset::EndEdit() {
    // Leaves no trace of a pending row. Besides CancelUpdate, the moves, the searches and the
    // writes call it, so an edit survives none of them.
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_assigned.clear();
}

void Recordset::AddNew() {
    EndEdit();
    Load();  // the rows of before, which the new one joins at their end
    m_editMode = EditMode::AddNew;
    m_buffer.assign(std::size_t(FieldCount()), QVariant());
    m_assigned.assign(std::size_t(FieldCount()), false);
}

void Recordset::Edit() {
    EndEdit();
    // Tested before the mode is set, so a failed Edit leaves the recordset out of edit mode.
    if (!HasCurrent()) NoCurrentRecord(QStringLiteral("Edit in ") + m_table);
    m_editMode = EditMode::Edit;
    m_buffer.assign(std::size_t(FieldCount()), QVariant());
    // The buffer starts with nulls and not with the stored values. These flags tell a field set to
    // null from one left alone, and Update writes just the flagged ones.
    m_assigned.assign(std::size_t(FieldCount()), false);
}

void Recordset::SetValue(int index, const QVariant& value) {
    if (m_editMode == EditMode::None)
        throw Failure(err::NotInEditMode,
                      QStringLiteral("field write without AddNew or Edit in ") + m_table);
    CheckIndex(index);
    m_buffer[std::size_t(index)] = value;
    m_assigned[std::size_t(index)] = true;
}

void Recordset::SetValue(const QString& name, const QVariant& value) {
    // Checked here too, so that outside edit mode an unknown name is reported as NotInEditMode and
    // not as ItemNotFound.
    if (m_editMode == EditMode::None)
        throw Failure(err::NotInEditMode,
                      QStringLiteral("field write without AddNew or Edit in ") + m_table);
    SetValue(FieldIndex(name), value);
}

void Recordset::CancelUpdate() {
    EndEdit();
}

void Recordset::Update() {
    if (m_editMode == EditMode::None)
        throw Failure(err::NotInEditMode,
                      QStringLiteral("Update without AddNew or Edit in ") + m_table);
    // The buffer is dropped whatever happens: a refused row is not kept.
    const EditMode mode = m_editMode;
    const std::vector<QVariant> buffer = std::move(m_buffer);
    const std::vector<bool> assigned = std::move(m_assigned);
    EndEdit();
    AsCommand(*m_db, [&] { Write(mode, buffer, assigned); });
}

void Recordset::Write(EditMode mode, const std::vector<QVariant>& buffer,
                      const std::vector<bool>& assigned) {
    const QStringList& cols = columns();
    const QString table = detail::QuoteName(m_table);
    if (mode == EditMode::AddNew) {
        QStringList names, marks;
        for (qsizetype i = 0; i < cols.size(); ++i) {
            names << detail::QuoteName(cols[i]);
            marks << QStringLiteral("?%1").arg(i + 1);
        }
        {
            // OR ABORT: a conflict clause in a table made elsewhere (IGNORE,
            // REPLACE) must neither drop the row nor replace another one.
            detail::Query q(
                m_state->cache(),
                QStringLiteral("INSERT OR ABORT INTO %1 (%2) VALUES (%3)")
                    .arg(table, names.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
            for (std::size_t i = 0; i < buffer.size(); ++i) q.Bind(int(i) + 1, buffer[i]);
            q.Run();
        }
        // Nothing must ever say a row is stored that is not.
        if (sqlite3_changes(m_db->handle()) != 1)
            throw Failure(err::EngineFailure,
                          QStringLiteral("the row was not stored in ") + m_table);
        const std::int64_t rowid = sqlite3_last_insert_rowid(m_db->handle());
        m_state->RowInserted(rowid);
        // A new rowid is above every other, so the row joins at the end; the
        // general case is kept for a table whose rowids ran out.
        const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
        const auto k = std::ptrdiff_t(it - m_rowids.begin());
        const bool atEnd = it == m_rowids.end();
        m_rowids.insert(it, rowid);
        if (k < m_pos || (k == m_pos && !m_onDeleted)) ++m_pos;
        if (!atEnd) Invalidate();
        return;
    }

    if (!HasCurrent()) NoCurrentRecord(QStringLiteral("Update of a deleted row in ") + m_table);
    QStringList sets;
    std::vector<QVariant> values;
    for (qsizetype i = 0; i < cols.size(); ++i) {
        if (!assigned[std::size_t(i)]) continue;
        values.push_back(buffer[std::size_t(i)]);
        sets << QStringLiteral("%1 = ?%2").arg(detail::QuoteName(cols[i])).arg(values.size());
    }
    if (values.empty()) return;
    {
        detail::Query q(m_state->cache(),
                        QStringLiteral("UPDATE OR ABORT %1 SET %2 WHERE rowid = ?%3")
                            .arg(table, sets.join(QLatin1String(", ")))
                            .arg(values.size() + 1));
        for (std::size_t i = 0; i < values.size(); ++i) q.Bind(int(i) + 1, values[i]);
        q.BindInt(int(values.size()) + 1, CurrentRowid());
        q.Run();
    }
    std::vector<int> written;
    for (qsizetype i = 0; i < cols.size(); ++i)
        if (assigned[std::size_t(i)]) written.push_back(int(i));
    m_state->ColumnsWritten(written);
    // Another connection deleted the row since it was last looked at.
    if (sqlite3_changes(m_db->handle()) == 0)
        NoCurrentRecord(QStringLiteral("Update of a row deleted elsewhere in ") + m_table);
    m_state->ValuesChanged();
}

void Recordset::Delete() {
    EndEdit();
    if (!HasCurrent()) NoCurrentRecord(QStringLiteral("Delete in ") + m_table);
    AsCommand(*m_db, [&] { DeleteCurrent(); });
}

void Recordset::DeleteCurrent() {
    if (!HasCurrent()) NoCurrentRecord(QStringLiteral("Delete in ") + m_table);
    const std::int64_t rowid = CurrentRowid();
    m_state->BeforeDelete(rowid);
    {
        detail::Query q(
            m_state->cache(),
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(detail::QuoteName(m_table)));
        q.BindInt(1, rowid);
        q.Run();
    }
    m_state->RowDeleted(rowid);
}

// --- notifications from the table state ----------------------------------

void Recordset::RowDeleted(std::int64_t rowid) {
    if (m_unread) return;  // the rows read at the first use will lack it
    const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    if (it == m_rowids.end() || *it != rowid) return;
    const auto k = std::ptrdiff_t(it - m_rowids.begin());
    m_rowids.erase(it);
    if (m_db->InTransaction()) {
        // The list serves one transaction at a time: rows dropped under an earlier serial are
        // forgotten, as a rollback of the present one cannot bring them back.
        if (m_droppedIn != m_db->TransactionSerial()) m_dropped.clear();
        m_droppedIn = m_db->TransactionSerial();
        m_dropped.push_back(rowid);
    }
    // With 10, 20, 30 and the cursor at 2, deleting 10 moves it to 1, still on 30. Deleting 30
    // instead leaves it at 2, now past the end and marked as deleted.
    if (k < m_pos)
        --m_pos;
    else if (k == m_pos)
        m_onDeleted = true;  // m_pos now names the row that followed
    // The other rows keep their values: the cached blocks close up.
    for (Block& b : m_blocks) {
        if (!b.valid) continue;
        const auto uk = std::size_t(k);
        // For a block of 256 values starting at 256, deleting position 10 moves its start to 255,
        // and deleting position 300 removes its value 44. A deletion behind the block changes
        // nothing.
        if (uk < b.first)
            --b.first;
        else if (uk < b.first + b.values.size())
            b.values.erase(b.values.begin() + std::ptrdiff_t(uk - b.first));
    }
}

void Recordset::RowAdded(std::int64_t rowid) {
    // A set already read does not take in rows of others, so there is nothing to remember. An
    // unread one notes them, sorted and without duplicates, for the binary search in
    // AddedElsewhere.
    if (!m_unread) return;
    const auto at = std::lower_bound(m_addedElsewhere.begin(), m_addedElsewhere.end(), rowid);
    if (at == m_addedElsewhere.end() || *at != rowid) m_addedElsewhere.insert(at, rowid);
}

bool Recordset::AddedElsewhere(std::int64_t rowid) const {
    return std::binary_search(m_addedElsewhere.begin(), m_addedElsewhere.end(), rowid);
}

void Recordset::Reconcile(const std::vector<std::int64_t>& present, bool rolledBack) {
    if (m_unread) {
        // A whole table takes the rows on disk, as a read one does here.
        m_addedElsewhere.clear();
        return;
    }
    // Where the cursor stands, as a rowid: its row, or the row after the
    // deleted one it stood on.
    const auto size = std::ptrdiff_t(m_rowids.size());
    const bool had = HasCurrent();
    const bool onDeleted = m_onDeleted;
    const bool beforeFirst = !onDeleted && m_pos < 0;
    // The largest value stands for no row: the search for it below then leads to the end of the
    // list. The anchor is taken now because the list it comes from is about to be replaced.
    std::int64_t anchor = INT64_MAX;
    if ((had || onDeleted) && m_pos < size) anchor = m_rowids[std::size_t(m_pos)];

    if (m_wholeTable) {
        // A whole table also gains rows this way. Other sets can just lose rows here, or get back
        // those that a rollback restored.
        m_rowids = present;
    } else {
        // Rows deleted in the transaction being rolled back rejoin the set, provided its serial is
        // still the current one. They are sorted in because the intersection needs order.
        if (rolledBack && m_droppedIn == m_db->TransactionSerial()) {
            m_rowids.insert(m_rowids.end(), m_dropped.begin(), m_dropped.end());
            std::sort(m_rowids.begin(), m_rowids.end());
        }
        std::vector<std::int64_t> kept;
        // present has to ascend as well. It has the last word: a restored rowid that is not in the
        // table after all drops out again, and so do rows whose insertion was undone.
        std::set_intersection(m_rowids.begin(), m_rowids.end(), present.begin(), present.end(),
                              std::back_inserter(kept));
        m_rowids = std::move(kept);
    }
    const auto at = std::lower_bound(m_rowids.begin(), m_rowids.end(), anchor);
    if (had) {
        m_pos = at - m_rowids.begin();
        // With 1, 2, 3 and the cursor on 2, a present list of 1, 3 puts it at position 1, on 3,
        // and marks it as deleted. MoveNext then goes to 3, as after a deletion in this process.
        m_onDeleted = at == m_rowids.end() || *at != anchor;
    } else if (onDeleted) {
        // The anchor was the row that followed the deleted one. m_onDeleted stays set, so the next
        // MoveNext still lands there or on the nearest row behind it.
        m_pos = at - m_rowids.begin();
    } else if (beforeFirst) {
        m_pos = -1;
    } else {
        // The cursor was past the end and stays there, however many rows the list has now.
        m_pos = std::ptrdiff_t(m_rowids.size());
    }
    m_dropped.clear();
    // Positions as well as values may differ from before, so no cached block can be kept.
    Invalidate();
}

void Recordset::Invalidate() {
    for (Block& b : m_blocks) b.valid = false;
}

}  // namespace platform::db
