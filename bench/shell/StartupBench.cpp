// Start-up of the program against a plain editor window.
//
// Each run starts the built program from a fresh copy of the installation
// tree (its default settings files: a first start, the welcome page shown)
// with VELMORA_STARTUP_TIMING=1 under the offscreen platform, then the
// anchor (bench_startup_anchor: a QMainWindow holding a QsciScintilla with
// the Pascal lexer), alternating. Both print the time from the entry of
// main() to the window shown and the events posted until then done, and then
// close. Reported, as medians with min-max:
//  - the program's figure less its four-second splash hold (what the user
//    waits beyond it; the main window is made during the hold), the
//    program's own work (the figure less the time it sat idle in the hold),
//    and the anchor's figure;
//  - the same two figures for a second start in the same tree (the settings
//    and layout the first start saved read back);
//  - from the fork to the line printed (what the figures leave out: loading
//    the program and its libraries before main());
//  - from the fork to the end of the process.
// The ratios: each of the program's two figures over the anchor's.
//
// usage: bench_startup [runs [installation tree]]   (15 runs of the build's
// tree by default; another tree, e.g. an earlier build's, for a comparison)

#include "bench/support/BenchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int SplashHoldMs = 4000; // TSplashForm::HoldMs

double msSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct TRun {
    bool ok = false;
    double figure = 0;      // printed: main() to the window shown
    double idle = 0;        // printed: of it, idle in the splash's hold (program only)
    double toLine = 0;      // fork to the line read
    double wall = 0;        // fork to the end
    std::string output;
};

TRun runOnce(const QString &program, const QString &workDir, const QRegularExpression &pattern)
{
    TRun run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    const QByteArray path = QFile::encodeName(program);
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    if (!QDir::setCurrent(workDir))
        return run;
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(devnull);
    if (spawned != 0) {
        close(out[0]);
        return run;
    }
    bool seen = false;
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, size_t(n));
        if (!seen && run.output.find('\n') != std::string::npos) {
            seen = true;
            run.toLine = msSince(start, Clock::now());
        }
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.wall = msSince(start, Clock::now());
    const QRegularExpressionMatch m = pattern.match(QString::fromStdString(run.output));
    if (!seen || !m.hasMatch() || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.figure = m.captured(1).toDouble();
    // A build that made its window after the hold slept the whole hold.
    run.idle = m.captured(3).isEmpty() ? SplashHoldMs : m.captured(3).toDouble();
    run.ok = true;
    return run;
}

using velmora::bench::TStats;
using velmora::bench::stats;

void print(const char *what, const std::vector<double> &values)
{
    const TStats s = stats(values);
    std::printf("  %-44s median %7.1f ms   min-max %7.1f - %7.1f ms\n", what, s.median, s.min, s.max);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString tree = argc > 2 ? QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath()
                                  : QStringLiteral(VELMORA_INSTALL_TREE);
    const QString anchor = QStringLiteral(VELMORA_STARTUP_ANCHOR);
    if (!QFileInfo(tree + QStringLiteral("/velmorix")).isExecutable() || !QFileInfo(anchor).isExecutable()) {
        std::fprintf(stderr, "bench_startup: no velmorix in %s, or no bench_startup_anchor: build them first\n",
                     qPrintable(tree));
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VELMORA_STARTUP_TIMING", "1", 1);
    unsetenv("VELMORA_HOME");

    const QRegularExpression programLine(
        QStringLiteral("main window shown after (\\d+) ms \\((\\d+) ms of them in the splash"
                       "(?:, (\\d+) ms of them idle in its hold)?\\)"));
    const QRegularExpression anchorLine(QStringLiteral("anchor: main window shown after (\\d+) ms"));

    std::vector<double> noHold, work, anchorFigure, programToLine, anchorToLine, programWall, anchorWall, ratios,
        workRatios, againNoHold, againWork;
    // The first pair warms the page cache and is not counted.
    for (int i = -1; i < runs; ++i) {
        // A fresh tree beside the build's (hard links need the same file system).
        QTemporaryDir copy(QFileInfo(tree).absolutePath() + QStringLiteral("/bench-startup-XXXXXX"));
        if (!copy.isValid() || !velmora::bench::copyInstallTree(tree, copy.path())) {
            std::fprintf(stderr, "bench_startup: cannot copy %s\n", qPrintable(tree));
            return 1;
        }
        const TRun p = runOnce(copy.path() + QStringLiteral("/velmorix"), copy.path(), programLine);
        // Started again in the same tree: the settings and layout the first
        // start saved are read back, as on every start after the first.
        const TRun again = runOnce(copy.path() + QStringLiteral("/velmorix"), copy.path(), programLine);
        const TRun a = runOnce(anchor, copy.path(), anchorLine);
        if (!p.ok || !again.ok || !a.ok) {
            std::fprintf(stderr, "bench_startup: a run failed:\n%s%s%s", p.output.c_str(), again.output.c_str(),
                         a.output.c_str());
            return 1;
        }
        if (i < 0)
            continue;
        noHold.push_back(p.figure - SplashHoldMs);
        work.push_back(p.figure - p.idle);
        againNoHold.push_back(again.figure - SplashHoldMs);
        againWork.push_back(again.figure - again.idle);
        anchorFigure.push_back(a.figure);
        programToLine.push_back(p.toLine - SplashHoldMs);
        anchorToLine.push_back(a.toLine);
        programWall.push_back(p.wall - SplashHoldMs);
        anchorWall.push_back(a.wall);
        ratios.push_back(a.figure > 0 ? (p.figure - SplashHoldMs) / a.figure : 0);
        workRatios.push_back(a.figure > 0 ? (p.figure - p.idle) / a.figure : 0);
    }

    std::printf("Start-up of %s, %d runs each, alternating (offscreen, fresh installation tree)\n", qPrintable(tree),
                runs);
    std::printf(" main() to the window shown, as printed:\n");
    print("program, less its splash hold", noHold);
    print("program's own work (less the time idle in the hold)", work);
    print("again in the same tree, less its hold", againNoHold);
    print("again in the same tree, its own work", againWork);
    print("anchor (QMainWindow + QsciScintilla)", anchorFigure);
    std::printf(" fork to the line printed:\n");
    print("program, less its splash hold", programToLine);
    print("anchor", anchorToLine);
    std::printf(" fork to the end of the process:\n");
    print("program, less its splash hold", programWall);
    print("anchor", anchorWall);
    const auto ratioLine = [&](const char *what, const std::vector<double> &figures, const std::vector<double> &pairs) {
        const TStats r = stats(pairs);
        const double anchorMedian = stats(anchorFigure).median;
        std::printf(" ratio %s / anchor: %.2f (of the medians); per pair median %.2f, min-max %.2f - %.2f; "
                    "target under 1.50\n",
                    what, anchorMedian > 0 ? stats(figures).median / anchorMedian : 0, r.median, r.min, r.max);
    };
    ratioLine("program (less its hold)", noHold, ratios);
    ratioLine("program's own work", work, workRatios);
    return 0;
}
