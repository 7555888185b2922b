// Reading the text inside files through the reading process, under its
// limits: served (a Reader per thread, one lorivex-extract process kept from
// file to file, as the program reads) and one-shot (ExtractIsolated: one
// process per file), next to Poppler's own `pdftotext`, one process per
// file, on the same PDFs in the same run. "raw" here is pdftotext: the same
// library's text without our process limits, framing and decoding.
//
//   bench_extract [--files=N] [benchmark flags]
//
// The files are generated once into the build folder (extract/), seeded: a
// 300-page PDF of Japanese text, and 10,000 mixed files (PDF, DOCX, XLSX,
// ODT, plain text in UTF-8, CP932, EUC-JP, ISO-2022-JP and UTF-16, HTML).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "docfiles.h"
#include "platform/extract/extract.h"

namespace ex = platform::extract;

namespace {

// Also the page count that Book demands from every read. The file name is fixed and an existing
// file is reused, so after changing this number delete book-300.pdf, or the old one is read and
// reported as not read.
constexpr int kBookPages = 300;
// The marker in the mixed folder does not record this number, so a change takes effect on disk
// only once that folder or its .complete file is deleted.
constexpr int kMixedFiles = 10000;
// Lowered by --files in main before the benchmarks run. It limits the files read, not the files
// made: the set on disk always has kMixedFiles, and a larger value changes nothing.
int filesToRead = kMixedFiles;

// Realistic Japanese prose: words of a working vocabulary, particles and
// punctuation, in sentences of varying length.
class Prose {
public:
    // std::mt19937 gives the same sequence for the same seed on every platform. All draws, Next()
    // included, come from this one engine, so one draw more or less changes everything generated
    // after it.
    explicit Prose(std::uint32_t seed) : m_random(seed) {}
    // Joins 3 to 8 pairs of noun and particle, then a last noun and an ending. A first draw with
    // remainder 4 gives 3 + 4 = 7 pairs, and so 1 + 2 * 7 + 2 = 17 draws for the sentence.
    QString Sentence() {
        // Adjacent literals are joined before the split, so each one but the last must end in a
        // space; without it two words would melt into one, and a space after the last would add an
        // empty word.
        static const QStringList nouns = QStringLiteral(
                                             "会議 資料 契約 条件 開発 計画 予算 担当者 顧客 "
                                             "報告書 品質 管理 製品 価格 市場 調査 "
                                             "結果 分析 設計 仕様 試験 工程 期限 責任 改善 提案 "
                                             "問題 原因 対策 方針 目標 実績 売上 "
                                             "在庫 発注 納品 請求 支払 取引 関係 部門 組織 人事 "
                                             "評価 研修 制度 規則 手続 申請 承認 "
                                             "東京 大阪 名古屋 福岡 札幌 技術 情報 システム データ "
                                             "ネットワーク サーバー セキュリティ")
                                             .split(QLatin1Char(' '));
        static const QStringList particles =
            QStringLiteral("は が を に で と の も から まで へ より").split(QLatin1Char(' '));
        static const QStringList endings =
            QStringLiteral(
                "である。 です。 ました。 について検討する。 を確認した。 が必要だ。 "
                "を行う予定です。 に関する報告。 となっている。 を見直す。")
                .split(QLatin1Char(' '));
        QString s;
        const int words = 3 + static_cast<int>(m_random() % 6);
        for (int i = 0; i < words; ++i)
            s += nouns[m_random() % nouns.size()] + particles[m_random() % particles.size()];
        return s + nouns[m_random() % nouns.size()] + endings[m_random() % endings.size()];
    }
    QString Paragraph(int sentences) {
        QString p;
        for (int i = 0; i < sentences; ++i) p += Sentence();
        return p;
    }
    std::uint32_t Next() { return m_random(); }

private:
    std::mt19937 m_random;
};

QString Folder() {
    return QStringLiteral(LORIVEX_BENCH_EXTRACT_DIR);
}

// Returns an empty path when the PDF could not be written or renamed, which Book reports as an
// error.
QString BookPath() {
    const QString path = Folder() + QStringLiteral("/book-300.pdf");
    if (QFile::exists(path)) return path;
    QDir().mkpath(Folder());
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    Prose prose(300);
    QStringList pages;
    for (int i = 0; i < kBookPages; ++i) pages << prose.Paragraph(12);
    // Written under another name and renamed when whole: a run stopped midway leaves only the
    // .part file, which the check for an existing book does not take for the finished one.
    const QString part = path + QStringLiteral(".part");
    if (!docfiles::WritePdf(part, pages) || !QFile::rename(part, path)) return {};
    return path;
}

struct MixedFile {
    QString path;
    bool pdf = false;
};

// The mixed set; made once, whole (a set cut short is made again).
std::vector<MixedFile> MixedFiles() {
    const QString folder = Folder() + QStringLiteral("/mixed");
    // Written last, after every file. Its absence means the set was never finished, and the folder
    // is then emptied and filled from the start.
    const QString done = folder + QStringLiteral("/.complete");
    const bool make = !QFile::exists(done);
    if (make) {
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        std::fprintf(stderr, "generating %d files into %s ...\n", kMixedFiles, qPrintable(folder));
    }
    static const char* const encodings[] = {"UTF-8", "CP932", "EUC-JP", "ISO-2022-JP", "UTF-16"};
    // The loop runs in full even when the files exist, because the list of paths is not stored:
    // names and kinds are worked out again from the same seed. Every draw must therefore happen
    // whether or not files are being made.
    Prose prose(10000);
    std::vector<MixedFile> files;
    for (int i = 0; i < kMixedFiles; ++i) {
        // The limits below are cumulative: a 7 is not below 2 or 6 but is below 9, so it makes an
        // XLSX file. Changing a limit changes the extensions expected of a set already on disk.
        const std::uint32_t kind =
            prose.Next() % 20;  // 2 PDF, 4 DOCX, 3 XLSX, 3 ODT, 6 text, 2 HTML
        const int paragraphs = 1 + static_cast<int>(prose.Next() % 12);
        QStringList texts;
        // Needed even when nothing is written: the sentences use up draws, and skipping them would
        // give the next file another kind than the one on disk.
        for (int p = 0; p < paragraphs; ++p) texts << prose.Paragraph(1 + prose.Next() % 5);
        // Padded to five digits, so file 42 has the stem 00042.
        const QString stem = folder + QStringLiteral("/%1").arg(i, 5, 10, QLatin1Char('0'));
        MixedFile file;
        bool ok = true;
        if (kind < 2) {
            file = {stem + QStringLiteral(".pdf"), true};
            if (make) ok = docfiles::WritePdf(file.path, texts);
        } else if (kind < 6) {
            file.path = stem + QStringLiteral(".docx");
            if (make) ok = docfiles::WriteZip(file.path, docfiles::Docx(texts));
        } else if (kind < 9) {
            file.path = stem + QStringLiteral(".xlsx");
            if (make) ok = docfiles::WriteZip(file.path, docfiles::Xlsx(texts));
        } else if (kind < 12) {
            file.path = stem + QStringLiteral(".odt");
            if (make) ok = docfiles::WriteZip(file.path, docfiles::Odt(texts));
        } else if (kind < 18) {
            file.path = stem + QStringLiteral(".txt");
            // Drawn outside the test of make for the same reason: moved inside it, a later run
            // would make one draw fewer per text file and expect wrong extensions from there on.
            const char* encoding = encodings[prose.Next() % 5];
            if (make)
                ok = docfiles::WriteFile(file.path,
                                         docfiles::Encode(texts.join(QLatin1Char('\n')), encoding));
        } else {
            file.path = stem + QStringLiteral(".html");
            if (make)
                ok = docfiles::WriteFile(
                    file.path,
                    QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title>"
                                   "<script>var x = 1;</script></head><body><p>%2</p>"
                                   "</body></html>")
                        .arg(texts[0], texts.join(QStringLiteral("</p>\n<p>")))
                        .toUtf8());
        }
        if (!ok) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file.path));
            return {};
        }
        files.push_back(file);
    }
    // Not reached when a write failed, as the loop returns an empty list first; the next run then
    // makes the set again.
    if (make) docfiles::WriteFile(done, "");
    // Cut only after the whole loop, so --files=100 means the first 100 files of the same full
    // set, and results with different limits share their files.
    files.resize(std::min<size_t>(files.size(), static_cast<size_t>(filesToRead)));
    return files;
}

// User plus system time of child processes that have ended and been waited for. A process still
// running adds nothing yet, so this suits the ways with one process per file, while Book asks for
// a kept process's time by its id.
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool PdfToText(const QString& path) {
    QProcess process;
    // The text goes straight to the null device, so this process spends no time on receiving it.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Waits without a time limit. The wait gives false if the program could not be started, and
    // the exit code means something only after a normal exit, so that is tested before it.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

enum class Way { Served, OneShot, PdfToText };

const char* LabelOf(Way way) {
    switch (way) {
        case Way::Served:
            return "Reader: one process kept per thread";
        case Way::OneShot:
            return "ExtractIsolated: one process per file";
        case Way::PdfToText:
            break;
    }
    return "raw: pdftotext, one process per file";
}

// Times reading the one large PDF and, beside the wall-clock time, adds up the processor time the
// reading process used, taken as a difference around each read.
void Book(benchmark::State& state, Way way) {
    const QString path = BookPath();
    if (path.isEmpty()) return state.SkipWithError("could not make the PDF");
    // Served: the process is started before the timing, as it is when the
    // book comes after other files.
    ex::Reader reader;
    if (way == Way::Served) reader.Read(path);
    double cpu = 0;
    for (auto _ : state) {
        const double before =
            way == Way::Served ? docfiles::ProcessorSeconds(reader.ProcessId()) : ChildCpuSeconds();
        if (way == Way::PdfToText) {
            if (!PdfToText(path)) return state.SkipWithError("pdftotext failed");
        } else {
            const ex::Text text =
                way == Way::Served ? reader.Read(path) : ex::ExtractIsolated(path);
            // The page count is checked too, so that a read that stopped early cannot pass for a
            // fast one.
            if (text.outcome != ex::Outcome::Read || text.pages.size() != kBookPages)
                return state.SkipWithError(
                    qPrintable(QStringLiteral("not read: %1").arg(text.reason)));
        }
        cpu += (way == Way::Served ? docfiles::ProcessorSeconds(reader.ProcessId())
                                   : ChildCpuSeconds()) -
               before;
    }
    // Mean per read: 10 s of processor time over 5 iterations shows as 2.
    state.counters["child_cpu_s"] = benchmark::Counter(cpu / state.iterations());
    state.SetLabel(LabelOf(way));
}

// Every file of the set once, on `threads` threads.
void Files(benchmark::State& state, bool pdfsOnly, Way way) {
    const int threads = static_cast<int>(state.range(0));
    std::vector<QString> paths;
    // The list is made before the timed loop, so generating files is not measured. The PDFs are
    // picked after the cut by --files, so a small N may leave none, which ends in the error below.
    for (const MixedFile& file : MixedFiles())
        if (!pdfsOnly || file.pdf) paths.push_back(file.path);
    if (paths.empty()) return state.SkipWithError("no files");
    // Both counts run on over all iterations; they stand for a single pass because Register asks
    // for one iteration.
    std::atomic<int> failed = 0;
    std::atomic<int> processes = 0;
    for (auto _ : state) {
        // Shared by the workers of one pass. Each takes the next index when it is free, so slow
        // files do not hold up a share fixed in advance.
        std::atomic<size_t> next = 0;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                // Made inside the thread and the timed loop, so starting a served process counts
                // here, unlike in Book.
                ex::Reader reader;
                // Distinct ids only: a process kept for a thousand files counts once, and a
                // replacement adds one.
                QSet<qint64> pids;
                // The increment hands each index to one thread alone. With 3 paths and 2 threads
                // the counter ends at 5: indexes 3 and 4 are past the end and stop one thread
                // each.
                for (size_t i; (i = next++) < paths.size();) {
                    bool read = false;
                    if (way == Way::PdfToText) {
                        read = PdfToText(paths[i]);
                    } else if (way == Way::OneShot) {
                        read = ex::ExtractIsolated(paths[i]).outcome == ex::Outcome::Read;
                        processes.fetch_add(1);
                    } else {
                        // The process that reads the file, seen before or
                        // after, as it may give way after the file.
                        if (reader.ProcessId() != 0) pids.insert(reader.ProcessId());
                        const ex::Text text = reader.Read(paths[i]);
                        read = text.outcome == ex::Outcome::Read;
                        if (reader.ProcessId() != 0) pids.insert(reader.ProcessId());
                    }
                    // A failed file does not stop the pass. It still counts as an item in the
                    // rate, so read files/s together with not_read.
                    if (!read) ++failed;
                }
                processes.fetch_add(static_cast<int>(pids.size()));
            });
        }
        // The workers hold references to next and paths, so they must end before this iteration's
        // variables go; destroying a thread not yet joined would also end the program.
        for (std::thread& worker : workers) worker.join();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths.size()));
    state.counters["files"] = static_cast<double>(paths.size());
    state.counters["not_read"] = failed.load();
    if (way != Way::PdfToText) state.counters["processes"] = processes.load();
    state.SetLabel(QStringLiteral("%1, %2 thread(s)")
                       .arg(QString::fromUtf8(LabelOf(way)))
                       .arg(threads)
                       .toStdString());
}

void Register() {
    const int cores = std::max(1, QThread::idealThreadCount());
    for (const auto& [name, way] : {std::pair{"Pdf300Pages/served", Way::Served},
                                    std::pair{"Pdf300Pages/oneshot", Way::OneShot},
                                    std::pair{"Pdf300Pages/pdftotext", Way::PdfToText}}) {
        // Real time, because the work is done in other processes and this thread's own processor
        // time would show almost none of it.
        benchmark::RegisterBenchmark(name, Book, way)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
    for (const auto& [name, pdfsOnly, way] :
         {std::tuple{"MixedFiles/served", false, Way::Served},
          std::tuple{"MixedFiles/oneshot", false, Way::OneShot},
          std::tuple{"PdfsOfMixed/served", true, Way::Served},
          std::tuple{"PdfsOfMixed/oneshot", true, Way::OneShot},
          std::tuple{"PdfsOfMixed/pdftotext", true, Way::PdfToText}}) {
        // The thread count is an argument that Files reads with state.range(0) to start its own
        // threads; the library's threading is not used. With 8 cores each name runs as threads:1
        // and threads:8.
        benchmark::RegisterBenchmark(name, Files, pdfsOnly, way)
            ->Arg(1)
            ->Arg(cores)
            ->ArgName("threads")
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Must precede the QGuiApplication, which reads it when constructed. A platform already chosen
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--files=", 8) == 0) {
            filesToRead = std::max(1, std::atoi(argv[i] + 8));
            // Moves the later arguments down together with the closing null pointer: with argc 3
            // and i 1, two pointers move. Stepping i back then lets the loop look at the argument
            // that took this place.
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * (argc - i));
            --argc;
            --i;
        }
    }
    QGuiApplication app(argc, argv);  // the PDFs' fonts
    ex::SetHelperProgram(QStringLiteral(LORIVEX_EXTRACT_HELPER));
    // Only a notice: the run goes on, the pdftotext case of Book ends in an error and that of
    // Files counts its files as not read.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        std::fprintf(stderr,
                     "pdftotext is not installed (bash scripts/setup.sh test installs it)\n");
    benchmark::AddCustomContext(
        "served",
        "a Reader per thread: one lorivex-extract process kept from file to file, "
        "under its limits, as the program reads");
    benchmark::AddCustomContext(
        "oneshot", "ExtractIsolated: one lorivex-extract process per file, under its limits");
    benchmark::AddCustomContext("processes",
                                "reading processes started (served: per thread, "
                                "after recycling and unreadable files)");
    benchmark::AddCustomContext(
        "raw", "pdftotext -enc UTF-8 <file> -: one process per file, the same Poppler");
    benchmark::AddCustomContext("files/s",
                                "items_per_second: files read per second of wall-clock time");
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
