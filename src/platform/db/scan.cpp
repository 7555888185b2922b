#include "platform/db/scan.h"

#include <sqlite3.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "platform/busy.h"
#include "platform/db/database.h"
#include "platform/db/dberrors.h"
#include "platform/db/engine.h"
#include "platform/failure.h"

namespace platform::db {
namespace {

// Small ranges cost a statement reset each; below this a range is not worth
// its own step.
constexpr std::int64_t kMinRangeRows = 64;
// Ranges per worker and table: enough for the fast workers to take over
// the ranges of a slow one.
constexpr std::int64_t kRangesPerWorker = 4;
// A scan on the program's own connection: rowids per range, a few
// milliseconds of work, and at most this many ranges per table.
constexpr std::int64_t kOwnConnectionRangeRows = 2048;
constexpr std::uint64_t kOwnConnectionMaxRanges = 4096;

QString MatchingRowsSql(const ScanTable& t) {
    QStringList names{QStringLiteral("rowid")};
    for (const QString& c : t.columns) names << detail::QuoteName(c);
    const auto n = t.criteria.params.size();
    return QStringLiteral(
               "SELECT %1 FROM %2 WHERE rowid BETWEEN ?%3 AND ?%4 AND (%5) ORDER BY rowid")
        .arg(names.join(QLatin1String(", ")), detail::QuoteName(t.table))
        .arg(n + 1)
        .arg(n + 2)
        .arg(t.criteria.where);
}

// The matching rows of t whose key column holds the key, one look-up per key.
QString KeyedRowsSql(const ScanTable& t) {
    QStringList names{QStringLiteral("rowid")};
    for (const QString& c : t.columns) names << detail::QuoteName(c);
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?%4 AND (%5) ORDER BY rowid")
        .arg(names.join(QLatin1String(", ")), detail::QuoteName(t.table),
             detail::QuoteName(t.keyColumn))
        .arg(t.criteria.params.size() + 1)
        .arg(t.criteria.where);
}

// The declared collation of a column, empty when the table has none such.
QString DeclaredCollation(detail::StatementCache& cache, const QString& table,
                          const QString& column) {
    const char* declared = nullptr;
    if (sqlite3_table_column_metadata(cache.db(), "main", table.toUtf8().constData(),
                                      column.toUtf8().constData(), nullptr, &declared, nullptr,
                                      nullptr, nullptr) != SQLITE_OK ||
        !declared)
        return {};
    return QString::fromUtf8(declared);
}

// True when the query about the table's indexes (?1 the table, ?2 the
// column, ?3 its collation) gives a row.
bool IndexQueryHolds(detail::StatementCache& cache, const QString& sql, const QString& table,
                     const QString& column, const QString& collation) {
    detail::Query q(cache, sql);
    q.BindText(1, table);
    q.BindText(2, column);
    q.BindText(3, collation);
    return q.Step();
}

// True when t's rows are best found key by key: an index of the file leads
// with the key column and compares as the column does, and the keys are few
// beside the rows.
bool ByKeys(detail::StatementCache& cache, const ScanTable& t) {
    if (t.keyColumn.isEmpty() || !t.keys) return false;
    const QString collation = DeclaredCollation(cache, t.table, t.keyColumn);
    if (collation.isEmpty()) return false;
    return IndexQueryHolds(
        cache,
        QStringLiteral("SELECT 1 FROM pragma_index_list(?1) AS l WHERE l.partial = 0 AND EXISTS "
                       "(SELECT 1 FROM pragma_index_xinfo(l.name) AS x WHERE x.seqno = 0 AND "
                       "x.key = 1 AND x.name = ?2 COLLATE NOCASE AND x.coll = ?3 COLLATE NOCASE)"),
        t.table, t.keyColumn, collation);
}

// A row just read: shaped as the caller asked, then kept.
void Keep(const ScanTable& t, detail::Query& q, ScanHits& hits) {
    hits.rowids.push_back(q.Int(0));
    const int columns = int(t.columns.size());
    std::vector<QVariant> row;
    row.reserve(std::size_t(columns));
    for (int c = 0; c < columns; ++c) row.push_back(q.Value(c + 1));
    if (t.shape) t.shape(row);
    hits.values.push_back(std::move(row));
}

// The matching rows of t whose key is one of keys [first, last), appended to
// hits in the order of the keys.
void ScanKeys(detail::StatementCache& cache, const ScanTable& t, std::size_t first,
              std::size_t last, ScanHits& hits) {
    detail::Query q(cache, KeyedRowsSql(t));
    const int n = int(t.criteria.params.size());
    for (int i = 0; i < n; ++i) q.BindText(i + 1, t.criteria.params[std::size_t(i)]);
    for (std::size_t k = first; k < last; ++k) {
        q.Reset();
        q.BindText(n + 1, (*t.keys)[k]);
        while (q.Step()) Keep(t, q, hits);
    }
}

// The hits of a keyed table as a scan gives them: in rowid order when they
// were looked up by key, only the rows of the keys when the ranges found them.
void FinishKeyed(const ScanTable& t, bool byKeys, ScanHits& hits) {
    if (t.keyColumn.isEmpty() || !t.keys) return;
    std::vector<std::size_t> order;
    if (byKeys) {
        order.resize(hits.rowids.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return hits.rowids[a] < hits.rowids[b]; });
    } else {
        const qsizetype column = t.columns.indexOf(t.keyColumn);
        if (column < 0)
            throw Failure(err::ItemNotFound,
                          QStringLiteral("the key %1 is not read").arg(t.keyColumn));
        // Under the exact comparison a text equals only a text.
        const QSet<QString> wanted(t.keys->begin(), t.keys->end());
        for (std::size_t i = 0; i < hits.rowids.size(); ++i) {
            const QVariant& key = hits.values[i][std::size_t(column)];
            if (key.typeId() == QMetaType::QString && wanted.contains(key.toString()))
                order.push_back(i);
        }
    }
    ScanHits kept;
    kept.rowids.reserve(order.size());
    kept.values.reserve(order.size());
    for (std::size_t i : order) {
        kept.rowids.push_back(hits.rowids[i]);
        kept.values.push_back(std::move(hits.values[i]));
    }
    kept.repeated = std::move(hits.repeated);
    hits = std::move(kept);
}

// Every key once, so that no row is found twice.
ScanTable WithUniqueKeys(ScanTable t) {
    if (!t.keys) return t;
    auto keys = std::make_shared<std::vector<QString>>(*t.keys);
    std::sort(keys->begin(), keys->end());
    keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
    t.keys = std::move(keys);
    return t;
}

// How the repeated values of a table's column are found.
enum class Repeats {
    None,   // no column asked for, or a unique index rules them out
    Keys,   // the ranges read the column of every row; counted afterwards
    Query,  // a query of its own, for a comparison other than the exact one
};

Repeats RepeatsMode(detail::StatementCache& cache, const ScanTable& t) {
    if (t.repeatsOf.isEmpty()) return Repeats::None;
    const QString collation = DeclaredCollation(cache, t.table, t.repeatsOf);
    if (collation.isEmpty()) return Repeats::Query;
    // A unique index over the column alone that compares as the column does
    // (a file the program made has one).
    if (IndexQueryHolds(
            cache,
            QStringLiteral("SELECT 1 FROM pragma_index_list(?1) AS l WHERE l.\"unique\" = 1 AND "
                           "l.partial = 0 AND (SELECT count(*) FROM pragma_index_xinfo(l.name) "
                           "WHERE key = 1) = 1 AND EXISTS (SELECT 1 FROM "
                           "pragma_index_xinfo(l.name) AS x WHERE x.key = 1 AND x.name = ?2 "
                           "COLLATE NOCASE AND x.coll = ?3 COLLATE NOCASE)"),
            t.table, t.repeatsOf, collation))
        return Repeats::None;
    return collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0 ? Repeats::Keys
                                                                                : Repeats::Query;
}

// Every row's value of t's repeatsOf that another row holds too, as the
// column compares: each row's own spelling of it.
void ListRepeats(detail::StatementCache& cache, const ScanTable& t, ScanHits& hits) {
    const QString column = detail::QuoteName(t.repeatsOf);
    const QString table = detail::QuoteName(t.table);
    detail::Query q(cache, QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (SELECT %1 FROM %2 WHERE "
                                          "%1 IS NOT NULL GROUP BY %1 HAVING count(*) > 1)")
                               .arg(column, table));
    while (q.Step()) hits.repeated.push_back(q.Value(0));
}

// The matching rows of t with rowids in [first, last], appended to hits;
// with keys, the text values of t's repeatsOf of every row there too.
void ScanRange(detail::StatementCache& cache, const ScanTable& t, std::int64_t first,
               std::int64_t last, ScanHits& hits, std::vector<QString>* keys) {
    {
        detail::Query q(cache, MatchingRowsSql(t));
        const int n = int(t.criteria.params.size());
        for (int i = 0; i < n; ++i) q.BindText(i + 1, t.criteria.params[std::size_t(i)]);
        q.BindInt(n + 1, first);
        q.BindInt(n + 2, last);
        while (q.Step()) Keep(t, q, hits);
    }
    if (!keys) return;
    // The same pages again, now in the connection's cache.
    detail::Query q(cache, QStringLiteral("SELECT %1 FROM %2 WHERE rowid BETWEEN ?1 AND ?2")
                               .arg(detail::QuoteName(t.repeatsOf), detail::QuoteName(t.table)));
    q.BindInt(1, first);
    q.BindInt(2, last);
    while (q.Step()) {
        // Under the exact comparison a text equals only a text.
        const QVariant value = q.Value(0);
        if (value.typeId() == QMetaType::QString) keys->push_back(value.toString());
    }
}

// The values that more than one of keys holds, in order.
void CountRepeats(const std::vector<const std::vector<QString>*>& keys, ScanHits& hits) {
    QHash<QString, int> seen;
    for (const auto* part : keys)
        for (const QString& key : *part) ++seen[key];
    QStringList repeated;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > 1) repeated << it.key();
    repeated.sort();
    for (const QString& key : repeated) hits.repeated.push_back(key);
}

void Append(ScanHits& to, ScanHits&& from) {
    to.rowids.insert(to.rowids.end(), from.rowids.begin(), from.rowids.end());
    to.values.insert(to.values.end(), std::make_move_iterator(from.values.begin()),
                     std::make_move_iterator(from.values.end()));
    to.repeated.insert(to.repeated.end(), std::make_move_iterator(from.repeated.begin()),
                       std::make_move_iterator(from.repeated.end()));
}

}  // namespace

QString ParallelScanFile(const Database& db) {
    if (db.InTransaction()) return {};
    const char* name = sqlite3_db_filename(db.handle(), "main");
    return name ? QFile::decodeName(name) : QString();
}

std::vector<ScanHits> ScanOnConnection(Database& db, const std::vector<ScanTable>& given) {
    // The ranges below read one state of the file, as one statement would:
    // another connection's commit waits for the end of the scan.
    const detail::ReadScope read(db.handle());
    detail::StatementCache cache(db.handle());
    std::vector<ScanTable> tables;
    for (const ScanTable& t : given) tables.push_back(WithUniqueKeys(t));
    std::vector<ScanHits> out(tables.size());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        Repeats mode = RepeatsMode(cache, tables[i]);
        if (ByKeys(cache, tables[i])) {
            if (mode == Repeats::Keys) mode = Repeats::Query;
            const std::size_t count = tables[i].keys->size();
            for (std::size_t k = 0; k < count; k += std::size_t(kOwnConnectionRangeRows)) {
                if (k > 0) WhileBusy();
                ScanKeys(cache, tables[i], k,
                         std::min(count, k + std::size_t(kOwnConnectionRangeRows)), out[i]);
            }
            FinishKeyed(tables[i], true, out[i]);
            if (mode == Repeats::Query) ListRepeats(cache, tables[i], out[i]);
            continue;
        }
        std::vector<QString> keys;
        // In ranges of rowids, in their order, with the windows let paint
        // between them: this runs on the interface's thread.
        if (const auto bounds = detail::RowidBounds(cache, tables[i].table)) {
            const auto [lo, hi] = *bounds;
            // Sparse rowids make fewer rows per range, never more ranges.
            const std::uint64_t span = std::uint64_t(hi) - std::uint64_t(lo);
            const std::uint64_t ranges = std::clamp<std::uint64_t>(
                span / std::uint64_t(kOwnConnectionRangeRows) + 1, 1, kOwnConnectionMaxRanges);
            bool first = true;
            for (const auto& [from, to] : detail::SplitRowids(lo, hi, span / ranges + 1)) {
                if (!first) WhileBusy();
                first = false;
                ScanRange(cache, tables[i], from, to, out[i],
                          mode == Repeats::Keys ? &keys : nullptr);
            }
        }
        if (mode == Repeats::Keys) CountRepeats({&keys}, out[i]);
        if (mode == Repeats::Query) ListRepeats(cache, tables[i], out[i]);
        FinishKeyed(tables[i], false, out[i]);
    }
    return out;
}

// One piece of work: a range of one table, or the repeats query of its
// column.
struct ParallelScan::Item {
    std::size_t table = 0;
    bool repeatsQuery = false;
    bool keys = false;    // the range reads the column's values too
    bool byKeys = false;  // first..last are positions in the table's keys, last excluded
    std::int64_t first = 0, last = 0;
    ScanHits hits;
    std::vector<QString> keyValues;
    std::uint32_t fileVersion = 0;  // the state of the file it was read in
};

ParallelScan::ParallelScan(QString file, std::vector<ScanTable> tables, Options options)
    : m_file(std::move(file)), m_options(options) {
    for (ScanTable& t : tables) m_tables.push_back(WithUniqueKeys(std::move(t)));
    if (m_options.threads <= 0)
        m_options.threads = int(std::max(1u, std::thread::hardware_concurrency()));
}

ParallelScan::~ParallelScan() {
    Cancel();
    Wait();
}

void ParallelScan::Start(std::function<void()> onFinished) {
    m_onFinished = std::move(onFinished);
    m_coordinator = std::thread([this] { Coordinate(); });
}

void ParallelScan::Wait() {
    if (m_coordinator.joinable()) m_coordinator.join();
}

double ParallelScan::Progress() const {
    const int total = m_itemsTotal.load();
    return total == 0 ? 0.0 : double(m_itemsDone.load()) / total;
}

void ParallelScan::Coordinate() {
    // A commit by another connection between two ranges: the scan is made
    // again, and after a few tries the caller's scan on its own connection
    // gives the one state of the file.
    constexpr int kTries = 3;
    // The thread boundary: what fails here is handed to Results().
    try {
        auto items = std::make_unique<std::vector<Item>>();
        bool consistent = false;
        for (int attempt = 0; attempt < kTries && !consistent && !m_cancel.load(); ++attempt)
            consistent = ScanOnce(items);
        if (m_cancel.load())
            items.reset();  // Results() tells of the cancel
        else if (!consistent)
            throw Failure(err::EngineFailure, QStringLiteral("the file changed during the scan"));
        m_items = std::move(items);
    } catch (...) {
        m_planFailure = std::current_exception();
    }
    m_finished.store(true);
    if (m_onFinished) m_onFinished();
}

bool ParallelScan::ScanOnce(std::unique_ptr<std::vector<Item>>& items) {
    items = std::make_unique<std::vector<Item>>();
    std::vector<Item> ranges;
    std::uint32_t planned = 0;
    {
        detail::ReadConnection planner(m_file, m_cancel);
        planned = planner.BeginRead();
        m_fileVersion = planned;
        m_keys.assign(m_tables.size(), false);
        m_byKeys.assign(m_tables.size(), false);
        for (std::size_t t = 0; t < m_tables.size(); ++t) {
            const ScanTable& table = m_tables[t];
            Repeats mode = RepeatsMode(planner.cache(), table);
            m_byKeys[t] = ByKeys(planner.cache(), table);
            // The look-ups by key read no other row's value.
            if (m_byKeys[t] && mode == Repeats::Keys) mode = Repeats::Query;
            m_keys[t] = mode == Repeats::Keys;
            // First: it is one pass over its table, and the ranges fill
            // the time it takes.
            if (mode == Repeats::Query) items->push_back({t, true, false, false, 0, 0, {}, {}, 0});
            if (m_byKeys[t]) {
                const auto count = std::int64_t(table.keys->size());
                const std::int64_t step =
                    std::max<std::int64_t>(1, count / (m_options.threads * kRangesPerWorker) + 1);
                for (std::int64_t k = 0; k < count; k += step)
                    ranges.push_back(
                        {t, false, false, true, k, std::min(count, k + step), {}, {}, 0});
                continue;
            }
            const auto bounds = detail::RowidBounds(planner.cache(), table.table);
            if (!bounds) continue;  // an empty table
            const auto [lo, hi] = *bounds;
            std::uint64_t step = std::uint64_t(m_options.rangeRows);
            if (m_options.rangeRows <= 0)
                step = std::max(std::uint64_t(kMinRangeRows),
                                (std::uint64_t(hi) - std::uint64_t(lo)) /
                                        (std::uint64_t(m_options.threads) * kRangesPerWorker) +
                                    1);
            for (const auto& [first, last] : detail::SplitRowids(lo, hi, step))
                ranges.push_back({t, false, m_keys[t], false, first, last, {}, {}, 0});
        }
        planner.EndRead();
    }
    if (m_options.afterPlanning) m_options.afterPlanning();
    items->insert(items->end(), std::make_move_iterator(ranges.begin()),
                  std::make_move_iterator(ranges.end()));
    m_next.store(0);
    m_itemsDone.store(0);
    m_itemsTotal.store(int(items->size()));
    const int workers =
        std::min<int>(m_options.threads, int(std::max<std::size_t>(1, items->size())));
    m_failures.assign(std::size_t(workers), nullptr);
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w)
        threads.emplace_back([this, w, &items] {
            try {
                Work(*items);
            } catch (...) {
                m_failures[std::size_t(w)] = std::current_exception();
                Cancel();
            }
        });
    try {
        Work(*items);
    } catch (...) {
        m_failures[0] = std::current_exception();
        Cancel();
    }
    for (std::thread& t : threads) t.join();
    return std::all_of(items->begin(), items->end(),
                       [&](const Item& item) { return item.fileVersion == planned; });
}

void ParallelScan::Work(std::vector<Item>& items) {
    std::unique_ptr<detail::ReadConnection> connection;
    for (;;) {
        if (m_cancel.load()) return;
        const std::size_t i = m_next.fetch_add(1);
        if (i >= items.size()) return;
        if (!connection) connection = std::make_unique<detail::ReadConnection>(m_file, m_cancel);
        Item& item = items[i];
        const ScanTable& table = m_tables[item.table];
        item.fileVersion = connection->BeginRead();
        if (item.repeatsQuery)
            ListRepeats(connection->cache(), table, item.hits);
        else if (item.byKeys)
            ScanKeys(connection->cache(), table, std::size_t(item.first), std::size_t(item.last),
                     item.hits);
        else
            ScanRange(connection->cache(), table, item.first, item.last, item.hits,
                      item.keys ? &item.keyValues : nullptr);
        connection->EndRead();
        m_itemsDone.fetch_add(1);
    }
}

std::vector<ScanHits> ParallelScan::Results() {
    Wait();
    if (m_planFailure) std::rethrow_exception(m_planFailure);
    for (const std::exception_ptr& failure : m_failures)
        if (failure) std::rethrow_exception(failure);
    if (!m_items || m_itemsDone.load() < m_itemsTotal.load())
        throw Failure(err::EngineFailure, QStringLiteral("the scan was cancelled"));
    // Ranges are in table order, ascending within a table.
    std::vector<ScanHits> out(m_tables.size());
    std::vector<std::vector<const std::vector<QString>*>> keys(m_tables.size());
    for (Item& item : *m_items) {
        Append(out[item.table], std::move(item.hits));
        if (item.keys) keys[item.table].push_back(&item.keyValues);
    }
    for (std::size_t t = 0; t < m_tables.size(); ++t) {
        if (m_keys[t]) CountRepeats(keys[t], out[t]);
        FinishKeyed(m_tables[t], m_byKeys[t], out[t]);
    }
    m_items.reset();
    return out;
}

std::vector<ScanHits> ParallelScan::Run() {
    Start();
    return Results();
}

}  // namespace platform::db
