#include "toolchain/cm3sim/Cm3Machine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <time.h>
#include <unicorn/unicorn.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_CM3SIM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(VELMORA_CM3SIM_ASAN)
// Unicorn 2.1.1 keeps an array its engine start-up allocates (32 bytes, in
// its own copy of glib's g_array_new) after uc_close; the leak checker of
// sanitizer builds and fuzz targets leaves that one alone. (Its stack is often
// cut short after g_array_new, so the name of the start-up cannot be relied
// on.)
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:uc_init_engine\nleak:g_array_new\n";
}
#endif

namespace velmora::cm3sim {

namespace {

// uc_emu_start's end address, which Unicorn ignores: the breakpoints are its
// exits.
constexpr quint64 NoEnd = 0;

// The longest block Unicorn translates in one piece.
constexpr int MaxBlockInstructions = 512;

const int RegisterIds[Cm3Machine::RegisterCount] = {
    UC_ARM_REG_R0,  UC_ARM_REG_R1,  UC_ARM_REG_R2, UC_ARM_REG_R3, UC_ARM_REG_R4,  UC_ARM_REG_R5,
    UC_ARM_REG_R6,  UC_ARM_REG_R7,  UC_ARM_REG_R8, UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
    UC_ARM_REG_R12, UC_ARM_REG_SP,  UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_XPSR};

// Exception numbers of the core that Unicorn reports through its interrupt
// hook.
constexpr quint32 ExceptionUndefined = 1;
constexpr quint32 ExceptionSupervisorCall = 2;
constexpr quint32 ExceptionPrefetchAbort = 3;
constexpr quint32 ExceptionDataAbort = 4;
constexpr quint32 ExceptionBreakpoint = 7;
constexpr quint32 ExceptionNoCoprocessor = 17;
constexpr quint32 ExceptionInvalidState = 18;
constexpr quint32 ExceptionUnaligned = 22;

void check(uc_err err, const char *what)
{
    if (err != UC_ERR_OK)
        throw Cm3Error(std::string(what) + ": " + uc_strerror(err));
}

bool isWideThumb(quint16 firstHalf)
{
    const int top = firstHalf >> 11;
    return top == 0x1D || top == 0x1E || top == 0x1F;
}

bool isDataFault(int err)
{
    return err == UC_ERR_READ_UNMAPPED || err == UC_ERR_WRITE_UNMAPPED || err == UC_ERR_READ_PROT
           || err == UC_ERR_WRITE_PROT || err == UC_ERR_READ_UNALIGNED
           || err == UC_ERR_WRITE_UNALIGNED;
}

// What a Thumb instruction is to a block that is to run without the block
// hook: plain register work, the branch that ends the block, or anything
// else (a load or store, an exception, an IT block, a write to PC, a system
// instruction: those keep the hook).
enum class ThumbKind { Register, Branch, Other };

ThumbKind thumbKind(quint16 first, quint16 second)
{
    if (isWideThumb(first)) {
        if ((first & 0xFE00) == 0xEA00) // data processing, shifted register
            return ThumbKind::Register;
        if ((first & 0xFF00) == 0xFA00 || (first & 0xFF00) == 0xFB00) // register, multiply, divide
            return ThumbKind::Register;
        if ((first & 0xF800) == 0xF000) {
            if (!(second & 0x8000)) // data processing, immediate
                return ThumbKind::Register;
            const bool conditional = (second & 0xD000) == 0x8000;
            if (conditional && (first & 0x0380) != 0x0380) // B<c>.W
                return ThumbKind::Branch;
            if ((second & 0xD000) == 0x9000 || (second & 0xD000) == 0xD000) // B.W, BL
                return ThumbKind::Branch;
        }
        return ThumbKind::Other;
    }
    if (first < 0x4400) // shifts, add, subtract, move, compare, data processing
        return ThumbKind::Register;
    if (first < 0x4700) { // add, compare, move with high registers
        const int rd = (first & 7) | ((first >> 4) & 8);
        return (first & 0xFF00) != 0x4500 && rd == 15 ? ThumbKind::Other : ThumbKind::Register;
    }
    if (first < 0x4800) // BX, BLX
        return ThumbKind::Branch;
    if ((first & 0xF000) == 0xA000 || (first & 0xFF00) == 0xB000 || (first & 0xFF00) == 0xB200
        || (first & 0xFF00) == 0xBA00 || first == 0xBF00) // ADR, ADD SP, SUB SP, extend, reverse, NOP
        return ThumbKind::Register;
    if ((first & 0xF500) == 0xB100) // CBZ, CBNZ
        return ThumbKind::Branch;
    if ((first & 0xF000) == 0xD000 && (first & 0x0E00) != 0x0E00) // B<c> (not UDF, SVC)
        return ThumbKind::Branch;
    if ((first & 0xF800) == 0xE000) // B
        return ThumbKind::Branch;
    return ThumbKind::Other;
}

qint32 signExtend(quint32 value, int bits)
{
    const quint32 sign = 1u << (bits - 1);
    return qint32((value ^ sign) - sign);
}

// Where a direct branch at `at` goes; 0 for any other (BX, BL, CBZ, CBNZ).
quint32 branchTarget(quint32 at, quint16 first, quint16 second)
{
    if (isWideThumb(first)) {
        const quint32 s = (first >> 10) & 1, j1 = (second >> 13) & 1, j2 = (second >> 11) & 1;
        if ((second & 0xD000) == 0x8000) // B<c>.W
            return at + 4
                   + quint32(signExtend(s << 20 | j2 << 19 | j1 << 18 | quint32(first & 0x3F) << 12
                                            | quint32(second & 0x7FF) << 1,
                                        21));
        if ((second & 0xD000) == 0x9000) { // B.W
            const quint32 i1 = (j1 ^ s) ^ 1, i2 = (j2 ^ s) ^ 1;
            return at + 4
                   + quint32(signExtend(s << 24 | i1 << 23 | i2 << 22 | quint32(first & 0x3FF) << 12
                                            | quint32(second & 0x7FF) << 1,
                                        25));
        }
        return 0;
    }
    if ((first & 0xF000) == 0xD000) // B<c>
        return at + 4 + quint32(signExtend(quint32(first & 0xFF) << 1, 9));
    if ((first & 0xF800) == 0xE000) // B
        return at + 4 + quint32(signExtend(quint32(first & 0x7FF) << 1, 12));
    return 0;
}

// The address past the branch that ends the code at `base`, when that
// branch goes back to `base` and nothing before it touches memory; 0
// otherwise (or when no branch comes within `code`). Every block Unicorn
// starts at `base` ends at that branch or before it.
quint32 registerOnlyLoopEnd(const QByteArray &code, quint32 base)
{
    const auto half = [&](int at) { return quint16(quint8(code[at]) | quint8(code[at + 1]) << 8); };
    for (int at = 0; at + 2 <= code.size();) {
        const quint16 first = half(at);
        const int length = isWideThumb(first) ? 4 : 2;
        if (at + length > code.size())
            break;
        const quint16 second = length == 4 ? half(at + 2) : 0;
        switch (thumbKind(first, second)) {
        case ThumbKind::Register:
            break;
        case ThumbKind::Branch:
            return branchTarget(base + quint32(at), first, second) == base ? base + quint32(at + length) : 0;
        case ThumbKind::Other:
            return 0;
        }
        at += length;
    }
    return 0;
}

// Samples in a row (one every 16,384 blocks) that must find the same block
// before it runs without the hook.
constexpr int HotSamples = 8;

// Processor time the machine's thread must have had after the timer asked
// the hooked blocks to stop, before the timer stops Unicorn itself: far more
// than any block takes.
constexpr qint64 GraceNanos = 200000;

qint64 cpuNanos(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Unicorn's translation cache: 256 slots, indexed by the page number.
constexpr quint64 TlbSlots = 256;
constexpr quint32 SmallestPage = 1024;
constexpr quint32 LargestPage = 64u << 20;

uint32_t permissions(Cm3Region::Kind kind)
{
    switch (kind) {
    case Cm3Region::Flash:
        return UC_PROT_READ | UC_PROT_EXEC;
    case Cm3Region::Ram:
        return UC_PROT_ALL;
    case Cm3Region::Device:
        break;
    }
    return UC_PROT_READ | UC_PROT_WRITE;
}

// Asks Unicorn for pages of `size`, before anything initialises the engine.
// Unicorn 2.0.1 and 2.1.1 set twice the size asked for (and then refuse maps
// aligned to the size asked for; asking 64 MiB or more aborts the process):
// ask for half. An engine without that quirk gives half the size; the caller
// reads the size back either way.
void askPageSize(uc_engine *uc, quint32 size)
{
    if (size > SmallestPage)
        check(uc_ctl_set_page_size(uc, uint32_t(size / 2)), "page size");
}

} // namespace

quint32 cm3EnginePageSize(const QVector<Cm3Region> &regions)
{
    for (quint64 page = SmallestPage; page <= LargestPage; page *= 2) {
        QVector<quint64> pages;
        for (const Cm3Region &r : regions)
            if (r.kind != Cm3Region::Device && r.size > 0)
                for (quint64 p = r.base / page; p <= (r.end() - 1) / page && pages.size() <= int(TlbSlots); ++p)
                    pages.append(p);
        std::sort(pages.begin(), pages.end());
        pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
        if (pages.size() > int(TlbSlots))
            continue;
        QVector<bool> taken(int(TlbSlots), false);
        bool distinct = true;
        for (const quint64 p : pages) {
            const int slot = int(p % TlbSlots);
            distinct = distinct && !taken[slot];
            taken[slot] = true;
        }
        if (distinct)
            return quint32(page);
    }
    return SmallestPage;
}

// A page of device memory holding status registers of the clock system.
struct Cm3Machine::StatusPage
{
    quint32 base = 0;
    std::vector<char> bytes;
    QVector<Cm3StatusRegister> registers;

    // The bits a read of the byte at `address` finds set whatever was
    // written.
    quint8 readyByte(quint32 address) const
    {
        quint8 bits = 0;
        for (const Cm3StatusRegister &r : registers)
            if (address - r.address < 4)
                bits |= quint8(r.readyBits >> (8 * (address - r.address)));
        return bits;
    }
    void read(quint32 address, char *out, quint32 length) const
    {
        for (quint32 i = 0; i < length; ++i)
            out[i] = char(quint8(bytes[address - base + i]) | readyByte(address + i));
    }
    void write(quint32 address, const char *data, quint32 length)
    {
        std::copy(data, data + length, bytes.begin() + (address - base));
    }
};

// Ends the slices of runs in which a block goes without the block hook: at
// the deadline it asks the hooked blocks to stop at their start, then, once
// the machine's thread has run long enough that no block begun before can
// still be running, stops Unicorn (which can then only be in the unhooked
// block, at its start or after a step of plain register work).
class Cm3Machine::SliceTimer
{
public:
    explicit SliceTimer(Cm3Machine &machine) : m_machine(machine), m_thread([this] { loop(); }) {}
    ~SliceTimer()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Called by the machine's thread just before uc_emu_start.
    void arm(std::chrono::steady_clock::time_point deadline)
    {
        clockid_t clock{};
        pthread_getcpuclockid(pthread_self(), &clock);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_machineClock = clock;
            m_deadline = deadline;
            m_armed = true;
            ++m_generation;
        }
        m_wake.notify_all();
    }

    // Called by the machine's thread once uc_emu_start has returned: no stop
    // is asked after this.
    void disarm()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_armed = false;
        }
        m_wake.notify_all();
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_quit || m_armed; });
            if (m_quit)
                return;
            const quint64 generation = m_generation;
            const auto over = [this, generation] { return m_quit || !m_armed || m_generation != generation; };
            if (!m_wake.wait_until(lock, m_deadline, over)) {
                m_machine.m_stopWanted.store(true);
                const qint64 from = cpuNanos(m_machineClock);
                while (!over() && cpuNanos(m_machineClock) - from < GraceNanos)
                    m_wake.wait_for(lock, std::chrono::microseconds(20), over);
                if (!over())
                    uc_emu_stop(m_machine.m_uc);
            }
            m_wake.wait(lock, over);
        }
    }

    Cm3Machine &m_machine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_armed = false;
    quint64 m_generation = 0;
    std::chrono::steady_clock::time_point m_deadline;
    clockid_t m_machineClock{};
    std::thread m_thread; // last: it starts running at once
};

// Unicorn's callbacks, with the exact signatures it calls them with.
struct Cm3Hooks
{
    static void breakpoint(uc_engine *uc, uint64_t address, uint32_t, void *data)
    {
        auto *m = static_cast<Cm3Machine *>(data);
        if (m->m_skipPending && address == m->m_skipAddress) {
            // Resuming from this breakpoint: its instruction runs once.
            m->m_skipPending = false;
            return;
        }
        m->m_breakpointHit = true;
        uc_emu_stop(uc);
    }

    static void block(uc_engine *uc, uint64_t address, uint32_t, void *data)
    {
        // Time slices end here, between two blocks. Stopping Unicorn from
        // another thread (its own time-out, or uc_emu_stop from a timer)
        // costs nothing while running but is not exact: Unicorn 2.0.1 and
        // 2.1.1 look for a stop request after every load and store (device
        // memory included) as well as at the start of each block, and a stop
        // found after an access leaves PC at the start of the block with the
        // instructions before the access done, so they run again on resuming.
        // In tight loops most such stops land there. Nothing in Unicorn's
        // interface turns that check off or tells where the block was left.
        // Counted runs (uc_emu_start's count) hook every instruction and are
        // slower still.
        // (The one exception: see Cm3Machine::unhookedBlock.)
        // The hook is called at the start of every hooked block: what it
        // does there on most calls is kept to two tests, in a function that
        // needs no stack frame of its own.
        auto *m = static_cast<Cm3Machine *>(data);
        if (!m->m_stopWanted.load(std::memory_order_acquire) && (++m->m_blockCount & 0x3FFF) != 0)
            return;
        blockCheck(uc, address, m);
    }

    // The rarer part of the block hook: a stop the timer asked for, or the
    // every 16,384th block, which is sampled and looks at the clock.
    [[gnu::noinline]] static void blockCheck(uc_engine *uc, uint64_t address, Cm3Machine *m)
    {
        if (m->m_stopWanted.load(std::memory_order_acquire)) {
            m->m_sliceEnded = true;
            uc_emu_stop(uc);
            return;
        }
        if (m->sampleBlock(quint32(address))) {
            // Back to run(), which unhooks the block and goes on.
            uc_emu_stop(uc);
            return;
        }
        if (m->m_clock.nsecsElapsed() >= m->m_deadline) {
            m->m_sliceEnded = true;
            uc_emu_stop(uc);
        }
    }

    static void step(uc_engine *uc, uint64_t, uint32_t, void *data)
    {
        auto *m = static_cast<Cm3Machine *>(data);
        if (!m->m_stepping)
            return;
        if (++m->m_stepCount > 1)
            uc_emu_stop(uc);
    }

    static void interrupt(uc_engine *uc, uint32_t number, void *data)
    {
        auto *m = static_cast<Cm3Machine *>(data);
        switch (number) {
        case ExceptionBreakpoint:
            m->m_exceptionSignal = GdbSignal::Trap;
            break;
        case ExceptionSupervisorCall:
            m->m_exceptionSignal = GdbSignal::Sys;
            break;
        case ExceptionUnaligned:
            m->m_exceptionSignal = GdbSignal::Bus;
            break;
        case ExceptionPrefetchAbort: // e.g. code fetched from a device range
        case ExceptionDataAbort:
            m->m_exceptionSignal = GdbSignal::Segv;
            break;
        case ExceptionUndefined:
        case ExceptionNoCoprocessor:
        case ExceptionInvalidState:
        default:
            m->m_exceptionSignal = GdbSignal::Ill;
            break;
        }
        uc_emu_stop(uc);
    }

    static bool invalidAccess(uc_engine *, uc_mem_type type, uint64_t address, int, int64_t,
                              void *data)
    {
        auto *m = static_cast<Cm3Machine *>(data);
        m->m_faultType = type;
        m->m_faultAddress = address;
        return false;
    }

    static void undoLog(uc_engine *, uc_mem_type, uint64_t address, int size, int64_t,
                        void *data)
    {
        auto *m = static_cast<Cm3Machine *>(data);
        if (!m->m_undoLog || size <= 0)
            return;
        QByteArray old(size, '\0');
        if (m->rawRead(quint32(address), old.data(), quint32(size)))
            m->m_undoLog->append({quint32(address), old});
    }

    static uint64_t statusRead(uc_engine *, uint64_t offset, unsigned size, void *data)
    {
        auto *page = static_cast<Cm3Machine::StatusPage *>(data);
        uchar bytes[8] = {};
        page->read(page->base + quint32(offset), reinterpret_cast<char *>(bytes), std::min(size, 8u));
        uint64_t value = 0;
        for (unsigned i = 0; i < std::min(size, 8u); ++i)
            value |= uint64_t(bytes[i]) << (8 * i);
        return value;
    }

    static void statusWrite(uc_engine *, uint64_t offset, unsigned size, uint64_t value, void *data)
    {
        auto *page = static_cast<Cm3Machine::StatusPage *>(data);
        char bytes[8];
        for (unsigned i = 0; i < 8; ++i)
            bytes[i] = char(value >> (8 * i));
        page->write(page->base + quint32(offset), bytes, std::min(size, 8u));
    }
};

Cm3Machine::Cm3Machine(const QVector<Cm3Region> &regions, quint32 vectorTable,
                       const QVector<Cm3StatusRegister> &statusRegisters, Cm3MemoryMode mode)
    : m_regions(regions), m_vectorTable(vectorTable)
{
    std::sort(m_regions.begin(), m_regions.end(),
              [](const Cm3Region &a, const Cm3Region &b) { return a.base < b.base; });
    for (int i = 0; i < m_regions.size(); ++i) {
        const Cm3Region &r = m_regions[i];
        if (r.size == 0 || r.base % 1024 || r.size % 1024 || r.end() > 0x100000000ull)
            throw Cm3Error("memory blocks must start and end on a whole KiB inside 4 GiB");
        if (i > 0 && m_regions[i - 1].end() > r.base)
            throw Cm3Error("memory blocks overlap");
    }

    check(uc_open(UC_ARCH_ARM, uc_mode(UC_MODE_THUMB | UC_MODE_MCLASS), &m_uc), "uc_open");
    try {
        check(uc_ctl_set_cpu_model(m_uc, UC_CPU_ARM_CORTEX_M3), "CPU model");
        askPageSize(m_uc, mode == Cm3MemoryMode::Exact ? SmallestPage : cm3EnginePageSize(m_regions));
        uint32_t size = 0;
        check(uc_ctl_get_page_size(m_uc, &size), "page size");
        if (size < SmallestPage || (size & (size - 1)))
            throw Cm3Error("the engine's page size " + std::to_string(size) + " is not a power of two from 1 KiB on");
        m_pageSize = size;
    } catch (...) {
        uc_close(m_uc);
        throw;
    }

    // The blocks out to whole pages; blocks that then overlap become one
    // range with the rights of all of them.
    for (const Cm3Region &r : std::as_const(m_regions)) {
        Cm3Region padded = r;
        padded.base = r.base & ~(m_pageSize - 1);
        const quint64 end = (r.end() + m_pageSize - 1) & ~quint64(m_pageSize - 1);
        padded.size = quint32(std::min<quint64>(end, 0x100000000ull) - padded.base);
        if (!m_mapped.isEmpty() && m_mapped.last().end() > padded.base) {
            Cm3Region &last = m_mapped.last();
            last.size = quint32(std::max(last.end(), padded.end()) - last.base);
            if (last.kind != padded.kind)
                last.kind = Cm3Region::Ram; // read, write, execute
        } else {
            m_mapped.append(padded);
        }
    }

    // The pages of the device blocks that hold status registers (never one
    // that also holds flash or RAM: code cannot run from them).
    for (const Cm3StatusRegister &s : statusRegisters) {
        const Cm3Region *r = regionAt(s.address);
        if (!r || r->kind != Cm3Region::Device)
            continue;
        bool shared = false;
        for (const Cm3Region &other : std::as_const(m_regions))
            shared = shared
                     || (other.kind != Cm3Region::Device
                         && (other.base & ~(m_pageSize - 1)) <= (s.address & ~(m_pageSize - 1))
                         && other.end() > (s.address & ~(m_pageSize - 1)));
        if (shared)
            continue;
        const quint32 base = s.address & ~(m_pageSize - 1);
        StatusPage *page = statusPageAt(s.address);
        if (!page) {
            auto fresh = std::make_unique<StatusPage>();
            fresh->base = base;
            fresh->bytes.assign(m_pageSize, '\0');
            page = fresh.get();
            m_statusPages.push_back(std::move(fresh));
        }
        page->registers.append(s);
        for (quint32 i = 0; i < 4; ++i)
            page->bytes[s.address - base + i] = char(quint8(s.resetValue >> (8 * i)));
    }
    std::sort(m_statusPages.begin(), m_statusPages.end(),
              [](const auto &a, const auto &b) { return a->base < b->base; });

    try {
        for (const Cm3Region &r : std::as_const(m_mapped)) {
            const uint32_t perms = permissions(r.kind);
            // Plain memory around the status pages.
            quint64 at = r.base;
            for (const auto &page : m_statusPages) {
                if (!r.contains(page->base))
                    continue;
                if (page->base > at)
                    check(uc_mem_map(m_uc, at, page->base - at, perms), "mapping memory");
                check(uc_mmio_map(m_uc, page->base, m_pageSize, Cm3Hooks::statusRead, page.get(),
                                  Cm3Hooks::statusWrite, page.get()),
                      "mapping status registers");
                at = quint64(page->base) + m_pageSize;
            }
            if (r.end() > at)
                check(uc_mem_map(m_uc, at, size_t(r.end() - at), perms), "mapping memory");
        }
        check(uc_hook_add(m_uc, &m_blockHook, UC_HOOK_BLOCK, (void *)Cm3Hooks::block, this, 1, 0),
              "block hook");
        check(uc_hook_add(m_uc, &m_interruptHook, UC_HOOK_INTR, (void *)Cm3Hooks::interrupt, this,
                          1, 0),
              "exception hook");
        check(uc_hook_add(m_uc, &m_invalidHook, UC_HOOK_MEM_INVALID,
                          (void *)Cm3Hooks::invalidAccess, this, 1, 0),
              "memory fault hook");
        check(uc_ctl_exits_enable(m_uc), "exits");
        check(uc_ctl_set_exits(m_uc, nullptr, 0), "exits");
    } catch (...) {
        uc_close(m_uc);
        throw;
    }
    reset();
}

Cm3Machine::~Cm3Machine()
{
    m_timer.reset();
    uc_close(m_uc);
}

const Cm3Region *Cm3Machine::regionAt(quint32 address) const
{
    for (const Cm3Region &r : m_regions)
        if (r.contains(address))
            return &r;
    return nullptr;
}

Cm3Machine::StatusPage *Cm3Machine::statusPageAt(quint32 address) const
{
    for (const auto &page : m_statusPages)
        if (address - page->base < m_pageSize)
            return page.get();
    return nullptr;
}

template <typename Step>
bool Cm3Machine::forEachSpan(quint32 address, quint32 length, Step step) const
{
    quint32 offset = 0;
    while (offset < length) {
        const quint32 at = address + offset;
        StatusPage *page = statusPageAt(at);
        quint32 n = length - offset;
        if (page)
            n = std::min(n, page->base + m_pageSize - at);
        else
            for (const auto &p : m_statusPages)
                if (p->base > at && p->base - at < n)
                    n = p->base - at;
        if (!step(page, at, offset, n))
            return false;
        offset += n;
    }
    return true;
}

bool Cm3Machine::rawRead(quint32 address, char *out, quint32 length) const
{
    return forEachSpan(address, length, [&](const StatusPage *page, quint32 at, quint32 offset,
                                            quint32 n) {
        if (!page)
            return uc_mem_read(m_uc, at, out + offset, n) == UC_ERR_OK;
        page->read(at, out + offset, n);
        return true;
    });
}

bool Cm3Machine::rawWrite(quint32 address, const char *data, quint32 length)
{
    return forEachSpan(address, length, [&](StatusPage *page, quint32 at, quint32 offset,
                                            quint32 n) {
        if (!page)
            return uc_mem_write(m_uc, at, data + offset, n) == UC_ERR_OK;
        page->write(at, data + offset, n);
        return true;
    });
}

quint32 Cm3Machine::read32(quint32 address) const
{
    QByteArray bytes;
    if (!readMemory(address, 4, bytes) || bytes.size() < 4)
        return 0;
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    return b[0] | b[1] << 8 | b[2] << 16 | quint32(b[3]) << 24;
}

void Cm3Machine::reset()
{
    for (int i = 0; i <= 12; ++i)
        writeRegister(i, 0);
    writeRegister(13, read32(m_vectorTable) & ~3u);
    writeRegister(14, 0xFFFFFFFFu);
    writeRegister(15, read32(m_vectorTable + 4));
    writeRegister(XpsrIndex, 0x01000000u);
    quint32 zero = 0;
    uc_reg_write(m_uc, UC_ARM_REG_CONTROL, &zero);
    uc_reg_write(m_uc, UC_ARM_REG_PRIMASK, &zero);
    uc_reg_write(m_uc, UC_ARM_REG_BASEPRI, &zero);
}

quint32 Cm3Machine::readRegister(int index) const
{
    quint32 value = 0;
    if (index >= 0 && index < RegisterCount)
        uc_reg_read(m_uc, RegisterIds[index], &value);
    if (index == 15)
        value &= ~1u;
    return value;
}

void Cm3Machine::writeRegister(int index, quint32 value)
{
    if (index < 0 || index >= RegisterCount)
        return;
    // The core only runs Thumb code: PC keeps its Thumb bit.
    if (index == 15)
        value |= 1u;
    uc_reg_write(m_uc, RegisterIds[index], &value);
}

bool Cm3Machine::readMemory(quint32 address, quint32 length, QByteArray &out) const
{
    out.clear();
    quint64 at = address;
    const quint64 end = quint64(address) + length;
    while (at < end) {
        const Cm3Region *r = at <= 0xFFFFFFFFu ? regionAt(quint32(at)) : nullptr;
        if (!r)
            break;
        const quint64 chunkEnd = std::min(end, r->end());
        const int n = int(chunkEnd - at);
        const int old = out.size();
        out.resize(old + n);
        if (!rawRead(quint32(at), out.data() + old, quint32(n))) {
            out.resize(old);
            break;
        }
        at = chunkEnd;
    }
    return length == 0 ? regionAt(address) != nullptr : !out.isEmpty();
}

bool Cm3Machine::writeMemory(quint32 address, const QByteArray &data)
{
    const quint64 end = quint64(address) + quint64(data.size());
    for (quint64 at = address; at < end;) {
        const Cm3Region *r = at <= 0xFFFFFFFFu ? regionAt(quint32(at)) : nullptr;
        if (!r)
            return false;
        at = r->end();
    }
    if (data.isEmpty())
        return true;
    if (!rawWrite(address, data.constData(), quint32(data.size())))
        return false;
    dropTranslations(address, quint32(std::min<quint64>(end, 0xFFFFFFFFu)));
    if (m_unhookedBlock && address < m_unhookedEnd && end > m_unhookedBlock)
        setUnhookedBlock(0, 0);
    m_rejectedBlock = 0;
    if (address < quint64(m_vectorTable) + 8 && end > m_vectorTable)
        reset();
    return true;
}

void Cm3Machine::dropTranslations(quint32 from, quint32 to)
{
    uc_ctl_remove_cache(m_uc, uint64_t(from), uint64_t(to));
}

void Cm3Machine::dropAllTranslations()
{
    // Only flash and RAM hold code. A full flush would make Unicorn touch its
    // whole translation buffer (about 1 GB of resident memory).
    ++m_translationDrops;
    for (const Cm3Region &r : std::as_const(m_mapped))
        if (r.kind != Cm3Region::Device)
            uc_ctl_remove_cache(m_uc, uint64_t(r.base), uint64_t(r.end()));
}

void Cm3Machine::setExits(bool on, quint32 except)
{
    std::vector<uint64_t> exits;
    if (on)
        for (const quint32 address : std::as_const(m_breakpoints))
            if (address != except)
                exits.push_back(address);
    uc_ctl_set_exits(m_uc, exits.data(), exits.size());
}

void Cm3Machine::insertBreakpoint(quint32 address)
{
    address &= ~1u;
    if (m_breakpoints.contains(address))
        return;
    m_breakpoints.insert(address);
    setExits(true);
    // Blocks translated before the exit existed would run past it.
    dropTranslations(address, address + 4);
}

void Cm3Machine::removeBreakpoint(quint32 address)
{
    address &= ~1u;
    if (!m_breakpoints.remove(address))
        return;
    setExits(true);
    dropTranslations(address, address + 4);
}

void Cm3Machine::setSteppingHook(bool on)
{
    m_stepping = on;
    if (on)
        setUnhookedBlock(0, 0);
    if (on && !m_stepHook) {
        uc_hook_add(m_uc, &m_stepHook, UC_HOOK_CODE, (void *)Cm3Hooks::step, this, 1, 0);
        dropAllTranslations();
    } else if (!on && m_stepHook) {
        uc_hook_del(m_uc, m_stepHook);
        m_stepHook = 0;
        m_codeHookListed = true;
        dropAllTranslations();
    }
}

int Cm3Machine::step()
{
    m_clock.start();
    m_deadline = std::numeric_limits<qint64>::max();
    return execute(true);
}

int Cm3Machine::run(int micros)
{
    m_clock.start();
    m_deadline = qint64(micros) * 1000;
    for (;;) {
        const int signal = execute(false);
        // A hot block found is looked at before the slice's time is checked:
        // on a busy machine the slice may be over by then at every sample.
        if (signal == GdbSignal::None && m_unhookWanted)
            considerUnhooking();
        if (signal != GdbSignal::None || m_sliceEnded || m_clock.nsecsElapsed() >= m_deadline)
            return signal;
    }
}

bool Cm3Machine::sampleBlock(quint32 address)
{
    if (address == m_sampledBlock) {
        ++m_sameSamples;
    } else {
        m_sampledBlock = address;
        m_sameSamples = 1;
    }
    // While a block goes unhooked the others cost more (Unicorn calls hooks
    // of the same kind more slowly once there are two): another loop found
    // hot puts the hook back on every block.
    m_unhookWanted = m_sameSamples >= HotSamples && !codeHooked()
                     && (m_unhookedBlock || address != m_rejectedBlock);
    return m_unhookWanted;
}

bool Cm3Machine::inFlashOnly(quint32 from, quint32 to) const
{
    // Flash the program cannot write: not merged into a range with RAM.
    for (const Cm3Region &r : m_mapped)
        if (r.contains(from))
            return r.kind == Cm3Region::Flash && to <= r.end();
    return false;
}

void Cm3Machine::considerUnhooking()
{
    // One block at a time: the others of its loop would take turns otherwise
    // (only the hooked blocks are sampled).
    m_unhookWanted = false;
    m_sameSamples = 0;
    if (m_unhookedBlock) {
        setUnhookedBlock(0, 0);
        return;
    }
    if (codeHooked())
        return;
    const quint32 address = m_sampledBlock & ~1u;
    QByteArray code;
    constexpr quint32 Longest = 256;
    quint32 end = 0;
    if (address && readMemory(address, Longest, code))
        end = registerOnlyLoopEnd(code, address);
    if (end && inFlashOnly(address, end))
        setUnhookedBlock(address, end);
    else
        m_rejectedBlock = m_sampledBlock;
}

void Cm3Machine::setUnhookedBlock(quint32 address, quint32 codeEnd)
{
    if (address == m_unhookedBlock)
        return;
    // Unicorn decides at translation whether a block calls the hook: the
    // blocks at the old and the new address are translated again.
    uc_hook_del(m_uc, m_blockHook);
    if (m_blockHookAbove)
        uc_hook_del(m_uc, m_blockHookAbove);
    m_blockHook = m_blockHookAbove = 0;
    if (m_unhookedBlock)
        dropTranslations(m_unhookedBlock, m_unhookedBlock + 2);
    if (address) {
        check(uc_hook_add(m_uc, &m_blockHook, UC_HOOK_BLOCK, (void *)Cm3Hooks::block, this, 0, address - 1),
              "block hook");
        check(uc_hook_add(m_uc, &m_blockHookAbove, UC_HOOK_BLOCK, (void *)Cm3Hooks::block, this, address + 1,
                          0xFFFFFFFFu),
              "block hook");
        dropTranslations(address, address + 2);
        // A deleted hook counts until the end of the next run.
        m_redropUnhookedAfterRun = true;
        if (!m_timer)
            m_timer = std::make_unique<SliceTimer>(*this);
    } else {
        check(uc_hook_add(m_uc, &m_blockHook, UC_HOOK_BLOCK, (void *)Cm3Hooks::block, this, 1, 0),
              "block hook");
        m_redropUnhookedAfterRun = false;
    }
    m_unhookedBlock = address;
    m_unhookedEnd = codeEnd;
}

int Cm3Machine::execute(bool singleStep)
{
    const quint32 pc = readRegister(15);
    m_breakpointHit = false;
    m_exceptionSignal = GdbSignal::None;
    m_faultType = 0;
    m_stepCount = 0;
    m_sliceEnded = false;
    m_skipAddress = pc;
    m_skipPending = m_breakpoints.contains(pc);
    // The stepping hook stays while steps follow each other (gdb steps through
    // a source line one instruction at a time) and goes when the program runs.
    setSteppingHook(singleStep);
    if (m_skipPending) {
        // Resuming from a breakpoint: Unicorn stops at an exit before running
        // anything, so for this run the breakpoint is a code hook that lets
        // its instruction run once.
        check(uc_hook_add(m_uc, &m_skipHook, UC_HOOK_CODE, (void *)Cm3Hooks::breakpoint, this, pc, pc),
              "breakpoint hook");
        setExits(true, pc);
        dropTranslations(pc, pc + 4);
    }
    if (m_unhookedBlock && codeHooked())
        setUnhookedBlock(0, 0);

    m_stopWanted.store(false);
    const bool timed = m_unhookedBlock && !singleStep;
    if (timed)
        m_timer->arm(std::chrono::steady_clock::now()
                     + std::chrono::nanoseconds(std::max<qint64>(0, m_deadline - m_clock.nsecsElapsed())));
    const bool listed = m_codeHookListed;
    const uc_err err = uc_emu_start(m_uc, pc | 1u, NoEnd, 0, 0);
    if (timed)
        m_timer->disarm();
    if (listed)
        m_codeHookListed = false;
    if (m_skipHook) {
        uc_hook_del(m_uc, m_skipHook);
        m_skipHook = 0;
        m_codeHookListed = true;
        setExits(true);
        dropTranslations(pc, pc + 4);
    }
    if (m_redropUnhookedAfterRun && m_unhookedBlock) {
        m_redropUnhookedAfterRun = false;
        dropTranslations(m_unhookedBlock, m_unhookedBlock + 2);
    }
    if (m_dropTranslationsAfterRun) {
        m_dropTranslationsAfterRun = false;
        dropAllTranslations();
    }
    if (m_breakpointHit)
        return GdbSignal::Trap;
    if (err != UC_ERR_OK)
        return stopSignal(err);
    if (m_exceptionSignal != GdbSignal::None)
        return m_exceptionSignal;
    if (singleStep)
        return GdbSignal::Trap;
    // At a breakpoint (an exit, or the end of a slice just before one), its
    // instruction not run yet; at the one resumed from only once its
    // instruction has run.
    const quint32 at = readRegister(15);
    if (m_breakpoints.contains(at) && (at != pc || !m_skipPending))
        return GdbSignal::Trap;
    // Out of time, or the core waits for an interrupt (WFI) that never comes
    // here: either way it goes on.
    return GdbSignal::None;
}

int Cm3Machine::stopSignal(int ucError)
{
    if (isDataFault(ucError)) {
        // Unicorn leaves PC at the start of the block the faulting access was
        // in; the other registers are those before the faulting instruction.
        locateDataFault(ucError, readRegister(15));
        if (ucError == UC_ERR_READ_UNALIGNED || ucError == UC_ERR_WRITE_UNALIGNED)
            return GdbSignal::Bus;
        return GdbSignal::Segv;
    }
    switch (ucError) {
    case UC_ERR_FETCH_UNMAPPED:
    case UC_ERR_FETCH_PROT:
    case UC_ERR_FETCH_UNALIGNED:
        return GdbSignal::Segv;
    default:
        return GdbSignal::Ill;
    }
}

quint32 Cm3Machine::locateDataFault(int ucError, quint32 blockStart)
{
    // Try each instruction of the block in turn, from the saved registers and
    // with its memory writes undone, until one raises the same fault.
    const int type = m_faultType;
    const quint64 address = m_faultAddress;
    uc_context *saved = nullptr;
    if (uc_context_alloc(m_uc, &saved) != UC_ERR_OK)
        return blockStart;
    uc_context_save(m_uc, saved);

    QVector<QPair<quint32, QByteArray>> undo;
    m_undoLog = &undo;
    uc_hook writeHook = 0;
    uc_hook_add(m_uc, &writeHook, UC_HOOK_MEM_WRITE, (void *)Cm3Hooks::undoLog, this, 1, 0);
    // No breakpoint stops a trial (the translations go as the hook comes).
    setExits(false);
    setSteppingHook(true);

    quint32 found = blockStart;
    quint32 at = blockStart;
    for (int i = 0; i < MaxBlockInstructions; ++i) {
        QByteArray half;
        if (!readMemory(at, 2, half) || half.size() < 2)
            break;
        uc_context_restore(m_uc, saved);
        m_faultType = 0;
        m_stepCount = 0;
        const uc_err err = uc_emu_start(m_uc, at | 1u, NoEnd, 0, 0);
        for (auto it = undo.crbegin(); it != undo.crend(); ++it)
            rawWrite(it->first, it->second.constData(), quint32(it->second.size()));
        undo.clear();
        if (err == ucError && m_faultType == type && m_faultAddress == address) {
            found = at;
            break;
        }
        const quint16 first = quint8(half[0]) | quint8(half[1]) << 8;
        at += isWideThumb(first) ? 4 : 2;
    }

    // Unicorn keeps a deleted hook until the end of the next uc_emu_start,
    // and while a memory hook exists it translates every load and store to
    // its slow path: the code translated meanwhile goes after that run.
    uc_hook_del(m_uc, writeHook);
    m_dropTranslationsAfterRun = true;
    m_undoLog = nullptr;
    setExits(true);
    setSteppingHook(false);
    uc_context_restore(m_uc, saved);
    uc_context_free(saved);
    m_faultType = type;
    m_faultAddress = address;
    writeRegister(15, found);
    return found;
}

} // namespace velmora::cm3sim
