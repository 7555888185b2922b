// The search of the stored files' texts (FindInFileTexts) on a text index of
// 10,000 files, about 500 MB of random Japanese text (a third of them PDF-like
// with pages of about 5 KB), for a rare word, a common word and a
// one-character word, next to two raw scans of the same texts in the same
// run:
//
//   raw_1_thread:  one thread and one connection reading every page's text
//                  in rowid order (sqlite3_column_text, no QString) and
//                  looking for the word's UTF-8 bytes in it with
//                  std::string_view::find; the generated text is its own
//                  folding (no letters to fold), so no folding is done;
//   raw_1_thread_mapped: the same, the file read through SQLite's memory
//                  mapping (PRAGMA mmap_size), as the program's search reads;
//   raw_all_cores: raw_1_thread's work split into rowid ranges over one
//                  thread and connection per core.
//
// Each raw scan counts the files with a hit; the program's hits are checked
// against that count. The index is generated once, seeded, into the build
// folder's kb/ (about 30 s).

#include <benchmark/benchmark.h>

#include <QDir>
#include <algorithm>
#include <cstdio>
#include <set>
#include <thread>
#include <vector>

#include "filetext/filetext.h"
#include "kb/textindexgen.h"
#include "support/benchprogram.h"

namespace {

constexpr int kFiles = 10000;

const QString& kCommon = kTextCommonWord;
const QString& kOneCharacter = kTextOneCharacterWord;
const QString& kRare = kTextRareWord;

QString IndexPath() {
    const QString dir = QStringLiteral(LORIVEX_BENCH_KB_DIR);
    QDir().mkpath(dir);
    return TextIndexPathOf(dir + QStringLiteral("/filetext-10000.mdb"));
}

// A third of the files PDF-like, with pages; the rare word in five.
void GenerateIndex(const QString& path) {
    QStringList names;
    for (int i = 0; i < kFiles; ++i)
        names << QStringLiteral("file-%1.%2")
                     .arg(i, 5, 10, QChar(u'0'))
                     .arg(i % 3 == 0 ? "pdf" : "txt");
    GenerateTextIndex(path, names, 2000);
}

std::size_t RawAllCores(const QString& path, const QString& word) {
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::int64_t rows = TextIndexPageRows(path);
    const std::int64_t step = rows / threads + 1;
    std::vector<std::set<std::int64_t>> parts(static_cast<std::size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            parts[std::size_t(t)] = RawFindInTextIndex(path, word, t * step + 1, (t + 1) * step);
        });
    for (std::thread& t : running) t.join();
    std::set<std::int64_t> all;
    for (const auto& p : parts) all.insert(p.begin(), p.end());
    return all.size();
}

const QString& Word(int which) {
    static const QString words[] = {kRare, kCommon, kOneCharacter};
    return words[which];
}

void BM_FindInFileTexts(benchmark::State& state) {
    const QString path = IndexPath();
    const QString& word = Word(int(state.range(0)));
    const std::atomic<bool> never{false};
    std::size_t hits = 0;
    for (auto _ : state) hits = FindInFileTexts(path, word, {}, never).size();
    const std::size_t raw = RawFindInTextIndex(path, word, 0, TextIndexPageRows(path)).size();
    state.counters["hits"] = double(hits);
    if (hits != raw) state.SkipWithError("the hits differ from the raw scan's");
}

void BM_Raw1Thread(benchmark::State& state) {
    const QString path = IndexPath();
    const QString& word = Word(int(state.range(0)));
    const std::int64_t rows = TextIndexPageRows(path);
    std::size_t hits = 0;
    for (auto _ : state) hits = RawFindInTextIndex(path, word, 0, rows).size();
    state.counters["hits"] = double(hits);
}

void BM_Raw1ThreadMapped(benchmark::State& state) {
    const QString path = IndexPath();
    const QString& word = Word(int(state.range(0)));
    const std::int64_t rows = TextIndexPageRows(path);
    std::size_t hits = 0;
    for (auto _ : state) hits = RawFindInTextIndex(path, word, 0, rows, true).size();
    state.counters["hits"] = double(hits);
}

void BM_RawAllCores(benchmark::State& state) {
    const QString path = IndexPath();
    const QString& word = Word(int(state.range(0)));
    std::size_t hits = 0;
    for (auto _ : state) hits = RawAllCores(path, word);
    state.counters["hits"] = double(hits);
}

// 0: the rare word, 1: the common word, 2: the one-character word.
BENCHMARK(BM_FindInFileTexts)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Raw1Thread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Raw1ThreadMapped)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawAllCores)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    std::printf(
        "raw_1_thread: one thread, one connection, every page's UTF-8 text searched with "
        "std::string_view::find (the text is its own folding); raw_1_thread_mapped: the same "
        "through SQLite's memory mapping; raw_all_cores: raw_1_thread in rowid ranges, one thread "
        "per core. Words: 0 rare (%s), 1 common (%s), 2 one character (%s).\n",
        qPrintable(kRare), qPrintable(kCommon), qPrintable(kOneCharacter));
    GenerateIndex(IndexPath());
    return program.Run();
}
