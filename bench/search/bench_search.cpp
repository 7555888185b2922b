// The full-text search through its real windows, next to raw single-threaded
// SQLite "LIKE '%w%'" over Name or Explanation of the three item tables, in
// the same run, on three files: 100,000 items made by the program, the same
// items in a file made elsewhere (every column TEXT, no index, no mark), and
// 1,000,000 items made by the program. Each hit set is checked against raw
// SQLite with the program's folding. Then the same searches within one
// category (選択中のカテゴリ内), next to raw single-threaded SQLite limiting
// the same LIKE to the Object_IDs of the category's classifications
// ("Object_ID IN (SELECT ... FROM Category WHERE ...)"). Then the same
// searches with ファイルの内容 ticked, through a text index beside each file
// of 10,000 of its file items (about 500 MB of text), next to raw: the same
// work single-threaded in C++ without QString, the raw LIKE above plus one
// thread reading every page of the index and finding the word's UTF-8 bytes
// with std::string_view::find; and the same raw work on all cores.
//
//   bench_search [--small] [--no-1m] [--reps N]
//
// The files are derived once from the generated knowledge bases into the
// build folder: a planted kanji in about 12 % of the items, for a query with
// many hits, and a category "Z" with sub-categories holding a tenth of the
// items (every tenth row of each table: 100,000 items at 1M); the text
// index is generated once beside each (about 30 s), with a stored file of
// the recorded size and time for each of its files in the program folder's
// RefFile, so that the reading after an open finds nothing to read.

#include <sqlite3.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "filetext/filetext.h"
#include "kb/kbgen.h"
#include "kb/textindexgen.h"
#include "mainwin/frmMainMenu.h"
#include "platform/db/criteria.h"
#include "platform/db/scan.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "records/frmDataSelect.h"
#include "search/frmFind.h"
#include "support/benchprogram.h"

namespace ui = platform::ui;

namespace {

const char* const kItemTables[] = {"Main", "RefDoc", "RefFile"};
// In about 12 % of the items: every fifth definition, every twentieth document.
const QString kPlanted = QStringLiteral("鯨");

class Raw {
public:
    Raw(const QString& path, int flags) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) !=
            SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Raw() { sqlite3_close(m_db); }
    void Exec(const QString& sql) {
        char* message = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text + " in " + sql.toStdString());
        }
    }
    // Object_IDs of the rows of one statement with bound texts ?1, ?2, ...
    void Ids(const QString& sql, const QStringList& values, QStringList& out) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray utf8 = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, utf8.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray bound = values[i].toUtf8();
            sqlite3_bind_text(stmt, i + 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
    }
    sqlite3* db() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

QString BenchFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/kb");
    QDir().mkpath(folder);
    return folder;
}

void Plant(Raw& raw) {
    raw.Exec(
        QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                       "UPDATE Main SET Explanation = Explanation || '%1' WHERE rowid % 5 = 0;"
                       "UPDATE RefDoc SET Explanation = substr(Explanation, 1, 300) || '%1' || "
                       "substr(Explanation, 301) WHERE rowid % 20 = 0; COMMIT")
            .arg(kPlanted));
}

// The file of that name in the bench folder, made by `make` into a partial
// file first when it is not there yet.
QString DerivedFile(const QString& name, const std::function<void(const QString&)>& make) {
    const QString path = BenchFolder() + u'/' + name;
    if (QFile::exists(path)) return path;
    std::fprintf(stderr, "making %s\n", qPrintable(path));
    const QString partial = path + QStringLiteral(".partial");
    QFile::remove(partial);
    make(partial);
    QFile::rename(partial, path);
    return path;
}

// The category searched within: a tenth of the items, every tenth row of
// each table, spread over it and three categories below it.
const QString kBenchCategory = QStringLiteral("Z");

// Adds the category and its classifications unless the file has it.
void AddBenchCategory(const QString& path) {
    Raw raw(path, SQLITE_OPEN_READWRITE);
    QStringList present;
    raw.Ids(QStringLiteral("SELECT Category_ID FROM Category_ID WHERE Category_ID = ?1"),
            {kBenchCategory}, present);
    if (!present.isEmpty()) return;
    std::fprintf(stderr, "adding category %s to %s\n", qPrintable(kBenchCategory),
                 qPrintable(path));
    raw.Exec(QStringLiteral(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
        "INSERT INTO Category_ID VALUES ('Z', 'ベンチ分類'), ('Z-A', 'ベンチ分類A'), "
        "('Z-B', 'ベンチ分類B'), ('Z-A-C', 'ベンチ分類AC');"
        "INSERT INTO Category SELECT CASE rowid % 40 WHEN 0 THEN 'Z' WHEN 10 THEN 'Z-A' WHEN 20 "
        "THEN 'Z-B' ELSE 'Z-A-C' END, Object_ID FROM Main WHERE rowid % 10 = 0;"
        "INSERT INTO Category SELECT CASE rowid % 40 WHEN 0 THEN 'Z' WHEN 10 THEN 'Z-A' WHEN 20 "
        "THEN 'Z-B' ELSE 'Z-A-C' END, Object_ID FROM RefDoc WHERE rowid % 10 = 0;"
        "INSERT INTO Category SELECT CASE rowid % 40 WHEN 0 THEN 'Z' WHEN 10 THEN 'Z-A' WHEN 20 "
        "THEN 'Z-B' ELSE 'Z-A-C' END, Object_ID FROM RefFile WHERE rowid % 10 = 0;"
        "COMMIT"));
}

// A copy of the generated file with the planted kanji and the category.
QString PlantedCopy(const QString& generated, const QString& name) {
    const QString path = DerivedFile(name, [&](const QString& partial) {
        if (!QFile::copy(generated, partial)) throw std::runtime_error("cannot copy");
        Raw raw(partial, SQLITE_OPEN_READWRITE);
        Plant(raw);
    });
    AddBenchCategory(path);
    return path;
}

// Limits a query over an item table to the items of the category: the
// category's Object_IDs are ?2 (itself) and ?3 (its sub-categories).
const QString kInCategory = QStringLiteral(
    " AND Object_ID IN (SELECT Object_ID FROM Category WHERE Category_ID = ?2 OR Category_ID "
    "LIKE ?3)");

// The same rows in tables another tool made: TEXT columns, no constraint,
// no index, no mark of the program.
QString MadeElsewhere(const QString& source, const QString& name) {
    const QString path = DerivedFile(name, [&](const QString& partial) {
        Raw raw(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        raw.Exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF"));
        raw.Exec(QStringLiteral("ATTACH '%1' AS source")
                     .arg(QString(source).replace(u'\'', QLatin1String("''"))));
        raw.Exec(QStringLiteral("BEGIN"));
        const std::vector<std::pair<const char*, const char*>> tables{
            {"Main", "Name TEXT, Object_ID TEXT, Explanation TEXT"},
            {"RefDoc", "Name TEXT, Object_ID TEXT, Explanation TEXT"},
            {"RefFile", "Name TEXT, Object_ID TEXT, Explanation TEXT"},
            {"OpenApp", "AppName TEXT, Path TEXT"},
            {"Link", "Link_Object_ID TEXT, Object_ID TEXT"},
            {"Category_ID", "Category_ID TEXT, Name TEXT"},
            {"Category", "Category_ID TEXT, Object_ID TEXT"}};
        for (const auto& [table, columns] : tables) {
            raw.Exec(QStringLiteral("CREATE TABLE %1 (%2)")
                         .arg(QLatin1String(table), QLatin1String(columns)));
            raw.Exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM source.%1 ORDER BY rowid")
                         .arg(QLatin1String(table)));
        }
        raw.Exec(QStringLiteral("COMMIT"));
        raw.Exec(QStringLiteral("DETACH source"));
    });
    AddBenchCategory(path);
    return path;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The bound texts of a query, with the category's when it is limited to one.
QStringList Bound(const QString& pattern, const QString& category) {
    if (category.isEmpty()) return {pattern};
    return {pattern, category, category + QStringLiteral("-%")};
}

// Raw single-threaded LIKE over the three item tables, within the category
// when one is given: seconds, hit count.
std::pair<double, int> RawLike(const QString& path, const QString& word, const QString& category) {
    Raw raw(path, SQLITE_OPEN_READONLY);
    QStringList ids;
    QElapsedTimer t;
    t.start();
    for (const char* table : kItemTables)
        raw.Ids(
            QStringLiteral("SELECT Object_ID FROM %1 WHERE (Name LIKE ?1 OR Explanation LIKE ?1)%2")
                .arg(QLatin1String(table), category.isEmpty() ? QString() : kInCategory),
            Bound(u'%' + word + u'%', category), ids);
    return {t.nsecsElapsed() / 1e9, int(ids.size())};
}

// The hit set with the program's folding, from raw SQLite.
QStringList RawFolded(const QString& path, const QString& word, const QString& category) {
    Raw raw(path, SQLITE_OPEN_READONLY);
    platform::db::detail::RegisterFold(raw.db());
    QStringList ids;
    const QString pattern = u'*' + platform::db::FoldForLike(word) + u'*';
    for (const char* table : kItemTables)
        raw.Ids(QStringLiteral("SELECT Object_ID FROM %1 WHERE (lx_fold(Name) GLOB ?1 OR "
                               "lx_fold(Explanation) GLOB ?1)%2")
                    .arg(QLatin1String(table), category.isEmpty() ? QString() : kInCategory),
                Bound(pattern, category), ids);
    return ids;
}

// The scan alone, without the windows: seconds.
double ScanOnly(const QString& path, const QString& word, int threads) {
    QString value = word;
    value.replace(u'\'', QLatin1String("''"));
    const QString criteria =
        QStringLiteral("Name Like '*%1*' OR Explanation Like '*%1*'").arg(value);
    const QStringList columns{"Name", "Object_ID", "Explanation"};
    std::vector<platform::db::ScanTable> tables;
    for (const char* table : kItemTables)
        tables.push_back({QLatin1String(table),
                          platform::db::CompileCriteria(criteria, columns),
                          {"Name", "Object_ID"},
                          "Object_ID",
                          {},
                          {},
                          {}});
    QElapsedTimer t;
    t.start();
    platform::db::ParallelScan scan(path, tables, {.threads = threads, .rangeRows = 0});
    scan.Run();
    return t.nsecsElapsed() / 1e9;
}

struct Searched {
    double seconds = 0;
    QStringList ids;
};

// One search through the window, all three kinds ticked, within the
// category when one is given, the stored files' text with them when asked,
// from the click until the hits are listed.
Searched SearchInWindow(const QString& word, const QString& category, bool fileText = false) {
    ui::Responder responder;  // this search's own answers
    auto* main = ui::Forms::Instance<frmMainMenu>();
    if (!category.isEmpty()) main->tvwCategory->Select(category);
    main->mnuFindName->trigger();
    auto* find = qobject_cast<frmFind*>(ui::Forms::Find(QStringLiteral("frmFind")));
    for (QCheckBox* box : {find->chkMain, find->chkRefDoc, find->chkRefFile}) box->setChecked(true);
    find->chkFileText->setChecked(fileText);
    find->chkKana->setChecked(false);
    find->chkInCategory->setChecked(!category.isEmpty());
    find->txtFind->setText(word);
    for (int i = 0; i < 3; ++i) responder.answerMsgBox(ui::mb::OK);  // a not-found per kind
    Searched out;
    QElapsedTimer t;
    t.start();
    find->cmdFind->click();
    out.seconds = t.nsecsElapsed() / 1e9;
    if (auto* results =
            qobject_cast<frmDataSelect*>(ui::Forms::Find(QStringLiteral("frmDataSelect")))) {
        for (int r = 0; r < results->lsvData->Count(); ++r)
            out.ids << results->lsvData->SubItem(r, 2);
        results->UnloadWithoutHandler();
    }
    return out;
}

struct Query {
    const char* what;
    QString word;
};

// The number of items the category and its sub-categories hold.
int CategoryItems(const QString& path, const QString& category) {
    Raw raw(path, SQLITE_OPEN_READONLY);
    QStringList count;
    raw.Ids(QStringLiteral("SELECT count(DISTINCT Object_ID) FROM Category WHERE Category_ID = ?1 "
                           "OR Category_ID LIKE ?2"),
            {category, category + QStringLiteral("-%")}, count);
    return count.isEmpty() ? 0 : count.front().toInt();
}

// The stored files beside a knowledge base: the text index of its first
// (at most) 10,000 file items, one in a hundred of them with the rare word,
// and in the program folder's RefFile an empty sparse file for each with the
// size and time the index records: the reading after an open compares only
// those, so it keeps the generated texts. The index's path.
QString StoredFilesBeside(const QString& path) {
    QStringList names;
    {
        Raw raw(path, SQLITE_OPEN_READONLY);
        raw.Ids(QStringLiteral("SELECT Name FROM RefFile ORDER BY rowid LIMIT 10000"), {}, names);
    }
    const QString index = TextIndexPathOf(path);
    GenerateTextIndex(index, names, 100);
    const QString folder = RefFileFolder();
    QDir().mkpath(folder);
    Raw raw(index, SQLITE_OPEN_READONLY);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw.db(), "SELECT Name, Size, Modified FROM Document", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString name =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        const qint64 size = sqlite3_column_int64(stmt, 1);
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt, 2));
        const QFileInfo info(folder + u'/' + name);
        if (info.exists() && info.size() == size && info.lastModified() == modified) continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size) ||
            !file.setFileTime(modified, QFileDevice::FileModificationTime))
            throw std::runtime_error("cannot make " + info.filePath().toStdString());
    }
    sqlite3_finalize(stmt);
    return index;
}

// The program's reading of the stored files, started by the open, done.
void WaitForFileTextReading() {
    auto* main = ui::Forms::Instance<frmMainMenu>();
    while (!main->fileTexts.Idle()) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Settle();
}

// Raw with the stored files' text, single-threaded: RawLike, then one
// connection reading every page of the index: seconds of each.
std::pair<double, double> RawWithTexts(const QString& path, const QString& index,
                                       const QString& word) {
    const double items = RawLike(path, word, {}).first;
    QElapsedTimer t;
    t.start();
    RawFindInTextIndex(index, word, 0, TextIndexPageRows(index));
    return {items, t.nsecsElapsed() / 1e9};
}

// The same raw work on all cores: each item table and the index's pages in
// rowid ranges, taken in turn by one thread per core with a connection per
// range. Seconds.
double RawWithTextsAllCores(const QString& path, const QString& index, const QString& word) {
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    struct Range {
        const char* table;  // nullptr: the index's pages
        std::int64_t first, last;
    };
    std::vector<Range> ranges;
    const auto split = [&](const char* table, std::int64_t rows) {
        const std::int64_t step = rows / (threads * 4) + 1;
        for (std::int64_t first = 0; first <= rows; first += step)
            ranges.push_back({table, first, first + step - 1});
    };
    {
        Raw raw(path, SQLITE_OPEN_READONLY);
        for (const char* table : kItemTables) {
            QStringList rows;
            raw.Ids(QStringLiteral("SELECT max(rowid) FROM %1").arg(QLatin1String(table)), {},
                    rows);
            split(table, rows.front().toLongLong());
        }
    }
    split(nullptr, TextIndexPageRows(index));
    const QByteArray pattern = (u'%' + word + u'%').toUtf8();
    std::atomic<std::size_t> next{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i)
        running.emplace_back([&] {
            for (std::size_t r; (r = next.fetch_add(1)) < ranges.size();) {
                const Range& range = ranges[r];
                if (!range.table) {
                    RawFindInTextIndex(index, word, range.first, range.last);
                    continue;
                }
                Raw raw(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
                const QByteArray sql = QStringLiteral(
                                           "SELECT Object_ID FROM %1 WHERE rowid BETWEEN ?2 AND "
                                           "?3 AND (Name LIKE ?1 OR Explanation LIKE ?1)")
                                           .arg(QLatin1String(range.table))
                                           .toUtf8();
                sqlite3_stmt* stmt = nullptr;
                sqlite3_prepare_v2(raw.db(), sql.constData(), -1, &stmt, nullptr);
                sqlite3_bind_text(stmt, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
                sqlite3_bind_int64(stmt, 2, range.first);
                sqlite3_bind_int64(stmt, 3, range.last);
                while (sqlite3_step(stmt) == SQLITE_ROW) sqlite3_column_text(stmt, 0);
                sqlite3_finalize(stmt);
            }
        });
    for (std::thread& thread : running) thread.join();
    return t.nsecsElapsed() / 1e9;
}

// The hit set with the stored files' text: the items' hits as raw folded
// SQLite gives them and the file items whose index text holds the word, as
// the raw scan finds it; each once, sorted.
QStringList RawFoldedWithTexts(const QString& path, const QString& index, const QString& word) {
    const QStringList items = RawFolded(path, word, {});
    QSet<QString> ids(items.begin(), items.end());
    QHash<QString, QString> fileItemOf;
    {
        Raw raw(path, SQLITE_OPEN_READONLY);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw.db(), "SELECT Name, Object_ID FROM RefFile", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            fileItemOf.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
        sqlite3_finalize(stmt);
    }
    const std::map<std::int64_t, QString> names = TextIndexDocumentNames(index);
    for (const std::int64_t document : RawFindInTextIndex(index, word, 0, TextIndexPageRows(index)))
        ids.insert(fileItemOf.value(names.at(document)));
    QStringList out(ids.begin(), ids.end());
    out.sort();
    return out;
}

// The search with ファイルの内容 ticked, next to raw on one thread and on
// all cores; "texts alone" is FindInFileTexts by itself.
bool RunFileTexts(const QString& path, const QString& index, int reps,
                  const std::vector<Query>& queries) {
    std::printf(
        "  with ファイルの内容, %zu stored files in %s (%.0f MB); raw: RawLike above + one "
        "thread reading every page of the index, std::string_view::find on its UTF-8 bytes:\n",
        TextIndexDocumentNames(index).size(), qPrintable(QFileInfo(index).fileName()),
        QFileInfo(index).size() / 1e6);
    std::printf("  %-26s %8s %10s %10s %10s %7s %10s %11s  %s\n", "query", "hits", "raw 1 thr",
                "(texts)", "program", "ratio", "raw cores", "texts alone", "hit set");
    bool allSame = true;
    const std::atomic<bool> never{false};
    for (const Query& q : queries) {
        std::vector<double> raw, rawTexts, program, cores, alone;
        Searched last;
        for (int r = 0; r < reps; ++r) {
            const auto [items, texts] = RawWithTexts(path, index, q.word);
            raw.push_back(items + texts);
            rawTexts.push_back(texts);
            last = SearchInWindow(q.word, {}, true);
            program.push_back(last.seconds);
            cores.push_back(RawWithTextsAllCores(path, index, q.word));
            QElapsedTimer t;
            t.start();
            FindInFileTexts(index, q.word, {}, never);
            alone.push_back(t.nsecsElapsed() / 1e9);
        }
        const QStringList expected = RawFoldedWithTexts(path, index, q.word);
        last.ids.sort();
        const bool same = expected == last.ids;
        allSame = allSame && same;
        std::printf("  %-26s %8lld %9.3fs %9.3fs %9.3fs %6.2fx %9.3fs %10.3fs  %s\n", q.what,
                    qlonglong(last.ids.size()), Median(raw), Median(rawTexts), Median(program),
                    Median(program) / Median(raw), Median(cores), Median(alone),
                    same ? "same as raw folded + raw texts" : "DIFFERENT");
        std::fflush(stdout);
    }
    return allSame;
}

bool RunFile(BenchProgram& program, const char* label, const QString& path, int reps,
             const std::vector<Query>& queries, const std::vector<Query>& withTexts) {
    const QString index = StoredFilesBeside(path);
    QElapsedTimer open;
    open.start();
    if (!program.Open(path)) return false;
    const double opened = open.nsecsElapsed() / 1e9;
    // Not measured: the reading the open started ends before the searches.
    WaitForFileTextReading();
    std::printf("\n%s: %s (opened in %.2f s)\n", label, qPrintable(QFileInfo(path).fileName()),
                opened);
    std::printf("  %-26s %8s %10s %10s %7s %10s %10s  %s\n", "query", "hits", "raw LIKE", "program",
                "ratio", "scan", "scan 1 thr", "hit set");
    bool allSame = true;
    for (const Query& q : queries) {
        std::vector<double> raw, program, scan, scan1;
        int rawHits = 0;
        Searched last;
        for (int r = 0; r < reps; ++r) {
            const auto [seconds, hits] = RawLike(path, q.word, {});
            raw.push_back(seconds);
            rawHits = hits;
            last = SearchInWindow(q.word, {});
            program.push_back(last.seconds);
            scan.push_back(ScanOnly(path, q.word, 0));
            scan1.push_back(ScanOnly(path, q.word, 1));
        }
        QStringList expected = RawFolded(path, q.word, {});
        expected.sort();
        last.ids.sort();
        const bool same = expected == last.ids;
        allSame = allSame && same;
        std::printf("  %-26s %8lld %9.3fs %9.3fs %6.2fx %9.3fs %9.3fs  %s (raw LIKE %d)\n", q.what,
                    qlonglong(last.ids.size()), Median(raw), Median(program),
                    Median(program) / Median(raw), Median(scan), Median(scan1),
                    same ? "same as raw folded" : "DIFFERENT", rawHits);
        std::fflush(stdout);
    }
    // Within the category: "raw" limits the same LIKE to the category's
    // Object_IDs in one single-threaded statement per table.
    std::printf("  within category %s and its sub-categories (%d items):\n",
                qPrintable(kBenchCategory), CategoryItems(path, kBenchCategory));
    for (const Query& q : queries) {
        std::vector<double> raw, program;
        int rawHits = 0;
        Searched last;
        for (int r = 0; r < reps; ++r) {
            const auto [seconds, hits] = RawLike(path, q.word, kBenchCategory);
            raw.push_back(seconds);
            rawHits = hits;
            last = SearchInWindow(q.word, kBenchCategory);
            program.push_back(last.seconds);
        }
        QStringList expected = RawFolded(path, q.word, kBenchCategory);
        expected.sort();
        last.ids.sort();
        const bool same = expected == last.ids;
        allSame = allSame && same;
        std::printf("  %-26s %8lld %9.3fs %9.3fs %6.2fx %10s %10s  %s (raw LIKE %d)\n", q.what,
                    qlonglong(last.ids.size()), Median(raw), Median(program),
                    Median(program) / Median(raw), "", "",
                    same ? "same as raw folded" : "DIFFERENT", rawHits);
        std::fflush(stdout);
    }
    return RunFileTexts(path, index, reps, withTexts) && allSame;
}

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    bool small = false, million = true;
    int reps = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--small") == 0) small = true;
        if (std::strcmp(argv[i], "--no-1m") == 0) million = false;
        if (std::strcmp(argv[i], "--reps") == 0 && i + 1 < argc) reps = std::atoi(argv[++i]);
    }
    const int scale = small ? 10 : 1;
    const KbShape k100{.definitions = 50000 / scale,
                       .documents = 40000 / scale,
                       .files = 10000 / scale,
                       .categories = 5000 / scale,
                       .classifications = 150000 / scale};
    const KbShape k1m{.definitions = 500000,
                      .documents = 400000,
                      .files = 100000,
                      .categories = 50000,
                      .classifications = 1500000};
    const std::vector<Query> queries{
        {"word, ~100 hits", QStringLiteral("文献012")},
        {"one kanji, ~12 % of items", kPlanted},
        {"no hit", QStringLiteral("該当しない語")},
    };
    // The rare word is in one stored file of a hundred, the planted kanji in
    // one of ten besides its items.
    const std::vector<Query> withTexts{
        {"word, ~100 hits in files", kTextRareWord},
        {"one kanji, + ~10 % files", kPlanted},
        {"no hit", QStringLiteral("該当しない語")},
    };
    // The stored files are looked for in the program folder's RefFile.
    gstrCurDir = BenchFolder();
    ui::Forms::Instance<frmMainMenu>()->Show();
    // "program": the click until the hits are listed; "scan": the parallel
    // scan alone; "scan 1 thr": the same on one worker; "raw LIKE": raw
    // single-threaded SQLite, within the category limited to its Object_IDs.
    std::printf("search: median of %d runs, program through its windows on %d threads\n", reps,
                int(std::thread::hardware_concurrency()));

    bool ok = true;
    const QString planted =
        PlantedCopy(GeneratedKb(k100), small ? "search-10k.mdb" : "search-100k.mdb");
    ok &= RunFile(program, small ? "10k, file the program made" : "100k, file the program made",
                  planted, reps, queries, withTexts);
    ok &= RunFile(
        program, small ? "10k, file made elsewhere" : "100k, file made elsewhere",
        MadeElsewhere(planted, small ? "search-10k-elsewhere.mdb" : "search-100k-elsewhere.mdb"),
        reps, queries, withTexts);
    if (million && !small)
        ok &= RunFile(program, "1M, file the program made",
                      PlantedCopy(GeneratedKb(k1m), "search-1m.mdb"), reps, queries, withTexts);
    return ok ? 0 : 1;
}
