/*
 * Turns the simulator's command line into the list of memory blocks, clock status registers and
 * memory mode that a machine is set up from. The blocks come either from flash and RAM options or
 * from a device lookup, whose answer is completed from the tables here: extra RAM by device name,
 * clock registers by family. Both ways meet in the same final checks, which want one flash block,
 * some RAM and no overlap with each other or the fixed device ranges. Only then are blocks added
 * for device registers that nothing else holds, cut to fit the gaps. Bad input ends in a Cm3Error
 * whose text names the problem.
 */
#include "toolchain/cm3sim/Cm3SimOptions.h"

#include <algorithm>

namespace velmora::cm3sim {

namespace {

constexpr quint32 KiB = 1024;

// Ranges of every Cortex-M3 device: the peripherals and the core's own
// registers (NVIC, SysTick, SCB), plain memory here.
const Cm3Region PeripheralRange{0x40000000u, 0x20000000u, Cm3Region::Device};
// Both ranges go into every machine and take part in the overlap check, so a RAM or flash block
// that reaches into either is refused.
const Cm3Region SystemRange{0xE0000000u, 0x00100000u, Cm3Region::Device};

// RAM that is added beside the single RAM region a device lookup returns. There is one row per
// block, so a device with two of them, such as LPC1347, has two rows.
struct ExtraBlock
{
    const char *device;
    quint32 base;
    quint32 size;
};

// These rows don't pass through checkBlock: keep bases and sizes in whole KiB, as the machine
// requires. A row that overlaps the RAM from the lookup makes the device fail with the overlap
// error.
const ExtraBlock ExtraBlocks[] = {
    {"LPC1317", 0x20000000u, 2 * KiB},
    {"LPC1345", 0x20004000u, 2 * KiB},
    {"LPC1346", 0x20004000u, 2 * KiB},
    {"LPC1347", 0x20000000u, 2 * KiB},
    {"LPC1347", 0x20004000u, 2 * KiB},
    {"LPC1754", 0x2007C000u, 16 * KiB},
    {"LPC1756", 0x2007C000u, 16 * KiB},
    {"LPC1758", 0x2007C000u, 32 * KiB},
    {"LPC1759", 0x2007C000u, 32 * KiB},
    {"LPC1763", 0x2007C000u, 32 * KiB},
    {"LPC1764", 0x2007C000u, 16 * KiB},
    {"LPC1765", 0x2007C000u, 32 * KiB},
    {"LPC1766", 0x2007C000u, 32 * KiB},
    {"LPC1767", 0x2007C000u, 32 * KiB},
    {"LPC1768", 0x2007C000u, 32 * KiB},
    {"LPC1769", 0x2007C000u, 32 * KiB},
    {"LPC1774", 0x20000000u, 8 * KiB},
    {"LPC1776", 0x20000000u, 16 * KiB},
    {"LPC1777", 0x20000000u, 32 * KiB},
    {"LPC1778", 0x20000000u, 32 * KiB},
    {"LPC1785", 0x20000000u, 16 * KiB},
    {"LPC1786", 0x20000000u, 16 * KiB},
    {"LPC1787", 0x20000000u, 32 * KiB},
    {"LPC1788", 0x20000000u, 32 * KiB},
    {"ATSAM3X4C", 0x20080000u, 32 * KiB},
    {"ATSAM3X4E", 0x20080000u, 32 * KiB},
    {"ATSAM3X8C", 0x20080000u, 32 * KiB},
    {"ATSAM3X8E", 0x20080000u, 32 * KiB},
    {"ATSAM3X8H", 0x20080000u, 32 * KiB},
    {"ATSAM3A4C", 0x20080000u, 32 * KiB},
    {"ATSAM3A8C", 0x20080000u, 32 * KiB},
};

// The clock systems: status registers and the bits the families' SysCfg
// units wait for.
struct ClockFamily
{
    // Unused slots are null here and have address 0 in the registers; the search skips both.
    const char *names[2]; // parts of the device name
    Cm3StatusRegister registers[4];
};

// SAM3 PMC_SR: main crystal, PLLA and UTMI PLL locked, master clock ready,
// main clock selected, fast RC ready.
constexpr quint32 Sam3PmcReady = 1u << 0 | 1u << 1 | 1u << 3 | 1u << 6 | 1u << 16 | 1u << 17;
// SAM3 EEFC_FSR: flash ready.
constexpr quint32 Sam3FlashReady = 1u << 0;

// The first row with a matching name wins. A register with ready bits reads with them set whatever
// was written; one with none, such as 0x40048238, reads its reset value until the program writes
// it.
const ClockFamily ClockFamilies[] = {
    // SYSPLLSTAT: locked. PDRUNCFG and WDTOSCCTRL at their reset values:
    // the oscillators and PLLs powered down, the LPC13xx watchdog
    // oscillator at FREQSEL 1.6 MHz, DIVSEL 0.
    {{"LPC13", nullptr}, {{0x4004800Cu, 1u}, {0x40048238u, 0u, 0x0000EDF0u}, {0x40048024u, 0u, 0x000000A0u}}},
    {{"LPC15", nullptr}, {{0x4007419Cu, 1u}, {0x40074208u, 0u, 0x00FFFFF8u}}},
    // PLL0STAT: enabled, connected, locked; SCS: main oscillator ready.
    {{"LPC175", "LPC176"}, {{0x400FC088u, 0x07000000u}, {0x400FC1A0u, 0x40u}}},
    // PLL0STAT: locked; SCS: main oscillator ready.
    {{"LPC177", "LPC178"}, {{0x400FC088u, 0x400u}, {0x400FC1A0u, 0x40u}}},
    // The SAM3X names come first: ATSAM3A parts are of that family.
    {{"ATSAM3A", "ATSAM3X"},
     {{0x400E0668u, Sam3PmcReady}, {0x400E0A08u, Sam3FlashReady}, {0x400E0C08u, Sam3FlashReady}}},
    {{"ATSAM3S", nullptr}, {{0x400E0468u, Sam3PmcReady}, {0x400E0A08u, Sam3FlashReady}}},
};

// Upper case is applied to the digits alone, so the prefix stays a small x: 0x2007c000 gives
// 0x2007C000. Shorter values are padded to eight digits.
QString hex(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Shows the last address inside the block, not the end: 32 KiB at 0x10000000 gives
// 0x10000000-0x10007FFF.
QString describe(const Cm3Region &r)
{
    return hex(r.base) + QLatin1Char('-') + hex(r.end() - 1);
}

// A decimal or 0x-hexadecimal number, with an optional K or M factor.
bool parseNumber(QString text, quint64 &value)
{
    // The factor letter is cut off first and is not a hexadecimal digit, so it works with both
    // notations: 32K is 32768 and 0x10K is 16384.
    text = text.trimmed();
    quint64 factor = 1;
    if (text.endsWith(QLatin1Char('K'), Qt::CaseInsensitive)) {
        factor = KiB;
        text.chop(1);
    } else if (text.endsWith(QLatin1Char('M'), Qt::CaseInsensitive)) {
        factor = KiB * KiB;
        text.chop(1);
    }
    bool ok = false;
    quint64 n = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = text.mid(2).toULongLong(&ok, 16);
    else if (!text.isEmpty() && text[0].isDigit())
        n = text.toULongLong(&ok, 10);
    // Limiting the number before it is multiplied keeps the product within 64 bits: at most 2^32
    // times 2^20. The limit is checked again on the result, as 5000M passes here but is beyond 4
    // GiB.
    if (!ok || n > 0x100000000ull)
        return false;
    value = n * factor;
    return value <= 0x100000000ull;
}

// Checks a block against what the machine can map; `label` names it in the
// message ("--ram 0x10000000:32K", "flash of LPC1768").
void checkBlock(const QString &label, quint64 base, quint64 size)
{
    if (size == 0)
        throw Cm3Error(QStringLiteral("%1: the size is zero").arg(label).toStdString());
    if (base % KiB || size % KiB)
        throw Cm3Error(QStringLiteral("%1: base and size must be whole KiB").arg(label).toStdString());
    // The sum is formed in 64 bits, so it can't wrap round. A block may end exactly at 4 GiB.
    if (base + size > 0x100000000ull)
        throw Cm3Error(QStringLiteral("%1: the block ends beyond 4 GiB").arg(label).toStdString());
}

// Splits at the first colon; a second one lands in the size text and fails as a number. The two
// texts are put into the message in one pass, so percent signs typed by the user are not taken for
// placeholders.
Cm3Region parseBlock(const QString &option, const QString &text, Cm3Region::Kind kind)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    quint64 base = 0;
    quint64 size = 0;
    if (colon < 0 || !parseNumber(text.left(colon), base) || !parseNumber(text.mid(colon + 1), size))
        throw Cm3Error(QStringLiteral("%1 %2: expected BASE:SIZE, for example %1 0x10000000:32K")
                           .arg(option, text)
                           .toStdString());
    // Has to come before the narrowing below, which would cut a base beyond 32 bits without
    // notice.
    checkBlock(option + QLatin1Char(' ') + text, base, size);
    return Cm3Region{quint32(base), quint32(size), kind};
}

} // namespace

// Compares the whole name, ignoring case, and goes through the full table because a device may
// have several rows. A device without rows gets an empty list, which is no error.
QVector<Cm3Region> extraRamBlocks(const QString &device)
{
    QVector<Cm3Region> blocks;
    for (const ExtraBlock &b : ExtraBlocks)
        if (device.compare(QLatin1String(b.device), Qt::CaseInsensitive) == 0)
            blocks.append(Cm3Region{b.base, b.size, Cm3Region::Ram});
    return blocks;
}

// Looks for a family's text anywhere in the name, so LPC1768 matches the LPC176 entry and gets its
// two registers. An unknown family gives an empty list.
QVector<Cm3StatusRegister> clockStatusRegisters(const QString &device)
{
    const QString name = device.toUpper();
    QVector<Cm3StatusRegister> out;
    for (const ClockFamily &f : ClockFamilies) {
        bool member = false;
        for (const char *part : f.names)
            member = member || (part && name.contains(QLatin1String(part)));
        if (!member)
            continue;
        for (const Cm3StatusRegister &r : f.registers)
            if (r.address)
                out.append(r);
        break;
    }
    return out;
}

// Makes device blocks of 16 KiB, aligned to their size, around the registers that no mapped range
// contains. The result is in ascending order and overlaps none of the mapped ranges. Its pieces
// are whole KiB as long as the mapped ranges are.
QVector<Cm3Region> registerBlocks(const QVector<quint32> &registers, const QVector<Cm3Region> &mapped)
{
    constexpr quint32 BlockSize = 16 * KiB;
    QVector<quint32> bases;
    for (const quint32 address : registers) {
        bool inside = false;
        for (const Cm3Region &r : mapped)
            inside = inside || r.contains(address);
        // Clearing the low 14 bits gives the start of the block: 0x2009C014 becomes 0x2009C000.
        // Registers that share a block give equal bases, which the sort and unique below reduce to
        // one.
        if (!inside)
            bases.append(address & ~(BlockSize - 1));
    }
    std::sort(bases.begin(), bases.end());
    bases.erase(std::unique(bases.begin(), bases.end()), bases.end());

    QVector<Cm3Region> out;
    for (const quint32 base : bases) {
        // The block less the mapped ranges that reach into it.
        quint64 from = base;
        // In 64 bits, because the topmost block ends at 4 GiB.
        const quint64 to = quint64(base) + BlockSize;
        QVector<Cm3Region> parts;
        QVector<Cm3Region> inBlock;
        for (const Cm3Region &r : mapped)
            if (r.base < to && r.end() > from)
                inBlock.append(r);
        // The walk below moves upwards through the gaps, so it needs the ranges by base.
        std::sort(inBlock.begin(), inBlock.end(),
                  [](const Cm3Region &a, const Cm3Region &b) { return a.base < b.base; });
        for (const Cm3Region &r : inBlock) {
            // What lies between the last covered address and this range is a gap. With 2 KiB
            // mapped at 0x20000000 and a register at 0x20001000, there is no gap in front; the
            // start moves to 0x20000800 and the rest, 0x3800 bytes, is added after the loop.
            if (r.base > from)
                parts.append({quint32(from), quint32(r.base - from), Cm3Region::Device});
            from = std::max<quint64>(from, r.end());
        }
        // Nothing is left when a mapped range reaches to the end of the block or past it.
        if (to > from)
            parts.append({quint32(from), quint32(to - from), Cm3Region::Device});
        for (const Cm3Region &p : parts) {
            // Joins pieces that touch, so registers in two neighbouring 16 KiB blocks give one
            // region of 32 KiB. Comparing with the last piece is enough because the bases ascend.
            if (!out.isEmpty() && out.last().end() == p.base)
                out.last().size += p.size;
            else
                out.append(p);
        }
    }
    return out;
}

// The text repeats the bounds of the two fixed ranges and the option names: change it together
// with those constants and the parser.
QString cm3SimUsage()
{
    return QStringLiteral(
        "usage: cm3sim --flash BASE:SIZE --ram BASE:SIZE [--ram BASE:SIZE ...] [--exact-memory]\n"
        "       cm3sim --device NAME [--exact-memory]\n"
        "Simulates one Cortex-M3 core and talks gdb's remote protocol on standard\n"
        "input and output: in gdb, target remote | cm3sim ARGUMENTS\n"
        "  --flash BASE:SIZE  flash memory; the vector table is at its start\n"
        "  --ram BASE:SIZE    a RAM block (may be given more than once)\n"
        "  --device NAME      flash and RAM of a device of the installation, the\n"
        "                     blocks of the registers its definition declares and\n"
        "                     the clock system of its family\n"
        "  --exact-memory     faults at the exact ends of the memory blocks, at the\n"
        "                     cost of speed: by default the blocks are mapped out to\n"
        "                     the simulator's large pages (up to a few MiB), and an\n"
        "                     access in that padding past a block's end does not\n"
        "                     fault; gdb's reads and writes keep to the exact blocks\n"
        "Numbers are decimal or 0x-hexadecimal; sizes may end in K or M.\n"
        "The peripheral range 0x40000000-0x5FFFFFFF and the system range\n"
        "0xE0000000-0xE00FFFFF are plain memory. With --device, the status\n"
        "registers of the clock system read as ready (oscillators running, PLLs\n"
        "locked), so start-up code goes on as on the part.\n");
}

Cm3SimOptions parseCm3SimArguments(const QStringList &args, const Cm3DeviceLookup &lookup)
{
    Cm3SimOptions options;
    QVector<Cm3Region> flash;
    QVector<Cm3Region> ram;
    QString device;
    QVector<quint32> registers;
    // Help wins over everything else on the line, even invalid arguments. The caller must look at
    // this flag first, since no regions are filled in.
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        options.help = true;
        return options;
    }
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        QString option = arg;
        QString value;
        const int eq = arg.indexOf(QLatin1Char('='));
        // Accepts --ram=BASE:SIZE as well as two separate arguments. With the equals sign the next
        // argument is never consumed, even when the value is empty.
        if (arg.startsWith(QLatin1String("--")) && eq > 0) {
            option = arg.left(eq);
            value = arg.mid(eq + 1);
        } else if (option == QLatin1String("--flash") || option == QLatin1String("--ram")
                   || option == QLatin1String("--device")) {
            if (i + 1 >= args.size())
                throw Cm3Error(QStringLiteral("%1 needs a value").arg(option).toStdString());
            value = args[++i];
        }
        // Takes no value: --exact-memory=1, and even a bare equals sign after it, falls through to
        // the unknown argument error.
        if (option == QLatin1String("--exact-memory") && value.isEmpty() && eq < 0)
            options.memoryMode = Cm3MemoryMode::Exact;
        else if (option == QLatin1String("--flash"))
            flash.append(parseBlock(option, value, Cm3Region::Flash));
        else if (option == QLatin1String("--ram"))
            ram.append(parseBlock(option, value, Cm3Region::Ram));
        else if (option == QLatin1String("--device")) {
            // A blank name is refused here, so an empty device string later means that the option
            // was not given.
            if (value.trimmed().isEmpty())
                throw Cm3Error("--device needs a device name");
            if (!device.isEmpty())
                throw Cm3Error("--device is given twice");
            device = value.trimmed();
        } else
            throw Cm3Error(QStringLiteral("unknown argument %1 (see --help)").arg(arg).toStdString());
    }

    if (!device.isEmpty()) {
        // Tested after all arguments are read, so the order in which they were typed doesn't
        // matter.
        if (!flash.isEmpty() || !ram.isEmpty())
            throw Cm3Error("--device takes the place of --flash and --ram: give one or the other");
        if (!lookup)
            throw Cm3Error("--device is not available in this build");
        Cm3Device found;
        QString error;
        if (!lookup(device, found, error))
            throw Cm3Error(error.toStdString());
        // The tables below are searched by the name the lookup settled on, or by the typed one if
        // it returned none.
        if (found.name.isEmpty())
            found.name = device;
        Cm3Region f = found.flash;
        Cm3Region r = found.ram;
        // The lookup's blocks have not been through parseBlock, so they get the same checks here.
        // Their kinds are then set regardless of what the lookup filled in.
        checkBlock(QStringLiteral("flash of ") + device, f.base, f.size);
        checkBlock(QStringLiteral("RAM of ") + device, r.base, r.size);
        f.kind = Cm3Region::Flash;
        r.kind = Cm3Region::Ram;
        flash.append(f);
        ram.append(r);
        ram += extraRamBlocks(found.name);
        registers = found.registers;
        options.statusRegisters = clockStatusRegisters(found.name);
    }

    if (flash.isEmpty())
        throw Cm3Error("no flash given: use --flash BASE:SIZE or --device NAME");
    if (flash.size() > 1)
        throw Cm3Error("--flash is given twice");
    if (ram.isEmpty())
        throw Cm3Error("no RAM given: use --ram BASE:SIZE or --device NAME");

    options.vectorTable = flash.first().base;
    options.regions = flash + ram;
    options.regions << PeripheralRange << SystemRange;
    // Sorting a copy leaves the regions in the order flash, RAM, fixed ranges.
    QVector<Cm3Region> sorted = options.regions;
    std::stable_sort(sorted.begin(), sorted.end(),
              [](const Cm3Region &a, const Cm3Region &b) { return a.base < b.base; });
    // With the blocks sorted by base, any overlap shows up between two neighbours. Touching is
    // allowed: after 0x10000000:32K, a block at 0x10008000 passes and one at 0x10004000 is
    // refused.
    for (int i = 1; i < sorted.size(); ++i)
        if (sorted[i - 1].end() > sorted[i].base)
            throw Cm3Error(QStringLiteral("memory blocks %1 and %2 overlap")
                               .arg(describe(sorted[i - 1]), describe(sorted[i]))
                               .toStdString());
    // Blocks of the device's registers that no other block holds (GPIO on
    // the AHB bus, for example).
    options.regions += registerBlocks(registers, sorted);
    return options;
}

} // namespace velmora::cm3sim
