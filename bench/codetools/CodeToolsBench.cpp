// Ctrl+Space and the code explorer's rebuild on a large unit: a 20,000-line
// unit of routines with locals, constants and variables that uses ten units
// of about 1,000 lines each from the project folder.
#include "bench/support/BenchMain.h"
#include "codetools/completion/PascalCodeCompletion.h"
#include "codetools/explorer/PascalCodeExplorer.h"
#include "codetools/explorer/ui/CodeExplorerForm.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/AtomicFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

// About `lines` lines: routines of ten lines each.
QString unitText(const QString &name, const QStringList &uses, int lines, bool withInterface)
{
    // The header comes to five lines, or six with a uses clause, and the bodies follow. Each body
    // is nine lines of code and one blank line, which is why the routine count is lines / 10: 1000
    // gives 100 routines, 20000 gives 2000.
    QString t = QStringLiteral("unit %1;\r\ninterface\r\n").arg(name);
    if (!uses.isEmpty())
        t += QStringLiteral("uses ") + uses.join(QStringLiteral(", ")) + QStringLiteral(";\r\n");
    const int routines = lines / 10;
    // The library units declare their routines here as well, which adds one line per routine and
    // makes the names visible to Big. Big passes false and keeps its routines in the
    // implementation.
    if (withInterface)
        for (int i = 0; i < routines; ++i)
            t += QStringLiteral("function %1Calc%2(a, b: integer; const s: string): integer;\r\n").arg(name).arg(i);
    t += QStringLiteral("const %1Max = 300;\r\nvar %1Count: byte;\r\nimplementation\r\n").arg(name);
    for (int i = 0; i < routines; ++i)
        t += QStringLiteral("function %1Calc%2(a, b: integer; const s: string): integer;\r\n"
                            "var i, j: integer;\r\n"
                            "const Limit = 255;\r\n"
                            "begin\r\n"
                            "  i := a + b;\r\n"
                            "  for j := 0 to Limit do\r\n"
                            "    i := i + j;\r\n"
                            "  Result := i;\r\n"
                            "end;\r\n\r\n")
                 .arg(name)
                 .arg(i);
    return t + QStringLiteral("end.\r\n");
}

// Writes the ten library units, builds Big in memory and makes the project the current one. The
// destructor clears that global pointer in its body, before the member project is destroyed, so it
// never points at a dead project.
struct TProjectFixture {
    QTemporaryDir dir;
    core::TIDEProject project;
    QString text;
    int caretLine = 0;
    TProjectFixture()
    {
        QStringList uses;
        for (int u = 0; u < 10; ++u) {
            const QString name = QStringLiteral("Lib%1").arg(u);
            uses << name;
            platform::writeFileAtomically(dir.filePath(name + ".tps"), unitText(name, {}, 1000, true).toUtf8());
        }
        text = unitText(QStringLiteral("Big"), uses, 20000, false);
        // The caret in the middle of the implementation, on a new word.
        QStringList lines = text.split(QStringLiteral("\r\n"));
        // Big splits into 20008 pieces, the last one empty after the final line break, so
        // caretLine is 10004. Caret lines count from 1 and the list from 0, hence the insert at
        // 10003. That index lies in the body of routine 999, between its loop and the assignment
        // to Result.
        caretLine = int(lines.size()) / 2;
        lines.insert(caretLine - 1, QStringLiteral("  Lib3Cal"));
        text = lines.join(QStringLiteral("\r\n"));
        project.SetFileName(dir.filePath(QStringLiteral("Big.kvproj")));
        project.SetDevice(QStringLiteral("LPC1768"));
        core::setCurrentProject(&project);
    }
    ~TProjectFixture() { core::setCurrentProject(nullptr); }
};

TProjectFixture &fixture()
{
    return velmora::bench::sharedFixture<TProjectFixture>();
}

void BM_CtrlSpaceList(benchmark::State &state)
{
    TProjectFixture &f = fixture();
    codetools::TCodeCompletionEngine engine;
    std::size_t items = 0;
    for (auto _ : state) {
        engine.SetCaretLine(f.caretLine);
        // 9 is the length of the typed line, two blanks and seven letters, so the caret stands
        // right behind the word. The word begins the names of the 100 functions that Lib3
        // declares.
        const codetools::TCodeProposal p = engine.ExecuteCode(f.text, QStringLiteral("  Lib3Cal"), 9, f.caretLine);
        items = std::size_t(p.Items.size());
        benchmark::DoNotOptimize(items);
    }
    state.counters["items"] = double(items);
    state.counters["lines"] = double(f.text.count(QLatin1Char('\n')));
}
BENCHMARK(BM_CtrlSpaceList)->Unit(benchmark::kMillisecond);

void BM_ExplorerOutline(benchmark::State &state)
{
    TProjectFixture &f = fixture();
    codetools::TPascalCodeExplorerEngine engine;
    // ProjectSymbols() is called inside the loop, so its cost is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.Build(f.text, codetools::ProjectSymbols()));
}
BENCHMARK(BM_ExplorerOutline)->Unit(benchmark::kMillisecond);

void BM_ExplorerWindowRebuild(benchmark::State &state)
{
    TProjectFixture &f = fixture();
    codetools::ui::TCodeExplorerForm form;
    form.resize(300, 600);
    form.show();
    // The window is shown before the loop, so creating it is not timed. Handling the pending
    // events within the pass adds the work that Refresh leaves to the event loop, such as
    // painting.
    for (auto _ : state) {
        form.Refresh(f.text);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ExplorerWindowRebuild)->Unit(benchmark::kMillisecond);

} // namespace
