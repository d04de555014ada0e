// A stop as the session driver lives it, on gdb's recorded output: the
// answer to "continue" (breakpoint hit, source annotation, display rows)
// gives the execution line and asks for the registers; their answer updates
// the session model's rows. Measured from the first byte of the stop to the
// updated model.
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

using namespace velmora::toolchain;

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(VELMORA_GDB_DATA "/%1.out").arg(QLatin1String(name)));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_StopChunkToExecutionLineAndModel(benchmark::State &state)
{
    const QByteArray stop = fixture("stop");
    // The register rows of the recording, answered up to the next prompt.
    const QByteArray registers = fixture("registers");
    const QByteArray registerAnswer = registers.mid(6, registers.indexOf("(gdb) ", 6) - 6 + 6);
    TIDEDebugger debugger;
    for (int i = 0; i < 8; ++i)
        debugger.Model().AddWatch(QStringLiteral("W%1").arg(i), TWatchKind::GlobalVariable,
                                  QStringLiteral("0x1000005%1").arg(i));
    int line = -1;
    QObject::connect(&debugger, &TIDEDebugger::stopLocation, [&](const QString &, int l) { line = l; });
    for (auto _ : state) {
        state.PauseTiming();
        debugger.BeginDetachedSession(true);
        debugger.Model().Watches()[0].DisplayNumber = 1;
        debugger.FeedOutput("(gdb) ");
        debugger.SendCommand(QStringLiteral("continue"));
        debugger.TakeWrittenBytes();
        line = -1;
        state.ResumeTiming();
        debugger.FeedOutput(stop);
        debugger.FeedOutput(registerAnswer);
        benchmark::DoNotOptimize(debugger.Model().RegisterValue(QStringLiteral("pc")));
        if (line != 15 || debugger.Model().RegisterValue(QStringLiteral("pc")).isEmpty())
            state.SkipWithError("the stop did not reach the model");
        state.PauseTiming();
        debugger.StopSession();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopChunkToExecutionLineAndModel)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
