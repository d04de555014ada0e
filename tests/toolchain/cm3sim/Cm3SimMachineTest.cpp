#include "toolchain/cm3sim/Cm3Machine.h"
#include "toolchain/cm3sim/Cm3SimOptions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velmora;
using namespace velmora::cm3sim;

namespace {

// 16 KiB of flash at 0, 1 KiB of RAM at 0x10000000 and the device ranges.
std::unique_ptr<Cm3Machine> makeMachine(const char *flash = "0x0:16K", const char *ram = "0x10000000:1K",
                                        Cm3MemoryMode mode = Cm3MemoryMode::Fast)
{
    const Cm3SimOptions o = parseCm3SimArguments(
        {QStringLiteral("--flash"), QLatin1String(flash), QStringLiteral("--ram"), QLatin1String(ram)},
        Cm3DeviceLookup());
    return std::make_unique<Cm3Machine>(o.regions, o.vectorTable, QVector<Cm3StatusRegister>(), mode);
}

std::unique_ptr<Cm3Machine> exactMachine()
{
    return makeMachine("0x0:16K", "0x10000000:1K", Cm3MemoryMode::Exact);
}

const char *modeName(Cm3MemoryMode mode)
{
    return mode == Cm3MemoryMode::Exact ? "exact memory" : "fast memory";
}

// counter.s: reset at 0x08, loop at 0x0e (counter in RAM at 0x10000000 and
// in r0, polling the word at 0x40000000), done at 0x20, faulting load at 0x26.
constexpr quint32 Loop = 0x0e;
constexpr quint32 FaultingLoad = 0x26;

std::unique_ptr<Cm3Machine> counterMachine()
{
    auto m = makeMachine();
    EXPECT_TRUE(m->writeMemory(0, test::readFile(test::dataPath(QStringLiteral("cm3sim/counter.bin")))));
    return m;
}

quint32 word(const Cm3Machine &m, quint32 address)
{
    QByteArray b;
    EXPECT_TRUE(m.readMemory(address, 4, b));
    EXPECT_EQ(b.size(), 4);
    return quint8(b[0]) | quint8(b[1]) << 8 | quint8(b[2]) << 16 | quint32(quint8(b[3])) << 24;
}

QByteArray le(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// Runs until the program stops; GdbSignal::None when it still runs after
// about a second.
int runToStop(Cm3Machine &m)
{
    for (int i = 0; i < 100; ++i)
        if (const int signal = m.run(10000))
            return signal;
    return GdbSignal::None;
}

} // namespace

TEST(Cm3SimMachine, ResetTakesStackAndEntryFromTheVectorTableAtTheFlashStart)
{
    auto m = makeMachine("0x80000:64K", "0x20000000:4K");
    EXPECT_EQ(m->readRegister(13), 0u); // empty flash
    m->writeRegister(0, 0x1234);

    // Loading the vector table (as gdb's load does) resets the core.
    ASSERT_TRUE(m->writeMemory(0x80000, le(0x20001000) + le(0x80101)));
    EXPECT_EQ(m->readRegister(13), 0x20001000u);
    EXPECT_EQ(m->readRegister(15), 0x80100u);
    EXPECT_EQ(m->readRegister(14), 0xFFFFFFFFu);
    EXPECT_EQ(m->readRegister(Cm3Machine::XpsrIndex), 0x01000000u);
    EXPECT_EQ(m->readRegister(0), 0u);

    // Other writes leave the registers alone.
    m->writeRegister(0, 0x1234);
    m->writeRegister(15, 0x80200);
    ASSERT_TRUE(m->writeMemory(0x80008, le(0xFFFFFFFF)));
    ASSERT_TRUE(m->writeMemory(0x20000000, le(0xFFFFFFFF)));
    EXPECT_EQ(m->readRegister(0), 0x1234u);
    EXPECT_EQ(m->readRegister(15), 0x80200u);
    m->reset();
    EXPECT_EQ(m->readRegister(0), 0u);
    EXPECT_EQ(m->readRegister(15), 0x80100u);
}

TEST(Cm3SimMachine, BreakpointsStopBeforeTheirInstructionAndResumeOnce)
{
    auto m = counterMachine();
    // Run a while first, so that the loop is translated before the
    // breakpoint exists.
    EXPECT_EQ(m->run(20000), GdbSignal::None);
    m->insertBreakpoint(Loop);
    ASSERT_EQ(runToStop(*m), GdbSignal::Trap);
    EXPECT_EQ(m->readRegister(15), Loop);
    const quint32 count = word(*m, 0x10000000);
    EXPECT_GT(count, 0u);
    // At the top of the loop the counter in RAM and its copy in r0 agree.
    EXPECT_EQ(m->readRegister(0), count);

    // Resuming runs the breakpoint's instruction and stops there again after
    // exactly one more turn.
    ASSERT_EQ(runToStop(*m), GdbSignal::Trap);
    EXPECT_EQ(m->readRegister(15), Loop);
    EXPECT_EQ(word(*m, 0x10000000), count + 1);

    m->removeBreakpoint(Loop);
    EXPECT_EQ(m->run(20000), GdbSignal::None);
    EXPECT_GT(word(*m, 0x10000000), count + 1);
}

TEST(Cm3SimMachine, TimeSlicesLoseNoInstructions)
{
    // Many short slices: every slice boundary is a chance to resume from the
    // wrong place.
    auto m = counterMachine();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(m->run(500), GdbSignal::None);
    m->insertBreakpoint(Loop);
    ASSERT_EQ(runToStop(*m), GdbSignal::Trap);
    EXPECT_GT(word(*m, 0x10000000), 1000u);
    EXPECT_EQ(m->readRegister(0), word(*m, 0x10000000));
}

TEST(Cm3SimMachine, ThreeMillionTurnsInShortSlicesEndExactly)
{
    // r0 counts to 3,000,000, then BKPT; a word of RAM (and r5 in the last
    // loop) counts the turns alongside. Unicorn checks for a stop request
    // after each memory access as well as at the start of each block, and a
    // stop caught after an access leaves PC at the start of the block with
    // the instructions before the access done: resumed there, they run again.
    // A slice ended that way shows in the counts or where the program stops:
    // after the store of the first loop (the RAM count gains a turn), after
    // the load of the second (r0 gains one), or after the load of a status
    // register, device memory Unicorn calls back for, in the third.
    //   movs r0, #0; movs r5, #0; mov.w r1, #0x10000000; mov.w r4, #0x40000000
    //   ldr r2, =3000000
    //   loop: <the turn>; cmp r0, r2; bne loop
    //   bkpt #0
    struct Loop
    {
        const char *turn;
        const char *code;
        bool countInR5;
    };
    const Loop loops[] = {
        {"ldr r3, [r1]; adds r3, #1; str r3, [r1]; adds r0, #1",
         "002000254ff080514ff08044034a0b6801330b6001309042f9d100bec0c62d00", false},
        {"adds r0, #1; ldr r3, [r1]; adds r3, #1; str r3, [r1]",
         "002000254ff080514ff08044034a01300b6801330b609042f9d100bec0c62d00", false},
        {"adds r0, #1; ldr r3, [r4] (status 1); add r5, r3; str r5, [r1]",
         "002000254ff080514ff08044034a013023681d440d609042f9d100bec0c62d00", true},
    };
    const Cm3SimOptions o = parseCm3SimArguments(
        {QStringLiteral("--flash"), QStringLiteral("0x0:16K"), QStringLiteral("--ram"),
         QStringLiteral("0x10000000:1K")},
        Cm3DeviceLookup());
    for (const Loop &loop : loops)
        for (const Cm3MemoryMode mode : {Cm3MemoryMode::Fast, Cm3MemoryMode::Exact}) {
            SCOPED_TRACE(std::string(loop.turn) + ", " + modeName(mode));
            Cm3Machine m(o.regions, o.vectorTable, {{0x40000000u, 1u}}, mode);
            ASSERT_TRUE(m.writeMemory(0x100, QByteArray::fromHex(loop.code)));
            m.writeRegister(15, 0x100);
            int slices = 0;
            int signal = GdbSignal::None;
            while (signal == GdbSignal::None && slices < 200000) {
                signal = m.run(200);
                ++slices;
            }
            EXPECT_EQ(signal, GdbSignal::Trap);
            EXPECT_EQ(m.readRegister(15), 0x11Au);
            EXPECT_EQ(m.readRegister(0), 3000000u);
            EXPECT_EQ(word(m, 0x10000000), 3000000u);
            if (loop.countInR5) {
                EXPECT_EQ(m.readRegister(5), 3000000u);
            }
            EXPECT_GT(slices, 20);
        }
}

TEST(Cm3SimMachine, HotLoopsOfRegisterWorkGoWithoutTheBlockHookAndTheirSlicesStillEndExactly)
{
    // r0 counts to r2 (the last word of the code) in short slices, then
    // BKPT. A loop of one block in flash that does only register work runs
    // without the block hook once found hot; a timer ends the slices in it.
    // A slice ended inside a block that stores shows in the counts: the
    // block starts over with its instructions before the store done.
    struct Program
    {
        const char *what;
        const char *code;
        quint32 bkpt;
        quint32 unhookedFrom, unhookedTo; // the blocks that may go unhooked
        quint32 turns;    // r0 at the end
        quint32 r5;       // r5 and the word of RAM at the end
    };
    const Program programs[] = {
        {"adds r0, #1; add.w r5, r5, #1; cmp r0, r2; bne (in registers only), then str r5, [r1]",
         "002000254ff08051034a013005f101059042fad10d6000be005a6202", 0x116, 0x10a, 0x10a, 40000000, 40000000},
        {"an inner loop in registers (adds r0, #1; adds r3, #1; cmp r3, #100; bne) in an outer one that "
         "stores its turns (adds r5, #1; str r5, [r1]; cmp r0, r2; bne)",
         "002000254ff08051054a002301300133642bfbd101350d609042f6d100be000080969800", 0x11c, 0x10c, 0x10c, 10000000, 100000},
        {"ldr r3, [r1]; adds r3, #1; str r3, [r1]; adds r0, #1; cmp r0, r2; bcs out, then b back (a block of "
         "register work that is not a loop of its own)",
         "002000254ff08051044a0b6801330b600130904200d2f8e700be000080969800", 0x118, 0, 0, 10000000, 0},
        {"ldr r3, [r1]; adds r3, #1; str r3, [r1]; adds r0, #1; cmp r0, r2; bne (through memory)",
         "002000254ff080514ff08044034a0b6801330b6001309042f9d100be80969800", 0x11a, 0, 0, 10000000, 0},
    };
    const Cm3SimOptions o = parseCm3SimArguments(
        {QStringLiteral("--flash"), QStringLiteral("0x0:16K"), QStringLiteral("--ram"),
         QStringLiteral("0x10000000:1K")},
        Cm3DeviceLookup());
    for (const Program &program : programs)
        for (const Cm3MemoryMode mode : {Cm3MemoryMode::Fast, Cm3MemoryMode::Exact}) {
            SCOPED_TRACE(std::string(program.what) + ", " + modeName(mode));
            Cm3Machine m(o.regions, o.vectorTable, {}, mode);
            ASSERT_TRUE(m.writeMemory(0x100, QByteArray::fromHex(program.code)));
            m.writeRegister(15, 0x100);
            int slices = 0;
            int signal = GdbSignal::None;
            bool unhooked = false;
            while (signal == GdbSignal::None && slices < 200000) {
                signal = m.run(200);
                ++slices;
                unhooked = unhooked || m.unhookedBlock() != 0;
                if (m.unhookedBlock()) {
                    EXPECT_GE(m.unhookedBlock(), program.unhookedFrom);
                    EXPECT_LE(m.unhookedBlock(), program.unhookedTo);
                }
            }
            EXPECT_EQ(signal, GdbSignal::Trap);
            EXPECT_EQ(m.readRegister(15), program.bkpt);
            EXPECT_EQ(m.readRegister(0), program.turns);
            if (program.r5) {
                EXPECT_EQ(m.readRegister(5), program.r5);
                EXPECT_EQ(word(m, 0x10000000), program.r5);
            } else {
                EXPECT_EQ(word(m, 0x10000000), program.turns);
            }
            EXPECT_EQ(unhooked, program.unhookedFrom != 0);
            EXPECT_GT(slices, 20);
        }
}

TEST(Cm3SimMachine, AFarBreakpointStopsAnUnhookedLoopWhereItIs)
{
    // The register loop of the test above, with a breakpoint on the store
    // after it: the loop still runs without the block hook, in short slices,
    // and the program stops at the breakpoint with the count exact.
    auto m = makeMachine();
    ASSERT_TRUE(m->writeMemory(0x100, QByteArray::fromHex("002000254ff08051034a013005f101059042fad10d6000be005a6202")));
    m->writeRegister(15, 0x100);
    m->insertBreakpoint(0x114);
    int signal = GdbSignal::None;
    bool unhooked = false;
    for (int slices = 0; signal == GdbSignal::None && slices < 200000; ++slices) {
        signal = m->run(200);
        unhooked = unhooked || m->unhookedBlock() == 0x10a;
    }
    EXPECT_EQ(signal, GdbSignal::Trap);
    EXPECT_EQ(m->readRegister(15), 0x114u);
    EXPECT_EQ(m->readRegister(0), 40000000u);
    EXPECT_EQ(m->readRegister(5), 40000000u);
    EXPECT_EQ(word(*m, 0x10000000), 0u);
    EXPECT_TRUE(unhooked);
}

TEST(Cm3SimMachine, ResumingFromABreakpointStepsAndNewCodePutTheBlockHookBackOnAnUnhookedLoop)
{
    // The register loop of the test above (to 100,000,000), found hot, then:
    // a breakpoint in it resumed from, a step, or new code written over it
    // (a loop that stores).
    const QByteArray registerLoop = QByteArray::fromHex("002000254ff08051034a013005f101059042fad10d6000be00e1f505");
    enum Action { Breakpoint, Step, NewCode };
    for (const Action action : {Breakpoint, Step, NewCode}) {
        SCOPED_TRACE(action);
        auto m = makeMachine();
        ASSERT_TRUE(m->writeMemory(0x100, registerLoop));
        m->writeRegister(15, 0x100);
        for (int i = 0; i < 100 && m->unhookedBlock() == 0; ++i)
            ASSERT_EQ(m->run(2000), GdbSignal::None);
        ASSERT_EQ(m->unhookedBlock(), 0x10au);
        switch (action) {
        case Breakpoint: {
            m->insertBreakpoint(0x110);
            ASSERT_EQ(runToStop(*m), GdbSignal::Trap);
            EXPECT_EQ(m->readRegister(15), 0x110u);
            const quint32 r0 = m->readRegister(0);
            ASSERT_EQ(runToStop(*m), GdbSignal::Trap);
            EXPECT_EQ(m->unhookedBlock(), 0u);
            EXPECT_EQ(m->readRegister(15), 0x110u);
            EXPECT_EQ(m->readRegister(0), r0 + 1);
            EXPECT_EQ(m->readRegister(5), r0 + 1);
            break;
        }
        case Step: {
            m->writeRegister(15, 0x10a);
            const quint32 r0 = m->readRegister(0);
            EXPECT_EQ(m->step(), GdbSignal::Trap);
            EXPECT_EQ(m->unhookedBlock(), 0u);
            EXPECT_EQ(m->readRegister(15), 0x10cu);
            EXPECT_EQ(m->readRegister(0), r0 + 1);
            break;
        }
        case NewCode:
            // At 0x10a: ldr r3, [r1]; adds r3, #1; str r3, [r1]; adds r0, #1;
            // cmp r0, r2; bne 0x10a; bkpt, counting up from 0 to 3,000,000.
            m->writeRegister(0, 0);
            m->writeRegister(2, 3000000);
            ASSERT_TRUE(m->writeMemory(0x10000000, le(0)));
            ASSERT_TRUE(m->writeMemory(0x10a, QByteArray::fromHex("0b6801330b6001309042f9d100be")));
            EXPECT_EQ(m->unhookedBlock(), 0u);
            m->writeRegister(15, 0x10a);
            int signal = GdbSignal::None;
            for (int slices = 0; signal == GdbSignal::None && slices < 200000; ++slices)
                signal = m->run(200);
            EXPECT_EQ(signal, GdbSignal::Trap);
            EXPECT_EQ(m->readRegister(0), 3000000u);
            EXPECT_EQ(word(*m, 0x10000000), 3000000u);
            EXPECT_EQ(m->unhookedBlock(), 0u);
            break;
        }
    }
}

TEST(Cm3SimMachine, PollingLoopEndsWhenTheStatusIsWrittenThenTheFaultStopsIt)
{
    auto m = counterMachine();
    EXPECT_EQ(m->run(20000), GdbSignal::None);
    // The status word is plain memory: the debugger writes it.
    ASSERT_TRUE(m->writeMemory(0x40000000, le(1)));
    ASSERT_EQ(runToStop(*m), GdbSignal::Segv);
    EXPECT_EQ(m->readRegister(15), FaultingLoad);
    EXPECT_EQ(m->readRegister(6), 7u); // the instruction before it ran
    EXPECT_EQ(m->readRegister(5), 0u); // the load did not
    // The simulator goes on: the program can be moved and run again.
    m->writeRegister(15, Loop);
    ASSERT_TRUE(m->writeMemory(0x40000000, le(0)));
    EXPECT_EQ(m->run(10000), GdbSignal::None);
}

TEST(Cm3SimMachine, ClockStatusRegistersReadReady)
{
    // The counter's status word as a clock status register: the polling
    // loop ends by itself, as start-up code leaves its waits on a part.
    const Cm3SimOptions o = parseCm3SimArguments(
        {QStringLiteral("--flash"), QStringLiteral("0x0:16K"), QStringLiteral("--ram"),
         QStringLiteral("0x10000000:1K")},
        Cm3DeviceLookup());
    Cm3Machine m(o.regions, o.vectorTable,
                 {{0x40000000u, 0x00010001u}, {0x40000808u, 0x80000000u}, {0x30000000u, 1u},
                  {0x40000810u, 0u, 0x0000EDF0u}});
    ASSERT_TRUE(m.writeMemory(0, test::readFile(test::dataPath(QStringLiteral("cm3sim/counter.bin")))));
    ASSERT_EQ(runToStop(m), GdbSignal::Segv);
    EXPECT_EQ(m.readRegister(15), FaultingLoad);
    EXPECT_EQ(m.readRegister(3), 0x00010001u);
    EXPECT_EQ(word(m, 0x10000000), m.readRegister(0));
    EXPECT_EQ(m.readRegister(0), 1u);

    // Written bits stay beside the ready bits; the debugger sees them too,
    // byte by byte and across the pages' edges.
    ASSERT_TRUE(m.writeMemory(0x40000000, QByteArray::fromHex("10203040")));
    EXPECT_EQ(word(m, 0x40000000), 0x40312011u);
    ASSERT_TRUE(m.writeMemory(0x400007FC, QByteArray::fromHex("aabbccdd10203040")));
    EXPECT_EQ(word(m, 0x400007FC), 0xddccbbaau);
    EXPECT_EQ(word(m, 0x40000800), 0x40302010u);
    QByteArray bytes;
    ASSERT_TRUE(m.readMemory(0x40000806, 4, bytes));
    EXPECT_EQ(bytes, QByteArray::fromHex("00000000"));
    ASSERT_TRUE(m.readMemory(0x4000080B, 1, bytes));
    EXPECT_EQ(bytes, QByteArray::fromHex("80"));
    // A register with a reset value holds it until it is written.
    EXPECT_EQ(word(m, 0x40000810), 0x0000EDF0u);
    ASSERT_TRUE(m.writeMemory(0x40000810, QByteArray::fromHex("b0ed0000")));
    EXPECT_EQ(word(m, 0x40000810), 0x0000EDB0u);
    // A status register outside the device blocks changes nothing.
    EXPECT_FALSE(m.readMemory(0x30000000, 4, bytes));

    // The program's own stores and loads there: str then ldr of 0.
    const QByteArray code = QByteArray::fromHex("0022" "1a60" "1b68" "fee7");
    ASSERT_TRUE(m.writeMemory(0x100, code));
    m.writeRegister(3, 0x40000808);
    m.writeRegister(15, 0x100);
    EXPECT_EQ(m.run(10000), GdbSignal::None);
    EXPECT_EQ(m.readRegister(3), 0x80000000u);
}

TEST(Cm3SimMachine, FaultsStopAtTheFaultingInstruction)
{
    const struct
    {
        const char *name;
        QByteArray code; // at 0x100
        int signal;
        quint32 pc;
    } cases[] = {
        {"load from unmapped memory in mid-block",
         QByteArray::fromHex("05200321090709220b68fee7"), GdbSignal::Segv, 0x108},
        {"store to flash", QByteArray::fromHex("00210860fee7"), GdbSignal::Segv, 0x102},
        {"store to unmapped memory after a store to RAM",
         QByteArray::fromHex("01242407256801352560032109070860fee7"), GdbSignal::Segv, 0x10e},
        {"jump into the peripheral range", QByteArray::fromHex("0121890701310847"), GdbSignal::Segv,
         0x40000000},
        {"undefined instruction", QByteArray::fromHex("00de"), GdbSignal::Ill, 0x100},
        {"BKPT", QByteArray::fromHex("00be"), GdbSignal::Trap, 0x100},
        {"SVC", QByteArray::fromHex("00df"), GdbSignal::Sys, 0x102},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto m = exactMachine();
        ASSERT_TRUE(m->writeMemory(0x100, c.code));
        m->writeRegister(15, 0x100);
        EXPECT_EQ(runToStop(*m), c.signal);
        EXPECT_EQ(m->readRegister(15), c.pc);
    }

    // The trial runs that find the faulting store must not repeat the store
    // to RAM before it: the word went from 0 to 1 once.
    auto m = exactMachine();
    ASSERT_TRUE(m->writeMemory(0x100, QByteArray::fromHex("01242407256801352560032109070860fee7")));
    m->writeRegister(15, 0x100);
    ASSERT_EQ(runToStop(*m), GdbSignal::Segv);
    EXPECT_EQ(word(*m, 0x10000000), 1u);
    EXPECT_EQ(m->readRegister(5), 1u);
}

TEST(Cm3SimMachine, WaitForInterruptRunsOn)
{
    // wfi; adds r0,#1; b back to wfi: no interrupt ever comes, the core goes on.
    auto m = makeMachine();
    ASSERT_TRUE(m->writeMemory(0x100, QByteArray::fromHex("30bf0130fce7")));
    m->writeRegister(15, 0x100);
    EXPECT_EQ(m->run(20000), GdbSignal::None);
    EXPECT_GT(m->readRegister(0), 10u);
}

TEST(Cm3SimMachine, StepRunsOneInstruction)
{
    auto m = counterMachine();
    ASSERT_EQ(m->readRegister(15), 0x08u);
    const quint32 path[] = {0x0c, 0x0e, 0x10, 0x12, 0x14, 0x16, 0x1a, 0x1c, 0x1e, Loop};
    m->insertBreakpoint(Loop); // a breakpoint where a step starts does not hold it
    for (const quint32 pc : path) {
        ASSERT_EQ(m->step(), GdbSignal::Trap);
        EXPECT_EQ(m->readRegister(15), pc);
    }
    EXPECT_EQ(word(*m, 0x10000000), 1u);
    EXPECT_EQ(m->step(), GdbSignal::Trap);
    EXPECT_EQ(m->readRegister(15), 0x10u);
    // Steps and runs mix.
    m->removeBreakpoint(Loop);
    EXPECT_EQ(m->run(10000), GdbSignal::None);
    EXPECT_GT(word(*m, 0x10000000), 2u);
}

TEST(Cm3SimMachine, DebuggerMemoryAccessStopsAtUnmappedBytes)
{
    auto m = makeMachine();
    QByteArray bytes;
    // The last four bytes of RAM, then nothing.
    ASSERT_TRUE(m->writeMemory(0x100003FC, QByteArray::fromHex("01020304")));
    ASSERT_TRUE(m->readMemory(0x100003FC, 16, bytes));
    EXPECT_EQ(bytes, QByteArray::fromHex("01020304"));
    EXPECT_FALSE(m->readMemory(0x10000400, 4, bytes));
    EXPECT_FALSE(m->readMemory(0xFFFFFFFC, 8, bytes));
    // A write that does not fit writes nothing.
    EXPECT_FALSE(m->writeMemory(0x100003FE, QByteArray::fromHex("aabbccdd")));
    ASSERT_TRUE(m->readMemory(0x100003FC, 4, bytes));
    EXPECT_EQ(bytes, QByteArray::fromHex("01020304"));
    // The debugger writes flash too, and the system range up to its end.
    EXPECT_TRUE(m->writeMemory(0x3FFC, QByteArray::fromHex("aabbccdd")));
    EXPECT_TRUE(m->writeMemory(0xE00FFFFC, QByteArray::fromHex("aabbccdd")));
    EXPECT_FALSE(m->writeMemory(0xE00FFFFE, QByteArray::fromHex("aabbccdd")));
}

// Finding the faulting instruction watches memory writes for a while; code
// translated meanwhile takes the slow path of every load and store. The run
// after a fault drops those translations once, and no later run drops any:
// the program gets its speed back and keeps it (bench_cm3sim's
// LoopAfterAFault shows the speeds).
TEST(Cm3SimMachine, AFaultDropsTheTranslationsOnceAfterTheNextRun)
{
    // The loop: r0 counts, each turn loads a word of RAM.
    const QByteArray code = QByteArray::fromHex("01221207" "11680130fce7");
    constexpr quint32 Start = 0x100, Fault = 0x200;
    for (const Cm3MemoryMode mode : {Cm3MemoryMode::Exact, Cm3MemoryMode::Fast}) {
        SCOPED_TRACE(modeName(mode));
        auto m = makeMachine("0x0:16K", "0x10000000:1K", mode);
        ASSERT_TRUE(m->writeMemory(Start, code));
        // A machine that never faulted drops nothing while it runs.
        m->writeRegister(15, Start);
        for (int slice = 0; slice < 3; ++slice)
            ASSERT_EQ(m->run(2000), GdbSignal::None);
        EXPECT_EQ(m->translationDrops(), 0u);

        // ldr r3, [r4] with r4 outside every region (and, with fast memory,
        // outside the pages around them).
        ASSERT_TRUE(m->writeMemory(Fault, QByteArray::fromHex("2368fee7")));
        m->writeRegister(4, mode == Cm3MemoryMode::Exact ? 0x00100000 : 0x30000000);
        m->writeRegister(15, Fault);
        ASSERT_EQ(runToStop(*m), GdbSignal::Segv);
        ASSERT_EQ(m->readRegister(15), Fault);
        const quint64 afterFault = m->translationDrops();

        m->writeRegister(0, 0);
        m->writeRegister(15, Start);
        ASSERT_EQ(m->run(2000), GdbSignal::None);
        EXPECT_EQ(m->translationDrops(), afterFault + 1);
        for (int slice = 0; slice < 5; ++slice)
            ASSERT_EQ(m->run(2000), GdbSignal::None);
        EXPECT_EQ(m->translationDrops(), afterFault + 1);
        EXPECT_GT(m->readRegister(0), 0u);
    }
}

TEST(Cm3SimMachine, EnginePagesKeepFlashAndRamInTheirOwnSlots)
{
    const auto regions = [](const char *args) {
        return parseCm3SimArguments(QString::fromLatin1(args).split(QLatin1Char(' ')), Cm3DeviceLookup()).regions;
    };
    const struct
    {
        const char *args;
        quint32 pageSize;
    } cases[] = {
        // RAM at 0x10000000 or 0x20000000 is a multiple of 256 pages of up
        // to 1 MiB: it shares flash page 0's slot below 2 MiB.
        {"--flash 0x0:16K --ram 0x10000000:1K", 2u << 20},
        // LPC1768: the AHB SRAM at 0x2007C000 still meets flash at 2 MiB.
        {"--flash 0x0:512K --ram 0x10000000:32K --ram 0x2007C000:32K", 4u << 20},
        // SAM3X: the second bank meets flash at 0x80000 below 4 MiB.
        {"--flash 0x80000:512K --ram 0x20000000:64K --ram 0x20080000:32K", 4u << 20},
        // SAM3S: flash at 4 MiB, smaller pages do.
        {"--flash 0x400000:256K --ram 0x20000000:48K", 32u << 10},
        // LPC15xx: RAM at 32 MiB.
        {"--flash 0x0:256K --ram 0x02000000:36K", 256u << 10},
        // Far apart already: the small pages stay.
        {"--flash 0x0:16K --ram 0x10005000:1K", 1u << 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const QVector<Cm3Region> r = regions(c.args);
        EXPECT_EQ(cm3EnginePageSize(r), c.pageSize);
        // The engine really runs with that size (asked for the way it
        // wants), and with 1 KiB pages for exact memory.
        EXPECT_EQ(Cm3Machine(r, r.first().base).pageSize(), c.pageSize);
        EXPECT_EQ(Cm3Machine(r, r.first().base, {}, Cm3MemoryMode::Exact).pageSize(), 1024u);
    }

    // Blocks out to whole pages; those that then overlap become one range
    // with the rights of both (RAM and a register block).
    QVector<Cm3Region> lpc = regions("--flash 0x0:512K --ram 0x10000000:32K --ram 0x2007C000:32K");
    lpc.append({0x2009C000u, 0x4000u, Cm3Region::Device});
    const Cm3Machine m(lpc, 0);
    QStringList mapped;
    for (const Cm3Region &r : m.mappedRanges())
        mapped << QStringLiteral("%1+%2%3").arg(r.base, 0, 16).arg(r.size >> 20)
                      .arg(r.kind == Cm3Region::Flash ? "F" : r.kind == Cm3Region::Ram ? "R" : "D");
    EXPECT_EQ(mapped.join(QLatin1Char(' ')), "0+4F 10000000+4R 20000000+4R 40000000+512D e0000000+4D");
}

TEST(Cm3SimMachine, ExactMemoryFaultsAtTheBlockEnd)
{
    // ldr r1, [r0] with r0 just past the end of RAM: a fault at the exact
    // bound; with fast memory the page around RAM reaches past it. The
    // debugger's reads stop at the exact end in both.
    for (const Cm3MemoryMode mode : {Cm3MemoryMode::Exact, Cm3MemoryMode::Fast}) {
        SCOPED_TRACE(modeName(mode));
        auto m = makeMachine("0x0:16K", "0x10000000:1K", mode);
        ASSERT_TRUE(m->writeMemory(0x100, QByteArray::fromHex("0168fee7")));
        m->writeRegister(0, 0x10000400);
        m->writeRegister(15, 0x100);
        if (mode == Cm3MemoryMode::Exact) {
            EXPECT_EQ(runToStop(*m), GdbSignal::Segv);
            EXPECT_EQ(m->readRegister(15), 0x100u);
        } else {
            EXPECT_EQ(m->run(10000), GdbSignal::None);
        }
        QByteArray bytes;
        EXPECT_FALSE(m->readMemory(0x10000400, 4, bytes));
        EXPECT_FALSE(m->writeMemory(0x10000400, QByteArray(4, 'x')));
    }
}
