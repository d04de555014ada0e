// Libs/System.ecl holds the run-time units SYSTEMUNITS names and the
// controller unit TARGETUNITS gives each device; with just those the compiler
// builds for every device, at the memory its definition file describes.

#include "tests/toolchain/CompilerTestSupport.h"
#include "toolchain/devices/DeviceDefinitionUnit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::test::compiler;

namespace {

// Takes the device names from the bracketed section headers of TARGETUNITS, in the order they are
// listed. The tests below use it both to find controller units and to decide what to compile.
QStringList targetDevices()
{
    QStringList devices;
    for (const QString &line : resourceLines(QStringLiteral("TARGETUNITS")))
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            devices << line.mid(1, line.size() - 2);
    return devices;
}

TEST(CompilerUnits, EveryNamedUnitIsInTheContainer)
{
    core::TDataFile container(treeFile(QStringLiteral("Libs/System.ecl")));
    QStringList units = resourceLines(QStringLiteral("SYSTEMUNITS"));
    for (const QString &device : targetDevices())
        units << controllerUnit(device);
    // Devices can share a controller unit, so the list is reduced to one check per unit.
    units.removeDuplicates();
    // Guards against a resource list that came back empty, which would leave the loop with nothing
    // to check.
    ASSERT_GT(units.size(), 10);
    for (const QString &unit : units) {
        EXPECT_TRUE(container.ValueExists(unit, QStringLiteral("ppuFile"))) << unit.toStdString();
        EXPECT_TRUE(container.ValueExists(unit, QStringLiteral("oFile"))) << unit.toStdString();
    }
}

// Puts all of SYSTEMUNITS in a single uses clause, so a unit that is absent, or that depends on
// one not supplied, fails the build. One device is enough here; the next test goes through the
// others.
TEST(CompilerUnits, ProgramUsingEveryRunTimeUnitBuildsFromThemAlone)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QDir().mkpath(libs);
    unpackRtl(libs, QStringLiteral("LPC1768"));
    QStringList used = resourceLines(QStringLiteral("SYSTEMUNITS"));
    // Free Pascal adds this unit to every program itself and rejects it in a uses clause as a
    // duplicate. The match is exact, including case.
    used.removeAll(QStringLiteral("system")); // implicit
    writeFile(project + QStringLiteral("/allunits.tps"),
              QStringLiteral("program allunits;\nuses %1;\nbegin\nend.\n").arg(used.join(QStringLiteral(", "))).toLatin1());

    const ToolRun r = compileForDevice(QStringLiteral("LPC1768"), libs, project, project + QStringLiteral("/allunits.tps"));
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

// One compile per device: the run-time units in one folder, the device's
// controller unit alone in another, so a compiler row naming another unit
// fails, and the image must sit at the device definition's memory.
TEST(CompilerUnits, EveryTargetDeviceBuildsAtItsDefinitionsMemory)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString rtl = dir.filePath(QStringLiteral("rtl"));
    QDir().mkpath(rtl);
    {
        // Only the shared units go into this folder. A controller unit placed here would be
        // visible to every device and hide a wrong choice.
        core::TDataFile container(treeFile(QStringLiteral("Libs/System.ecl")));
        for (const QString &unit : resourceLines(QStringLiteral("SYSTEMUNITS"))) {
            unpack(container, unit, QStringLiteral("ppuFile"), rtl + QLatin1Char('/') + unit + QStringLiteral(".ppu"));
            unpack(container, unit, QStringLiteral("oFile"), rtl + QLatin1Char('/') + unit + QStringLiteral(".o"));
        }
    }
    writeFile(project + QStringLiteral("/plain.pas"), readFile(dataPath(QStringLiteral("fpc/plain.pas"))));

    const QStringList devices = targetDevices();
    ASSERT_GE(devices.size(), 50);
    for (const QString &device : devices) {
        SCOPED_TRACE(device.toStdString());
        const QString unit = controllerUnit(device);
        // Named after the unit and not the device, so devices with the same controller unit share
        // one folder and it is unpacked just once.
        const QString own = dir.filePath(QStringLiteral("controller-") + unit);
        if (!QFileInfo::exists(own)) {
            core::TDataFile container(treeFile(QStringLiteral("Libs/System.ecl")));
            ASSERT_TRUE(unpack(container, unit, QStringLiteral("ppuFile"), own + QLatin1Char('/') + unit + QStringLiteral(".ppu")));
            ASSERT_TRUE(unpack(container, unit, QStringLiteral("oFile"), own + QLatin1Char('/') + unit + QStringLiteral(".o")));
        }
        const ToolRun r = compileForDevice(device, rtl, project, project + QStringLiteral("/plain.pas"),
                                       {QStringLiteral("-Fu") + own});
        // Must come before the ELF file is read: plain.elf has the same name for every device, so
        // after a failed build the one from the previous device could still be there.
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();

        const toolchain::TDeviceDefinition def =
            toolchain::LoadDeviceDefinitionFile(treeFile(QStringLiteral("McuDefs/") + device + QStringLiteral(".def")));
        // The definition holds its addresses as hexadecimal text. With no status pointer passed,
        // text that does not parse becomes 0.
        const quint32 romStart = def.MemoryMap.ROMStart.toUInt(nullptr, 16);
        const quint32 ramStart = def.MemoryMap.RAMStart.toUInt(nullptr, 16);
        const quint32 ramSize = def.MemoryMap.RAMSize.toUInt(nullptr, 16);
        const QString elf = project + QStringLiteral("/plain.elf");
        const auto s = sections(elf);
        EXPECT_EQ(s[QStringLiteral(".text")].vma, romStart);
        EXPECT_EQ(s[QStringLiteral(".data")].vma, ramStart);
        // The stack top is the first address past RAM: a start of 0x10000000 and a size of 0x8000
        // give 0x10008000. The sum is made in 64 bits, so RAM reaching the end of the address
        // space cannot wrap it to 0.
        EXPECT_EQ(symbol(elf, QStringLiteral("_stack_top")), qint64(ramStart) + ramSize);
    }
}

} // namespace
