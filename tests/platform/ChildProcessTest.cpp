// The child-process wrapper against a helper program of the tests
// (tests/platform/helpers/ChildHelper.cpp) that cuts its lines across writes,
// leaves its last line open, writes to standard error, echoes its input,
// sleeps or crashes on request.

#include "platform/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using velmora::platform::TChildProcess;
using velmora::platform::TChildResult;

namespace {

const char kHelper[] = VELMORA_CHILD_HELPER;

struct TRun {
    QStringList out;
    QByteArray chunks; // chunk mode: every chunk, joined
    int chunkCount = 0;
    QStringList err;
    QList<TChildResult> results;
    bool lineAfterDone = false;
    bool doneInsideStart = false;
    qint64 elapsedMs = 0;
};

// Starts the program, writes the lines (then closes its input when asked) and
// waits for done() (20 s at most).
TRun runChild(const QString &program, const QStringList &arguments, int timeLimitMs = 0,
             const QStringList &writes = {}, bool closeInput = false,
             TChildProcess::OutputMode mode = TChildProcess::Lines)
{
    TRun run;
    TChildProcess child;
    child.setProgram(program);
    child.setArguments(arguments);
    child.setTimeLimit(timeLimitMs);
    if (mode != TChildProcess::Lines)
        child.setOutputMode(mode);
    QEventLoop loop;
    QObject::connect(&child, &TChildProcess::standardOutputChunk, [&](const QByteArray &c) {
        run.lineAfterDone |= !run.results.isEmpty();
        run.chunks += c;
        ++run.chunkCount;
    });
    QObject::connect(&child, &TChildProcess::standardOutputLine, [&](const QByteArray &l) {
        run.lineAfterDone |= !run.results.isEmpty();
        run.out << QString::fromUtf8(l);
    });
    QObject::connect(&child, &TChildProcess::standardErrorLine, [&](const QByteArray &l) {
        run.lineAfterDone |= !run.results.isEmpty();
        run.err << QString::fromUtf8(l);
    });
    QObject::connect(&child, &TChildProcess::done, [&](const TChildResult &r) {
        run.results << r;
        // Anything queued behind done() still gets its chance to show up.
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(child.start());
    run.doneInsideStart = !run.results.isEmpty();
    EXPECT_FALSE(child.start()) << "a second start while the first runs";
    for (const QString &w : writes)
        child.writeLine(w);
    if (closeInput)
        child.closeInput();
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    run.elapsedMs = clock.elapsed();
    return run;
}

} // namespace

TEST(ChildProcess, LinesEndsAndOutcomes)
{
    QTemporaryDir dir;
    const QString helper = QString::fromLocal8Bit(kHelper);
    const struct {
        const char *name;
        QString program;
        QStringList arguments;
        int timeLimitMs;
        QStringList writes;
        bool closeInput;
        QStringList out;
        QStringList err;
        TChildResult::Outcome outcome;
        int exitCode;
    } cases[] = {
        {"lines cut across reads", helper, {"split"}, 0, {}, false, {"alpha", "beta", "gamma"}, {},
         TChildResult::Exited, 0},
        {"a last line without an end", helper, {"noend"}, 0, {}, false, {"one", "two"}, {}, TChildResult::Exited, 0},
        {"carriage returns and an empty line", helper, {"crlf"}, 0, {}, false, {"a", "b", ""}, {},
         TChildResult::Exited, 0},
        {"standard error apart, exit code", helper, {"stderr"}, 0, {}, false, {"out"}, {"err1", "err2"},
         TChildResult::Exited, 3},
        {"arguments reach it as they are, no shell", helper, {"args", "a b", "\"q\" 'r'", "$HOME;ls *", ""}, 0, {},
         false, {"a b", "\"q\" 'r'", "$HOME;ls *", ""}, {}, TChildResult::Exited, 7},
        {"writes with line breaks inside stay one line", helper, {"echo"}, 0,
         {"first", "two\nlines\r\nhere", "\r\n"}, true, {"got:first", "got:twolineshere", "got:", "eof"}, {},
         TChildResult::Exited, 0},
        {"a program that does not exist", dir.filePath("no-such-program"), {}, 0, {}, false, {}, {},
         TChildResult::FailedToStart, -1},
        {"a time-out", helper, {"sleep"}, 300, {}, false, {}, {}, TChildResult::TimedOut, -1},
        {"a crash", helper, {"crash"}, 0, {}, false, {}, {}, TChildResult::Crashed, -1},
    };
    for (const auto &c : cases) {
        const TRun run = runChild(c.program, c.arguments, c.timeLimitMs, c.writes, c.closeInput);
        ASSERT_EQ(run.results.size(), 1) << c.name;
        const TChildResult &r = run.results.first();
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        if (c.exitCode >= 0) {
            EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
        }
        EXPECT_EQ(run.out, c.out) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_FALSE(run.lineAfterDone) << c.name;
        EXPECT_FALSE(run.doneInsideStart) << c.name;
        EXPECT_EQ(r.errorText.isEmpty(), c.outcome != TChildResult::FailedToStart) << c.name;
        EXPECT_LT(run.elapsedMs, 10000) << c.name;
        EXPECT_EQ(run.chunkCount, 0) << c.name << ": lines are the default";
    }
}

// Chunk mode: standard output byte for byte as it arrives (nothing held back
// for a line end, nothing removed), standard error still in lines, the same
// outcomes; and a prompt without a line end reaches the caller, who answers
// it with bytes of its own.
TEST(ChildProcess, ChunkModeDeliversOutputAsItArrives)
{
    QTemporaryDir dir;
    const QString helper = QString::fromLocal8Bit(kHelper);
    const struct {
        const char *name;
        QString program;
        QStringList arguments;
        QByteArray chunks;
        QStringList err;
        TChildResult::Outcome outcome;
        int exitCode;
    } cases[] = {
        {"writes cut across reads", helper, {"split"}, "alpha\nbeta\ngamma\n", {}, TChildResult::Exited, 0},
        {"a last piece without an end", helper, {"noend"}, "one\ntwo", {}, TChildResult::Exited, 0},
        {"carriage returns and empty lines kept", helper, {"crlf"}, "a\r\nb\r\n\r\n", {}, TChildResult::Exited, 0},
        {"standard error stays in lines", helper, {"stderr"}, "out\n", {"err1", "err2"}, TChildResult::Exited, 3},
        {"a program that does not exist", dir.filePath("no-such-program"), {}, "", {},
         TChildResult::FailedToStart, -1},
        {"a crash", helper, {"crash"}, "", {}, TChildResult::Crashed, -1},
    };
    for (const auto &c : cases) {
        const TRun run = runChild(c.program, c.arguments, 0, {}, false, TChildProcess::Chunks);
        ASSERT_EQ(run.results.size(), 1) << c.name;
        EXPECT_EQ(run.results.first().outcome, c.outcome) << c.name;
        if (c.exitCode >= 0) {
            EXPECT_EQ(run.results.first().exitCode, c.exitCode) << c.name;
        }
        EXPECT_EQ(run.chunks, c.chunks) << c.name;
        EXPECT_TRUE(run.out.isEmpty()) << c.name << ": no lines of standard output";
        EXPECT_EQ(run.err, c.err) << c.name;
        EXPECT_FALSE(run.lineAfterDone) << c.name;
        EXPECT_FALSE(run.doneInsideStart) << c.name;
    }

    // A conversation: each command is written only once its prompt came.
    TChildProcess child;
    child.setProgram(helper);
    child.setArguments({"prompt"});
    child.setOutputMode(TChildProcess::Chunks);
    child.setTimeLimit(10000);
    EXPECT_EQ(child.outputMode(), TChildProcess::Chunks);
    EXPECT_FALSE(child.writeBytes("early\r\n")) << "no process yet";
    QByteArray seen;
    int prompts = 0;
    QList<TChildResult> results;
    QEventLoop loop;
    QObject::connect(&child, &TChildProcess::standardOutputChunk, [&](const QByteArray &c) {
        seen += c;
        while (seen.count("(gdb) ") > prompts) {
            ++prompts;
            if (prompts <= 2)
                EXPECT_TRUE(child.writeBytes("cmd " + QByteArray::number(prompts) + "\r\n"));
            else
                child.closeInput();
        }
    });
    QObject::connect(&child, &TChildProcess::done, [&](const TChildResult &r) {
        results << r;
        loop.quit();
    });
    ASSERT_TRUE(child.start());
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results.first().outcome, TChildResult::Exited) << "the prompt never arrived";
    EXPECT_EQ(seen, QByteArray("(gdb) got:cmd 1\r\n(gdb) got:cmd 2\r\n(gdb) bye\n"));
}

TEST(ChildProcess, WritesNeedARunningProcessAndDestroyingOneStopsIt)
{
    TChildProcess idle;
    EXPECT_FALSE(idle.isRunning());
    EXPECT_FALSE(idle.writeLine("x"));
    EXPECT_TRUE(idle.waitForEnd(0));

    // Destroyed while its program still runs: the program is ended, and no
    // done() comes from the destruction.
    int doneCount = 0;
    QElapsedTimer clock;
    clock.start();
    {
        auto child = std::make_unique<TChildProcess>();
        child->setProgram(QString::fromLocal8Bit(kHelper));
        child->setArguments({"sleep"});
        QObject::connect(child.get(), &TChildProcess::done, [&] { ++doneCount; });
        ASSERT_TRUE(child->start());
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(child->isRunning());
        EXPECT_TRUE(child->writeLine("ignored"));
    }
    EXPECT_EQ(doneCount, 0);
    EXPECT_LT(clock.elapsed(), 10000);

    // Ended on request: terminate() and the wait return once it is gone,
    // and done() came from inside the wait.
    {
        TChildProcess child;
        child.setProgram(QString::fromLocal8Bit(kHelper));
        child.setArguments({"sleep"});
        QList<TChildResult> results;
        QObject::connect(&child, &TChildProcess::done, [&](const TChildResult &r) { results << r; });
        ASSERT_TRUE(child.start());
        EXPECT_FALSE(child.waitForEnd(100));
        child.terminate();
        EXPECT_TRUE(child.waitForEnd(5000));
        EXPECT_FALSE(child.isRunning());
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results.first().outcome, TChildResult::Crashed);
    }

    // The same object runs a program again after done().
    TChildProcess again;
    again.setProgram(QString::fromLocal8Bit(kHelper));
    QList<int> codes;
    QEventLoop loop;
    QObject::connect(&again, &TChildProcess::done, [&](const TChildResult &r) {
        codes << r.exitCode;
        if (codes.size() == 1) {
            again.setArguments({"stderr"});
            EXPECT_TRUE(again.start());
        } else {
            loop.quit();
        }
    });
    again.setArguments({"args"});
    ASSERT_TRUE(again.start());
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(codes, QList<int>({7, 3}));
}

// A line without end (3 MiB on standard error, then the process sleeps):
// delivered in pieces of MaxLineLength while the process runs, so what waits
// for a line end stays bounded; nothing is lost.
TEST(ChildProcess, ALineWithoutEndComesInBoundedPieces)
{
    const TRun run = runChild(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), QStringLiteral("head -c 3145728 /dev/zero | tr '\\\\0' x >&2")});
    ASSERT_EQ(run.results.size(), 1);
    qsizetype total = 0;
    for (const QString &piece : run.err) {
        EXPECT_LE(piece.size(), TChildProcess::MaxLineLength);
        total += piece.size();
    }
    EXPECT_EQ(total, 3145728);
    EXPECT_GE(run.err.size(), 3);
}
