// The classification overview (データ分類状況の表示) through its window: from
// the menu command until every category's counts are shown, on the
// generated knowledge bases of 100,000 and 1,000,000 items (5,000 and 50,000
// categories, about 1.5 classifications per item). Next to it, "raw" is
// plain SQLite on one connection and one thread doing the same reads: every
// row of Category (Category_ID, Object_ID), then, for each kind, the count of
// its items that no classification names (NOT EXISTS through the index on
// Category.Object_ID), with none of the program's own work on the rows.
//
//   QT_QPA_PLATFORM=offscreen bench_info [--benchmark_filter=...]
//
// max_stall_ms is the longest time the window's events waited meanwhile (a
// 10 ms timer's largest gap); the limit for the whole is 0.5 s at 1M items.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/globals.h"
#include "info/categorycounts.h"
#include "info/frmCategoryInfo.h"
#include "kb/kbgen.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/forms.h"
#include "support/benchprogram.h"

namespace ui = platform::ui;

namespace {

KbFile gKb100k{"100k", &kLargeKb, {}};
KbFile gKb1M{"1M", &kMillionKb, {}};

frmMainMenu* MainWindow() {
    return ui::Forms::Instance<frmMainMenu>();
}

void OpenOnce(KbFile* kb) {
    if (!gdbData || gdbData->path() != kb->Path()) {
        if (auto* w = ui::Forms::Find(QStringLiteral("frmCategoryInfo"))) w->Unload();
        Settle();
        MainWindow()->OpenChosenFile(kb->Path());
    }
}

void Overview(benchmark::State& state, KbFile* kb) {
    OpenOnce(kb);
    QTimer tick;
    tick.setInterval(10);
    QElapsedTimer clock;
    qint64 last = 0, maxStall = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        maxStall = std::max(maxStall, clock.elapsed() - last);
        last = clock.elapsed();
    });
    int categories = 0;
    for (auto _ : state) {
        clock.start();
        last = 0;
        tick.start();
        MainWindow()->mnuInfoCategory->trigger();
        auto* w =
            qobject_cast<frmCategoryInfo*>(ui::Forms::Find(QStringLiteral("frmCategoryInfo")));
        if (!w || !QTest::qWaitFor([w] { return !w->Counting(); }, 600 * 1000) ||
            !w->Model().Counted()) {
            state.SkipWithError("the overview did not count");
            return;
        }
        tick.stop();
        maxStall = std::max(maxStall, clock.elapsed() - last);
        categories = w->tvwCount->model()->rowCount();
    }
    state.counters["max_stall_ms"] = double(maxStall);
    state.counters["top_rows"] = categories;
}

KindCounts RawUnclassified(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    KindCounts counts{};
    int k = 0;
    for (const char* table : {"Main", "RefDoc", "RefFile"}) {
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table +
                               " AS t WHERE NOT EXISTS (SELECT 1 FROM Category AS o "
                               "WHERE o.Object_ID = t.Object_ID)";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            counts[std::size_t(k)] = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        ++k;
    }
    sqlite3_close(db);
    return counts;
}

// The categories of the main window's tree, in its order.
void AddNodes(const ui::TreeView& tree, const QTreeWidgetItem* item, int parent,
              std::vector<CategoryNode>& nodes) {
    for (int c = 0; c < item->childCount(); ++c) {
        const int index = int(nodes.size());
        nodes.push_back({tree.KeyOf(item->child(c)), parent});
        AddNodes(tree, item->child(c), index, nodes);
    }
}

// The workers' part alone: the counts read from the file.
void Counts(benchmark::State& state, KbFile* kb) {
    OpenOnce(kb);
    std::vector<CategoryNode> nodes;
    const ui::TreeView& tree = *MainWindow()->tvwCategory;
    AddNodes(tree, tree.item(QStringLiteral("CATEGORY")), -1, nodes);
    const std::atomic<bool> cancel{false};
    CategoryCounts counts;
    for (auto _ : state) counts = CountCategories(kb->Path(), nodes, cancel, int(state.range(0)));
    // The unclassified items as raw SQLite counts them.
    if (counts.unclassified != RawUnclassified(kb->Path()))
        state.SkipWithError("the unclassified counts differ from raw SQLite's");
    state.counters["categories"] = double(nodes.size());
}

long long StepAll(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return -1;
    long long n = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            sqlite3_column_text(stmt, c);
            n += sqlite3_column_bytes(stmt, c);
        }
    }
    sqlite3_finalize(stmt);
    return n;
}

void Raw(benchmark::State& state, KbFile* kb) {
    const QString& path = kb->Path();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        StepAll(db, "BEGIN");
        benchmark::DoNotOptimize(StepAll(db, "SELECT Category_ID, Object_ID FROM Category"));
        for (const char* table : {"Main", "RefDoc", "RefFile"}) {
            const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table +
                                   " AS t WHERE NOT EXISTS (SELECT 1 FROM Category AS o "
                                   "WHERE o.Object_ID = t.Object_ID)";
            benchmark::DoNotOptimize(StepAll(db, sql.constData()));
        }
        StepAll(db, "COMMIT");
        sqlite3_close(db);
    }
}

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    const QTemporaryDir folder;
    gstrCurDir = folder.path();
    MainWindow()->Show();
    for (KbFile* kb : {&gKb100k, &gKb1M}) {
        const std::string label = kb->label;
        const int iterations = kb == &gKb1M ? 3 : 5;
        benchmark::RegisterBenchmark(("BM_CategoryOverview/" + label).c_str(), Overview, kb)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(("BM_CategoryCounts/" + label).c_str(), Counts, kb)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations)
            ->ArgName("readers")
            ->Arg(0)
            ->Arg(1)
            ->Arg(4);
        benchmark::RegisterBenchmark(("BM_RawCategoryReads/" + label).c_str(), Raw, kb)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(iterations);
    }
    return program.Run();
}
