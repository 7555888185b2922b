// The database layer against plain prepared SQLite statements on a generated
// table of 100,000 rows shaped like Main:
//   walk:      a whole-table recordset from MoveFirst to EOF reading fields 0
//              and 1, against a SELECT Name, Object_ID step loop (limit 2x);
//   findfirst: FindFirst "Object_ID ='...'", against the indexed
//              SELECT rowid ... WHERE Object_ID = ? (limit 3x);
//   filter:    the search of the find window (Name or Explanation Like
//              '*text*', folded), against SQLite's own LIKE; for information.
// The ratios are printed after the runs.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

using platform::db::Database;
using platform::db::Recordset;

namespace {

// As the program gives them before main: the filter folds Name and Explanation.
[[maybe_unused]] const bool kFoldedColumnsGiven = [] {
    // The lambda returns a value only so that a namespace-scope constant can hold it, which makes
    // the call run during static initialization.
    platform::db::SetFoldedColumns({QStringLiteral("Name"), QStringLiteral("Explanation")});
    return true;
}();

constexpr int kRows = 100000;

const QString kMain = QStringLiteral(
    "CREATE TABLE Main (Name TEXT(50), Object_ID TEXT(12), Explanation TEXT(255), "
    "CONSTRAINT Main_Index UNIQUE (Object_ID));");

QString ObjectId(int i) {
    // Pads the number to ten digits, so 42 gives M-0000000042: twelve characters, the declared
    // width of Object_ID.
    return QStringLiteral("M-%1").arg(i, 10, 10, QLatin1Char('0'));
}

// Members are destroyed in reverse order, so the recordset and the database go before the
// directory that holds their file. raw is a bare pointer, which main() closes itself.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<Database> db;
    std::shared_ptr<Recordset> main;
    sqlite3* raw = nullptr;  // a plain connection to the same file, opened as ours is
    // ids and criteria run in parallel: criteria[i] searches for ids[i], so both sides of the
    // findfirst pair look up the same rows in the same order.
    std::vector<QString> ids;
    std::vector<QString> criteria;
};

// Benchmark functions receive only their State, so they reach the fixture through this pointer. It
// refers to a local of main(), which must set it and run Build() before any benchmark starts.
Fixture* g = nullptr;

QString RandomText(std::mt19937& rng, int length) {
    static const QString pool = QStringLiteral(
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわを"
        "ん"
        "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲ"
        "ン"
        "日本語資料文献定義分類検索登録削除変更情報管理番号名称説明書類図表構成設計仕様試験結果報告"
        "ｱｲｳｴｵｶｷｸｹｺ０１２３４５ＡＢＣＤabcdeXYZ　、。・「」");
    // Both bounds of this distribution are inclusive, hence size() - 1. Each character of the pool
    // is a single UTF-16 unit, so a pick never splits one.
    std::uniform_int_distribution<qsizetype> pick(0, pool.size() - 1);
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i) s += pool[pick(rng)];
    return s;
}

// Writes the table through a first database object, drops that, then opens the finished file
// twice: once through the database layer and once with plain SQLite. The lookup keys are drawn
// last.
void Build(Fixture& f) {
    f.path = f.dir.filePath(QStringLiteral("bench.mdb"));
    {
        auto db = Database::Create(f.path, QStringLiteral(";LANGID=0x0411;CP=932;COUNTRY=0"));
        db->Execute(kMain);
        // A fixed seed gives the same table on each run with the same standard library. Adding or
        // reordering draws in the loop below changes all the rows that follow.
        std::mt19937 rng(20240601);
        std::uniform_int_distribution<int> nameLength(4, 20), explanationLength(180, 220);
        sqlite3* h = db->handle();
        // Without an explicit transaction SQLite would commit each of the 100,000 inserts on its
        // own.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO Main (Name, Object_ID, Explanation) VALUES (?, ?, ?)",
                           -1, &insert, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray name = RandomText(rng, nameLength(rng)).toUtf8();
            const QByteArray id = ObjectId(i).toUtf8();
            const QByteArray explanation = RandomText(rng, explanationLength(rng)).toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on
            // how long the byte array lives. The length is in UTF-8 bytes, not characters.
            sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, explanation.constData(), int(explanation.size()),
                              SQLITE_TRANSIENT);
            // A failed insert, such as a duplicate Object_ID against the UNIQUE constraint, ends
            // the program, since kRows must be the true row count for the figures below.
            if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
            // A statement that has been stepped must be reset before it accepts new bindings.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    f.db = Database::Open(f.path);
    f.main = f.db->OpenRecordset(QStringLiteral("Main"));
    // NOMUTEX leaves out the lock on the connection, so this handle must not be used by two
    // threads at once.
    if (sqlite3_open_v2(QFile::encodeName(f.path).constData(), &f.raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        std::abort();
    // A generator of its own keeps the choice of lookup rows independent of how many draws the
    // table took. Rows may repeat, but each lies in 0 to kRows - 1 and so exists: a lookup without
    // a match is an error.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> row(0, kRows - 1);
    // The count is a power of two because the findfirst benchmarks wrap their index with & 4095:
    // 4095 is followed by 0. Change the count and both masks together.
    for (int i = 0; i < 4096; ++i) {
        f.ids.push_back(ObjectId(row(rng)));
        f.criteria.push_back(QStringLiteral("Object_ID ='") + f.ids.back() + QLatin1Char('\''));
    }
}

// --- walk -------------------------------------------------------------------

void BM_Walk_Recordset(benchmark::State& state) {
    Recordset& rs = *g->main;
    for (auto _ : state) {
        qsizetype chars = 0;
        // The previous iteration left the shared recordset at EOF, so each pass must begin with
        // MoveFirst.
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            const QString name = rs.Value(0).toString();
            const QString id = rs.Value(1).toString();
            chars += name.size() + id.size();
        }
        // Makes the sum count as used, so that the compiler cannot drop the reads that produced
        // it.
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Prepares the statement once, outside the timed loop, and builds the same two QStrings per row as
// the recordset walk, so the ratio compares reading and not text conversion.
void BM_Walk_Raw(benchmark::State& state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(g->raw, "SELECT Name, Object_ID FROM Main", -1, &stmt, nullptr);
    for (auto _ : state) {
        qsizetype chars = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The pointer from sqlite3_column_text is valid only until the next step or reset;
            // fromUtf8 copies the text before that.
            const QString name =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                  sqlite3_column_bytes(stmt, 0));
            const QString id =
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                                  sqlite3_column_bytes(stmt, 1));
            chars += name.size() + id.size();
        }
        // Rewinds the statement for the next iteration and ends its read of the file.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// --- find first -------------------------------------------------------------

void BM_FindFirst_Recordset(benchmark::State& state) {
    Recordset& rs = *g->main;
    std::size_t i = 0;
    for (auto _ : state) {
        rs.FindFirst(g->criteria[i++ & 4095]);
        if (rs.NoMatch()) state.SkipWithError("no match");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FindFirst_Raw(benchmark::State& state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(g->raw, "SELECT rowid FROM Main WHERE Object_ID = ?", -1, &stmt, nullptr);
    std::size_t i = 0;
    for (auto _ : state) {
        const QString& id = g->ids[i++ & 4095];
        // The length is in bytes, two for each UTF-16 unit: a twelve-character id passes 24.
        sqlite3_bind_text16(stmt, 1, id.utf16(), int(id.size() * 2), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_ROW) state.SkipWithError("no match");
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(state.iterations());
}

// --- filter (information only) ----------------------------------------------

void BM_Filter_Recordset(benchmark::State& state) {
    Recordset& rs = *g->main;
    long found = 0;
    for (auto _ : state) {
        // The filter is set on the shared recordset and stays there; the matching rows are counted
        // on a second recordset opened from it in each iteration.
        rs.SetFilter(QStringLiteral("Name Like '*資料*' OR Explanation Like '*資料*'"));
        found = rs.OpenRecordset()->RecordCount();
    }
    state.counters["rows"] = double(found);
}

void BM_Filter_Raw(benchmark::State& state) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        g->raw, "SELECT rowid FROM Main WHERE Name LIKE ?1 OR Explanation LIKE ?1 ORDER BY rowid",
        -1, &stmt, nullptr);
    long found = 0;
    for (auto _ : state) {
        // Both uses of ?1 take this one binding. SQLITE_STATIC is enough because a literal
        // outlives the statement. SQLite's built-in LIKE ignores case for ASCII letters only, so
        // it does less folding than the filter it stands beside.
        sqlite3_bind_text(stmt, 1, "%資料%", -1, SQLITE_STATIC);
        std::vector<std::int64_t> rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_reset(stmt);
        found = long(rows.size());
    }
    sqlite3_finalize(stmt);
    state.counters["rows"] = double(found);
}

// The function names registered here are the keys main() looks up in its pairs table. After a
// rename in one place only, the pair is skipped without a message.
BENCHMARK(BM_Walk_Recordset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindFirst_Recordset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindFirst_Raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Filter_Recordset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Raw)->Unit(benchmark::kMillisecond);

// The console output, and the real time of each run kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores the times under the bare function name, which stays the same when options such as
    // repetitions add to the printed name, then passes the runs on so that the usual table still
    // appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        // A single run, or the mean of repetitions when there are some.
        for (const Run& r : runs) {
            // A run ended by SkipWithError leaves no time behind, so its pair gets no ratio.
            if (r.error_occurred) continue;
            // With five repetitions each single run carries repetitions = 5 and is passed over
            // here; the aggregate named "mean" is stored instead.
            if (r.run_type == Run::RT_Iteration && r.repetitions <= 1)
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "mean")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

// Returns 1 for an unknown argument or when a limited ratio is over its limit, so a script can use
// the exit status as the verdict.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Fixture fixture;
    g = &fixture;
    Build(fixture);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Units differ per benchmark, but each pair shares its unit.
    const struct {
        const char* what;
        const char* ours;
        const char* raw;
        // Zero means no limit: the ratio is printed but cannot change the exit status.
        double limit;
    } pairs[] = {
        {"walk", "BM_Walk_Recordset", "BM_Walk_Raw", 2.0},
        {"findfirst", "BM_FindFirst_Recordset", "BM_FindFirst_Raw", 3.0},
        {"filter", "BM_Filter_Recordset", "BM_Filter_Raw", 0.0},
    };
    int over = 0;
    std::printf("\n");
    for (const auto& p : pairs) {
        const auto a = reporter.times.find(p.ours), b = reporter.times.find(p.raw);
        // A pair with a missing side, for example after --benchmark_filter, is skipped and does
        // not count as over. The last test keeps the division below from a zero divisor.
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) continue;
        const double ratio = a->second / b->second;
        if (p.limit > 0) {
            // Compares the unrounded ratio, so 2.004 against 2.0 prints as 2.00x and still reads
            // OVER.
            const bool ok = ratio <= p.limit;
            over += ok ? 0 : 1;
            std::printf("ratio %-10s %.2fx  (limit %.1fx) %s\n", p.what, ratio, p.limit,
                        ok ? "ok" : "OVER");
        } else {
            std::printf("ratio %-10s %.2fx  (information)\n", p.what, ratio);
        }
    }
    // The connections are closed while the temporary directory still exists; the fixture removes
    // it when main() returns. The recordset is released before the database it came from.
    sqlite3_close(fixture.raw);
    fixture.main.reset();
    fixture.db.reset();
    return over == 0 ? 0 : 1;
}
