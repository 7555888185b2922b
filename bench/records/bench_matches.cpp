// The places of a search text in a document window holding 32,000
// characters of Japanese text with a few hundred of them (target: marking
// them all and going to the next, each ≤ 10 ms):
//  - FindLikeMatches alone, folding width and case (and kana), next to "raw":
//    QString::indexOf over the same text, exact, without any folding;
//  - ShowMatches in the window: every place marked, the first selected and
//    scrolled to, the body painted;
//  - F3 to the next place, painted.
//
//   QT_QPA_PLATFORM=offscreen bench_matches [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdio>
#include <random>

#include "platform/db/criteria.h"
#include "platform/ui/forms.h"
#include "records/frmRefDoc.h"
#include "support/benchprogram.h"

namespace ui = platform::ui;

namespace {

const QString kWord = QStringLiteral("検索");

// 32,000 characters of words in kanji, hiragana, katakana (some half-width),
// ASCII and punctuation, in lines of about 40, with kWord about one word in
// fifty: a few hundred places.
QString Document() {
    static const QStringList words = {
        QStringLiteral("知識"),       QStringLiteral("管理"),     QStringLiteral("文献"),
        QStringLiteral("の"),         QStringLiteral("を"),       QStringLiteral("に"),
        QStringLiteral("は"),         QStringLiteral("、"),       QStringLiteral("。"),
        QStringLiteral("データ"),     QStringLiteral("システム"), QStringLiteral("ｹﾝｻｸ"),
        QStringLiteral("けんさく"),   QStringLiteral("情報"),     QStringLiteral("記録"),
        QStringLiteral("する"),       QStringLiteral("こと"),     QStringLiteral("PDF"),
        QStringLiteral("２０２４年"), QStringLiteral("「"),       QStringLiteral("」"),
        QStringLiteral("分類"),       QStringLiteral("された"),   QStringLiteral("項目")};
    std::mt19937 random(18);
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    QString text;
    int line = 0;
    while (text.size() < 32000) {
        const QString& word = percent(random) < 2 ? kWord : words[pick(random)];
        text += word;
        if ((line += int(word.size())) >= 40) {
            text += u'\n';
            line = 0;
        }
    }
    text.truncate(32000);
    return text;
}

const QString& Text() {
    static const QString text = Document();
    return text;
}

void BM_FindLikeMatches(benchmark::State& state) {
    const platform::db::FoldOptions fold{.kana = state.range(0) != 0};
    std::size_t places = 0;
    for (auto _ : state) {
        const auto spans = platform::db::FindLikeMatches(Text(), kWord, fold);
        places = spans.size();
        benchmark::DoNotOptimize(spans.data());
    }
    state.counters["places"] = double(places);
    state.counters["chars"] = double(Text().size());
}
BENCHMARK(BM_FindLikeMatches)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Raw: the exact places by QString::indexOf, nothing folded.
void BM_RawIndexOf(benchmark::State& state) {
    std::size_t places = 0;
    for (auto _ : state) {
        places = 0;
        for (qsizetype at = Text().indexOf(kWord); at >= 0;
             at = Text().indexOf(kWord, at + kWord.size()))
            ++places;
        benchmark::DoNotOptimize(places);
    }
    state.counters["places"] = double(places);
}
BENCHMARK(BM_RawIndexOf)->Unit(benchmark::kMicrosecond);

frmRefDoc* DocumentWindow() {
    auto* w = ui::Forms::Load<frmRefDoc>();
    w->Show();
    w->txtFields[2].SetText(Text());
    if (!QTest::qWaitForWindowExposed(w)) std::fprintf(stderr, "the window was not shown\n");
    return w;
}

void Paint(frmRefDoc* w) {
    w->txtFields[2].plain()->viewport()->repaint();
    w->txtFields[0].widget()->repaint();
}

void BM_ShowMatches(benchmark::State& state) {
    frmRefDoc* w = DocumentWindow();
    for (auto _ : state) {
        w->ShowMatches(kWord);
        Paint(w);
    }
    state.counters["places"] = double(w->txtFields[2].plain()->extraSelections().size());
    w->UnloadWithoutHandler();
    Settle();
}
BENCHMARK(BM_ShowMatches)->Unit(benchmark::kMillisecond);

void BM_NextMatch(benchmark::State& state) {
    frmRefDoc* w = DocumentWindow();
    w->ShowMatches(kWord);
    QWidget* body = w->txtFields[2].widget();
    body->setFocus();
    for (auto _ : state) {
        QTest::keyClick(body, Qt::Key_F3);
        Paint(w);
    }
    state.counters["places"] = double(w->txtFields[2].plain()->extraSelections().size());
    w->UnloadWithoutHandler();
    Settle();
}
BENCHMARK(BM_NextMatch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    BenchProgram program(argc, argv);
    return program.Run();
}
