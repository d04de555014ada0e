#include "toolchain/cm3sim/Cm3SimOptions.h"

#include <gtest/gtest.h>

using namespace velmora::cm3sim;

namespace {

// Empty parts are dropped so that an empty command line becomes an empty argument list, not a list
// holding one empty argument. An argument in the tables cannot itself contain a space.
QStringList split(const char *args)
{
    return QString::fromLatin1(args).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Writes each region as base in hex, size in KiB and a kind letter: the 0x20000000 bytes from
// 0x40000000 come out as 40000000:524288D.
QString blocks(const Cm3SimOptions &o)
{
    QStringList out;
    for (const Cm3Region &r : o.regions)
        out << QStringLiteral("%1:%2%3")
                   .arg(r.base, 0, 16)
                   .arg(r.size / 1024)
                   .arg(r.kind == Cm3Region::Flash ? "F" : r.kind == Cm3Region::Ram ? "R" : "D");
    return out.join(QLatin1Char(' '));
}

// LPC1768: flash 0/512K, RAM 0x10000000/32K, registers in RAM, in the AHB
// SRAM, in the peripheral range and two in the GPIO block. LPC1517: a
// register in a block its RAM fills in part. Nothing for other names.
bool lookup(const QString &device, Cm3Device &found, QString &error)
{
    // The match ignores case because one row below asks for lpc1768.
    if (device.compare(QLatin1String("LPC1768"), Qt::CaseInsensitive) == 0) {
        found.name = QStringLiteral("LPC1768");
        found.flash = {0, 512 * 1024, Cm3Region::Flash};
        found.ram = {0x10000000u, 32 * 1024, Cm3Region::Ram};
        // 0x2009C000 and 0x2009FFFC are the first and last words of one 16 KiB block, so they must
        // give a single 2009c000:16D. 0xE000E010 lies in the system range and must add no block.
        found.registers = {0x2009C000u, 0x10000010u, 0x2007C010u, 0x400FC088u, 0x2009FFFCu, 0xE000E010u};
        return true;
    }
    if (device.compare(QLatin1String("LPC1517"), Qt::CaseInsensitive) == 0) {
        found.name = QStringLiteral("LPC1517");
        found.flash = {0, 64 * 1024, Cm3Region::Flash};
        found.ram = {0x02000000u, 6 * 1024, Cm3Region::Ram};
        // The RAM ends at 0x02001800, inside the 16 KiB block that holds 0x02002000. What remains
        // of that block is 0x02001800 to 0x02003FFF, hence the expected 2001800:10D.
        found.registers = {0x02002000u, 0x1C000000u};
        return true;
    }
    error = QStringLiteral("no device definition for ") + device;
    return false;
}

} // namespace

TEST(Cm3SimOptions, MemoryBlocksFromArgumentsOrDevice)
{
    // The vector table is expected at the flash base in every row. In the SAM3X row 537395200 is
    // 0x20080000 and 0x8000 bytes are 32 KiB.
    const struct
    {
        const char *args;
        quint32 vectorTable;
        const char *blocks;
    } cases[] = {
        {"--flash 0x0:512K --ram 0x10000000:32K", 0, "0:512F 10000000:32R 40000000:524288D e0000000:1024D"},
        // SAM3X: flash at 0x80000, two SRAM banks, the "=" form, decimal and M.
        {"--flash=0x80000:512K --ram=0x20000000:64K --ram 537395200:0x8000", 0x80000,
         "80000:512F 20000000:64R 20080000:32R 40000000:524288D e0000000:1024D"},
        {"--flash 0x400000:1M --ram 0x20000000:48k", 0x400000,
         "400000:1024F 20000000:48R 40000000:524288D e0000000:1024D"},
        // The device's own blocks plus its AHB SRAM, then its GPIO block.
        {"--device lpc1768", 0,
         "0:512F 10000000:32R 2007c000:32R 40000000:524288D e0000000:1024D 2009c000:16D"},
        // The register blocks leave out what the RAM holds.
        {"--device LPC1517", 0,
         "0:64F 2000000:6R 40000000:524288D e0000000:1024D 2001800:10D 1c000000:16D"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        const Cm3SimOptions o = parseCm3SimArguments(split(c.args), lookup);
        EXPECT_FALSE(o.help);
        EXPECT_EQ(o.vectorTable, c.vectorTable);
        EXPECT_EQ(blocks(o), QString::fromLatin1(c.blocks));
    }
    // Without --help these arguments would be refused: 1:2 is not in whole KiB and there is no
    // flash. The request for help wins even though it comes last.
    EXPECT_TRUE(parseCm3SimArguments(split("--ram 1:2 --help"), lookup).help);
    // Exact memory bounds on request, said in the help.
    EXPECT_EQ(parseCm3SimArguments(split("--flash 0x0:4K --ram 0x10000000:1K"), lookup).memoryMode,
              Cm3MemoryMode::Fast);
    EXPECT_EQ(parseCm3SimArguments(split("--exact-memory --device LPC1768"), lookup).memoryMode,
              Cm3MemoryMode::Exact);
    EXPECT_TRUE(cm3SimUsage().contains(QLatin1String("--exact-memory")));
}

TEST(Cm3SimOptions, TheDeviceFamilyGivesTheClockSystem)
{
    // The reset value is added after a slash only when it is not zero, so 0/edf0 means no ready
    // bits and a reset value of 0xEDF0.
    const auto described = [](const QVector<Cm3StatusRegister> &registers) {
        QStringList out;
        for (const Cm3StatusRegister &r : registers)
            out << QStringLiteral("%1=%2").arg(r.address, 0, 16).arg(r.readyBits, 0, 16) +
                       (r.resetValue ? QStringLiteral("/%1").arg(r.resetValue, 0, 16) : QString());
        return out.join(QLatin1Char(' '));
    };
    const struct
    {
        const char *device;
        const char *registers;
    } cases[] = {
        // PDRUNCFG (and the LPC13xx WDTOSCCTRL) hold their reset values.
        {"LPC1343", "4004800c=1 40048238=0/edf0 40048024=0/a0"},
        {"LPC1347", "4004800c=1 40048238=0/edf0 40048024=0/a0"},
        {"LPC1549", "4007419c=1 40074208=0/fffff8"},
        {"LPC1768", "400fc088=7000000 400fc1a0=40"},
        {"lpc1751", "400fc088=7000000 400fc1a0=40"},
        {"LPC1788", "400fc088=400 400fc1a0=40"},
        {"ATSAM3S4C", "400e0468=3004b 400e0a08=1"},
        {"ATSAM3X8E", "400e0668=3004b 400e0a08=1 400e0c08=1"},
        {"ATSAM3A4C", "400e0668=3004b 400e0a08=1 400e0c08=1"},
        {"FOO", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(described(clockStatusRegisters(QLatin1String(c.device))), QLatin1String(c.registers))
            << c.device;
    // The same registers must also arrive through the parsed options; with plain --flash and --ram
    // no part is named and there are none.
    EXPECT_EQ(described(parseCm3SimArguments(split("--device LPC1768"), lookup).statusRegisters),
              "400fc088=7000000 400fc1a0=40");
    EXPECT_TRUE(parseCm3SimArguments(split("--flash 0:4K --ram 0x10000000:1K"), lookup).statusRegisters.isEmpty());
}

TEST(Cm3SimOptions, BadArgumentsSayWhatIsWrong)
{
    // Some rows also fix which error comes first: the second --device names a part the lookup
    // lacks, yet the repetition is reported. For 0xFFFFFC00:4K the end is 0x100000C00, which would
    // wrap to 0xC00 in 32 bits.
    const struct
    {
        const char *args;
        const char *message;
    } cases[] = {
        {"", "no flash given: use --flash BASE:SIZE or --device NAME"},
        {"--flash 0x0:512K", "no RAM given: use --ram BASE:SIZE or --device NAME"},
        {"--flash 0x0:512K --flash 0x80000:4K --ram 0x10000000:4K", "--flash is given twice"},
        {"--flash", "--flash needs a value"},
        {"--flash 0x0", "--flash 0x0: expected BASE:SIZE, for example --flash 0x10000000:32K"},
        {"--ram 0x10000000:32Q", "--ram 0x10000000:32Q: expected BASE:SIZE, for example --ram 0x10000000:32K"},
        {"--ram 0x10000000:-4K", "--ram 0x10000000:-4K: expected BASE:SIZE, for example --ram 0x10000000:32K"},
        {"--ram 0xg:4K", "--ram 0xg:4K: expected BASE:SIZE, for example --ram 0x10000000:32K"},
        {"--flash 0x0:0", "--flash 0x0:0: the size is zero"},
        {"--flash 0x100:4K", "--flash 0x100:4K: base and size must be whole KiB"},
        {"--flash 0xFFFFFC00:4K", "--flash 0xFFFFFC00:4K: the block ends beyond 4 GiB"},
        {"--flash 0x0:512K --ram 0x40000000:4K",
         "memory blocks 0x40000000-0x40000FFF and 0x40000000-0x5FFFFFFF overlap"},
        {"--flash 0x0:512K --ram 0x70000:64K", "memory blocks 0x00000000-0x0007FFFF and 0x00070000-0x0007FFFF overlap"},
        {"--flash 0x0:512K --ram 0x10000000:4K -v", "unknown argument -v (see --help)"},
        {"--device LPC1768 --exact-memory=1", "unknown argument --exact-memory=1 (see --help)"},
        {"--device LPC1768 --ram 0x10000000:4K", "--device takes the place of --flash and --ram: give one or the other"},
        {"--device LPC1768 --device LPC1769", "--device is given twice"},
        {"--device LPC9999", "no device definition for LPC9999"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args);
        try {
            parseCm3SimArguments(split(c.args), lookup);
            // Reached only when the parser did not throw. ADD_FAILURE does not leave the test, so
            // the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const Cm3Error &e) {
            // what() returns a C string, so the text has to be compared with STREQ; EXPECT_EQ
            // would compare pointers.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    try {
        // A default-constructed lookup does for arguments without --device; with it, the parser
        // has to report a Cm3Error.
        parseCm3SimArguments(split("--device LPC1768"), Cm3DeviceLookup());
        ADD_FAILURE() << "accepted";
    } catch (const Cm3Error &e) {
        EXPECT_STREQ(e.what(), "--device is not available in this build");
    }
}
