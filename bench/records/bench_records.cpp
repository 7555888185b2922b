// The record windows under load:
//  - one key press in the body of a document window holding 32,000
//    characters: the key-press check, the remaining-characters count and the
//    box's own work (target: 1 ms a press);
//  - ShowData of one item of a 100,000-item knowledge base, with its link
//    and category lists (target: 20 ms).
//
//   QT_QPA_PLATFORM=offscreen bench_records [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>

#include "db/dbfile.h"
#include "kb/kbgen.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "records/frmMainData.h"
#include "records/frmRefDoc.h"
#include "records/recordforms.h"
#include "support/benchprogram.h"

namespace ui = platform::ui;

namespace {

// 50k definitions, 40k documents of about 2 KB, 10k files, two links from
// every definition to documents and one from every document to a file, and
// 90k classifications over four items in five.
const KbShape kShape{.definitions = 50000,
                     .documents = 40000,
                     .files = 10000,
                     .categories = 500,
                     .classifications = 90000,
                     .definitionLinks = 2,
                     .documentLinks = 1};

BenchProgram* gProgram = nullptr;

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
    state.counters["boxes"] = double(gProgram->responder().msgBoxes().size());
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
    state.counters["boxes"] = double(gProgram->responder().msgBoxes().size());
    w->UnloadWithoutHandler();
    Settle();
}
BENCHMARK(BM_DocumentKeyPressChecks)->Arg(40)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ShowData(benchmark::State& state, char kind, int count) {
    int n = 0;
    std::size_t links = 0, categories = 0;
    for (auto _ : state) {
        const QString id = GeneratedObjectId(kind, (n++ * 104729) % count);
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
    state.counters["boxes"] = double(gProgram->responder().msgBoxes().size());
}
BENCHMARK_CAPTURE(BM_ShowData, definition, 'M', kShape.definitions)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowData, document, 'R', kShape.documents)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    gProgram = &program;
    if (!program.Open(GeneratedKb(kShape))) return 1;
    return program.Run();
}
