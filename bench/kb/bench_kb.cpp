// Opening a knowledge base of 100,000 items and listing it, the unclassified
// list and the tree build, each next to raw SQLite reading the same rows.
//
//   QT_QPA_PLATFORM=offscreen bench_kb [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

#include "app/globals.h"
#include "db/dbfile.h"
#include "db/tree.h"
#include "kb/kbgen.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"

namespace ui = platform::ui;

namespace {

const KbShape kLarge{.definitions = 50000,
                     .documents = 40000,
                     .files = 10000,
                     .categories = 5000,
                     .classifications = 150000};
const KbShape kTree5k{.categories = 5000};
const KbShape kTree10k{.categories = 10000};

QString gLargeKb;
QString gTree5k;
QString gTree10k;
ui::Responder* gResponder = nullptr;

frmMainMenu* MainWindow() {
    return ui::Forms::Instance<frmMainMenu>();
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The rows a raw reader gets, as the texts the list holds.
class RawReader {
public:
    explicit RawReader(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~RawReader() { sqlite3_close(m_db); }
    std::size_t Read(const char* sql, std::vector<std::pair<QString, QString>>& rows) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        const std::size_t before = rows.size();
        while (sqlite3_step(stmt) == SQLITE_ROW)
            rows.emplace_back(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
        sqlite3_finalize(stmt);
        return rows.size() - before;
    }

private:
    sqlite3* m_db = nullptr;
};

// "既存データベース展開(&O)": the open with the tree, then every item listed.
void OpenThroughMenu(const QString& path) {
    gResponder->answerFileDialog(path);
    MainWindow()->mnuFileOpen_Click();
}

void BM_OpenAndListAll(benchmark::State& state) {
    for (auto _ : state) OpenThroughMenu(gLargeKb);
    state.counters["rows"] = MainWindow()->lsvData->Count();
    state.counters["tree_nodes"] = MainWindow()->tvwCategory->Count();
    state.counters["peak_rss_MB"] = PeakRssMb();
}
BENCHMARK(BM_OpenAndListAll)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenDbFileOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(OpenDbFile(gLargeKb));
    state.counters["tree_nodes"] = MainWindow()->tvwCategory->Count();
}
BENCHMARK(BM_OpenDbFileOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RawOpenAndReadAll(benchmark::State& state) {
    std::size_t rows = 0;
    for (auto _ : state) {
        RawReader raw(gLargeKb);
        std::vector<std::pair<QString, QString>> items, categories;
        raw.Read("SELECT Name, Object_ID FROM Main ORDER BY rowid", items);
        raw.Read("SELECT Name, Object_ID FROM RefDoc ORDER BY rowid", items);
        raw.Read("SELECT Name, Object_ID FROM RefFile ORDER BY rowid", items);
        raw.Read("SELECT Category_ID, Name FROM Category_ID ORDER BY Category_ID", categories);
        rows = items.size();
        benchmark::DoNotOptimize(categories.data());
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RawOpenAndReadAll)->Unit(benchmark::kMillisecond);

void BM_ListUnclassifiedDefinitions(benchmark::State& state) {
    frmMainMenu* main = MainWindow();
    if (!gdbData || gdbData->path() != gLargeKb) OpenDbFile(gLargeKb);
    for (auto _ : state) {
        main->tvwCategory->Select(QStringLiteral("M_DIV_NOCATEGORY"));
        main->SetDataList();
    }
    state.counters["rows"] = main->lsvData->Count();
}
BENCHMARK(BM_ListUnclassifiedDefinitions)->Unit(benchmark::kMillisecond);

void BM_RawUnclassifiedDefinitions(benchmark::State& state) {
    RawReader raw(gLargeKb);
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<std::pair<QString, QString>> items;
        rows = raw.Read(
            "SELECT Name, Object_ID FROM Main m WHERE NOT EXISTS "
            "(SELECT 1 FROM Category c WHERE c.Object_ID = m.Object_ID) ORDER BY rowid",
            items);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RawUnclassifiedDefinitions)->Unit(benchmark::kMillisecond);

// The tree alone, from an open file holding only categories.
void BM_CreateCategoryTree(benchmark::State& state) {
    const QString& path = state.range(0) == 5000 ? gTree5k : gTree10k;
    OpenDbFile(path);
    for (auto _ : state) CreateCategoryTree();
    state.counters["tree_nodes"] = MainWindow()->tvwCategory->Count();
}
BENCHMARK(BM_CreateCategoryTree)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir stateHome;
    qputenv("XDG_STATE_HOME", stateHome.path().toUtf8());
    QApplication app(argc, argv);
    ui::SetApplicationTitle(QStringLiteral("LORIVEX"));
    ui::Responder responder;
    gResponder = &responder;
    ui::Responder::setFailureHook(
        [](const QString& problem) { std::fprintf(stderr, "box: %s\n", qPrintable(problem)); });

    benchmark::Initialize(&argc, argv);
    gLargeKb = GeneratedKb(kLarge);
    gTree5k = GeneratedKb(kTree5k);
    gTree10k = GeneratedKb(kTree10k);
    std::fprintf(stderr, "peak RSS before the benchmarks: %.1f MB\n", PeakRssMb());
    MainWindow()->Show();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fprintf(stderr, "peak RSS at the end: %.1f MB\n", PeakRssMb());
    ui::Forms::DestroyAll();
    return 0;
}
