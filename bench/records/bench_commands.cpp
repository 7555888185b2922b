// Commands that write many rows, on a file synchronized as users have it
// (every commit reaches the disk):
//  - deleting a definition item with 100 links and 3 classifications;
//  - registering a definition item with 3 classifications from the
//    registration window.
// Each command is one transaction, so one commit and one sync, however many
// rows it writes.
//
//   QT_QPA_PLATFORM=offscreen bench_commands [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <cstdio>

#include "app/globals.h"
#include "db/dbfile.h"
#include "kb/kbgen.h"
#include "mainwin/frmMainMenu.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/responder.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "records/recordforms.h"
#include "support/benchprogram.h"

namespace ui = platform::ui;

namespace {

const KbShape kShape{.definitions = 10000,
                     .documents = 2000,
                     .files = 500,
                     .categories = 100,
                     .classifications = 10000,
                     .definitionLinks = 1,
                     .documentLinks = 1};

BenchProgram* gProgram = nullptr;
// Three categories of the generated file: a classification into one it does
// not hold is refused, which would time a refusal instead of a registration.
const QStringList kCategories{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
const QString kRegistered = QStringLiteral("本データを登録しました。");

void AddRow(platform::db::Recordset& rs, const QStringList& values) {
    rs.AddNew();
    for (int i = 0; i < values.size(); ++i) rs.SetValue(i, values[i]);
    rs.Update();
}

void BM_DeleteItemWith100LinksAnd3Classifications(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = QStringLiteral("M-991231-%1").arg(n++ % 1000, 3, 10, QLatin1Char('0'));
        AddRow(*grsMain, {QStringLiteral("消す語"), id, QStringLiteral("説明")});
        for (int i = 0; i < 100; ++i) AddRow(*grsLink, {id, GeneratedObjectId('R', i)});
        for (const QString& c : kCategories) AddRow(*grsCategory, {c, id});
        state.ResumeTiming();
        if (!DeleteData(id, 0)) state.SkipWithError("not deleted");
    }
    state.counters["boxes"] = double(gProgram->responder().msgBoxes().size());
}
// Fixed counts: a day has 999 Object_IDs of a kind.
BENCHMARK(BM_DeleteItemWith100LinksAnd3Classifications)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_RegisterDefinitionWith3Classifications(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CreateRegisterForm(QStringLiteral("M"));
        auto* w = qobject_cast<frmMainData*>(ui::Forms::All().back());
        if (!w) {
            const auto boxes = gProgram->responder().msgBoxes();
            const QString last = boxes.empty() ? QString() : boxes.back().text;
            state.SkipWithError(qPrintable(QStringLiteral("no registration window: ") + last));
            break;
        }
        w->txtFields[0].SetText(QStringLiteral("新しい語%1").arg(n++));
        w->txtFields[2].SetText(QStringLiteral("その定義"));
        w->lsvCategory->Clear();
        for (const QString& c : kCategories) w->lsvCategory->AddRow(c, {c});
        gProgram->responder().answerMsgBox(ui::mb::OK);  // "本データを登録しました。"
        state.ResumeTiming();
        w->mnuDataEntry->trigger();
        state.PauseTiming();
        if (const auto boxes = gProgram->responder().msgBoxes();
            boxes.empty() || boxes.back().text != kRegistered) {
            state.SkipWithError(qPrintable(QStringLiteral("not registered: ") +
                                           (boxes.empty() ? QString() : boxes.back().text)));
            break;
        }
        w->UnloadWithoutHandler();
        Settle();
        state.ResumeTiming();
    }
    state.counters["boxes"] = double(gProgram->responder().msgBoxes().size());
}
BENCHMARK(BM_RegisterDefinitionWith3Classifications)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    gProgram = &program;
    // A copy of its own: the commands change the file.
    const QString path = GeneratedKb(kShape) + QStringLiteral(".commands.mdb");
    QFile::remove(path);
    QFile::copy(GeneratedKb(kShape), path);
    if (!program.Open(path)) return 1;
    const int status = program.Run();
    QFile::remove(path);
    return status;
}
