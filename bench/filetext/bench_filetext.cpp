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
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "filetext/filetext.h"
#include "filetext/textindex.h"
#include "platform/db/textstore.h"
#include "support/benchprogram.h"

namespace {

constexpr int kFiles = 10000;
constexpr int kCharsPerFile = 17000;  // about 50 KB of UTF-8
constexpr int kCharsPerPage = 1700;

// Words the text is drawn from: the common one often, the one-character
// one in some files, the rare one planted in a few.
const QString kCommon = QStringLiteral("会議");
const QString kOneCharacter = QStringLiteral("鯨");
const QString kRare = QStringLiteral("鯱鉾");

QString IndexPath() {
    const QString dir = QStringLiteral(LORIVEX_BENCH_KB_DIR);
    QDir().mkpath(dir);
    return TextIndexPathOf(dir + QStringLiteral("/filetext-10000.mdb"));
}

QString GeneratedText(std::mt19937& random, bool withWhale, int rareAt) {
    static const QStringList words = {
        QStringLiteral("知識"),   QStringLiteral("ベース"),   QStringLiteral("は"),
        QStringLiteral("定義"),   QStringLiteral("と"),       QStringLiteral("文献"),
        QStringLiteral("を"),     QStringLiteral("結び付け"), QStringLiteral("て"),
        QStringLiteral("保存"),   QStringLiteral("する"),     QStringLiteral("。"),
        QStringLiteral("分類"),   QStringLiteral("の"),       QStringLiteral("階層"),
        QStringLiteral("資料"),   QStringLiteral("が"),       QStringLiteral("見つかる"),
        QStringLiteral("研究"),   QStringLiteral("報告"),     QStringLiteral("、"),
        QStringLiteral("契約書"), QStringLiteral("に"),       QStringLiteral("関する"),
        QStringLiteral("説明"),   QStringLiteral("東京"),     QStringLiteral("大阪"),
        QStringLiteral("データ"), QStringLiteral("システム"), QStringLiteral("設計"),
        QStringLiteral("画面"),   QStringLiteral("検索"),     QStringLiteral("結果"),
        QStringLiteral("年度"),   QStringLiteral("予算"),     QStringLiteral("計画"),
        QStringLiteral("ページ"), QStringLiteral("表"),       QStringLiteral("図"),
        QStringLiteral("2024"),   QStringLiteral("lorivex"),  QStringLiteral(" ")};
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> common(0, 199);
    std::uniform_int_distribution<int> whale(0, 999);
    QString text;
    text.reserve(kCharsPerFile + 16);
    while (text.size() < kCharsPerFile) {
        if (common(random) == 0) text += kCommon;
        if (withWhale && whale(random) == 0) text += kOneCharacter;
        if (rareAt >= 0 && text.size() >= rareAt) {
            text += kRare;
            rareAt = -1;
        }
        text += words[pick(random)];
    }
    return text;
}

void GenerateIndex(const QString& path) {
    if (QFileInfo::exists(path)) return;
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    {
        auto store = platform::db::TextStore::Open(part, kTextIndexMark);
        std::mt19937 random(20270104);
        std::uniform_int_distribution<int> at(0, kCharsPerFile - 1);
        platform::db::TextStore::Batch batch;
        for (int i = 0; i < kFiles; ++i) {
            const bool paged = i % 3 == 0;
            const int rareAt = i % 2000 == 777 ? at(random) : -1;  // five files
            const QString text = GeneratedText(random, i % 10 == 0, rareAt);
            platform::db::StoredDocument d;
            d.name =
                QStringLiteral("file-%1.%2").arg(i, 5, 10, QChar(u'0')).arg(paged ? "pdf" : "txt");
            d.size = text.size() * 3;
            d.modified = 1700000000000 + i;
            d.sha256 = QByteArray::number(i);
            d.paged = paged;
            QStringList pages;
            if (paged)
                for (qsizetype p = 0; p < text.size(); p += kCharsPerPage)
                    pages << text.mid(p, kCharsPerPage);
            else
                pages << text;
            batch.put.emplace_back(std::move(d), std::move(pages));
            if (batch.put.size() == 200) {
                store->Write(batch);
                batch = {};
            }
        }
        store->Write(batch);
    }
    QFile::rename(part, path);
}

// The files whose pages hold the word's bytes, through raw SQLite.
std::set<std::int64_t> RawScan(const QString& path, const QString& word, std::int64_t first,
                               std::int64_t last, bool mapped = false) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the index");
    if (mapped) sqlite3_exec(db, "PRAGMA mmap_size = 4294967296", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT Document, Text FROM Page WHERE rowid BETWEEN ?1 AND ?2", -1,
                       &stmt, nullptr);
    sqlite3_bind_int64(stmt, 1, first);
    sqlite3_bind_int64(stmt, 2, last);
    const QByteArray needle = word.toUtf8();
    const std::string_view pattern(needle.constData(), std::size_t(needle.size()));
    std::set<std::int64_t> hits;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
        const std::string_view page(text, std::size_t(sqlite3_column_bytes(stmt, 1)));
        if (page.find(pattern) != std::string_view::npos)
            hits.insert(sqlite3_column_int64(stmt, 0));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return hits;
}

std::int64_t PageRows(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT max(rowid) FROM Page", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const std::int64_t n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

std::size_t RawAllCores(const QString& path, const QString& word) {
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    const std::int64_t rows = PageRows(path);
    const std::int64_t step = rows / threads + 1;
    std::vector<std::set<std::int64_t>> parts(static_cast<std::size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back(
            [&, t] { parts[std::size_t(t)] = RawScan(path, word, t * step + 1, (t + 1) * step); });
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
    const std::size_t raw = RawScan(path, word, 0, PageRows(path)).size();
    state.counters["hits"] = double(hits);
    if (hits != raw) state.SkipWithError("the hits differ from the raw scan's");
}

void BM_Raw1Thread(benchmark::State& state) {
    const QString path = IndexPath();
    const QString& word = Word(int(state.range(0)));
    const std::int64_t rows = PageRows(path);
    std::size_t hits = 0;
    for (auto _ : state) hits = RawScan(path, word, 0, rows).size();
    state.counters["hits"] = double(hits);
}

void BM_Raw1ThreadMapped(benchmark::State& state) {
    const QString path = IndexPath();
    const QString& word = Word(int(state.range(0)));
    const std::int64_t rows = PageRows(path);
    std::size_t hits = 0;
    for (auto _ : state) hits = RawScan(path, word, 0, rows, true).size();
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
