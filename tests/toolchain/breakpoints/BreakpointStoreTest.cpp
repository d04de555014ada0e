/*
 * Checks the breakpoint list and the rule that decides which source lines count as code. The first
 * three tests change a TBreakpointStore and compare the signals it emits, recorded as text by
 * SignalLog, with an exact list, so both their number and their order matter. The other three ask
 * IsCodeLine about numbered lines, either in a text passed to it or in a file it reads from disk.
 */
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/base/Exceptions.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using toolchain::TBreakPoint;
using toolchain::TBreakpointStore;

namespace {

// Every signal of the store, in order.
struct SignalLog {
    QStringList entries;
    explicit SignalLog(TBreakpointStore &store)
    {
        // The lambdas hold this log's address, so the log has to stay in place while the store
        // emits; a copy would record nothing of later signals.
        QObject::connect(&store, &TBreakpointStore::breakpointAdded, [this](TBreakPoint *bp) {
            entries.append(QStringLiteral("added %1:%2").arg(bp->FileName).arg(bp->Line));
        });
        // The entry reads the breakpoint's fields, so the store must emit this signal while the
        // object still exists.
        QObject::connect(&store, &TBreakpointStore::breakpointRemoving, [this](TBreakPoint *bp) {
            entries.append(QStringLiteral("removing %1:%2").arg(bp->FileName).arg(bp->Line));
        });
        QObject::connect(&store, &TBreakpointStore::breakpointChanged, [this](TBreakPoint *bp) {
            entries.append(QStringLiteral("changed %1:%2").arg(bp->FileName).arg(bp->Line));
        });
        QObject::connect(&store, &TBreakpointStore::listChanged, [this] { entries.append(QStringLiteral("list")); });
    }
};

} // namespace

TEST(BreakpointStoreTest, BreakpointsAreFoundByLineAndExactFileName)
{
    TBreakpointStore store;
    SignalLog log(store);
    TBreakPoint *a = store.AddBreakpoint(12, true, QStringLiteral("/p/Main.tps"));
    TBreakPoint *b = store.AddBreakpoint(12, false, QStringLiteral("/p/Unit1.tps"));
    EXPECT_EQ(a->State, TBreakPoint::bsActive);
    EXPECT_EQ(b->State, TBreakPoint::bsNoCode);
    EXPECT_EQ(a->Actions, TBreakPoint::baBreak);
    EXPECT_EQ(a->GdbNumber, -1);

    EXPECT_EQ(store.FindBreakpoint(12, QStringLiteral("/p/Main.tps")), a);
    EXPECT_EQ(store.FindBreakpoint(12, QStringLiteral("/p/main.tps")), nullptr);
    EXPECT_EQ(store.FindBreakpoint(13, QStringLiteral("/p/Main.tps")), nullptr);

    // The name differs only in case, so nothing matches: the call returns false and adds no entry
    // to the log checked below.
    EXPECT_FALSE(store.DeleteBreakpoint(12, QStringLiteral("/p/MAIN.tps")));
    EXPECT_TRUE(store.DeleteBreakpoint(12, QStringLiteral("/p/Main.tps")));
    EXPECT_EQ(store.Breakpoints(), QList<TBreakPoint *>{b});
    EXPECT_EQ(log.entries, (QStringList{"added /p/Main.tps:12", "list", "added /p/Unit1.tps:12", "list",
                                        "removing /p/Main.tps:12", "list"}));
}

TEST(BreakpointStoreTest, LinesAndStatesAnnounceTheirChanges)
{
    TBreakpointStore store;
    TBreakPoint *bp = store.AddBreakpoint(5, true, QStringLiteral("/p/a.tps"));
    // Connected after the add, so the expected entries start with the first real change.
    SignalLog log(store);
    store.SetLine(bp, 5); // unchanged: nothing to say
    store.SetLine(bp, 6);
    store.SetState(bp, TBreakPoint::bsDisabled);
    EXPECT_EQ(bp->Line, 6);
    EXPECT_EQ(bp->State, TBreakPoint::bsDisabled);
    EXPECT_EQ(log.entries, (QStringList{"changed /p/a.tps:6", "list", "changed /p/a.tps:6", "list"}));
}

TEST(BreakpointStoreTest, RemovingAFileTakesItsBreakpointsLastFirst)
{
    TBreakpointStore store;
    store.AddBreakpoint(1, true, QStringLiteral("/p/a.tps"));
    // Sits between the two breakpoints of a.tps, so the removal has to step over an entry that
    // stays.
    TBreakPoint *keep = store.AddBreakpoint(2, true, QStringLiteral("/p/b.tps"));
    store.AddBreakpoint(3, true, QStringLiteral("/p/a.tps"));
    SignalLog log(store);
    store.DeleteBreakpointsOfFile(QStringLiteral("/p/a.tps"));
    EXPECT_EQ(store.Breakpoints(), QList<TBreakPoint *>{keep});
    EXPECT_EQ(log.entries, (QStringList{"removing /p/a.tps:3", "removing /p/a.tps:1", "list"}));

    log.entries.clear();
    store.DeleteBreakpointsOfFile(QStringLiteral("/p/none.tps"));
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST(BreakpointStoreTest, CodeLinesAreNeitherBlankNorCommentNorInterface)
{
    const QString text = QStringLiteral(
        "unit A;\r\n"           // 1
        "interface\r\n"         // 2
        "procedure P;\r\n"      // 3 declaration only
        "implementation\r\n"    // 4
        "procedure P;\r\n"      // 5
        "begin\r\n"             // 6
        "  // note\r\n"         // 7
        "\r\n"                  // 8
        "  X := 1; { set }\r\n" // 9
        "  { a\r\n"             // 10
        "    b }\r\n"           // 11
        "end;\r\n"              // 12
        "end.\r\n");            // 13
    // Lines count from 1, so 0 and 99 lie outside the text and give false rather than an error.
    const struct {
        int line;
        bool code;
    } cases[] = {{3, false}, {5, true}, {6, true}, {7, false}, {8, false}, {9, true},
                 {10, false}, {11, false}, {12, true}, {0, false}, {99, false}};
    for (const auto &c : cases)
        EXPECT_EQ(toolchain::IsCodeLine(c.line, text, QString()), c.code) << "line " << c.line;
}

TEST(BreakpointStoreTest, LinesHoldingOnlyCommentsAreNoCode)
{
    const QString text = QStringLiteral(
        "program P;\r\n"                   // 1
        "begin\r\n"                        // 2
        "  { a } // b\r\n"                 // 3
        "  {a} {b}\r\n"                    // 4
        "  (* a *) { b } {$IFDEF X}{$ENDIF}\r\n" // 5
        "  {a} X := 1; {b}\r\n"            // 6
        "  S := '{ not a comment }';\r\n"  // 7
        "  { a } (* b\r\n"                 // 8
        "    c *) // d\r\n"                // 9
        "  Y := '//'; // e\r\n"            // 10
        "end.\r\n");                       // 11
    const struct {
        int line;
        bool code;
    } cases[] = {{2, true}, {3, false}, {4, false}, {5, false}, {6, true}, {7, true},
                 {8, false}, {9, false}, {10, true}, {11, true}};
    for (const auto &c : cases)
        EXPECT_EQ(toolchain::IsCodeLine(c.line, text, QString()), c.code) << "line " << c.line;
}

TEST(BreakpointStoreTest, CodeLinesOfAStartupUnitFileCountWithoutItsMarkup)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Blink.sysinit"));
    QStringList lines{"unit SysInit;", "interface", "implementation", "", "procedure SystemInitialization;",
                      "begin", "  // clocks", "  SetClock;", "end;", "end."};
    // Changes the list before it is saved, yet the numbers asked for below are those of the list
    // as written above: SetClock is its eighth entry.
    core::AddSysInitHeader(lines);
    test::writeFile(file, lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    EXPECT_TRUE(toolchain::IsCodeLine(8, QString(), file));   // SetClock
    EXPECT_FALSE(toolchain::IsCodeLine(7, QString(), file));  // the comment
    EXPECT_FALSE(toolchain::IsCodeLine(4, QString(), file));  // blank
    // A file that can't be read raises an exception, unlike a line out of range, which is just no
    // code.
    EXPECT_THROW(toolchain::IsCodeLine(1, QString(), dir.filePath(QStringLiteral("none.tps"))), core::EFileError);
}
