// The debug windows on gdb's recorded output, offscreen: a stop chunk
// (annotation, "info registers", 50 display rows, 10 local answers) to the
// repainted watch and core-register views; 200 register watches updated in
// one stop; 1,000 breakpoints refreshed in the list; the register tree of
// the largest shipped device definition.
#include "platform/InstallPaths.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/debug/GdbOutputParser.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeView>
#include <benchmark/benchmark.h>

using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

// Stop output is put together in memory from a recorded register dump and generated rows, parsed
// into records and applied to the debugger's model, which the watch and core-register windows
// show. The breakpoint benchmarks drive a store and the list window attached to it, and the last
// one loads a device definition into the register tree. The windows are shown before the timed
// loops, because a hidden widget would not paint.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(VELMORA_GDB_DATA "/%1.out").arg(QLatin1String(name)));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A stop's records with `displays` display rows and `locals` local answers;
// `round` changes every value.
QList<TGdbRecord> stopRecords(int displays, int locals, int round)
{
    QByteArray chunk = "\032\032/tmp/p/stops.pas:15:288:middle:0xea\n";
    const QByteArray regs = fixture("registers");
    // Only the dump itself is kept, up to the first prompt in the recording.
    chunk += regs.left(regs.indexOf("(gdb) "));
    // Numbers and addresses must agree with the watches that watchStop adds. Display 3 in round 2
    // reads "3: *0x1000000c = 23", from 3 * 7 + 2.
    for (int i = 1; i <= displays; ++i)
        chunk += QByteArray::number(i) + ": *0x" + QByteArray::number(0x10000000 + 4 * i, 16) + " = "
                 + QByteArray::number(i * 7 + round) + "\n";
    // The names L0, L1 and so on are those of the local watches in watchStop. Local 3 in round 2
    // has address 10007f13 and HEX=5.
    for (int i = 0; i < locals; ++i)
        chunk += "LOCAL_VAR:NAME=L" + QByteArray::number(i) + ":ADDR=10007f" + QByteArray::number(10 + i)
                 + ":HEX=" + QByteArray::number(round + i, 16) + "\n";
    TGdbOutputParser parser;
    return parser.feed(chunk);
}

void watchStop(benchmark::State &state, int displays, int locals)
{
    // Declared before the two forms, which hold pointers into it, so that it is destroyed after
    // them.
    TIDEDebugger debugger;
    TDebugWindowForm watches(nullptr, &debugger);
    TCoreRegisterForm core(nullptr, &debugger.Model());
    for (int i = 1; i <= displays; ++i) {
        const int row = debugger.Model().AddWatch(QStringLiteral("W%1").arg(i), TWatchKind::Register,
                                                  QStringLiteral("0x%1").arg(0x10000000 + 4 * i, 0, 16));
        // No gdb runs here to number the displays, so the number is set by hand to the one
        // stopRecords prints for this address.
        debugger.Model().Watches()[row].DisplayNumber = i;
    }
    for (int i = 0; i < locals; ++i)
        debugger.Model().AddWatch(QStringLiteral("L%1").arg(i), TWatchKind::LocalVariable, QStringLiteral("0"));
    watches.resize(400, 600);
    core.resize(300, 500);
    watches.show();
    core.show();
    // Lets the events from showing the windows run now, so they do not fall into the first
    // measured stop.
    QCoreApplication::processEvents();
    int round = 0;
    for (auto _ : state) {
        // Reading the fixture, building the chunk and parsing it happen with the clock stopped;
        // only applying the records and painting are measured.
        state.PauseTiming();
        const QList<TGdbRecord> records = stopRecords(displays, locals, ++round);
        state.ResumeTiming();
        debugger.Model().Apply(records);
        // repaint() paints before it returns, while update() would only queue the work for an
        // event loop that does not run here.
        watches.view()->viewport()->repaint();
        core.view()->viewport()->repaint();
    }
}

void BM_StopChunkToWatchAndCoreRegisterViews(benchmark::State &state) { watchStop(state, 50, 10); }
BENCHMARK(BM_StopChunkToWatchAndCoreRegisterViews)->Unit(benchmark::kMillisecond);

// The register dump and the core-register view remain part of each stop; only the locals are left
// out.
void BM_TwoHundredRegisterWatchesInOneStop(benchmark::State &state) { watchStop(state, 200, 0); }
BENCHMARK(BM_TwoHundredRegisterWatchesInOneStop)->Unit(benchmark::kMillisecond);

void BM_ThousandBreakpointsRefreshed(benchmark::State &state)
{
    TBreakpointStore store;
    for (int i = 1; i <= 1000; ++i) {
        // Spreads the breakpoints over 20 file names and passes false for every third. Number 15
        // gets false, /p/unit15.pas and the condition "I > 15".
        TBreakPoint *bp = store.AddBreakpoint(i, i % 3 != 0, QStringLiteral("/p/unit%1.pas").arg(i % 20));
        bp->Condition = i % 5 ? QString() : QStringLiteral("I > %1").arg(i);
    }
    TBreakpointViewerForm form(nullptr, &store, nullptr);
    form.resize(500, 400);
    form.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        form.Refresh();
        form.view()->viewport()->repaint();
    }
}
BENCHMARK(BM_ThousandBreakpointsRefreshed)->Unit(benchmark::kMillisecond);

// Every store change refreshes the list: adding 1,000 breakpoints with the
// window open, then "Delete all breakpoints".
void BM_ThousandBreakpointsAddedAndDeletedWithTheListOpen(benchmark::State &state)
{
    TBreakpointStore store;
    TBreakpointViewerForm form(nullptr, &store, nullptr);
    form.resize(500, 400);
    form.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        for (int i = 1; i <= 1000; ++i)
            store.AddBreakpoint(i, true, QStringLiteral("/p/unit%1.pas").arg(i % 20));
        // Empties the store again, so the next iteration also starts from nothing.
        form.DeleteAll();
        // Inside the timing, so that repaints queued by the changes are counted as well.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ThousandBreakpointsAddedAndDeletedWithTheListOpen)->Unit(benchmark::kMillisecond);

void BM_LoadRegistersOfTheLargestDefinition(benchmark::State &state)
{
    velmora::platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE));
    // QDir::Size sorts the largest file first, so "largest" means bytes on disk, not the number of
    // registers.
    const QStringList defs =
        QDir(QStringLiteral(VELMORA_INSTALL_TREE "/McuDefs")).entryList({QStringLiteral("*.def")}, QDir::Files, QDir::Size);
    const QString device = defs.isEmpty() ? QString() : QFileInfo(defs.first()).completeBaseName();
    TRegisterViewerForm form;
    form.resize(400, 600);
    form.show();
    for (auto _ : state) {
        form.LoadRegisters(device);
        form.view()->viewport()->repaint();
    }
    // The device depends on what the install tree holds, so the result names the one measured.
    state.SetLabel(device.toStdString());
    velmora::platform::setProgramDirOverride(QString());
}
BENCHMARK(BM_LoadRegistersOfTheLargestDefinition)->Unit(benchmark::kMillisecond);

} // namespace
