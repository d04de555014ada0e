// A stop as the session driver lives it, on gdb's recorded output: the
// answer to "continue" (breakpoint hit, source annotation, display rows)
// gives the execution line and asks for the registers; their answer updates
// the session model's rows. Measured from the first byte of the stop to the
// updated model.
// And the start of a simulator session with the real gdb and cm3sim (when the
// tool-chain tree is built): from StartSimulator to the stop on main's first
// line, beside gdb's batch mode running the same commands (its whole run:
// start, the commands, the end), the anchor.
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace velmora::toolchain;

namespace {

// A recording that cannot be opened comes back as an empty array, with no error of its own.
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
    // Skips the first six bytes, the length of one "(gdb) ", and searches from there, so a prompt
    // at the very start is not taken for the end. The added 6 keeps the closing prompt: found at
    // offset 200, the length is 200 and the slice is bytes 6 to 205, ending with the prompt's own
    // six characters.
    const QByteArray registerAnswer = registers.mid(6, registers.indexOf("(gdb) ", 6) - 6 + 6);
    TIDEDebugger debugger;
    // The rows W0 to W7, at 0x10000050 to 0x10000057, are added once. They have to outlast
    // StopSession, since each iteration indexes Watches()[0] again.
    for (int i = 0; i < 8; ++i)
        debugger.Model().AddWatch(QStringLiteral("W%1").arg(i), TWatchKind::GlobalVariable,
                                  QStringLiteral("0x1000005%1").arg(i));
    int line = -1;
    // Without a receiver object the lambda runs directly inside the emitting call. The check below
    // relies on that: no event loop runs here, so a queued delivery would leave the line at -1.
    QObject::connect(&debugger, &TIDEDebugger::stopLocation, [&](const QString &, int l) { line = l; });
    for (auto _ : state) {
        // Session set-up, the prompt and the "continue" command stay off the clock, so the timed
        // part begins with the first byte of the stop.
        state.PauseTiming();
        debugger.BeginDetachedSession(true);
        debugger.Model().Watches()[0].DisplayNumber = 1;
        debugger.FeedOutput("(gdb) ");
        debugger.SendCommand(QStringLiteral("continue"));
        debugger.TakeWrittenBytes();
        // Cleared each time, or the line left by the previous iteration would satisfy the check
        // even if this stop gave none.
        line = -1;
        state.ResumeTiming();
        debugger.FeedOutput(stop);
        debugger.FeedOutput(registerAnswer);
        benchmark::DoNotOptimize(debugger.Model().RegisterValue(QStringLiteral("pc")));
        // 15 is the line the recorded stop must report. A new "stop" recording with another line
        // needs this number changed too.
        if (line != 15 || debugger.Model().RegisterValue(QStringLiteral("pc")).isEmpty())
            state.SkipWithError("the stop did not reach the model");
        state.PauseTiming();
        debugger.StopSession();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StopChunkToExecutionLineAndModel)->Unit(benchmark::kMicrosecond);

QString treeFile(const QString &relative)
{
    // cleanPath resolves ".." in the text alone, so "../toolchain-fpc/..." names a sibling of the
    // install tree whether or not it exists.
    return QDir::cleanPath(QDir(QStringLiteral(VELMORA_INSTALL_TREE)).filePath(relative));
}

// The program both start-ups debug, built once: a plain Pascal program with
// line information for the LPC1768. Empty when the tree has no compiler.
QString startupElf(QString &error)
{
    static QTemporaryDir dir;
    static QString elf;
    static QString failure;
    // Either string being set means the build was already tried. A failure is kept as well, so the
    // second caller gets the same message without compiling again.
    if (!elf.isEmpty() || !failure.isEmpty()) {
        error = failure;
        return elf;
    }
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    const QString units = treeFile(QStringLiteral("../toolchain-fpc/current/units"));
    if (!QFileInfo::exists(compiler) || !QFileInfo::exists(units)) {
        error = failure = QStringLiteral("no compiler at ") + compiler;
        return {};
    }
    const QString source = dir.filePath(QStringLiteral("startup.pas"));
    // The copy's base name decides the output's name: startup.pas gives the startup.elf looked for
    // below. The static directory keeps both until the program ends.
    QFile::copy(QStringLiteral(VELMORA_STARTUP_SOURCE), source);
    QProcess fpc;
    fpc.setProcessChannelMode(QProcess::MergedChannels);
    fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-WpLPC1768"),
                         QStringLiteral("-Fu") + units, QStringLiteral("-g"), QStringLiteral("-FE") + dir.path(), source});
    fpc.waitForFinished(60000);
    // The file is checked besides the exit code because a compiler that never started leaves no
    // useful exit code.
    if (fpc.exitCode() != 0 || !QFileInfo::exists(dir.filePath(QStringLiteral("startup.elf")))) {
        error = failure = QStringLiteral("compiling failed: ") + QString::fromLocal8Bit(fpc.readAll());
        return {};
    }
    elf = dir.filePath(QStringLiteral("startup.elf"));
    return elf;
}

// Milliseconds per iteration, under "session" and "batch". The two start-up benchmarks append here
// and main reads them after the run.
QMap<QString, QVector<double>> &startupTimes()
{
    static QMap<QString, QVector<double>> t;
    return t;
}

void BM_SimulatorSessionStartToMain(benchmark::State &state)
{
    QString error;
    const QString elf = startupElf(error);
    if (elf.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    velmora::platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE));
    velmora::core::TIDEProject project;
    // StartSimulator takes no arguments, so the program reaches the debugger only through the
    // current project; its file name therefore shares the ELF's directory and base name.
    project.SetFileName(QFileInfo(elf).path() + QStringLiteral("/startup.kvproj"));
    project.SetDevice(QStringLiteral("LPC1768"));
    velmora::core::setCurrentProject(&project);
    TCompilerMessages messages;
    setCompilerMessages(&messages);
    for (auto _ : state) {
        TIDEDebugger debugger;
        QEventLoop loop;
        int line = -1;
        // The loop is the connection's context and is destroyed before the debugger, so a late
        // signal cannot reach the dead loop or line.
        QObject::connect(&debugger, &TIDEDebugger::stopLocation, &loop, [&](const QString &, int l) {
            line = l;
            loop.quit();
        });
        // Ends the wait after 30 s if no stop arrives; line is then still -1, which the check
        // below reports. With the loop as receiver, a timer left over from a quick iteration dies
        // with it.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        clock.start();
        debugger.StartSimulator();
        loop.exec();
        // Read before StopSession, so ending the session is not counted.
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1e3);
        startupTimes()[QStringLiteral("session")].append(ms);
        debugger.StopSession();
        if (line < 0) {
            state.SkipWithError("no stop on main");
            break;
        }
    }
    // The globals point at locals of this function and must be cleared before it returns. That is
    // why a failed iteration leaves the loop with break and not return.
    setCompilerMessages(nullptr);
    velmora::core::setCurrentProject(nullptr);
    velmora::platform::setProgramDirOverride(QString());
}
// Manual time makes the benchmark report what SetIterationTime was given, in seconds, hence the
// division of ms by 1e3.
BENCHMARK(BM_SimulatorSessionStartToMain)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_GdbBatchStartToMain(benchmark::State &state)
{
    QString error;
    const QString elf = startupElf(error);
    if (elf.isEmpty()) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    // The driver's start-up commands, in its order.
    const QStringList commands{QStringLiteral("maint set target-async off"),
                               QStringLiteral("file \"") + elf + QLatin1Char('"'),
                               QStringLiteral("target remote | ") + treeFile(QStringLiteral("Bin/cm3sim"))
                                   + QStringLiteral(" --device LPC1768"),
                               QStringLiteral("load"),
                               QStringLiteral("set language c"),
                               QStringLiteral("break main"),
                               QStringLiteral("continue")};
    // With -batch gdb exits after the last -ex command, so waitForFinished below returns at the
    // end of the whole run.
    QStringList args{QStringLiteral("--init-eval-command=set osabi none"), QStringLiteral("--annotate=1"),
                     QStringLiteral("-batch")};
    for (const QString &c : commands)
        args << QStringLiteral("-ex") << c;
    for (auto _ : state) {
        QProcess gdb;
        gdb.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        gdb.start(treeFile(QStringLiteral("Bin/gdb")), args);
        gdb.waitForFinished(30000);
        const double ms = clock.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1e3);
        startupTimes()[QStringLiteral("batch")].append(ms);
        // Looks for gdb's frame line for main, since gdb finishing says nothing about whether the
        // breakpoint was reached.
        if (!gdb.readAll().contains(", main () at")) {
            state.SkipWithError("gdb did not stop on main");
            break;
        }
    }
}
BENCHMARK(BM_GdbBatchStartToMain)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 3, 1, 4, 2 sorts to 1, 2, 3, 4 and gives 2.5. No values give 0.
double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    const int n = int(v.size());
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Created before the benchmarks run, because the session benchmark's QEventLoop and timer need
    // an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // value() gives an empty vector for a benchmark that was filtered out or skipped early, and
    // its row is then not printed.
    const QVector<double> session = startupTimes().value(QStringLiteral("session"));
    const QVector<double> batch = startupTimes().value(QStringLiteral("batch"));
    for (const auto &[name, v] : {std::pair{"session start to main", session}, std::pair{"gdb batch, same commands", batch}})
        if (!v.isEmpty())
            std::printf("%-26s %7.1f ms (%.1f-%.1f)\n", name, median(v), *std::min_element(v.begin(), v.end()),
                        *std::max_element(v.begin(), v.end()));
    // The ratio needs both medians; the test also avoids dividing by the 0 of an empty list.
    // Medians of 300 ms and 200 ms print 1.50, meaning the session took half as long again as the
    // batch run.
    if (!session.isEmpty() && !batch.isEmpty())
        std::printf("session / batch: %.2f\n", median(session) / median(batch));
    return 0;
}
