#pragma once
// Copies of a database file taken while it is in use, through SQLite's online
// backup API, and their verification. Each function opens connections of its
// own, so that it can run on a worker thread while the file's own connection
// stays on the interface's thread.

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <vector>

namespace platform::db {

// How far a copy is, in pages; written by the copying thread, read by any.
struct CopyProgress {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
};

// What the source held at the moment of the copy, read in the read
// transaction the copy ran in: the row count of each table asked for (-1 for
// a table the file lacks) and the texts of one column, in rowid order.
struct CopyFacts {
    std::vector<std::int64_t> counts;
    QStringList texts;
};

struct CopyRequest {
    QStringList countTables;
    QString listTable;  // empty: no texts
    QString listColumn;
};

// Copies the database at `source` into the new file `target` (which must not
// exist) and syncs it. A failure (a full disk, a source that cannot be read)
// removes what was written and is thrown. Each step of the copy is a write
// for the faults seam.
CopyFacts CopyDatabase(const QString& source, const QString& target, const CopyRequest& request,
                       CopyProgress* progress = nullptr);

// Opens the copy read-only: fails unless PRAGMA quick_check says ok and each
// table holds the expected number of rows.
void VerifyCopy(const QString& target, const QStringList& tables,
                const std::vector<std::int64_t>& counts);

// Replaces the whole content of the existing database `target` by that of
// `source`, in one write transaction of `target`: a kill leaves it wholly as
// it was or wholly restored.
void RestoreDatabase(const QString& source, const QString& target,
                     CopyProgress* progress = nullptr);

// The row counts of the tables in a file, read-only (-1 for a missing table).
std::vector<std::int64_t> CountRows(const QString& path, const QStringList& tables);

// True when the file is there but SQLite cannot read it as a database: a
// header that is not SQLite's, or a schema it reports as corrupt. An empty
// file or a missing one is not damaged.
bool IsDamaged(const QString& path);

}  // namespace platform::db
