// What a user feels, measured from outside the program on a real X server:
// Xvfb at 1366x768 with openbox, the program started from a fresh copy of the
// installation tree and driven with keys sent through xdotool, beside the
// anchor (bench_x11_anchor: a main window holding a plain QsciScintilla with
// the Pascal lexer) driven the same way, alternated. Each figure is read
// from /proc: the processor time of every thread of the process (schedstat)
// and the wall time to the end of the work (the process idle again: under
// 5 ms of processor time in 400 ms).
//
// The cases:
//  typing    processor time per character typed into a 50,000-line program
//            (the program's main window with that project open, against the
//            anchor holding the same file) at five places: in a routine's
//            body, in a declaration, in a comment, at the end of the file and
//            on a new line after a Return; each, and the worst of them
//  opening   opening that file in an open main window (a second start handing
//            it over) against the anchor's setText, to idle (the anchor's
//            file handed over by a Qt Core program through a local socket)
//  startup   a first start to the main window shown and idle (the program's
//            wall time less its four-second splash hold; processor time
//            whole) against the anchor's start
//  memory    resident memory with the project and the large file open
//  build     F9 from the key to the HEX file written, projects of 2,000 and
//            8,000 lines, against the bare compiler run with the arguments
//            the program gave it (recorded in a first build)
// Each reports the median and min-max of both and of the per-pair ratio.
//
// usage: bench_x11 [case ...] [--pairs N] [--tree DIR]
//   (every case, 7 pairs, the build's installation tree by default)

#include "bench/support/BenchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using namespace velmora;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SplashHoldMs = 4000; // the splash's hold before the main window shows

double msSince(Clock::time_point from)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_x11: %s\n", what.c_str());
    std::exit(1);
}

// A child process; its standard output and error go to /dev/null unless a
// file is given, its standard input is a pipe when asked for.
struct TChild {
    pid_t pid = -1;
    int input = -1;

    bool running() const { return pid > 0 && ::kill(pid, 0) == 0; }
    void write(const std::string &line) const
    {
        if (input >= 0 && ::write(input, line.data(), line.size()) != ssize_t(line.size()))
            fail("a child stopped reading its input");
    }
    // Ends the process (its input closed first, then SIGTERM, then SIGKILL)
    // and returns its rusage.
    rusage stop()
    {
        rusage usage{};
        if (pid <= 0)
            return usage;
        if (input >= 0) {
            ::close(input);
            input = -1;
        }
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (wait4(pid, &status, WNOHANG, &usage) == pid) {
                pid = -1;
                return usage;
            }
            if (i == 20)
                ::kill(pid, SIGTERM);
            sleepMs(20);
        }
        ::kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
        pid = -1;
        return usage;
    }
    // Waits for the end of the process; its exit status.
    int wait(rusage *usage = nullptr)
    {
        int status = 0;
        rusage u{};
        wait4(pid, &status, 0, &u);
        if (usage)
            *usage = u;
        pid = -1;
        return status;
    }
};

TChild spawn(const QStringList &args, const QString &cwd, bool withInput = false, const QString &output = QString())
{
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int in[2] = {-1, -1};
    if (withInput) {
        if (pipe2(in, O_CLOEXEC) != 0)
            fail("no pipe");
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    const QByteArray out = output.isEmpty() ? QByteArray("/dev/null") : QFile::encodeName(output);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const QByteArray dir = QFile::encodeName(cwd);
    const QByteArray previous = QFile::encodeName(QDir::currentPath());
    if (::chdir(dir.constData()) != 0)
        fail("no folder " + dir.toStdString());
    TChild child;
    const int spawned = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    if (::chdir(previous.constData()) != 0)
        fail("cannot go back to " + previous.toStdString());
    posix_spawn_file_actions_destroy(&actions);
    if (withInput) {
        ::close(in[0]);
        child.input = in[1];
    }
    if (spawned != 0)
        fail("cannot start " + bytes.front().toStdString());
    return child;
}

// Runs a command to its end; its standard output.
std::string runOutput(const QStringList &args)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out"));
    TChild child = spawn(args, QDir::currentPath(), false, file);
    child.wait();
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
}

// Processor time of every thread of the process so far, in milliseconds.
double cpuMs(pid_t pid)
{
    double total = 0;
    QDirIterator tasks(QStringLiteral("/proc/%1/task").arg(pid), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        QFile f(tasks.next() + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly))
            total += f.readAll().split(' ').value(0).toDouble() / 1e6;
    }
    return total;
}

// Processor time of the process's ended and waited-for children (clock ticks).
double childrenCpuMs(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // Fields 16 and 17 (cutime, cstime) are the 14th and 15th after the name.
    return (fields.value(13).toDouble() + fields.value(14).toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double rssMiB(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Waits until the process has been idle (under 5 ms of processor time in
// 400 ms); the wall time from `from` to the start of that quiet spell.
double waitIdle(pid_t pid, Clock::time_point from, int limitMs = 60000)
{
    struct TSample {
        Clock::time_point at;
        double cpu;
    };
    std::vector<TSample> samples;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const TSample s{Clock::now(), cpuMs(pid)};
        samples.push_back(s);
        // The earliest sample at most 400 ms old.
        size_t first = samples.size() - 1;
        while (first > 0 && std::chrono::duration<double, std::milli>(s.at - samples[first - 1].at).count() <= 400)
            --first;
        const double span = std::chrono::duration<double, std::milli>(s.at - samples[first].at).count();
        if (span >= 380 && s.cpu - samples[first].cpu < 5) {
            // The quiet spell began at the last sample before it that moved.
            size_t last = first;
            while (last > 0 && samples[last].cpu - samples[last - 1].cpu < 0.5)
                --last;
            return std::chrono::duration<double, std::milli>(samples[last].at - from).count();
        }
        if (msSince(start) > limitMs)
            fail("the process did not become idle");
        sleepMs(10);
    }
}

// An X server of its own with openbox, and one xdotool reading commands.
class TXSession
{
public:
    TXSession()
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("no pipe");
        const QString fd = QString::number(fds[1]);
        // The write end stays open in the server (no close-on-exec). The
        // server is not started afresh when its last client leaves: a
        // client connecting meanwhile would be turned away.
        m_server = spawn({QStringLiteral("Xvfb"), QStringLiteral("-displayfd"), fd, QStringLiteral("-screen"),
                          QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset")},
                         QDir::tempPath());
        ::close(fds[1]);
        std::string number;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            fail("Xvfb did not start");
        m_display = ":" + number;
        setenv("DISPLAY", m_display.c_str(), 1);
        m_wm = spawn({QStringLiteral("openbox"), QStringLiteral("--sm-disable")}, QDir::tempPath());
        for (int i = 0; i < 500; ++i) {
            if (runOutput({QStringLiteral("xprop"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                    .find("window id") != std::string::npos)
                break;
            sleepMs(20);
        }
        m_keys = spawn({QStringLiteral("xdotool"), QStringLiteral("-")}, QDir::tempPath(), true);
    }
    ~TXSession()
    {
        m_keys.stop();
        m_wm.stop();
        m_server.stop();
    }
    // One xdotool command (a line of its script language).
    void send(const std::string &command) const { m_keys.write(command + "\n"); }
    // Runs xdotool to the end (for commands whose answer is read).
    static std::string ask(const QStringList &args)
    {
        return runOutput(QStringList{QStringLiteral("xdotool")} + args);
    }

private:
    std::string m_display;
    TChild m_server, m_wm, m_keys;
};

// The first shown window of the process at least `minWidth` wide; 0 when
// none came within the limit.
unsigned long waitWindow(pid_t pid, int minWidth, int limitMs = 30000)
{
    const Clock::time_point start = Clock::now();
    while (msSince(start) < limitMs) {
        const QStringList ids = QString::fromStdString(
                                    TXSession::ask({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(pid)}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            const std::string geometry =
                TXSession::ask({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
            const size_t w = geometry.find("WIDTH=");
            if (w != std::string::npos && std::atoi(geometry.c_str() + w + 6) >= minWidth)
                return id.toULong();
        }
        sleepMs(5);
    }
    return 0;
}

// Waits until `window` is the only shown window of the process (a build
// window closes a second after its build, and a key pressed while it is up
// goes to it), then makes it the active one.
void waitOnlyWindow(const TXSession &x, pid_t pid, unsigned long window, int limitMs = 10000)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        const QStringList ids = QString::fromStdString(
                                    TXSession::ask({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                    QStringLiteral("--pid"), QString::number(pid)}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (ids == QStringList{QString::number(window)})
            break;
        if (msSince(start) > limitMs)
            fail("a window of the program other than its main window stayed shown");
        sleepMs(20);
    }
    x.send("windowactivate --sync " + std::to_string(window));
}

using velmora::bench::TStats;
using velmora::bench::stats;

double loadAverage()
{
    double load[1] = {0};
    getloadavg(load, 1);
    return load[0];
}

// Prints the program's figures, the anchor's and the per-pair ratio.
void report(const char *what, const char *unit, const std::vector<double> &program, const std::vector<double> &anchor,
            double target)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < program.size() && i < anchor.size(); ++i)
        if (anchor[i] > 0)
            ratios.push_back(program[i] / anchor[i]);
    const TStats p = stats(program), a = stats(anchor), r = stats(ratios);
    std::printf("%-44s program %9.2f (%.2f-%.2f) %s   anchor %9.2f (%.2f-%.2f)   ratio %.2f (%.2f-%.2f)"
                "   target %.2f\n",
                what, p.median, p.min, p.max, unit, a.median, a.min, a.max, r.median, r.min, r.max, target);
    std::fflush(stdout);
}

// A bench's own folder: the installation tree copied into it (hard links
// need the same file system as the build's tree), a home of its own.
struct TWorkspace {
    QTemporaryDir dir;
    QString tree;
    QString home;

    explicit TWorkspace(const QString &installTree)
        : dir(QFileInfo(installTree).absolutePath() + QStringLiteral("/bench-x11-XXXXXX"))
    {
        tree = dir.filePath(QStringLiteral("velmora"));
        home = dir.filePath(QStringLiteral("home"));
        if (!dir.isValid() || !QDir().mkpath(tree) || !bench::copyInstallTree(installTree, tree) || !QDir().mkpath(home))
            fail("cannot copy " + installTree.toStdString());
        setenv("HOME", QFile::encodeName(home).constData(), 1);
        setenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/.config")).constData(), 1);
    }
    QString program() const { return tree + QStringLiteral("/velmorix"); }

    // The example project with its main file replaced by `program` and the
    // unit Work.pas beside it; the project file's path.
    QString project(const QString &name, const QString &programText, const QString &unitText = QString()) const
    {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        for (const char *file : {"Blinky.kvproj", "Blinky.cfg"})
            if (!QFile::copy(tree + QStringLiteral("/Examples/Blinky/") + QLatin1String(file),
                             folder + QLatin1Char('/') + QLatin1String(file)))
                fail("no example project in the installation tree");
        bench::writeLatin1(folder + QStringLiteral("/Blinky.tps"), programText);
        if (!unitText.isEmpty())
            bench::writeLatin1(folder + QStringLiteral("/Work.pas"), unitText);
        return folder + QStringLiteral("/Blinky.kvproj");
    }
};

// A 50,000-line program: the generated unit's routines in a program.
QString largeProgram()
{
    QString unit = bench::generatedUnit(QStringLiteral("Work"), 50000);
    const int impl = unit.indexOf(QStringLiteral("implementation\r\n"));
    const int typeStart = unit.indexOf(QStringLiteral("type\r\n"));
    const int firstFunction = unit.indexOf(QStringLiteral("function Compute0"), typeStart);
    QString text = QStringLiteral("program Blinky;\r\n\r\nuses\r\n  SysInit, LPC17xxGPIO;\r\n\r\n") +
                   unit.mid(typeStart, firstFunction - typeStart) +
                   unit.mid(impl + 16, unit.lastIndexOf(QStringLiteral("end.")) - impl - 16)
                       .replace(QStringLiteral("begin\r\n  Inc(FValue, N);"),
                                QStringLiteral("begin\r\n  { Adds N to the count. }\r\n  Inc(FValue, N);")) +
                   QStringLiteral("var\r\n  C: TCounter;\r\n\r\nbegin\r\n  C.FValue := 0;\r\n"
                                  "  while True do\r\n    C.Step(Compute0(C.Value, 3));\r\nend.\r\n");
    return text;
}

// The program started on a project, its main window shown and idle.
struct TProgram {
    TChild child;
    unsigned long window = 0;
    Clock::time_point started;
    double shownMs = 0; // from the start to the main window shown
    double idleMs = 0;  // from the start to idle after it

    TProgram(const TWorkspace &w, const QStringList &args)
    {
        started = Clock::now();
        child = spawn(QStringList{w.program()} + args, w.dir.path());
        window = waitWindow(child.pid, 1000, 60000);
        if (!window)
            fail("the main window did not show");
        shownMs = msSince(started);
        idleMs = waitIdle(child.pid, started);
    }
    ~TProgram() { child.stop(); }
};

struct TAnchor {
    TChild child;
    unsigned long window = 0;
    Clock::time_point started;
    double shownMs = 0, idleMs = 0;

    TAnchor(const TWorkspace &w, const QString &anchorProgram, const QStringList &args = {})
    {
        started = Clock::now();
        child = spawn(QStringList{anchorProgram} + args, w.dir.path(), true);
        window = waitWindow(child.pid, 1000);
        if (!window)
            fail("the anchor's window did not show");
        shownMs = msSince(started);
        idleMs = waitIdle(child.pid, started);
    }
    ~TAnchor() { child.stop(); }
};

// The places typed at: the line (found by its text), the keys that put the
// caret there from the line's start, and the keys before the measured typing.
struct TTypingPlace {
    const char *name;
    const char *line; // empty: the end of the file
    const char *keys;
};
const TTypingPlace TypingPlaces[] = {
    {"in a routine's body", "  Inc(FValue, N);", "End"},
    {"in a declaration", "    FValue: LongWord;", "End"},
    {"in a comment", "  { Adds N to the count. }", "End Left Left"},
    {"at the end of the file", "", ""},
    {"after a Return on a new line", "  Inc(FValue, N);", "End Return"},
};
constexpr int PlaceCount = int(sizeof TypingPlaces / sizeof TypingPlaces[0]);

// The 0-based line of `line` in `text`; -1 for the end of the file.
int lineOf(const QString &text, const char *line)
{
    if (!*line)
        return -1;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const int at = int(lines.indexOf(QLatin1String(line)));
    if (at < 0)
        fail(std::string("the typing text has no line ") + line);
    return at;
}

// Typing into the window's focused editor at `place` of `text`: `count`
// characters; processor time per character.
double typeInto(const TXSession &x, pid_t pid, unsigned long window, const QString &text,
                const TTypingPlace &place, int count)
{
    x.send("windowactivate --sync " + std::to_string(window));
    const int line = lineOf(text, place.line);
    std::string keys = line < 0 ? "ctrl+End" : "ctrl+Home";
    for (int i = 0; i < line; ++i)
        keys += " Down";
    if (*place.keys)
        keys += std::string(" ") + place.keys;
    x.send("key --delay 20 " + keys);
    waitIdle(pid, Clock::now());
    const double before = cpuMs(pid);
    std::string typed;
    const char *words[] = {"alpha ", "beta ", "gamma ", "delta ", "value ", "count "};
    for (int i = 0; int(typed.size()) < count; ++i)
        typed += words[i % 6];
    typed.resize(size_t(count));
    x.send("type --delay 30 '" + typed + "'");
    waitIdle(pid, Clock::now());
    return (cpuMs(pid) - before) / count;
}

struct TOptions {
    int pairs = 7;
    QString tree;
    QString anchor;
};

void benchTyping(const TOptions &o, const TXSession &x, bool memory)
{
    // Short enough that no line outgrows either view (no sideways scrolling).
    constexpr int Characters = 60;
    std::vector<double> program[PlaceCount], anchor[PlaceCount], programMem, anchorMem;
    const QString text = largeProgram();
    const auto typeAll = [&](std::vector<double> *figures, pid_t pid, unsigned long window) {
        for (int i = 0; i < PlaceCount; ++i)
            figures[i].push_back(typeInto(x, pid, window, text, TypingPlaces[i], Characters));
    };
    for (int i = 0; i < o.pairs; ++i) {
        TWorkspace w(o.tree);
        const QString project = w.project(QStringLiteral("large"), text);
        const auto runProgram = [&] {
            TProgram p(w, {project});
            typeAll(program, p.child.pid, p.window);
            programMem.push_back(rssMiB(p.child.pid));
        };
        const auto runAnchor = [&] {
            TAnchor a(w, o.anchor);
            a.child.write("open " + QFile::encodeName(w.dir.filePath(QStringLiteral("large/Blinky.tps"))).toStdString() +
                          "\n");
            waitIdle(a.child.pid, Clock::now());
            typeAll(anchor, a.child.pid, a.window);
            anchorMem.push_back(rssMiB(a.child.pid));
        };
        if (i % 2) {
            runAnchor();
            runProgram();
        } else {
            runProgram();
            runAnchor();
        }
    }
    int worst = 0;
    double worstRatio = 0;
    for (int i = 0; i < PlaceCount; ++i) {
        std::vector<double> ratios;
        for (size_t k = 0; k < program[i].size(); ++k)
            ratios.push_back(program[i][k] / anchor[i][k]);
        const double ratio = stats(ratios).median;
        if (ratio > worstRatio)
            worst = i, worstRatio = ratio;
        report(("typing per character, " + std::string(TypingPlaces[i].name)).c_str(), "ms", program[i], anchor[i],
               1.5);
    }
    report(("typing, the worst place (" + std::string(TypingPlaces[worst].name) + ")").c_str(), "ms", program[worst],
           anchor[worst], 1.5);
    if (memory)
        report("resident memory, the 50,000-line file open", "MiB", programMem, anchorMem, 1.5);
}

void benchOpening(const TOptions &o, const TXSession &)
{
    std::vector<double> programCpu, anchorCpu, programWall, anchorWall;
    for (int i = 0; i < o.pairs; ++i) {
        TWorkspace w(o.tree);
        const QString project = w.project(QStringLiteral("small"), bench::generatedProgram(QStringLiteral("Blinky")),
                                          bench::generatedUnit(QStringLiteral("Work"), 200));
        const QString large = w.dir.filePath(QStringLiteral("Large.tps"));
        bench::writeLatin1(large, largeProgram());
        const auto runProgram = [&] {
            TProgram p(w, {project});
            const double before = cpuMs(p.child.pid);
            const Clock::time_point start = Clock::now();
            TChild second = spawn({w.program(), large}, w.dir.path());
            second.wait();
            programWall.push_back(waitIdle(p.child.pid, start));
            programCpu.push_back(cpuMs(p.child.pid) - before);
        };
        // The anchor's second start: a Qt Core program sending one line.
        const QString socket = w.dir.filePath(QStringLiteral("anchor-socket"));
        const auto runAnchor = [&] {
            TAnchor a(w, o.anchor, {QStringLiteral("--listen"), socket});
            const double before = cpuMs(a.child.pid);
            const Clock::time_point start = Clock::now();
            TChild second = spawn({o.anchor, QStringLiteral("send"), socket, QStringLiteral("open ") + large},
                                  w.dir.path());
            if (second.wait() != 0)
                fail("the anchor's second start failed");
            anchorWall.push_back(waitIdle(a.child.pid, start));
            anchorCpu.push_back(cpuMs(a.child.pid) - before);
        };
        if (i % 2) {
            runAnchor();
            runProgram();
        } else {
            runProgram();
            runAnchor();
        }
    }
    report("opening the 50,000-line file, processor time", "ms", programCpu, anchorCpu, 1.5);
    report("opening, wall to idle (program: from the second start)", "ms", programWall, anchorWall, 1.5);
}

void benchStartup(const TOptions &o, const TXSession &, bool memory)
{
    std::vector<double> programCpu, anchorCpu, programWall, anchorWall, programShown, anchorShown, programMem,
        anchorMem;
    for (int i = 0; i < o.pairs; ++i) {
        TWorkspace w(o.tree);
        const auto runProgram = [&] {
            TProgram p(w, {});
            programCpu.push_back(cpuMs(p.child.pid));
            programShown.push_back(p.shownMs - SplashHoldMs);
            programWall.push_back(p.idleMs - SplashHoldMs);
            programMem.push_back(rssMiB(p.child.pid));
        };
        const auto runAnchor = [&] {
            TAnchor a(w, o.anchor);
            anchorCpu.push_back(cpuMs(a.child.pid));
            anchorShown.push_back(a.shownMs);
            anchorWall.push_back(a.idleMs);
            anchorMem.push_back(rssMiB(a.child.pid));
        };
        if (i % 2) {
            runAnchor();
            runProgram();
        } else {
            runProgram();
            runAnchor();
        }
    }
    report("start-up, processor time to idle", "ms", programCpu, anchorCpu, 1.5);
    report("start-up, wall to shown (less the hold)", "ms", programShown, anchorShown, 1.5);
    report("start-up, wall to idle (less the hold)", "ms", programWall, anchorWall, 1.5);
    if (memory)
        report("resident memory after the first start", "MiB", programMem, anchorMem, 1.5);
}

// The compiler's working folder and arguments, and copies of what the build
// unpacked for it, recorded by a stand-in that then runs the compiler.
struct TRecordedBuild {
    QString cwd;
    QStringList args;
    QString unitFolder;  // the first -Fu
    QString stash;       // its copy, and SysInit.tps beside it
};

TRecordedBuild recordBuild(const TOptions &o, const TXSession &x, const TWorkspace &w, const QString &project)
{
    const QString compiler = w.tree + QStringLiteral("/Bin/fpcvexa");
    const QString real = w.tree + QStringLiteral("/Bin/fpcvexa.real");
    const QString record = w.dir.filePath(QStringLiteral("record"));
    const QString stash = w.dir.filePath(QStringLiteral("stash"));
    if (!QFile::rename(compiler, real))
        fail("cannot move the compiler");
    bench::writeLatin1(compiler,
                       QStringLiteral("#!/bin/sh\n"
                                      "pwd > '%1'\n"
                                      "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                      "mkdir -p '%2'\n"
                                      "for a in \"$@\"; do case \"$a\" in -Fu*) cp -a \"${a#-Fu}/.\" '%2/units'; "
                                      "break;; esac; done\n"
                                      "cp SysInit.tps '%2/' 2>/dev/null\n"
                                      "exec '%3' \"$@\"\n")
                           .arg(record, stash, real));
    QFile::setPermissions(compiler, QFile::permissions(real));
    {
        TProgram p(w, {project});
        const QString hex = QFileInfo(project).absolutePath() + QStringLiteral("/Blinky.hex");
        x.send("windowactivate --sync " + std::to_string(p.window));
        x.send("key F9");
        const Clock::time_point start = Clock::now();
        while (!QFileInfo(hex).isFile() && msSince(start) < 60000)
            sleepMs(20);
        if (!QFileInfo(hex).isFile())
            fail("the recording build made no HEX file");
        waitIdle(p.child.pid, start);
        (void)o;
    }
    QFile::remove(compiler);
    if (!QFile::rename(real, compiler))
        fail("cannot put the compiler back");
    QFile f(record);
    if (!f.open(QIODevice::ReadOnly))
        fail("the build did not run the compiler");
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    TRecordedBuild b;
    b.cwd = lines.takeFirst();
    b.args = lines;
    for (const QString &a : b.args)
        if (b.unitFolder.isEmpty() && a.startsWith(QStringLiteral("-Fu")))
            b.unitFolder = a.mid(3);
    b.stash = stash;
    return b;
}

void removeOutputs(const QString &folder)
{
    QDir dir(folder);
    for (const QString &f : dir.entryList({QStringLiteral("*.ppu"), QStringLiteral("*.o"), QStringLiteral("*.hex"),
                                           QStringLiteral("*.elf"), QStringLiteral("*.bin")},
                                          QDir::Files))
        dir.remove(f);
}

void benchBuild(const TOptions &o, const TXSession &x, int lines)
{
    TWorkspace w(o.tree);
    const QString project = w.project(QStringLiteral("build"), bench::generatedProgram(QStringLiteral("Blinky")),
                                      bench::generatedUnit(QStringLiteral("Work"), lines - 20));
    const QString folder = QFileInfo(project).absolutePath();
    const QString hex = folder + QStringLiteral("/Blinky.hex");
    const TRecordedBuild recorded = recordBuild(o, x, w, project);

    std::vector<double> programWall, bareWall, programCpu, bareCpu, ideCpu;
    TProgram p(w, {project});
    x.send("windowactivate --sync " + std::to_string(p.window));
    waitIdle(p.child.pid, Clock::now());
    const auto runProgram = [&] {
        waitOnlyWindow(x, p.child.pid, p.window);
        waitIdle(p.child.pid, Clock::now());
        removeOutputs(folder);
        const double ide = cpuMs(p.child.pid), children = childrenCpuMs(p.child.pid);
        const Clock::time_point start = Clock::now();
        x.send("key F9");
        while (!QFileInfo(hex).isFile() && msSince(start) < 60000)
            sleepMs(1);
        programWall.push_back(msSince(start));
        waitIdle(p.child.pid, start);
        if (!QFileInfo(hex).isFile())
            fail("F9 made no HEX file");
        ideCpu.push_back(cpuMs(p.child.pid) - ide);
        programCpu.push_back(cpuMs(p.child.pid) - ide + childrenCpuMs(p.child.pid) - children);
    };
    const auto runBare = [&] {
        removeOutputs(folder);
        // What the build unpacks and leaves for the compiler, in place.
        QDir().mkpath(recorded.unitFolder);
        for (const QString &f : QDir(recorded.stash + QStringLiteral("/units")).entryList(QDir::Files))
            QFile::copy(recorded.stash + QStringLiteral("/units/") + f, recorded.unitFolder + QLatin1Char('/') + f);
        QFile::remove(recorded.cwd + QStringLiteral("/SysInit.tps"));
        QFile::copy(recorded.stash + QStringLiteral("/SysInit.tps"), recorded.cwd + QStringLiteral("/SysInit.tps"));
        const Clock::time_point start = Clock::now();
        TChild compiler = spawn(QStringList{w.tree + QStringLiteral("/Bin/fpcvexa")} + recorded.args, recorded.cwd);
        rusage usage{};
        const int status = compiler.wait(&usage);
        bareWall.push_back(msSince(start));
        bareCpu.push_back((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                          (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !QFileInfo(hex).isFile())
            fail("the bare compiler failed");
        QDir(recorded.unitFolder).removeRecursively();
        QFile::remove(recorded.cwd + QStringLiteral("/SysInit.tps"));
    };
    runProgram(); // warms the page cache; not counted
    runBare();
    programWall.clear(), programCpu.clear(), ideCpu.clear(), bareWall.clear(), bareCpu.clear();
    for (int i = 0; i < o.pairs; ++i) {
        if (i % 2) {
            runBare();
            runProgram();
        } else {
            runProgram();
            runBare();
        }
    }
    const std::string what = "F9 to the HEX, " + std::to_string(lines) + " lines";
    report((what + ", wall").c_str(), "ms", programWall, bareWall, 1.05);
    report((what + ", processor").c_str(), "ms", programCpu, bareCpu, 1.05);
    const TStats ide = stats(ideCpu);
    std::printf("%-44s program's own processor time %.1f (%.1f-%.1f) ms\n", (what + ",").c_str(), ide.median, ide.min,
                ide.max);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TOptions o;
    o.tree = QStringLiteral(VELMORA_INSTALL_TREE);
    o.anchor = QStringLiteral(VELMORA_X11_ANCHOR);
    QStringList cases;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--pairs") && i + 1 < args.size())
            o.pairs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--tree") && i + 1 < args.size())
            o.tree = QFileInfo(args[++i]).absoluteFilePath();
        else
            cases << args[i];
    }
    if (cases.isEmpty())
        cases = {QStringLiteral("typing"), QStringLiteral("opening"), QStringLiteral("startup"),
                 QStringLiteral("build")};
    if (!QFileInfo(o.tree + QStringLiteral("/velmorix")).isExecutable())
        fail("no velmorix in " + o.tree.toStdString() + ": build it first");
    unsetenv("VELMORA_HOME");
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("VELMORA_STARTUP_TIMING");
    signal(SIGPIPE, SIG_IGN);

    std::printf("bench_x11: %s, %d pairs, load %.1f at the start\n", qPrintable(o.tree), o.pairs, loadAverage());
    TXSession x;
    for (const QString &c : cases) {
        if (c == QLatin1String("typing") || c == QLatin1String("memory"))
            benchTyping(o, x, true);
        else if (c == QLatin1String("opening"))
            benchOpening(o, x);
        else if (c == QLatin1String("startup"))
            benchStartup(o, x, true);
        else if (c == QLatin1String("build")) {
            benchBuild(o, x, 2000);
            benchBuild(o, x, 8000);
        } else
            fail("no case " + c.toStdString());
    }
    std::printf("load %.1f at the end\n", loadAverage());
    return 0;
}
