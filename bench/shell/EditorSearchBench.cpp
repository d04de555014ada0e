// Search and replace on a generated 50,000-line unit in a source editor
// (offscreen): replace-all of 10,000 matches with the editor's update, one
// quick-search keystroke, and a search for a text near the end.

#include "bench/support/BenchMain.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/SearchUnit.h"
#include "shell/documents/SourceEditorUnit.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace velmora::shell;

namespace {

// Times the editor's find and replace paths on one shared document. Fixture loads the generated
// text and keeps the original string, and each benchmark puts that string back with SetText before
// it searches, because the replace run leaves the document changed. The search options are shared
// too, so both FindText benchmarks reset them first.
QString generatedUnit()
{
    QString text = QStringLiteral("unit Generated;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\n");
    for (int i = 0; i < 50000; ++i) {
        // Taken for i = 0, 5, 10 and so on up to 49,995: 10,000 lines with one led each, the
        // number BM_ReplaceAll10000 checks.
        if (i % 5 == 0)
            text += QStringLiteral("  Count%1 := Count%1 + led; // blink the board\r\n").arg(i);
        else
            text += QStringLiteral("  Value%1 := Value%1 * 3 + Shift; { keep going }\r\n").arg(i);
    }
    text += QStringLiteral("  FinalMarker := 0;\r\nend.\r\n");
    return text;
}

struct Fixture {
    TDocumentManager manager;
    TDocument *document = nullptr;
    // Initialised before the constructor body runs, so SetText there already has the full text.
    QString text = generatedUnit();
    Fixture()
    {
        document = manager.NewUnit();
        document->GetSourceEditorForm()->SetText(text);
        QApplication::processEvents();
    }
    TSourceEditorForm *form() const { return document->GetSourceEditorForm(); }
};

Fixture &fixture()
{
    return velmora::bench::sharedFixture<Fixture>();
}

void BM_ReplaceAll10000(benchmark::State &state)
{
    Fixture &f = fixture();
    setReplaceAnswerer([](const QString &) { return TReplaceAnswer::ReplaceAll; });
    TSearchState &st = SearchState();
    st = TSearchState();
    st.SearchText = QStringLiteral("led");
    st.ReplaceText = QStringLiteral("lamp");
    st.WholeWords = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous pass turned each led into lamp, so without this reload passes 2 to 5 would
        // find nothing to replace; the pause keeps its cost out of the result.
        f.form()->SetText(f.text);
        f.form()->Editor()->setCursorPosition(0, 0);
        f.document->SearchFromCaret = false;
        QApplication::processEvents();
        state.ResumeTiming();
        FindText(f.document, true, false);
        QApplication::processEvents();
        f.form()->Editor()->viewport()->repaint();
    }
    // Counted in the untouched string and compared with the editor's text after the last pass
    // only, since each reload wipes the earlier result.
    const qsizetype expected = f.text.count(QStringLiteral(" led;"));
    if (expected != 10000 || f.form()->Text().count(QStringLiteral(" lamp;")) != expected)
        state.SkipWithError("not every match replaced");
    state.counters["matches"] = double(expected);
    setReplaceAnswerer(nullptr);
}
BENCHMARK(BM_ReplaceAll10000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QuickSearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    f.form()->SetText(f.text);
    for (auto _ : state) {
        f.form()->Editor()->setCursorPosition(0, 0);
        if (!QuickSearch(f.form(), QStringLiteral("FinalMarker"), true))
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_QuickSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_FindTextNearTheEnd(benchmark::State &state)
{
    Fixture &f = fixture();
    f.form()->SetText(f.text);
    TSearchState &st = SearchState();
    st = TSearchState();
    // The text holds this only as FinalMarker, so a hit depends on the default options ignoring
    // case.
    st.SearchText = QStringLiteral("finalmarker");
    for (auto _ : state) {
        f.document->SearchFromCaret = false;
        FindText(f.document, false, false);
        if (!f.form()->Editor()->hasSelectedText())
            state.SkipWithError("not found");
    }
}
BENCHMARK(BM_FindTextNearTheEnd)->Unit(benchmark::kMillisecond);

} // namespace
