#pragma once
// A read-only scan of whole tables for the rows that satisfy a criteria,
// reading some columns of every matching row in the same pass.
//
// ParallelScan splits each table into ranges of rowids and scans them on
// worker threads, each with a read-only connection of its own to the file
// (SQLite's default threading mode allows one connection per thread). The
// rows come back per table in rowid order, as one scan over the table gives
// them, all from one state of the file: a scan during which another
// connection committed is made again. Workers see what is committed in the
// file: a scan while the program's own connection holds an open
// transaction, or of a database without a file, runs on that connection
// instead (ScanOnConnection).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/db/criteria.h"

namespace platform::db {

class Database;

// What to look for in one table.
struct ScanTable {
    QString table;
    CompiledCriteria criteria;  // compiled against the table's columns
    QStringList columns;        // read for every matching row
    // When set: the value of this column of every row whose value another
    // row holds too (under the column's own comparison) is listed as well.
    QString repeatsOf;
    // When set: only the rows whose keyColumn holds one of these texts (as
    // "=" compares it), looked up key by key where an index of the file
    // leads with the column, else found by the ranges. keyColumn must be
    // one of columns.
    QString keyColumn;
    std::shared_ptr<const std::vector<QString>> keys;
    // When set: runs on the scanning thread for every matching row as it is
    // read, before the row is kept (to keep a short text in place of a long
    // one, say).
    std::function<void(std::vector<QVariant>& row)> shape;
};

// What a scan found in one table.
struct ScanHits {
    std::vector<std::int64_t> rowids;           // ascending
    std::vector<std::vector<QVariant>> values;  // per row, the columns asked for
    std::vector<QVariant> repeated;             // values of repeatsOf held twice or more
};

// The file a worker would open for db: empty for a database without a file
// (in memory, temporary) and while db has a transaction open, whose rows no
// other connection sees.
QString ParallelScanFile(const Database& db);

// The scan in the calling thread, on the database's own connection.
std::vector<ScanHits> ScanOnConnection(Database& db, const std::vector<ScanTable>& tables);

class ParallelScan {
public:
    struct Options {
        int threads = 0;             // 0: one per core
        std::int64_t rangeRows = 0;  // rowids per range; 0: from the table's size
        // For tests: runs on the scan's thread after the ranges are planned,
        // before any is scanned, with no lock on the file held.
        std::function<void()> afterPlanning = {};
    };

    ParallelScan(QString file, std::vector<ScanTable> tables, Options options);
    // Cancels what still runs and waits for it.
    ~ParallelScan();
    ParallelScan(const ParallelScan&) = delete;
    ParallelScan& operator=(const ParallelScan&) = delete;

    // Starts the workers and returns at once. onFinished runs once, on a
    // worker thread, when the scan has ended (done, failed or cancelled).
    void Start(std::function<void()> onFinished = {});
    bool Finished() const { return m_finished.load(); }
    // The share of the ranges scanned so far, 0 to 1.
    double Progress() const;
    // Asks the workers to stop after the range each is in.
    void Cancel() { m_cancel.store(true); }
    // Waits for the end of the scan.
    void Wait();
    // After the end: the hits per table, in the order of the tables. Throws
    // the first failure of a worker (a file that cannot be opened read-only
    // among them), or 3000 after a cancel.
    std::vector<ScanHits> Results();
    // After the end: the file's change counter in the state the results
    // were read from (Database::FileVersion of that state).
    std::uint32_t FileVersion() const { return m_fileVersion; }

    // Runs the whole scan in the calling thread's time: Start, Wait, Results.
    std::vector<ScanHits> Run();

private:
    struct Item;
    struct Worker;
    void Coordinate();
    // One scan of the whole file: false when not all of it was read from
    // the state of the file it was planned in.
    bool ScanOnce(std::unique_ptr<std::vector<Item>>& items);
    void Work(std::vector<Item>& items);

    QString m_file;
    std::vector<ScanTable> m_tables;
    Options m_options;
    std::function<void()> m_onFinished;
    std::thread m_coordinator;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_itemsTotal{0};
    std::atomic<int> m_itemsDone{0};
    std::atomic<std::size_t> m_next{0};
    std::unique_ptr<std::vector<Item>> m_items;
    std::vector<bool> m_keys;    // per table: its repeats are counted from the ranges
    std::vector<bool> m_byKeys;  // per table: its rows are looked up key by key
    std::vector<std::exception_ptr> m_failures;  // one slot per worker
    std::exception_ptr m_planFailure;
    std::uint32_t m_fileVersion = 0;
};

}  // namespace platform::db
