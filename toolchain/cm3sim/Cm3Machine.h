#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>
#include <stdexcept>

struct uc_struct;

namespace velmora::cm3sim {

// Signal numbers as gdb's remote protocol counts them.
namespace GdbSignal {
constexpr int None = 0;
constexpr int Int = 2;   // the debugger interrupted the program
constexpr int Ill = 4;   // undefined instruction, invalid state
constexpr int Trap = 5;  // breakpoint, step, BKPT instruction
constexpr int Bus = 10;  // unaligned access
constexpr int Segv = 11; // unmapped or protected memory
constexpr int Sys = 12;  // SVC: no supervisor call handling here
} // namespace GdbSignal

class Cm3Error : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One block of the simulated address space.
struct Cm3Region
{
    enum Kind { Flash, Ram, Device };
    quint32 base = 0;
    quint32 size = 0;
    Kind kind = Ram;

    quint64 end() const { return quint64(base) + size; }
    bool contains(quint32 address) const { return address >= base && address < end(); }
};

// A register of the clock system that start-up code waits on or sets up:
// reads return the word last written with `readyBits` set (oscillator ready,
// PLL locked, master clock ready), as the clocks of a real part come up; the
// word holds `resetValue` until it is written (an oscillator powered down
// after reset).
struct Cm3StatusRegister
{
    quint32 address = 0; // word-aligned, inside a device block
    quint32 readyBits = 0;
    quint32 resetValue = 0;
};

// How closely the engine's pages follow the memory blocks.
// - Fast: pages large enough that every flash and RAM page of the machine has
//   a slot of the engine's translation cache (256 slots, indexed by page
//   number) to itself; with small pages flash at 0 and RAM at 0x10000000 or
//   0x20000000 share slot 0 and evict each other on every access. Blocks are
//   mapped out to whole pages, so a program access in the padding past a
//   block's end (up to a page) does not fault.
// - Exact: 1 KiB pages, faults at the exact block bounds.
// The debugger's reads and writes keep to the exact blocks in both.
enum class Cm3MemoryMode { Fast, Exact };

// The engine page size of the fast mode for these blocks: the smallest power
// of two from 1 KiB on at which the pages of the flash and RAM blocks fall in
// distinct slots; 1 KiB when no size up to 64 MiB does.
quint32 cm3EnginePageSize(const QVector<Cm3Region> &regions);

// One Cortex-M3 core on Unicorn with plain memory blocks and no peripherals:
// flash (read and execute), RAM (everything) and device ranges (read and
// write), where the status registers of the clock system read as ready. The
// pages that hold them are device memory of the machine's own (Unicorn calls
// back on each access there); every other page is plain memory. Execution
// runs in time slices without per-instruction hooks: a block hook ends a
// slice, except in a loop found hot that touches no memory (see
// unhookedBlock); a breakpoint is an exit of Unicorn's at its address (a
// code hook on that address only for the run that resumes from it), and
// stepping installs a hook for the duration of the steps. Faults stop the
// program with a signal for gdb, at the faulting instruction.
class Cm3Machine
{
public:
    // r0-r12, sp, lr, pc, xpsr.
    static constexpr int RegisterCount = 17;
    static constexpr int XpsrIndex = 16;

    // Maps the regions (bases and sizes in whole KiB, no overlaps) and resets
    // the core from the vector table at `vectorTable`. Status registers
    // outside the device blocks are left out. Throws Cm3Error.
    Cm3Machine(const QVector<Cm3Region> &regions, quint32 vectorTable,
               const QVector<Cm3StatusRegister> &statusRegisters = {},
               Cm3MemoryMode mode = Cm3MemoryMode::Fast);
    ~Cm3Machine();
    Cm3Machine(const Cm3Machine &) = delete;
    Cm3Machine &operator=(const Cm3Machine &) = delete;

    const QVector<Cm3Region> &regions() const { return m_regions; }
    // The engine's page size, as Unicorn reports it.
    quint32 pageSize() const { return m_pageSize; }
    // The ranges mapped in the engine (the blocks out to whole pages, merged
    // where they then overlap).
    const QVector<Cm3Region> &mappedRanges() const { return m_mapped; }

    // The core's reset: SP from the first word of the vector table, PC from
    // the second, LR 0xFFFFFFFF, xPSR with only the Thumb bit, r0-r12 zero.
    void reset();

    quint32 readRegister(int index) const;
    void writeRegister(int index, quint32 value);

    // Reads up to `length` bytes from `address` on; stops at the first byte
    // outside every region. False when not even the first byte is mapped.
    bool readMemory(quint32 address, quint32 length, QByteArray &out) const;
    // Writes all bytes or none: false when any byte falls outside the regions.
    // The debugger writes flash as well. Writing the first two words of the
    // vector table (as loading a program does) resets the core.
    bool writeMemory(quint32 address, const QByteArray &data);

    void insertBreakpoint(quint32 address);
    void removeBreakpoint(quint32 address);
    bool hasBreakpoint(quint32 address) const { return m_breakpoints.contains(address); }

    // How often the translations of flash and RAM were dropped whole: when
    // stepping starts or ends, and once after the run that follows a fault's
    // search (code translated while it watched memory writes goes then).
    quint64 translationDrops() const { return m_translationDrops; }

    // The start of the block that runs without the block hook, 0 when every
    // block has it. A block in flash that keeps coming back while the
    // program runs free, whose code touches no memory up to its branch and
    // that branch goes back to its start (a loop of one block), goes without
    // it (the hook's call is a good part of a short loop's time), until
    // another block keeps coming back; a timer thread then ends the slices
    // that end in it. Unicorn
    // looks for a stop asked from another thread after every load and store
    // as well as at the start of each block, and one found after an access
    // leaves PC at the start of the block with the instructions before the
    // access done: so once the timer asks, the hooked blocks stop at their
    // start, and the stop is asked of Unicorn only when every block that
    // began before cannot still be running. Unicorn restores PC at such a
    // stop only while no code hook exists: stepping, or resuming from a
    // breakpoint, puts the hook back on every block.
    quint32 unhookedBlock() const { return m_unhookedBlock; }

    // Executes one instruction; returns the stop signal (Trap when it ended
    // normally, or the fault it raised).
    int step();
    // Runs for about `micros` microseconds (checked every few thousand
    // blocks). Returns GdbSignal::None when the time ran out with the program
    // still running, otherwise the stop signal.
    int run(int micros);

private:
    int execute(bool singleStep);
    // Counts the block seen at one of the clock's checks; true when it has
    // come back often enough to be unhooked (or to end the unhooking).
    bool sampleBlock(quint32 address);
    void considerUnhooking();
    void setUnhookedBlock(quint32 address, quint32 codeEnd);
    bool inFlashOnly(quint32 from, quint32 to) const;
    int stopSignal(int ucError);
    quint32 locateDataFault(int ucError, quint32 blockStart);
    void setSteppingHook(bool on);
    // The breakpoints but `except` as Unicorn's exits, or none.
    void setExits(bool on, quint32 except = 1);
    void dropTranslations(quint32 from, quint32 to);
    void dropAllTranslations();
    const Cm3Region *regionAt(quint32 address) const;
    quint32 read32(quint32 address) const;
    struct StatusPage;
    StatusPage *statusPageAt(quint32 address) const;
    // Memory as the program sees it, without Unicorn's bounds checks: the
    // caller keeps [address, address + length) inside one region.
    bool rawRead(quint32 address, char *out, quint32 length) const;
    bool rawWrite(quint32 address, const char *data, quint32 length);
    // Splits [address, address + length) into spans that lie wholly in one
    // status page or wholly outside them all, and calls
    // step(page or nullptr, span address, offset from address, span length)
    // for each in turn until one returns false.
    template <typename Step>
    bool forEachSpan(quint32 address, quint32 length, Step step) const;

    friend struct Cm3Hooks;

    uc_struct *m_uc = nullptr;
    QVector<Cm3Region> m_regions;
    quint32 m_vectorTable = 0;
    QVector<Cm3Region> m_mapped;
    quint32 m_pageSize = 1024;
    std::vector<std::unique_ptr<StatusPage>> m_statusPages; // by base
    // Unicorn's exits (checked as code is translated), but the one a run
    // resumes from: a code hook for that run (m_skipHook).
    QSet<quint32> m_breakpoints;
    size_t m_skipHook = 0;
    size_t m_stepHook = 0;
    // A code hook was deleted: Unicorn keeps it until the end of the next run.
    bool m_codeHookListed = false;
    bool codeHooked() const { return m_stepping || m_skipHook || m_codeHookListed; }
    size_t m_blockHook = 0;
    size_t m_blockHookAbove = 0; // the hook past the unhooked block
    quint32 m_unhookedBlock = 0;
    quint32 m_unhookedEnd = 0; // past the branch that ends its code
    bool m_redropUnhookedAfterRun = false;
    quint32 m_sampledBlock = 0;
    int m_sameSamples = 0;
    bool m_unhookWanted = false;
    quint32 m_rejectedBlock = 0; // hot but touching memory
    class SliceTimer;
    std::unique_ptr<SliceTimer> m_timer;
    std::atomic<bool> m_stopWanted{false};
    size_t m_interruptHook = 0;
    size_t m_invalidHook = 0;
    // Set when a memory hook was deleted: see locateDataFault.
    bool m_dropTranslationsAfterRun = false;
    quint64 m_translationDrops = 0;

    // State of the current execution, set by the hooks.
    quint32 m_skipAddress = 0;
    bool m_skipPending = false;
    bool m_breakpointHit = false;
    bool m_stepping = false;
    int m_stepCount = 0;
    quint32 m_blockCount = 0;
    QElapsedTimer m_clock;
    qint64 m_deadline = 0; // nanoseconds on m_clock
    bool m_sliceEnded = false;
    int m_exceptionSignal = GdbSignal::None;
    int m_faultType = 0;
    quint64 m_faultAddress = 0;
    // Memory writes of a trial step, undone afterwards (address, old bytes).
    QVector<QPair<quint32, QByteArray>> *m_undoLog = nullptr;
};

} // namespace velmora::cm3sim
