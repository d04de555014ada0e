// The simulator's speed on a counting loop, side by side with qemu-system-arm
// (-M lm3s6965evb) running the same loop built for the LM3S6965: cm3sim with
// its large engine pages, with --exact-memory, and (when scripts/test has
// built it in build-unicorn-system/, or VELMORA_CM3SIM_FALLBACK names one) the
// simulator built with the system's Unicorn. All are driven through gdb's
// remote protocol on a pipe, in two ways:
// - free: no breakpoint; "continue", an interrupt after a quarter of a second,
//   and the count reached then: the time for N turns follows from the rate;
// - breakpoint: a breakpoint on the routine after the loop, and the time from
//   "continue" to the stop there;
// - hits (the fair program only): gdb itself, a breakpoint in a routine called
//   2000 times with "ignore 1 1999", and the time gdb takes from "continue" to
//   the 2000th stop (gdb steps over the breakpoint at each crossing).
// Two programs: countloop.pas as a debug build makes it (its -O- loop reads
// the counter's address from a literal pool on its own code page, which
// slows qemu about seven times, and its breakpoint sits on the loop's page),
// and fairloop.pas, whose loops read no constant from code and whose stop
// routine lies on another 1 KiB page, at -O- and -O2.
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

// Where the count of turns is when the free run is interrupted.
enum class CountAt {
    Counter,   // countloop's global
    R0OrR1,    // the larger of r0 and r1 (countloop's register loop)
    R1,        // the loop variable of fairloop at -O2
    FrameSlot, // fairloop at -O-: the count its pointer reaches, at fp - 56
};

struct Variant
{
    const char *name;
    const char *source;
    QStringList options;
    quint32 turns;
    CountAt countAt;
    bool fair;
};

// The loop with its counter in RAM as a debug build makes it, and with the
// counter in a register; the fair loops: through a pointer (a load and a
// store each turn) at -O- and -O2, and in registers at -O2.
const Variant Variants[] = {
    {"memory", VELMORA_BENCH_SOURCE, {QStringLiteral("-O-")}, 40000000, CountAt::Counter, false},
    {"registers", VELMORA_BENCH_SOURCE, {QStringLiteral("-O2"), QStringLiteral("-dREGISTERS")}, 200000000,
     CountAt::R0OrR1, false},
    {"fair-memory-O-", VELMORA_BENCH_FAIR_SOURCE, {QStringLiteral("-O-")}, 0x8000000, CountAt::FrameSlot, true},
    {"fair-memory-O2", VELMORA_BENCH_FAIR_SOURCE, {QStringLiteral("-O2")}, 0x8000000, CountAt::R1, true},
    {"fair-registers-O2", VELMORA_BENCH_FAIR_SOURCE, {QStringLiteral("-O2"), QStringLiteral("-dREGISTERS")},
     0x10000000, CountAt::R1, true},
};

constexpr int Hits = 2000;

enum class Mode { Free, Breakpoint, Hits };

const char *modeName(Mode m)
{
    return m == Mode::Free ? "free" : m == Mode::Breakpoint ? "breakpoint" : "hits";
}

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
    fpc.start(compiler, QStringList{QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-g"),
                                    QStringLiteral("-Wp") + QLatin1String(target.device),
                                    QStringLiteral("-Fu") + units, QStringLiteral("-FE") + dir}
                            + variant.options + QStringList{QLatin1String(variant.source)});
    fpc.waitForFinished(60000);
    const QString base = dir + QLatin1Char('/') + QFileInfo(QLatin1String(variant.source)).completeBaseName();
    im.elf = base + QStringLiteral(".elf");
    im.bin = base + QStringLiteral(".bin");
    if (fpc.exitCode() != 0 || !QFileInfo::exists(im.elf)) {
        im.error = QStringLiteral("compiling failed: ") + QString::fromLocal8Bit(fpc.readAll());
        return im;
    }
    const QMap<QString, quint32> s = symbols(im.elf);
    const QString program = variant.fair ? QStringLiteral("FAIRLOOP") : QStringLiteral("COUNTLOOP");
    im.done = s.value(QStringLiteral("P$%1_$$_DONE").arg(program));
    im.counter = s.value(QStringLiteral("U_$P$%1_$$_COUNTER").arg(program));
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

QStringList qemuArguments(const QString &elf)
{
    return {QStringLiteral("-M"), QStringLiteral("lm3s6965evb"), QStringLiteral("-kernel"), elf, QStringLiteral("-S"),
            QStringLiteral("-gdb"), QStringLiteral("stdio"), QStringLiteral("-display"), QStringLiteral("none"),
            QStringLiteral("-nodefaults"), QStringLiteral("-monitor"), QStringLiteral("none"),
            QStringLiteral("-serial"), QStringLiteral("none")};
}

// gdb against the target: a breakpoint in HIT ignored 1999 times; the
// seconds from "continue" to the 2000th stop as gdb measures them, or a
// negative number with the reason in `error`.
double ignoredHits(const Target &target, const Image &im, QString &error)
{
    const QString remote = target.qemu ? QStringLiteral("qemu-system-arm ") + qemuArguments(im.elf).join(QLatin1Char(' '))
                                       : target.program + QStringLiteral(" --device ") + QLatin1String(target.device)
                                             + QLatin1Char(' ') + target.extra.join(QLatin1Char(' '));
    QStringList args{QStringLiteral("-q"), QStringLiteral("-nx"), QStringLiteral("-batch"),
                     QStringLiteral("-ex"), QStringLiteral("set pagination off"),
                     QStringLiteral("-ex"), QStringLiteral("target remote | ") + remote};
    if (!target.qemu)
        args << QStringLiteral("-ex") << QStringLiteral("load");
    args << QStringLiteral("-ex") << QStringLiteral("break HIT") << QStringLiteral("-ex")
         << QStringLiteral("ignore 1 %1").arg(Hits - 1) << QStringLiteral("-ex")
         << QStringLiteral("python import time; t0 = time.monotonic()") << QStringLiteral("-ex")
         << QStringLiteral("continue") << QStringLiteral("-ex")
         << QStringLiteral("python print('ELAPSED %.6f' % (time.monotonic() - t0))") << QStringLiteral("-ex")
         << QStringLiteral("info breakpoints") << QStringLiteral("-ex") << QStringLiteral("kill") << im.elf;
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb-multiarch"), args);
    gdb.waitForFinished(300000);
    const QString out = QString::fromLocal8Bit(gdb.readAll());
    const int at = out.indexOf(QLatin1String("ELAPSED "));
    if (at < 0 || !out.contains(QStringLiteral("breakpoint already hit %1 times").arg(Hits))) {
        error = QStringLiteral("gdb: ") + out.right(600);
        return -1;
    }
    return out.mid(at + 8).section(QLatin1Char('\n'), 0, 0).toDouble();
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
    if (mode == Mode::Hits) {
        for (auto _ : state) {
            QString error;
            const double seconds = ignoredHits(target, im, error);
            if (seconds <= 0) {
                state.SkipWithError(qPrintable(error));
                return;
            }
            state.SetIterationTime(seconds);
            turnsPerSecond += Hits / seconds / double(state.max_iterations);
            seen.append(Hits / seconds);
        }
        state.counters["hits_per_s"] = turnsPerSecond;
        rates()[target.name + QLatin1Char('/') + QLatin1String(variant.name) + QStringLiteral("/hits")] = seen;
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<RspPipe> pipe;
        if (target.qemu) {
            pipe = std::make_unique<RspPipe>(QStringLiteral("qemu-system-arm"), qemuArguments(im.elf));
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
        // One exchange first: qemu may still be starting (the clock would
        // count that as time of the loop). Not "?": after it qemu's
        // "c" misses the breakpoint.
        if (pipe->command("g").isEmpty()) {
            state.SkipWithError("no answer");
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
            const QByteArray regs = pipe->command("g");
            switch (variant.countAt) {
            case CountAt::Counter:
                turns = le32(pipe->command("m" + hex32(im.counter) + ",4"), 0);
                break;
            case CountAt::R0OrR1:
                turns = qMax(le32(regs, 0), le32(regs, 1));
                break;
            case CountAt::R1:
                turns = le32(regs, 1);
                break;
            case CountAt::FrameSlot:
                turns = le32(pipe->command("m" + hex32(le32(regs, 11) - 56) + ",4"), 0);
                break;
            }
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
    static const Mode modes[] = {Mode::Free, Mode::Breakpoint, Mode::Hits};
    static const QVector<Target> all = targets();
    for (const Mode &m : modes)
        for (const Variant &v : Variants)
            for (const Target &t : all) {
                // The hits come from gdb's own stepping: one program of each
                // level is enough.
                if (m == Mode::Hits && (!v.fair || QLatin1String(v.name).startsWith(QLatin1String("fair-registers"))))
                    continue;
                const QString name = QStringLiteral("CountingLoop/%1/%2/%3")
                                         .arg(QLatin1String(v.name), QLatin1String(modeName(m)), t.name);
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
    for (const Mode m : modes)
        for (const Variant &v : Variants) {
            const char *mode = modeName(m);
            const QString key = QLatin1String(v.name) + QLatin1Char('/') + QLatin1String(mode);
            const QVector<double> qemu = rates().value(QStringLiteral("qemu/") + key);
            for (const Target &t : all) {
                const QVector<double> r = rates().value(t.name + QLatin1Char('/') + key);
                if (r.isEmpty())
                    continue;
                const auto [lo, hi] = std::minmax_element(r.begin(), r.end());
                const bool hits = m == Mode::Hits;
                const double unit = hits ? 1e3 : 1e6;
                std::printf("%-29s %-18s %8.2f %s (%.2f-%.2f)", qPrintable(key), qPrintable(t.name),
                            median(r) / unit, hits ? "k hits/s " : "M turns/s", *lo / unit, *hi / unit);
                if (!t.qemu && !qemu.isEmpty()) {
                    const auto [qlo, qhi] = std::minmax_element(qemu.begin(), qemu.end());
                    std::printf("  %5.2f x qemu (%.2f-%.2f)", median(r) / median(qemu), *lo / *qhi, *hi / *qlo);
                }
                std::printf("\n");
            }
        }
    return 0;
}
