// The source formatter and the HTML conversion on a 20,000-line unit, beside
// Free Pascal's ptop (fp-utils) formatting the same unit as a reference.
#include "codetools/formatter/FormatterEngine.h"
#include "codetools/formatter/PasToHTMLConverter.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora::codetools;

namespace {

// Routines written without care for layout, repeated up to 20,000 lines.
const QString &unitText()
{
    // The text is built on the first call and kept for the life of the process. Later calls hand
    // out the same string, so all benchmarks here work on identical input.
    static const QString text = [] {
        QStringList lines = {QStringLiteral("UNIT Big;"), QStringLiteral("INTERFACE"),
                             QStringLiteral("FUNCTION Sum(N: Integer): Integer;"),
                             QStringLiteral("IMPLEMENTATION")};
        int n = 0;
        // The list starts with 4 lines and a pass adds 10, so the loop ends at 19994 after 1999
        // routines. The five closing lines bring the unit to 19999.
        while (lines.size() < 19990) {
            const QString k = QString::number(n++);
            lines << QStringLiteral("FUNCTION Calc%1(A,B:Integer):Integer;").arg(k)
                  << QStringLiteral("VAR I,S:Integer;")
                  << QStringLiteral("BEGIN")
                  << QStringLiteral("S:=0;")
                  << QStringLiteral("FOR I:=A TO B DO")
                  << QStringLiteral("IF (I MOD 3=0) AND (I>$1f) THEN S:=S+I*2 ELSE S:=S-1;")
                  << QStringLiteral("CASE S OF 1:S:=-S; 2:BEGIN S:=S DIV 2; END; END;")
                  << QStringLiteral("WHILE S>100 DO S:=S-100; { keep it small }")
                  << QStringLiteral("Calc%1:=S;").arg(k)
                  << QStringLiteral("END;");
        }
        // The body of Sum matches the heading declared in the interface at the top, and the last
        // END. closes the unit.
        lines << QStringLiteral("FUNCTION Sum(N: Integer): Integer;") << QStringLiteral("BEGIN")
              << QStringLiteral("Sum:=N;") << QStringLiteral("END;") << QStringLiteral("END.");
        return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    }();
    return text;
}

QString formatted()
{
    // A new formatter is made for each call, so no state of an earlier run is carried over.
    // Loading the text and fetching the result count towards the time in BM_Format.
    TPascalFormatter formatter;
    formatter.Clear();
    formatter.LoadText(unitText());
    formatter.Format();
    return formatter.GetText();
}

void BM_Format(benchmark::State &state)
{
    for (auto _ : state) {
        const QString out = formatted();
        benchmark::DoNotOptimize(out.size());
    }
    state.counters["lines"] = unitText().count(QLatin1Char('\n'));
}
BENCHMARK(BM_Format)->Unit(benchmark::kMillisecond);

void BM_PascalSourceToHtml(benchmark::State &state)
{
    // Formatting happens once before the loop, so the loop times the conversion to HTML alone.
    const QString source = formatted();
    for (auto _ : state) {
        const QString html = PascalSourceToHtml(source);
        benchmark::DoNotOptimize(html.size());
    }
}
BENCHMARK(BM_PascalSourceToHtml)->Unit(benchmark::kMillisecond);

// A library page's code example: some 40 lines.
void BM_PascalSourceToHtmlExample(benchmark::State &state)
{
    // The cut is made by characters, not by lines, so the example may end in the middle of a
    // statement.
    const QString source = formatted().left(1200);
    for (auto _ : state) {
        const QString html = PascalSourceToHtml(source);
        benchmark::DoNotOptimize(html.size());
    }
}
BENCHMARK(BM_PascalSourceToHtmlExample)->Unit(benchmark::kMicrosecond);

// ptop on the same unit, as a process (its start included).
void BM_Ptop(benchmark::State &state)
{
    // findExecutable searches the PATH and returns an empty string when there is no such program.
    // The benchmark then reports itself as skipped and the others still run.
    const QString ptop = QStandardPaths::findExecutable(QStringLiteral("ptop"));
    if (ptop.isEmpty()) {
        state.SkipWithError("ptop not installed");
        return;
    }
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("big.pas"));
    const QString out = dir.filePath(QStringLiteral("out.pas"));
    QFile file(in);
    // The generated text is plain ASCII, so the conversion to Latin-1 loses nothing.
    if (!file.open(QIODevice::WriteOnly) || file.write(unitText().toLatin1()) < 0) {
        state.SkipWithError("cannot write the unit");
        return;
    }
    // Closing flushes the buffered data, which must be on disk before another process opens the
    // file.
    file.close();
    for (auto _ : state) {
        QProcess p;
        p.start(ptop, {in, out});
        // waitForFinished also returns false if the process could not start, so that case, a run
        // of more than 60 seconds and a non-zero exit code all end the benchmark here.
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            state.SkipWithError("ptop failed");
            return;
        }
    }
}
BENCHMARK(BM_Ptop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
