// A backup of the knowledge base open in the main window, on the generated
// 100,000-item file (and with --1m the 1,000,000-item one), side by side in
// the same run with:
//  - copy: the online backup API's copy of the open file into a new file
//    (in one read transaction of the source: the seven row counts, then the
//    pages, then one sync), against a plain copy of the same file (read,
//    write, fsync: platform::CopyToNewFile); the removal of the previous
//    copy is left out of both. copy/counts is the part of the first that
//    the seven counts take;
//  - verify: the program's verification of that copy (opened read-only,
//    PRAGMA quick_check, the seven row counts compared), against raw SQLite
//    on the same copy: a read-only open, PRAGMA quick_check and the seven
//    SELECT count(*), each in a statement of its own;
//  - command: the whole backup as the menu makes it (copy, verification,
//    manifest, rotation).
//
//   QT_QPA_PLATFORM=offscreen bench_backup [--1m] [--benchmark_filter=...]

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/globals.h"
#include "kb/kbgen.h"
#include "platform/db/backup.h"
#include "platform/files.h"
#include "safety/backups.h"
#include "support/benchprogram.h"

namespace db = platform::db;

namespace {

const KbShape kLarge = kLargeKb;
const KbShape kMillion = kMillionKb;

QString Target() {
    return gdbData->path() + QStringLiteral(".bench-copy");
}

void RemoveTarget() {
    QFile::remove(Target());
    QFile::remove(Target() + QStringLiteral("-journal"));
}

const db::CopyRequest& Request() {
    static const db::CopyRequest request{kBackupTables, QString(), QString()};
    return request;
}

// Dropping the previous copy's pages costs the kernel as much as a fifth of
// a copy: the same for both sides, it is kept out of both.
void RemoveUntimed(benchmark::State& state) {
    state.PauseTiming();
    RemoveTarget();
    state.ResumeTiming();
}

void BM_Copy_Backup(benchmark::State& state) {
    for (auto _ : state) {
        RemoveUntimed(state);
        db::CopyDatabase(gdbData->path(), Target(), Request());
    }
    RemoveTarget();
}

void BM_Copy_PlainFile(benchmark::State& state) {
    for (auto _ : state) {
        RemoveUntimed(state);
        platform::CopyToNewFile(gdbData->path(), Target());
    }
    RemoveTarget();
}

void BM_Copy_Counts(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(db::CountRows(gdbData->path(), kBackupTables));
}

void BM_Verify_Program(benchmark::State& state) {
    RemoveTarget();
    const db::CopyFacts facts = db::CopyDatabase(gdbData->path(), Target(), Request());
    for (auto _ : state) db::VerifyCopy(Target(), kBackupTables, facts.counts);
    RemoveTarget();
}

void BM_Verify_RawSqlite(benchmark::State& state) {
    RemoveTarget();
    db::CopyDatabase(gdbData->path(), Target(), Request());
    for (auto _ : state) {
        sqlite3* raw = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(Target()).constData(), &raw, SQLITE_OPEN_READONLY,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the copy");
        std::int64_t rows = 0;
        const auto each = [](void* sum, int, char** values, char**) {
            if (values[0] && std::strcmp(values[0], "ok") != 0)
                *static_cast<std::int64_t*>(sum) += std::atoll(values[0]);
            return 0;
        };
        sqlite3_exec(raw, "PRAGMA quick_check", each, &rows, nullptr);
        for (const QString& table : kBackupTables)
            sqlite3_exec(
                raw, QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table).toUtf8().constData(),
                each, &rows, nullptr);
        sqlite3_close(raw);
        benchmark::DoNotOptimize(rows);
    }
    RemoveTarget();
}

void BM_Command_MakeBackup(benchmark::State& state) {
    for (auto _ : state) {
        const QString made = MakeBackup(BackupReason::Automatic);
        if (made.isEmpty()) state.SkipWithError("the backup failed");
    }
    QDir(BackupFolderOf(gdbData->path())).removeRecursively();
}

void Register(const char* size) {
    using Fn = void (*)(benchmark::State&);
    const std::pair<const char*, Fn> cases[] = {{"copy/backup_api", BM_Copy_Backup},
                                                {"copy/plain_file", BM_Copy_PlainFile},
                                                {"copy/counts", BM_Copy_Counts},
                                                {"verify/program", BM_Verify_Program},
                                                {"verify/raw_sqlite", BM_Verify_RawSqlite},
                                                {"command/make_backup", BM_Command_MakeBackup}};
    for (const auto& [name, fn] : cases)
        benchmark::RegisterBenchmark((std::string(name) + "/" + size).c_str(), fn)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
}

}  // namespace

int main(int argc, char** argv) {
    bool million = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--1m") == 0) {
            million = true;
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
        }
    BenchProgram program(argc, argv);
    // The backups land beside the generated files, not in the current folder.
    gstrCurDir = QFileInfo(GeneratedKb(kLarge)).path();
    const QString path = GeneratedKb(million ? kMillion : kLarge);
    if (!program.Open(path)) return 1;
    Register(million ? "1m" : "100k");
    return program.Run();
}
