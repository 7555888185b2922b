// The record windows under load:
//  - one key press in the body of a document window holding 32,000
//    characters: the key-press check, the remaining-characters count and the
//    box's own work (target: 1 ms a press);
//  - ShowData of one item of a 100,000-item knowledge base, with its link
//    and category lists (target: 20 ms).
//
//   QT_QPA_PLATFORM=offscreen bench_records [--benchmark_filter=...]

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/globals.h"
#include "db/dbfile.h"
#include "mainwin/frmMainMenu.h"
#include "platform/db/database.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"

namespace ui = platform::ui;

namespace {

constexpr int kDefinitions = 50000;
constexpr int kDocuments = 40000;
constexpr int kFiles = 10000;
constexpr int kCategories = 500;
constexpr int kLinksPerItem = 2;

QString Id(char kind, int n) {
    // Six-digit day part from the number, so 100,000 items fit.
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1Char(kind))
        .arg(n / 1000, 6, 10, QLatin1Char('0'))
        .arg(n % 1000, 3, 10, QLatin1Char('0'));
}

QString CategoryKey(int n) {
    // Three levels: A..Z, A-A..., A-A-A...
    const QChar a(u'A' + n % 26), b(u'A' + (n / 26) % 26);
    return n < 26 ? QString(a)
                  : QString(a) + u'-' + b + (n >= 300 ? QStringLiteral("-C") : QString());
}

struct Raw {
    sqlite3* db = nullptr;
    explicit Raw(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Raw() { sqlite3_close(db); }
    void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    template <class Fill>
    void Insert(const char* sql, int rows, Fill fill) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        for (int i = 0; i < rows; ++i) {
            const QStringList values = fill(i);
            std::vector<QByteArray> utf8;
            for (const QString& v : values) utf8.push_back(v.toUtf8());
            for (std::size_t c = 0; c < utf8.size(); ++c)
                sqlite3_bind_text(stmt, int(c + 1), utf8[c].constData(), int(utf8[c].size()),
                                  SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
};

// 50k definitions, 40k documents of about 2 KB, 10k files, two links per
// item and one or two classifications per item.
QString MakeKb(const QString& folder) {
    const QString path = folder + QStringLiteral("/kb100k.mdb");
    {
        auto db = platform::db::Database::Create(path, kDbLocale);
        for (const char* statement : kCreateStatements) db->Execute(QString::fromUtf8(statement));
        db->Execute(QString::fromUtf8(kCategoryIndexStatement));
        db->Execute(QString::fromUtf8(kLinkIndexStatement));
    }
    Raw raw(path);
    raw.Exec("BEGIN");
    const QString docBody =
        QString(700, QChar(u'文')) + QStringLiteral("\r\n") + QString(600, u'x');
    raw.Insert("INSERT INTO Main VALUES (?,?,?)", kDefinitions, [](int i) {
        return QStringList{QStringLiteral("用語%1").arg(i), Id('M', i),
                           QStringLiteral("定義の文%1").arg(i)};
    });
    raw.Insert("INSERT INTO RefDoc VALUES (?,?,?)", kDocuments, [&](int i) {
        return QStringList{QStringLiteral("文献%1").arg(i), Id('R', i), docBody};
    });
    raw.Insert("INSERT INTO RefFile VALUES (?,?,?)", kFiles, [](int i) {
        return QStringList{QStringLiteral("file%1.pdf").arg(i), Id('F', i),
                           QStringLiteral("file%1.pdf").arg(i)};
    });
    raw.Insert("INSERT OR IGNORE INTO Category_ID VALUES (?,?)", kCategories, [](int i) {
        return QStringList{CategoryKey(i), QStringLiteral("分類%1").arg(i)};
    });
    // Links: every definition to two documents, every document to a file.
    raw.Insert("INSERT OR IGNORE INTO Link VALUES (?,?)", kDefinitions * kLinksPerItem, [](int i) {
        return QStringList{Id('M', i / 2), Id('R', (i * 7919) % kDocuments)};
    });
    raw.Insert("INSERT OR IGNORE INTO Link VALUES (?,?)", kDocuments, [](int i) {
        return QStringList{Id('R', i), Id('F', i % kFiles)};
    });
    raw.Insert("INSERT OR IGNORE INTO Category VALUES (?,?)", kDefinitions + kDocuments, [](int i) {
        const QString id = i < kDefinitions ? Id('M', i) : Id('R', i - kDefinitions);
        return QStringList{CategoryKey(i % kCategories), id};
    });
    raw.Exec("COMMIT");
    return path;
}

QTemporaryDir* gFolder = nullptr;
ui::Responder* gResponder = nullptr;

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A body of 32,000 characters, full-width ones in lines of `lineLength`
// characters and a line break (0: one paragraph): 64,000 bytes, within the
// key-press limit, so no message shows.
QString Body(int lineLength) {
    if (lineLength == 0) return QString(32000, QChar(u'文'));
    QString body;
    while (body.size() < 32000) {
        if (!body.isEmpty()) body += u'\n';
        body += QString(std::min<qsizetype>(lineLength, 32000 - body.size()), QChar(u'文'));
    }
    return body;
}

frmRefDoc* DocumentWindow(int lineLength) {
    auto* w = ui::Forms::Load<frmRefDoc>();
    w->Show();
    w->txtFields[2].SetText(Body(lineLength));
    w->txtFields[2].plain()->moveCursor(QTextCursor::End);
    w->txtFields[2].plain()->setFocus();
    return w;
}

void BM_DocumentKeyPress(benchmark::State& state) {
    frmRefDoc* w = DocumentWindow(int(state.range(0)));
    auto* body = w->txtFields[2].plain();
    for (auto _ : state) {
        QTest::keyClick(body, Qt::Key_A);
        state.PauseTiming();
        QTest::keyClick(body, Qt::Key_Backspace);  // back to 32,000
        state.ResumeTiming();
    }
    state.counters["boxes"] = double(gResponder->msgBoxes().size());
    w->UnloadWithoutHandler();
    Settle();
}
BENCHMARK(BM_DocumentKeyPress)->Arg(40)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same key press in a bare box of the toolkit: what Qt itself spends.
void BM_BareBoxKeyPress(benchmark::State& state) {
    QPlainTextEdit box;
    box.setPlainText(Body(int(state.range(0))));
    box.show();
    box.moveCursor(QTextCursor::End);
    box.setFocus();
    for (auto _ : state) {
        QTest::keyClick(&box, Qt::Key_A);
        state.PauseTiming();
        QTest::keyClick(&box, Qt::Key_Backspace);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareBoxKeyPress)->Arg(40)->Arg(0)->Unit(benchmark::kMicrosecond);

// The program's own share of a key press: the key-press check and the count.
void BM_DocumentKeyPressChecks(benchmark::State& state) {
    frmRefDoc* w = DocumentWindow(int(state.range(0)));
    for (auto _ : state) {
        MaxTextCheck(w->txtFields[2], w->limits().keyPressMax, w->limits().bodyLabel);
        w->ShowInputCount(2);
    }
    state.counters["boxes"] = double(gResponder->msgBoxes().size());
    w->UnloadWithoutHandler();
    Settle();
}
BENCHMARK(BM_DocumentKeyPressChecks)->Arg(40)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ShowData(benchmark::State& state, char kind, int count) {
    int n = 0;
    std::size_t links = 0, categories = 0;
    for (auto _ : state) {
        const QString id = Id(kind, (n++ * 104729) % count);
        ShowData(id);
        state.PauseTiming();
        auto* w = qobject_cast<RecordWindow*>(ui::Forms::All().back());
        if (!w || w->ObjectID() != id) state.SkipWithError("no window");
        links += std::size_t(w->lsvLink->Count());
        categories += std::size_t(w->lsvCategory->Count());
        w->UnloadWithoutHandler();
        Settle();
        state.ResumeTiming();
    }
    state.counters["links"] = benchmark::Counter(double(links), benchmark::Counter::kAvgIterations);
    state.counters["categories"] =
        benchmark::Counter(double(categories), benchmark::Counter::kAvgIterations);
    state.counters["boxes"] = double(gResponder->msgBoxes().size());
}
BENCHMARK_CAPTURE(BM_ShowData, definition, 'M', kDefinitions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowData, document, 'R', kDocuments)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    gFolder = &folder;
    ui::Responder responder;  // any box would be recorded, never shown
    gResponder = &responder;
    ui::Forms::Instance<frmMainMenu>();
    const QString path = MakeKb(folder.path());
    if (!OpenDbFile(path)) {
        std::fprintf(stderr, "could not open %s\n", qPrintable(path));
        return 1;
    }
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    ui::Forms::DestroyAll();
    return 0;
}
