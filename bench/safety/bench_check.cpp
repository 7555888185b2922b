// The check of a knowledge base through its window (the menu command until
// the findings are listed), next to what it stands for done by raw SQLite in
// the same run on one thread: PRAGMA integrity_check, then one pass over
// every table reading the columns the check reads (Name and Object_ID of
// the items, both columns of Category_ID, Link and Category). On the
// generated knowledge bases of 100,000 and 1,000,000 items; the RefFile
// folder is empty, so every file item is listed as missing.
//
//   bench_check [--no-1m] [--reps N]

#include <sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "kb/kbgen.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/forms.h"
#include "safety/frmCheck.h"
#include "support/benchprogram.h"

namespace ui = platform::ui;

namespace {

struct Pass {
    const char* table;
    const char* columns;
};
const Pass kPasses[] = {
    {"Main", "Name, Object_ID"},          {"RefDoc", "Name, Object_ID"},
    {"RefFile", "Name, Object_ID"},       {"Link", "Link_Object_ID, Object_ID"},
    {"Category_ID", "Category_ID, Name"}, {"Category", "Category_ID, Object_ID"},
    {"OpenApp", "AppName, Path"},
};

// Steps a statement to its end, touching the text of every column.
long long StepAll(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return -1;
    long long bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            sqlite3_column_text(stmt, c);
            bytes += sqlite3_column_bytes(stmt, c);
        }
    sqlite3_finalize(stmt);
    return bytes;
}

struct RawTimes {
    double integrity = 0;
    double pass = 0;
};

RawTimes Raw(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    RawTimes t;
    QElapsedTimer clock;
    clock.start();
    StepAll(db, "BEGIN");
    StepAll(db, "PRAGMA integrity_check(100)");
    t.integrity = clock.nsecsElapsed() / 1e9;
    clock.restart();
    for (const Pass& p : kPasses) {
        const QByteArray sql = QByteArray("SELECT ") + p.columns + " FROM " + p.table;
        StepAll(db, sql.constData());
    }
    StepAll(db, "COMMIT");
    t.pass = clock.nsecsElapsed() / 1e9;
    sqlite3_close(db);
    return t;
}

// Seconds from the menu command until the window lists the findings.
double Program(frmMainMenu* main, int& findings) {
    QElapsedTimer clock;
    clock.start();
    main->mnuToolCheck->trigger();
    auto* check = qobject_cast<frmCheck*>(ui::Forms::Find(QStringLiteral("frmCheck")));
    if (!check || !QTest::qWaitFor([check] { return !check->Checking(); }, 3600 * 1000)) return -1;
    const double seconds = clock.nsecsElapsed() / 1e9;
    findings = check->Report().Count();
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool RunFile(BenchProgram& program, const char* label, const QString& path, int reps) {
    if (!program.Open(path)) return false;
    auto* main = ui::Forms::Instance<frmMainMenu>();
    std::vector<double> integrity, pass, raw, checked;
    int findings = 0;
    // The first of each warms the file's pages; it is not counted.
    for (int rep = -1; rep < reps; ++rep) {
        const RawTimes r = Raw(path);
        const double p = Program(main, findings);
        if (p < 0) {
            std::fprintf(stderr, "the check did not end\n");
            return false;
        }
        if (rep < 0) continue;
        integrity.push_back(r.integrity);
        pass.push_back(r.pass);
        raw.push_back(r.integrity + r.pass);
        checked.push_back(p);
    }
    const double ratio = Median(checked) / Median(raw);
    std::printf(
        "%-10s %s: raw integrity_check %.3fs + pass %.3fs = %.3fs; check %.3fs; "
        "%.2fx (limit 1.5x), %d findings listed\n",
        label, qPrintable(QFileInfo(path).fileName()), Median(integrity), Median(pass), Median(raw),
        Median(checked), ratio, findings);
    ui::Forms::Find(QStringLiteral("frmCheck"))->Unload();
    Settle();
    return ratio <= 1.5;
}

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    bool million = true;
    int reps = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-1m") == 0) million = false;
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) reps = std::atoi(argv[++i]);
    }
    const QTemporaryDir folder;
    gstrCurDir = folder.path();
    QDir(gstrCurDir).mkpath(QStringLiteral("RefFile"));
    ui::Forms::Instance<frmMainMenu>()->Show();
    std::printf("check: median of %d runs\n", reps);
    bool ok = RunFile(program, "100k",
                      GeneratedKb({.definitions = 50000,
                                   .documents = 40000,
                                   .files = 10000,
                                   .categories = 5000,
                                   .classifications = 150000}),
                      reps);
    if (million)
        ok &= RunFile(program, "1M",
                      GeneratedKb({.definitions = 500000,
                                   .documents = 400000,
                                   .files = 100000,
                                   .categories = 50000,
                                   .classifications = 1500000}),
                      reps);
    return ok ? 0 : 1;
}
