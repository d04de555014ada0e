// The cross compiler of the installation tree builds a ".tps" program with a
// ".tps" unit and a ".tps" include for the supported devices, placing code in
// the device's flash and data in its RAM, with the stack at the top of RAM.

#include "tests/toolchain/CompilerTestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace velmora::test;
using namespace velmora::test::compiler;

namespace {

// Builds the same small program for a table of devices and compares the ELF sections, the hex file
// and the raw binary with each device's memory map. Each table row supplies the start of flash and
// the start and size of RAM, from which the expected stack top and section limits are computed. A
// separate test builds the program for one device with the main file's extension left off.
struct DeviceCase
{
    const char *device;
    quint32 flashBase;
    quint32 ramBase;
    quint32 ramSize;
    bool bootChecksum; // the NXP boot loader starts only a vector table summing to 0
};

// The stack top is ramBase + ramSize, so the LPC1768 row expects 0x10000000 + 0x8000 = 0x10008000.
// A new row is picked up by the parameterized test without further changes.
const DeviceCase kDevices[] = {
    {"LPC1768", 0x00000000, 0x10000000, 0x8000, false},
    {"LPC1343", 0x00000000, 0x10000000, 0x2000, true},
    {"ATSAM3X8E", 0x00080000, 0x20000000, 0x10000, false},
    {"LPC1347", 0x00000000, 0x10000000, 0x2000, true},
    {"LPC1549", 0x00000000, 0x02000000, 0x9000, true},
    {"LPC1788", 0x00000000, 0x10000000, 0x10000, true},
    {"LPC1754", 0x00000000, 0x10000000, 0x4000, false},
    {"ATSAM3S4C", 0x00400000, 0x20000000, 0xC000, false},
    {"ATSAM3A8C", 0x00080000, 0x20000000, 0x10000, false},
};

// The lowest address an Intel HEX file fills.
quint32 lowestHexAddress(const QByteArray &hex)
{
    // Data records carry only 16 address bits; the base set by the last type 2 or type 4 record
    // applies until the next one. A type 4 record holding 0008 gives 0x00080000, as does a type 2
    // record holding 8000.
    quint32 upper = 0;
    // Stays at this value when the file has no data record, so an empty or unreadable hex text
    // cannot match a flash base in the table.
    quint32 lowest = 0xFFFFFFFF;
    for (const QByteArray &raw : hex.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The shortest record has 11 characters: the colon, two for the length, four for the
        // address, two for the type and two for the checksum.
        if (line.size() < 11 || line[0] != ':')
            continue;
        const uint address = line.mid(3, 4).toUInt(nullptr, 16);
        const uint type = line.mid(7, 2).toUInt(nullptr, 16);
        if (type == 2) // extended segment address
            upper = line.mid(9, 4).toUInt(nullptr, 16) << 4;
        else if (type == 4) // extended linear address
            upper = line.mid(9, 4).toUInt(nullptr, 16) << 16;
        else if (type == 0)
            lowest = qMin(lowest, upper + address);
    }
    return lowest;
}

// GoogleTest finds this by argument-dependent lookup and prints the device name for a parameter
// instead of its raw bytes.
void PrintTo(const DeviceCase &c, std::ostream *os)
{
    *os << c.device;
}

class CompilerSources : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(CompilerSources, TpsProgramBuildsIntoTheDeviceMemory)
{
    const DeviceCase c = GetParam();
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QDir().mkpath(libs);
    // The unit and the include file go beside the main program, in the project folder handed to
    // the compiler.
    for (const char *name : {"blink.tps", "counter.tps", "settings.tps"})
        writeFile(project + QLatin1Char('/') + QLatin1String(name),
                  readFile(dataPath(QStringLiteral("fpc/tps/")) + QLatin1String(name)));
    unpackRtl(libs, QLatin1String(c.device));

    const ToolRun r = compileForDevice(QLatin1String(c.device), libs, project, project + QStringLiteral("/blink.tps"));
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // Every line the compiler prints is a message; no bare controller name.
    for (const QString &line : r.out.split(QLatin1Char('\n')))
        EXPECT_NE(line.trimmed().compare(controllerUnit(QLatin1String(c.device)), Qt::CaseInsensitive), 0)
            << "stray line " << line.toStdString();

    const QString elf = project + QStringLiteral("/blink.elf");
    const QString hex = project + QStringLiteral("/blink.hex");
    ASSERT_TRUE(QFileInfo::exists(elf));
    ASSERT_TRUE(QFileInfo::exists(hex));

    const auto s = sections(elf);
    ASSERT_TRUE(s.contains(QStringLiteral(".text")));
    ASSERT_TRUE(s.contains(QStringLiteral(".data")));
    EXPECT_EQ(s[QStringLiteral(".text")].vma, c.flashBase);
    const Section data = s[QStringLiteral(".data")];
    EXPECT_GE(data.vma, c.ramBase);
    // The end address is exclusive, so data that fills RAM to its last byte still passes.
    EXPECT_LE(data.vma + data.size, c.ramBase + c.ramSize);
    EXPECT_GE(data.lma, c.flashBase) << "initial data lies in flash";
    EXPECT_EQ(symbol(elf, QStringLiteral("_stack_top")), qint64(c.ramBase) + c.ramSize);
    EXPECT_EQ(lowestHexAddress(readFile(hex)), c.flashBase);

    const QByteArray image = readFile(project + QStringLiteral("/blink.bin"));
    // The checks below read up to eight words of four bytes; stopping here keeps them inside the
    // image.
    ASSERT_GE(image.size(), 32);
    const auto word = [&](int i) { return qFromLittleEndian<quint32>(image.constData() + 4 * i); };
    EXPECT_EQ(word(0), c.ramBase + c.ramSize) << "initial stack pointer";
    if (c.bootChecksum) {
        // The unsigned sum wraps at 32 bits, so a total of zero means that the eight words cancel
        // out modulo 2^32.
        quint32 sum = 0;
        for (int i = 0; i < 8; ++i)
            sum += word(i);
        EXPECT_EQ(sum, 0u) << "vector table checksum";
    }
}

// The device name becomes the test name's suffix, so each row needs a unique name made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Devices, CompilerSources, ::testing::ValuesIn(kDevices),
                         [](const auto &info) { return std::string(info.param.device); });

TEST(CompilerSources, MainFileWithoutExtensionIsFoundAsTps)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QDir().mkpath(libs);
    for (const char *name : {"blink.tps", "counter.tps", "settings.tps"})
        writeFile(project + QLatin1Char('/') + QLatin1String(name),
                  readFile(dataPath(QStringLiteral("fpc/tps/")) + QLatin1String(name)));
    unpackRtl(libs, QStringLiteral("LPC1768"));

    const ToolRun r = compileForDevice(QStringLiteral("LPC1768"), libs, project, project + QStringLiteral("/blink"));
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(project + QStringLiteral("/blink.hex")));
}

} // namespace
