#include "toolchain/debug/GdbOutputParser.h"

#include <QFile>
#include <benchmark/benchmark.h>

using velmora::toolchain::TGdbOutputParser;
using velmora::toolchain::TGdbRecord;

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(VELMORA_GDB_DATA "/%1.out").arg(QLatin1String(name)));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A stop as the session reads it: the breakpoint hit with its source
// annotation and display rows, then the register rows, in one chunk.
void BM_StopChunk(benchmark::State &state)
{
    const QByteArray chunk = fixture("stop") + fixture("registers");
    for (auto _ : state) {
        TGdbOutputParser parser;
        const QList<TGdbRecord> records = parser.feed(chunk);
        benchmark::DoNotOptimize(records.constData());
    }
    state.SetBytesProcessed(state.iterations() * chunk.size());
}
BENCHMARK(BM_StopChunk)->Unit(benchmark::kMicrosecond);

// The same bytes as gdb's pipe may hand them over: 16 bytes a read.
void BM_StopChunkInSmallReads(benchmark::State &state)
{
    const QByteArray chunk = fixture("stop") + fixture("registers");
    for (auto _ : state) {
        TGdbOutputParser parser;
        QList<TGdbRecord> records;
        for (int at = 0; at < chunk.size(); at += 16)
            records += parser.feed(chunk.mid(at, 16));
        benchmark::DoNotOptimize(records.constData());
    }
    state.SetBytesProcessed(state.iterations() * chunk.size());
}
BENCHMARK(BM_StopChunkInSmallReads)->Unit(benchmark::kMicrosecond);

// A long session's worth: 1 MB of recorded output.
void BM_Megabyte(benchmark::State &state)
{
    QByteArray all;
    for (const char *n : {"startup", "breaks", "display", "stop-main", "step", "stop", "registers", "values"})
        all += fixture(n);
    QByteArray big;
    while (big.size() < (1 << 20))
        big += all;
    for (auto _ : state) {
        TGdbOutputParser parser;
        const QList<TGdbRecord> records = parser.feed(big);
        benchmark::DoNotOptimize(records.constData());
    }
    state.SetBytesProcessed(state.iterations() * big.size());
}
BENCHMARK(BM_Megabyte)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
