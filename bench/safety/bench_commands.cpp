// The history of commands, on a file synchronized as users have it:
//  - the same commands with the history off (/0) and on (/1), side by side
//    in one run: deleting a definition item with 100 links and 3
//    classifications, and registering one with 3 classifications; what the
//    history adds is the difference;
//  - undoing such a deletion: the undo itself (one transaction over both
//    files), and the undo as the menu runs it, with the main window's tree
//    and list shown anew.
//
//   QT_QPA_PLATFORM=offscreen bench_safety [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>

#include "app/globals.h"
#include "db/history.h"
#include "kb/kbgen.h"
#include "platform/db/history.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "records/deletion.h"
#include "records/frmMainData.h"
#include "records/recordforms.h"
#include "safety/undo.h"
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
const QStringList kCategories{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
int gSerial = 0;

void AddRow(platform::db::Recordset& rs, const QStringList& values) {
    rs.AddNew();
    for (int i = 0; i < values.size(); ++i) rs.SetValue(i, values[i]);
    rs.Update();
}

// The history on (as the program keeps it) or off (none at all).
void UseHistory(bool on) {
    if (on)
        KeepHistory(*gdbData, gdbData->path());
    else
        gdbData->UseHistory(QString(), 0, QString(), {});
}

// An item with 100 links and 3 classifications, in one transaction of its
// own outside the measured time. The history stays attached throughout, as
// the program keeps it: attaching a file changes the connection's schema, so
// that every prepared statement is compiled anew at its next use, which a
// command never pays in the program.
QString AddLinkedItem() {
    const QString id =
        QStringLiteral("M-991231-%1").arg(gSerial++ % 999 + 1, 3, 10, QLatin1Char('0'));
    platform::db::Transaction transaction(*gdbData);
    AddRow(*grsMain, {QStringLiteral("消す語"), id, QStringLiteral("説明")});
    for (int i = 0; i < 100; ++i) AddRow(*grsLink, {id, GeneratedObjectId('R', i)});
    for (const QString& c : kCategories) AddRow(*grsCategory, {c, id});
    transaction.Commit();
    return id;
}

void BM_DeleteItemWith100LinksAnd3Classifications(benchmark::State& state) {
    UseHistory(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = AddLinkedItem();
        state.ResumeTiming();
        if (!DeleteData(id, 0)) state.SkipWithError("not deleted");
    }
}
BENCHMARK(BM_DeleteItemWith100LinksAnd3Classifications)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_RegisterDefinitionWith3Classifications(benchmark::State& state) {
    UseHistory(state.range(0) != 0);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CreateRegisterForm(QStringLiteral("M"));
        auto* w = qobject_cast<frmMainData*>(ui::Forms::All().back());
        if (!w) {
            state.SkipWithError("no registration window");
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
        w->UnloadWithoutHandler();
        Settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RegisterDefinitionWith3Classifications)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// /0: the undo's transaction alone; /1: as 元に戻す runs it, the windows
// shown anew.
void BM_UndoDeletionWith100LinksAnd3Classifications(benchmark::State& state) {
    UseHistory(true);
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = AddLinkedItem();
        DeleteData(id, 0);
        state.ResumeTiming();
        if (state.range(0) == 0) {
            const auto outcome = gdbData->history()->Undo();
            if (outcome != platform::db::History::Outcome::Done) {
                state.SkipWithError(outcome == platform::db::History::Outcome::Nothing
                                        ? "nothing to undo"
                                        : "the undo refused");
                break;
            }
        } else {
            UndoCommand();
        }
        state.PauseTiming();
        DeleteData(id, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoDeletionWith100LinksAnd3Classifications)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    gProgram = &program;
    // A copy of its own, with a history of its own: the commands change it.
    const QString path = GeneratedKb(kShape) + QStringLiteral(".history.mdb");
    QFile::remove(path);
    QFile::remove(HistoryPathOf(path));
    QFile::copy(GeneratedKb(kShape), path);
    if (!program.Open(path)) return 1;
    const int status = program.Run();
    QFile::remove(path);
    QFile::remove(HistoryPathOf(path));
    return status;
}
