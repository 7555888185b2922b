// Opening a knowledge base and listing it, every list of the main window and
// the tree build, each next to raw SQLite reading the same rows: at 100,000
// items on a file the program made and on one made elsewhere (plain TEXT
// columns, no indexes), and at a million items.
//
//   QT_QPA_PLATFORM=offscreen bench_kb [--benchmark_filter=...]
//
// Peak RSS is the process's: run a case alone (a filter) to read its own.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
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
#include "support/benchprogram.h"

namespace ui = platform::ui;

namespace {

// 100,000 items: half definitions, 40 % documents, 10 % files, one category
// per twenty items, about 1.5 classifications per item.
const KbShape kLarge = kLargeKb;
const KbShape kLargeElsewhere{.definitions = 50000,
                              .documents = 40000,
                              .files = 10000,
                              .categories = 5000,
                              .classifications = 150000,
                              .madeElsewhere = true};
const KbShape kMillion = kMillionKb;
const KbShape kTree5k{.categories = 5000};
const KbShape kTree10k{.categories = 10000};

KbFile gKb100k{"100k", &kLarge, {}};
KbFile gKb100kElsewhere{"100k_elsewhere", &kLargeElsewhere, {}};
KbFile gKb1M{"1M", &kMillion, {}};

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

// How the window fares while a command runs: the longest time its events
// waited (a 10 ms timer, the largest interval between its firings, the
// start and the end of the command included), and when the list first
// painted rows of the command, after it emptied the list (the end of the
// command when it painted none before, as the loop paints it then).
class Responsiveness : public QObject {
public:
    Responsiveness() {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            Stalled();
            SawRows();
        });
        MainWindow()->lsvData->viewport()->installEventFilter(this);
        QObject::connect(MainWindow()->lsvData->model(), &QAbstractItemModel::modelReset, this,
                         [this] {
                             if (MainWindow()->lsvData->model()->rowCount() == 0) m_emptied = true;
                         });
    }
    ~Responsiveness() override { MainWindow()->lsvData->viewport()->removeEventFilter(this); }
    Responsiveness(const Responsiveness&) = delete;
    Responsiveness& operator=(const Responsiveness&) = delete;

    void Start() {
        m_emptied = false;
        m_firstRows = -1;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void Stop() {
        m_timer.stop();
        Stalled();
        if (m_firstRows < 0) m_firstRows = m_clock.elapsed();
        m_firstRowsTotal += double(m_firstRows);
        ++m_runs;
    }
    void Report(benchmark::State& state) const {
        state.counters["max_stall_ms"] = double(m_maxStall);
        state.counters["first_rows_ms"] = m_runs ? m_firstRowsTotal / m_runs : 0.0;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) SawRows();
        return false;
    }

private:
    void Stalled() {
        const qint64 now = m_clock.elapsed();
        m_maxStall = std::max(m_maxStall, now - m_last);
        m_last = now;
    }
    void SawRows() {
        if (m_firstRows < 0 && m_emptied && MainWindow()->lsvData->model()->rowCount() > 0)
            m_firstRows = m_clock.elapsed();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_maxStall = 0;
    qint64 m_firstRows = -1;
    bool m_emptied = false;
    double m_firstRowsTotal = 0;
    int m_runs = 0;
};

// "既存データベース展開(&O)": the open with the tree, then every item listed.
void OpenThroughMenu(const QString& path) {
    gResponder->answerFileDialog(path);
    MainWindow()->mnuFileOpen_Click();
}

void OpenAndListAll(benchmark::State& state, KbFile* kb) {
    const QString& path = kb->Path();
    Responsiveness window;
    for (auto _ : state) {
        window.Start();
        OpenThroughMenu(path);
        window.Stop();
    }
    window.Report(state);
    state.counters["rows"] = MainWindow()->lsvData->Count();
    state.counters["tree_nodes"] = MainWindow()->tvwCategory->Count();
    state.counters["peak_rss_MB"] = PeakRssMb();
}

// The same until the user sees it: the events the open left run and the
// window, with the first screen of the list, is painted. Run under a real X
// server (QT_QPA_PLATFORM=xcb) this is the open as a person waits for it.
void OpenListAndPaint(benchmark::State& state, KbFile* kb) {
    const QString& path = kb->Path();
    Responsiveness window;
    for (auto _ : state) {
        window.Start();
        OpenThroughMenu(path);
        QCoreApplication::processEvents();
        MainWindow()->repaint();
        window.Stop();
    }
    window.Report(state);
    state.counters["rows"] = MainWindow()->lsvData->Count();
}

void OpenDbFileOnly(benchmark::State& state, KbFile* kb) {
    const QString& path = kb->Path();
    for (auto _ : state) benchmark::DoNotOptimize(OpenDbFile(path));
    state.counters["tree_nodes"] = MainWindow()->tvwCategory->Count();
}

// SELECT of every item row, and the categories, as the open reads them.
void RawOpenAndReadAll(benchmark::State& state, KbFile* kb) {
    const QString& path = kb->Path();
    std::size_t rows = 0;
    for (auto _ : state) {
        RawReader raw(path);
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

// One list of the main window: the node selected and the list filled, on
// a file opened once.
void ListNode(benchmark::State& state, KbFile* kb, const char* key) {
    frmMainMenu* main = MainWindow();
    const QString& path = kb->Path();
    if (!gdbData || gdbData->path() != path) OpenDbFile(path);
    for (auto _ : state) {
        main->tvwCategory->Select(QString::fromLatin1(key));
        main->SetDataList();
    }
    state.counters["rows"] = main->lsvData->Count();
}

void RawUnclassifiedDefinitions(benchmark::State& state, KbFile* kb) {
    RawReader raw(kb->Path());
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

// The lists of the main window: a top-level category with its
// sub-categories, the unclassified lists, the undefined definitions, a kind.
const char* const kListedNodes[] = {
    "A", "M_DIV_NOCATEGORY", "R_DIV_NOCATEGORY", "F_DIV_NOCATEGORY", "M_DIV_NODIF", "M_DIV", "DIV"};

void RegisterFileBenchmarks() {
    for (KbFile* kb : {&gKb100k, &gKb100kElsewhere, &gKb1M}) {
        const std::string label = kb->label;
        const int iterations = kb == &gKb1M ? 3 : 5;
        benchmark::RegisterBenchmark(("BM_OpenAndListAll/" + label).c_str(), OpenAndListAll, kb)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(("BM_OpenListAndPaint/" + label).c_str(), OpenListAndPaint, kb)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(("BM_RawOpenAndReadAll/" + label).c_str(), RawOpenAndReadAll,
                                     kb)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        benchmark::RegisterBenchmark(("BM_OpenDbFileOnly/" + label).c_str(), OpenDbFileOnly, kb)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(iterations);
        for (const char* key : kListedNodes)
            benchmark::RegisterBenchmark(("BM_List/" + label + "/" + key).c_str(), ListNode, kb,
                                         key)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(kb == &gKb100k ? 3 : 1);
        // Without an index on the classifications raw SQLite's anti-join
        // is a scan per item: no baseline there.
        if (!kb->shape->madeElsewhere)
            benchmark::RegisterBenchmark(("BM_RawUnclassifiedDefinitions/" + label).c_str(),
                                         RawUnclassifiedDefinitions, kb)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(iterations);
    }
}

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
    BenchProgram program(argc, argv);
    gResponder = &program.responder();
    RegisterFileBenchmarks();
    gTree5k = GeneratedKb(kTree5k);
    gTree10k = GeneratedKb(kTree10k);
    std::fprintf(stderr, "peak RSS before the benchmarks: %.1f MB\n", PeakRssMb());
    MainWindow()->Show();
    const int status = program.Run();
    std::fprintf(stderr, "peak RSS at the end: %.1f MB\n", PeakRssMb());
    return status;
}
