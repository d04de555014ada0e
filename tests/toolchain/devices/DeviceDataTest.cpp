// The device definitions and device lists that the build puts into the
// installation tree.

#include "toolchain/devices/DeviceDefinitionUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include "core/data/ResourceLibrary.h"
#include "core/data/StreamIniFiles.h"
#include "platform/InstallPaths.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>

using namespace velmora::toolchain;

namespace {

// The main internal flash and the main SRAM block of every supported device.
struct MemoryRow {
    const char *device;
    // Bases are byte addresses, but sizes are in KiB and are multiplied by 1024 before they are
    // compared.
    quint32 flashBase, flashKiB, ramBase, ramKiB;
};
// Has to name each definition file in the installation tree exactly once: the memory map test
// compares the sorted names with the sorted files, so a new definition needs a row here, and a
// repeated row fails.
const MemoryRow memoryTable[] = {
    {"LPC1311", 0, 8, 0x10000000, 4},       {"LPC1313", 0, 32, 0x10000000, 8},
    {"LPC1342", 0, 16, 0x10000000, 4},      {"LPC1343", 0, 32, 0x10000000, 8},
    {"LPC1315", 0, 32, 0x10000000, 8},      {"LPC1316", 0, 48, 0x10000000, 8},
    {"LPC1317", 0, 64, 0x10000000, 8},      {"LPC1345", 0, 32, 0x10000000, 8},
    {"LPC1346", 0, 48, 0x10000000, 8},      {"LPC1347", 0, 64, 0x10000000, 8},
    {"LPC1517", 0, 64, 0x02000000, 12},     {"LPC1518", 0, 128, 0x02000000, 20},
    {"LPC1519", 0, 256, 0x02000000, 36},    {"LPC1547", 0, 64, 0x02000000, 12},
    {"LPC1548", 0, 128, 0x02000000, 20},    {"LPC1549", 0, 256, 0x02000000, 36},
    {"LPC1751", 0, 32, 0x10000000, 8},      {"LPC1752", 0, 64, 0x10000000, 16},
    {"LPC1754", 0, 128, 0x10000000, 16},    {"LPC1756", 0, 256, 0x10000000, 16},
    {"LPC1758", 0, 512, 0x10000000, 32},    {"LPC1759", 0, 512, 0x10000000, 32},
    {"LPC1763", 0, 256, 0x10000000, 32},    {"LPC1764", 0, 128, 0x10000000, 16},
    {"LPC1765", 0, 256, 0x10000000, 32},    {"LPC1766", 0, 256, 0x10000000, 32},
    {"LPC1767", 0, 512, 0x10000000, 32},    {"LPC1768", 0, 512, 0x10000000, 32},
    {"LPC1769", 0, 512, 0x10000000, 32},    {"LPC1774", 0, 128, 0x10000000, 32},
    {"LPC1776", 0, 256, 0x10000000, 64},    {"LPC1777", 0, 512, 0x10000000, 64},
    {"LPC1778", 0, 512, 0x10000000, 64},    {"LPC1785", 0, 256, 0x10000000, 64},
    {"LPC1786", 0, 256, 0x10000000, 64},    {"LPC1787", 0, 512, 0x10000000, 64},
    {"LPC1788", 0, 512, 0x10000000, 64},    {"ATSAM3S1A", 0x400000, 64, 0x20000000, 16},
    {"ATSAM3S1B", 0x400000, 64, 0x20000000, 16},  {"ATSAM3S1C", 0x400000, 64, 0x20000000, 16},
    {"ATSAM3S2A", 0x400000, 128, 0x20000000, 32}, {"ATSAM3S2B", 0x400000, 128, 0x20000000, 32},
    {"ATSAM3S2C", 0x400000, 128, 0x20000000, 32}, {"ATSAM3S4A", 0x400000, 256, 0x20000000, 48},
    {"ATSAM3S4B", 0x400000, 256, 0x20000000, 48}, {"ATSAM3S4C", 0x400000, 256, 0x20000000, 48},
    {"ATSAM3X4C", 0x80000, 256, 0x20000000, 32},  {"ATSAM3X4E", 0x80000, 256, 0x20000000, 32},
    {"ATSAM3X8C", 0x80000, 512, 0x20000000, 64},  {"ATSAM3X8E", 0x80000, 512, 0x20000000, 64},
    {"ATSAM3X8H", 0x80000, 512, 0x20000000, 64},  {"ATSAM3A4C", 0x80000, 256, 0x20000000, 32},
    {"ATSAM3A8C", 0x80000, 512, 0x20000000, 64},
};

// Writes a value the way GetDeviceMemoryMap returns it: a dollar sign and eight upper-case digits
// with leading zeros. For example 48 KiB is 49152, or c000 in hexadecimal, which becomes
// "$0000C000".
QString hex8(quint32 v)
{
    return QStringLiteral("$%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

// Points the program at the installation tree the build made.
class InstalledTree : public ::testing::Test
{
protected:
    // The override has to be set before a test body asks for a definition by device name. A failed
    // ASSERT here keeps the test body from running, while TearDown still runs and takes the
    // override back.
    void SetUp() override
    {
        velmora::platform::setProgramDirOverride(QStringLiteral(VELMORA_INSTALL_TREE));
        const QStringList defs = QDir(QStringLiteral(VELMORA_INSTALL_TREE "/McuDefs"))
                                     .entryList({QStringLiteral("*.def")}, QDir::Files);
        ASSERT_FALSE(defs.isEmpty()) << "no device definitions in " VELMORA_INSTALL_TREE
                                        "/McuDefs: build the velmora_data target first";
        // Drops the four characters of ".def", so "LPC1313.def" gives the device name "LPC1313".
        for (const QString &f : defs)
            m_files << f.chopped(4);
    }
    void TearDown() override { velmora::platform::setProgramDirOverride(QString()); }

    // Device names taken from the files that are really there, which makes them the reference for
    // the lists checked below. Each test gets its own fixture object, so sorting this list in one
    // test does not reach another.
    QStringList m_files;
};

// Joins the names of one group in the order of declaration, so a comparison notices a missing, an
// additional and a moved register alike.
QString declarationsOf(const std::vector<TRegisterDeclaration> &regs, const QString &group)
{
    QStringList names;
    for (const TRegisterDeclaration &r : regs)
        if (r.Group == group)
            names << r.Name;
    return names.join(QLatin1Char(' '));
}

// Compares the whole group name: a device with "UART3" does not thereby have "UART".
bool hasGroup(const std::vector<TRegisterDeclaration> &regs, const QString &group)
{
    return std::any_of(regs.begin(), regs.end(), [&](const TRegisterDeclaration &r) { return r.Group == group; });
}

// The looser form of hasGroup, for blocks that are numbered or carry an addition, such as "GPIO0"
// for the prefix "GPIO".
bool hasGroupStarting(const std::vector<TRegisterDeclaration> &regs, const QString &prefix)
{
    return std::any_of(regs.begin(), regs.end(),
                       [&](const TRegisterDeclaration &r) { return r.Group.startsWith(prefix); });
}

} // namespace

// Goes through the table rather than the files, so that a device without a definition fails by
// name. The comparison at the end covers the other direction, a file without a row.
TEST_F(InstalledTree, EveryDeviceHasItsDefinitionWithTheAgreedMemoryMap)
{
    QStringList expected;
    for (const MemoryRow &row : memoryTable) {
        const QString device = QString::fromLatin1(row.device);
        expected << device;
        SCOPED_TRACE(row.device);
        const TDeviceDefinition def = LoadDeviceDefinition(device);
        // The name stored inside the definition must agree with the name it was found by, which
        // catches a file copied from another device and not adapted.
        EXPECT_EQ(def.DeviceName, device);
        EXPECT_FALSE(def.DeviceID.isEmpty());
        EXPECT_TRUE(def.DatasheetAddress.startsWith(QLatin1String("https://")));
        EXPECT_FALSE(def.CompilerDirectives.isEmpty());
        // Declared afresh for each row. GetDeviceMemoryMap leaves its outputs alone when there is
        // no definition, so values kept from the previous device could otherwise pass for this
        // one.
        QString romStart, romSize, ramStart, ramSize;
        GetDeviceMemoryMap(device, romStart, romSize, ramStart, ramSize);
        EXPECT_EQ(romStart, hex8(row.flashBase));
        // For LPC1519, 256 KiB of flash gives 262144, or "$00040000", and its 36 KiB of RAM gives
        // "$00009000".
        EXPECT_EQ(romSize, hex8(row.flashKiB * 1024));
        EXPECT_EQ(ramStart, hex8(row.ramBase));
        EXPECT_EQ(ramSize, hex8(row.ramKiB * 1024));
    }
    // Both lists are sorted because the table is ordered by family and the directory listing is
    // not.
    m_files.sort();
    expected.sort();
    EXPECT_EQ(m_files, expected) << "definition files and supported devices differ";
}

// Checks each definition twice: first the raw lines, for the form of the filters, then the
// declarations that remain for the device itself. The raw pass is needed because the reader
// accepts nested and stray filter lines without complaint.
TEST_F(InstalledTree, RegisterListsParseCleanlyForTheirDevice)
{
    // Both patterns are anchored at each end, so they must cover the whole text: a lower-case
    // letter in a name or an address with fewer than eight digits fails.
    static const QRegularExpression name(QStringLiteral("^[A-Z][A-Z0-9_]*$"));
    static const QRegularExpression address(QStringLiteral("^\\$[0-9A-F]{8}$"));
    const QSet<QString> devices(m_files.begin(), m_files.end());
    for (const QString &device : m_files) {
        SCOPED_TRACE(device.toStdString());
        const TDeviceDefinition def = LoadDeviceDefinition(device);

        // Filters name real devices and each is closed before the next one.
        bool open = false;
        for (const QString &line : def.RegisterDefinition) {
            if (line.contains(QLatin1String("//IFDEF ")) || line.contains(QLatin1String("//IFNDEF "))) {
                // Filters may not be nested because the reader ends a skipped stretch at the first
                // //ENDIF it meets, whichever filter that line was meant for.
                EXPECT_FALSE(open) << "nested filter: " << line.toStdString();
                open = true;
                // Takes what follows the first blank, so "//IFDEF LPC1768, LPC1769" gives two
                // items, the second with a blank in front that is trimmed off. The lookup respects
                // case, so a filter must spell a device as its file does.
                const QString list = line.mid(line.indexOf(QLatin1Char(' ')) + 1);
                for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    EXPECT_TRUE(devices.contains(item.trimmed())) << "unknown device in " << line.toStdString();
            } else if (line.contains(QLatin1String("//ENDIF"))) {
                EXPECT_TRUE(open) << "//ENDIF without a filter";
                open = false;
            }
        }
        EXPECT_FALSE(open) << "filter not closed";

        // The filters are applied for this device first, so the uniqueness checks below hold per
        // device. Two variants of a register in blocks for different devices may share a name or
        // an address.
        const std::vector<TRegisterDeclaration> regs = ReadRegisterDeclarations(def.RegisterDefinition, device);
        ASSERT_GT(regs.size(), 100u);
        QSet<QString> names, addresses;
        for (const TRegisterDeclaration &r : regs) {
            SCOPED_TRACE(r.Name.toStdString());
            EXPECT_TRUE(name.match(r.Name).hasMatch());
            EXPECT_TRUE(address.match(r.Address).hasMatch()) << r.Address.toStdString();
            // The last digit is enough, because 16 is itself a multiple of 4: $40004004 ends in 4
            // and passes, an address ending in 2 leaves a remainder of 2.
            EXPECT_EQ(r.Address.right(1).toUInt(nullptr, 16) % 4, 0u) << "not word aligned";
            // The viewer can show registers without a heading, but shipped definitions must put
            // each one into a group.
            EXPECT_FALSE(r.Group.isEmpty());
            // The lookups come before the insertions below; the other way round each register
            // would find itself.
            EXPECT_FALSE(names.contains(r.Name)) << "declared twice";
            EXPECT_FALSE(addresses.contains(r.Address)) << "address declared twice";
            names << r.Name;
            addresses << r.Address;
        }
        for (const char *group : {"SysTick", "NVIC", "SCB", "Watchdog"})
            EXPECT_TRUE(hasGroup(regs, QString::fromLatin1(group))) << group;
        // Every family's clock block, pins, serial ports, timers and converter.
        for (const char *prefix : {"System Control", "GPIO|PIO", "UART|USART", "SPI|SSP", "I2C|TWI",
                                   "CT|TIMER|TC|SCT|Multi-rate", "ADC"}) {
            // Each entry lists alternative prefixes, of which one has to occur. "GPIO|PIO" is met
            // by "GPIO0" on an LPC1768 and by "PIOC" on an ATSAM3S4C.
            const QStringList alternatives = QString::fromLatin1(prefix).split(QLatin1Char('|'));
            EXPECT_TRUE(std::any_of(alternatives.begin(), alternatives.end(),
                                    [&](const QString &p) { return hasGroupStarting(regs, p); }))
                << prefix;
        }
        EXPECT_TRUE(names.contains(QStringLiteral("SYST_CSR")) && names.contains(QStringLiteral("SCB_VTOR")));
    }
}

// Members of one family differ in their blocks, so the cases pair a device that has a block with a
// relative that lacks it. The negative cases are what would notice a filter that lets too much
// through.
TEST_F(InstalledTree, PartsOfAFamilyGetTheBlocksTheyHave)
{
    struct Case {
        const char *device;
        const char *group;
        bool present;
    };
    // For example PIOC is there for ATSAM3S4C but not for ATSAM3S4B, and PIOF for ATSAM3X8H but
    // not for ATSAM3X8E. The names are compared whole, so they must match the headings exactly,
    // additions such as "(small)" included.
    const Case cases[] = {
        {"LPC1313", "SSP1", true},   {"LPC1343", "SSP1", true},   {"LPC1311", "SSP1", false},
        {"LPC1342", "SSP1", false},  {"LPC1347", "SSP1", true},   {"LPC1315", "USART", true},
        {"LPC1311", "UART", true},   {"LPC1769", "UART3", true},  {"LPC1788", "UART4", true},
        {"LPC1768", "UART4", false}, {"LPC1549", "SCT3 (small)", true},
        {"ATSAM3S4C", "PIOC", true}, {"ATSAM3S4B", "PIOC", false}, {"ATSAM3S1A", "PIOC", false},
        {"ATSAM3X8E", "PIOD", true}, {"ATSAM3X8E", "USART3", true}, {"ATSAM3X8C", "PIOD", false},
        {"ATSAM3X8C", "USART3", false}, {"ATSAM3A8C", "PIOC", false}, {"ATSAM3X8H", "PIOF", true},
        {"ATSAM3X8E", "PIOF", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.group);
        const QString device = QString::fromLatin1(c.device);
        const auto regs = ReadRegisterDeclarations(LoadDeviceDefinition(device).RegisterDefinition, device);
        EXPECT_EQ(hasGroup(regs, QString::fromLatin1(c.group)), c.present);
    }
    // Spot checks of addresses users look up most.
    const auto lpc1768 = ReadRegisterDeclarations(LoadDeviceDefinition(QStringLiteral("LPC1768")).RegisterDefinition,
                                                  QStringLiteral("LPC1768"));
    // Fixes the order as well as the names, since the registers are joined in the order the
    // definition declares them.
    EXPECT_EQ(declarationsOf(lpc1768, QStringLiteral("GPIO0")),
              QStringLiteral("FIO0_DIR FIO0_MASK FIO0_PIN FIO0_SET FIO0_CLR"));
    std::map<QString, QString> at;
    for (const TRegisterDeclaration &r : lpc1768)
        at[r.Name] = r.Address;
    // Indexing the map with an unknown name yields an empty string, so a register that is gone
    // shows up as a failed comparison.
    EXPECT_EQ(at[QStringLiteral("FIO0_DIR")], QStringLiteral("$2009C000"));
    EXPECT_EQ(at[QStringLiteral("SC_PLL0CON")], QStringLiteral("$400FC080"));
    EXPECT_EQ(at[QStringLiteral("SYST_RVR")], QStringLiteral("$E000E014"));
}

// Ties three sources together: the definition files, the target list and the wizard's list. The
// first two are compared as sorted lists, while the wizard must also keep the order of the
// targets.
TEST_F(InstalledTree, TargetAndWizardListsNameTheShippedDevices)
{
    const QStringList targets = GetTargetDevices().split(QLatin1Char(','));
    // Sorts a copy, because the original order is needed for the comparison with the wizard at the
    // end.
    QStringList sortedTargets = targets;
    sortedTargets.sort();
    EXPECT_EQ(sortedTargets, [&] { QStringList f = m_files; f.sort(); return f; }());

    // Every target line is followed by its controller unit.
    const std::optional<QString> units = velmora::core::ReadResourceText(QStringLiteral("TARGETUNITS"));
    ASSERT_TRUE(units);
    // Splitting at CR LF leaves no carriage return on the unit names, which are then looked up
    // exactly.
    const QStringList lines = units->split(QStringLiteral("\r\n"));
    const QSet<QString> controllerUnits = {QStringLiteral("lpc13xx"), QStringLiteral("lpc13uxx"),
                                           QStringLiteral("lpc15xx"), QStringLiteral("lpc1768"),
                                           QStringLiteral("lpc178x"), QStringLiteral("sam3s"),
                                           QStringLiteral("sam3x8e")};
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1Char('[')))
            continue;
        // Guards the access to the following line; a bracketed name on the very last line would
        // otherwise read past the end of the list.
        ASSERT_LT(i + 1, lines.size());
        EXPECT_TRUE(controllerUnits.contains(lines[i + 1])) << lines[i].toStdString() << " " << lines[i + 1].toStdString();
    }

    // The wizard offers each device once, with its sizes.
    const std::optional<QString> wizard = velmora::core::ReadResourceText(QStringLiteral("WIZARDLIST"));
    ASSERT_TRUE(wizard);
    velmora::core::TStreamIniFile ini(*wizard);
    // Follows the wizard's own path: VENDORS lists the vendors, VENDORSFAMILIES gives the families
    // of each, FAMILIES the devices of each family, and every device has a section of its own. A
    // missing key reads as an empty string, which still splits into one empty item, so the gap
    // ends up in the list and fails the comparison.
    QStringList offered;
    for (const QString &vendor : ini.ReadString(QStringLiteral("VENDORS"), QStringLiteral("Value"), QString())
                                     .split(QLatin1Char(','))) {
        for (const QString &family : ini.ReadString(QStringLiteral("VENDORSFAMILIES"), vendor, QString())
                                         .split(QLatin1Char(','))) {
            for (const QString &device : ini.ReadString(QStringLiteral("FAMILIES"), family, QString())
                                             .split(QLatin1Char(','))) {
                offered << device;
                EXPECT_FALSE(ini.ReadString(device, QStringLiteral("Flash"), QString()).isEmpty()) << device.toStdString();
                EXPECT_FALSE(ini.ReadString(device, QStringLiteral("Ram"), QString()).isEmpty()) << device.toStdString();
            }
        }
    }
    // The targets hold each device once, so a device offered twice, left out or moved makes the
    // lists differ.
    EXPECT_EQ(offered, targets);
}
