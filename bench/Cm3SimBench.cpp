// The simulator's speed on a counting loop, side by side with qemu-system-arm
// (-M lm3s6965evb) running the same loop built for the LM3S6965: cm3sim with
// its large engine pages, with --exact-memory, and (when scripts/test has
// built it in build-unicorn-system/, or VELMORA_CM3SIM_FALLBACK names one) the
// simulator built with the system's Unicorn. All are driven through gdb's
// remote protocol on a pipe, in two ways:
// - free: no breakpoint; "continue", an interrupt after a quarter of a second,
//   and the count reached then: the time for N turns follows from the rate;
// - breakpoint: a breakpoint on the routine after the loop, and the time from
//   "continue" to the stop there.
//   bench_cm3sim [--benchmark_filter=...]
// Needs the tool-chain tree (Bin/fpcvexa and its run-time units) and qemu.
// LoopAfterAFault runs the machine itself: a loop that loads a word of RAM
// each turn, on a fresh machine and on one that has just faulted (the fault's
// search watches memory writes for a while); both should count alike.
#include "toolchain/cm3sim/Cm3Machine.h"
#include "toolchain/cm3sim/Cm3SimOptions.h"
#include "toolchain/cm3sim/RspFramer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using velmora::cm3sim::RspFramer;

namespace {

QString treeFile(const QString &relative)
{
    return QDir::cleanPath(QDir(QStringLiteral(VELMORA_INSTALL_TREE)).filePath(relative));
}

struct Variant
{
    const char *name;
    QStringList options;
    quint32 turns;
};

// The loop with its counter in RAM as a debug build makes it, and with the
// counter in a register.
const Variant Variants[] = {
    {"memory", {QStringLiteral("-O-")}, 40000000},
    {"registers", {QStringLiteral("-O2"), QStringLiteral("-dREGISTERS")}, 200000000},
};

enum class Mode { Free, Breakpoint };

struct Target
{
    QString name;
    const char *device;
    bool qemu;
    QString program;    // cm3sim's
    QStringList extra;  // its arguments besides --device
};

// The Unicorn version a cm3sim was built with, from its --help.
QString unicornVersion(const QString &program)
{
    QProcess p;
    p.start(program, {QStringLiteral("--help")});
    p.waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const int at = out.indexOf(QLatin1String("Built with Unicorn "));
    return at < 0 ? QStringLiteral("?") : out.mid(at + 19).section(QLatin1Char('.'), 0, 2);
}

QVector<Target> targets()
{
    const QString own = treeFile(QStringLiteral("Bin/cm3sim"));
    const QString ownVersion = unicornVersion(own);
    QVector<Target> out = {
        {QStringLiteral("cm3sim-") + ownVersion, "LPC1768", false, own, {}},
        {QStringLiteral("cm3sim-") + ownVersion + QStringLiteral("-exact"), "LPC1768", false, own,
         {QStringLiteral("--exact-memory")}},
    };
    QString fallback = qEnvironmentVariable("VELMORA_CM3SIM_FALLBACK");
    if (fallback.isEmpty())
        fallback = QStringLiteral(VELMORA_CM3SIM_FALLBACK);
    if (QFileInfo::exists(fallback)) {
        const QString version = unicornVersion(fallback);
        if (version != ownVersion)
            out.append({QStringLiteral("cm3sim-") + version, "LPC1768", false, fallback, {}});
    }
    out.append({QStringLiteral("qemu"), "LM3S6965", true, {}, {}});
    return out;
}

struct Image
{
    QString elf;
    QString bin;
    quint32 done = 0;    // the routine after the loop
    quint32 counter = 0; // the global that ends up holding the count
    QString error;
};

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

QMap<QString, quint32> symbols(const QString &elf)
{
    QProcess nm;
    nm.start(QStringLiteral("arm-none-eabi-nm"), {elf});
    nm.waitForFinished(30000);
    QMap<QString, quint32> out;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 3)
            out.insert(QString::fromLatin1(f[2]), f[0].toUInt(nullptr, 16));
    }
    return out;
}

const Image &image(const Target &target, const Variant &variant)
{
    static QMap<QString, Image> cache;
    const QString key = QLatin1String(target.device) + QLatin1Char('-') + QLatin1String(variant.name);
    if (cache.contains(key))
        return cache[key];
    Image &im = cache[key];
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    const QString units = treeFile(QStringLiteral("../toolchain-fpc/current/units"));
    if (!QFileInfo::exists(compiler) || !QFileInfo::exists(units)) {
        im.error = QStringLiteral("no compiler at ") + compiler;
        return im;
    }
    const QString dir = workDir().filePath(key);
    QDir().mkpath(dir);
    QProcess fpc;
    fpc.setProcessChannelMode(QProcess::MergedChannels);
    fpc.start(compiler, QStringList{QStringLiteral("-Tembedded"), QStringLiteral("-Parm"),
                                    QStringLiteral("-Wp") + QLatin1String(target.device),
                                    QStringLiteral("-Fu") + units, QStringLiteral("-FE") + dir}
                            + variant.options + QStringList{QStringLiteral(VELMORA_BENCH_SOURCE)});
    fpc.waitForFinished(60000);
    im.elf = dir + QStringLiteral("/countloop.elf");
    im.bin = dir + QStringLiteral("/countloop.bin");
    if (fpc.exitCode() != 0 || !QFileInfo::exists(im.elf)) {
        im.error = QStringLiteral("compiling failed: ") + QString::fromLocal8Bit(fpc.readAll());
        return im;
    }
    const QMap<QString, quint32> s = symbols(im.elf);
    im.done = s.value(QStringLiteral("P$COUNTLOOP_$$_DONE"));
    im.counter = s.value(QStringLiteral("U_$P$COUNTLOOP_$$_COUNTER"));
    if (!im.done || !im.counter)
        im.error = QStringLiteral("symbols not found in ") + im.elf;
    return im;
}

// A gdb remote protocol client on a child's standard input and output.
class RspPipe
{
public:
    RspPipe(const QString &program, const QStringList &args)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, args);
        m_process.waitForStarted(10000);
    }
    ~RspPipe()
    {
        m_process.write(RspFramer::frame("k"));
        m_process.waitForBytesWritten(1000);
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    QByteArray command(const QByteArray &payload)
    {
        send(payload);
        return reply();
    }
    void send(const QByteArray &payload)
    {
        m_process.write(RspFramer::frame(payload));
        m_process.waitForBytesWritten(10000);
    }
    void interrupt()
    {
        m_process.write("\x03");
        m_process.waitForBytesWritten(10000);
    }
    QByteArray reply()
    {
        for (;;) {
            const int start = m_buffer.indexOf('$');
            const int hash = start < 0 ? -1 : m_buffer.indexOf('#', start);
            if (hash >= 0 && m_buffer.size() >= hash + 3) {
                const QByteArray reply = m_buffer.mid(start + 1, hash - start - 1);
                m_buffer.remove(0, hash + 3);
                m_process.write("+");
                return reply;
            }
            if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(300000))
                return "E-gone";
            m_buffer += m_process.readAllStandardOutput();
        }
    }

private:
    QProcess m_process;
    QByteArray m_buffer;
};

QByteArray hex32(quint32 v)
{
    return QByteArray::number(v, 16);
}

// Turns per second of each iteration, by target/variant/mode.
QMap<QString, QVector<double>> &rates()
{
    static QMap<QString, QVector<double>> r;
    return r;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    const int n = int(v.size());
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

quint32 le32(const QByteArray &hex, int word)
{
    const QByteArray b = QByteArray::fromHex(hex.mid(word * 8, 8));
    return b.size() < 4 ? 0
                        : quint8(b[0]) | quint8(b[1]) << 8 | quint8(b[2]) << 16 | quint32(quint8(b[3])) << 24;
}

void countingLoop(benchmark::State &state, const Target &target, const Variant &variant, Mode mode)
{
    const Image &im = image(target, variant);
    if (!im.error.isEmpty()) {
        state.SkipWithError(qPrintable(im.error));
        return;
    }
    double turnsPerSecond = 0;
    QVector<double> seen;
    for (auto _ : state) {
        std::unique_ptr<RspPipe> pipe;
        if (target.qemu) {
            pipe = std::make_unique<RspPipe>(
                QStringLiteral("qemu-system-arm"),
                QStringList{QStringLiteral("-M"), QStringLiteral("lm3s6965evb"), QStringLiteral("-kernel"),
                            im.elf, QStringLiteral("-S"), QStringLiteral("-gdb"), QStringLiteral("stdio"),
                            QStringLiteral("-display"), QStringLiteral("none"), QStringLiteral("-nodefaults"),
                            QStringLiteral("-monitor"), QStringLiteral("none"), QStringLiteral("-serial"),
                            QStringLiteral("none")});
        } else {
            pipe = std::make_unique<RspPipe>(target.program,
                                             QStringList{QStringLiteral("--device"), QLatin1String(target.device)}
                                                 + target.extra);
            QFile bin(im.bin);
            bin.open(QIODevice::ReadOnly);
            const QByteArray bytes = bin.readAll();
            for (int at = 0; at < bytes.size(); at += 1024) {
                const QByteArray chunk = bytes.mid(at, 1024);
                if (pipe->command("M" + hex32(quint32(at)) + ',' + hex32(quint32(chunk.size())) + ':'
                                  + chunk.toHex())
                    != "OK") {
                    state.SkipWithError("loading failed");
                    return;
                }
            }
        }
        if (mode == Mode::Breakpoint && pipe->command("Z0," + hex32(im.done) + ",2") != "OK") {
            state.SkipWithError("no breakpoint");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        QByteArray stop;
        if (mode == Mode::Free) {
            pipe->send("c");
            QThread::msleep(250);
            pipe->interrupt();
            stop = pipe->reply();
            if (!(stop.startsWith("S02") || stop.startsWith("T02"))) {
                state.SkipWithError(qPrintable(QStringLiteral("stopped with ") + QString::fromLatin1(stop)));
                return;
            }
        } else {
            stop = pipe->command("c");
        }
        const double elapsed = clock.nsecsElapsed() / 1e9;
        quint32 turns = 0;
        if (mode == Mode::Breakpoint) {
            turns = le32(pipe->command("m" + hex32(im.counter) + ",4"), 0);
            if (!(stop.startsWith("S05") || stop.startsWith("T05")) || turns != variant.turns) {
                state.SkipWithError(qPrintable(QStringLiteral("stopped with %1 after %2 turns")
                                                   .arg(QString::fromLatin1(stop)).arg(turns)));
                return;
            }
        } else {
            // The loop variable and the count: r0 and r1 of the register loop,
            // the counter in RAM of the other.
            const QByteArray regs = pipe->command("g");
            turns = variant.options.contains(QStringLiteral("-dREGISTERS"))
                        ? qMax(le32(regs, 0), le32(regs, 1))
                        : le32(pipe->command("m" + hex32(im.counter) + ",4"), 0);
            if (turns == 0 || turns >= variant.turns) {
                state.SkipWithError("the loop did not run, or ended before the interrupt");
                return;
            }
        }
        const double rate = turns / elapsed;
        // Reported time: N turns at the rate seen.
        state.SetIterationTime(variant.turns / rate);
        turnsPerSecond += rate / double(state.max_iterations);
        seen.append(rate);
    }
    state.counters["Mturns_per_s"] = turnsPerSecond / 1e6;
    rates()[target.name + QLatin1Char('/') + QLatin1String(variant.name)
            + (mode == Mode::Free ? QStringLiteral("/free") : QStringLiteral("/breakpoint"))] = seen;
}

} // namespace

// Turns of the loop per second (counter "turns/s") on a fresh machine
// (range 0) or after a fault (range 1), with fast (range 0) or exact memory.
void loopAfterAFault(benchmark::State &state)
{
    using namespace velmora::cm3sim;
    const bool faulted = state.range(0) == 1;
    const Cm3MemoryMode mode = state.range(1) == 1 ? Cm3MemoryMode::Exact : Cm3MemoryMode::Fast;
    const Cm3SimOptions o = parseCm3SimArguments(
        {QStringLiteral("--flash"), QStringLiteral("0x0:16K"), QStringLiteral("--ram"), QStringLiteral("0x10000000:1K")},
        Cm3DeviceLookup());
    Cm3Machine m(o.regions, o.vectorTable, {}, mode);
    constexpr quint32 Start = 0x100, Fault = 0x200;
    m.writeMemory(Start, QByteArray::fromHex("01221207" "11680130fce7"));
    if (faulted) {
        m.writeMemory(Fault, QByteArray::fromHex("2368fee7"));
        m.writeRegister(4, mode == Cm3MemoryMode::Exact ? 0x00100000 : 0x30000000);
        m.writeRegister(15, Fault);
        for (int i = 0; i < 100 && m.run(20000) == GdbSignal::None; ++i) {
        }
    }
    double turns = 0, seconds = 0;
    for (auto _ : state) {
        m.writeRegister(0, 0);
        m.writeRegister(15, Start);
        QElapsedTimer clock;
        clock.start();
        for (int slice = 0; slice < 5; ++slice)
            m.run(20000);
        seconds += clock.nsecsElapsed() / 1e9;
        turns += m.readRegister(0);
    }
    state.counters["turns/s"] = seconds > 0 ? turns / seconds : 0;
}

int main(int argc, char **argv)
{
    benchmark::RegisterBenchmark("LoopAfterAFault", loopAfterAFault)
        ->ArgsProduct({{0, 1}, {0, 1}})
        ->ArgNames({"faulted", "exact"})
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    QCoreApplication app(argc, argv);
    const Mode modes[] = {Mode::Free, Mode::Breakpoint};
    static const QVector<Target> all = targets();
    for (const Mode &m : modes)
        for (const Variant &v : Variants)
            for (const Target &t : all) {
                const QString name = QStringLiteral("CountingLoop/%1/%2/%3")
                                         .arg(QLatin1String(v.name),
                                              m == Mode::Free ? QStringLiteral("free") : QStringLiteral("breakpoint"),
                                              t.name);
                benchmark::RegisterBenchmark(name.toLatin1().constData(),
                                             [&t, &v, &m](benchmark::State &state) { countingLoop(state, t, v, m); })
                    ->UseManualTime()
                    ->Iterations(5)
                    ->Unit(benchmark::kMillisecond);
            }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Medians of the iterations (min-max), and the ratio of the medians to
    // qemu's in this run.
    for (const char *mode : {"free", "breakpoint"})
        for (const Variant &v : Variants) {
            const QString key = QLatin1String(v.name) + QLatin1Char('/') + QLatin1String(mode);
            const QVector<double> qemu = rates().value(QStringLiteral("qemu/") + key);
            for (const Target &t : all) {
                const QVector<double> r = rates().value(t.name + QLatin1Char('/') + key);
                if (r.isEmpty())
                    continue;
                const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
                std::printf("%-20s %-18s %8.1f M turns/s (%.1f-%.1f)", qPrintable(key), qPrintable(t.name),
                            median(r) / 1e6, *lo / 1e6, *hi / 1e6);
                if (!t.qemu && !qemu.isEmpty()) {
                    const auto [qlo, qhi] = std::minmax_element(qemu.begin(), qemu.end());
                    std::printf("  %5.2f x qemu (%.2f-%.2f)", median(r) / median(qemu), *lo / *qhi, *hi / *qlo);
                }
                std::printf("\n");
            }
        }
    return 0;
}
