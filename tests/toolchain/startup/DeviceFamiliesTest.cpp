// What every family gives every shipped device: routines, a start-up
// template, a configuration file that reads back, and a start-up unit that
// is generated from the defaults and refused for damaged values.

#include "tests/support/TestSupport.h"
#include "tests/toolchain/startup/StartupTestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/DeviceFamilies.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

std::string s(const QString &text) { return text.toStdString(); }

// Climbs two levels from the test data folder. cleanPath folds the dots as text without looking at
// the disk, so a wrong path shows up only where the caller opens or lists it.
QString repositoryFile(const QString &relative)
{
    return QDir::cleanPath(test::dataPath(QStringLiteral("../../") + relative));
}

// The devices the installation lists: one definition source per device.
QStringList shippedDevices()
{
    QStringList devices;
    // QDir gives an empty list for a folder that does not exist, so a wrong path looks like an
    // installation without devices. The count in the test below catches that.
    const QDir dir(repositoryFile(QStringLiteral("data/McuDefs/devices")));
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files))
        devices << QFileInfo(name).completeBaseName();
    return devices;
}

} // namespace

TEST(DeviceFamilies, EveryShippedDeviceHasItsFamilyAndTemplate)
{
    const QStringList devices = shippedDevices();
    // An exact count, since a shorter list would let the loop pass with devices unchecked. Adding
    // or removing a definition source means changing this number.
    ASSERT_EQ(devices.size(), 53);
    for (const QString &device : devices) {
        SCOPED_TRACE(s(device));
        test::TempInstallTree tree;
        TDeviceStartupProperties p;
        p.Crystal.Value = QStringLiteral("12000000");
        p.SelectFamily(device);
        // ASSERT ends the whole test here, not just this device: some of these handlers are called
        // further down, and the template name completes a path.
        ASSERT_TRUE(p.BuildPages && p.ComputeInfo && p.GetPeripheralClock && p.GenerateStartupCode);
        ASSERT_FALSE(p.StartupResource.isEmpty());
        const QString templateFile = repositoryFile(QStringLiteral("data/resources/text/") + p.StartupResource);
        ASSERT_TRUE(QFileInfo(templateFile).isFile()) << s(p.StartupResource);
        const QString text = QString::fromLatin1(test::readFile(templateFile));
        const QStringList lines = text.split(QLatin1Char('\n'));
        // These two markers must fill a line by themselves, because a list's contains compares
        // whole items: a leading blank or a trailing carriage return would fail. The third marker
        // is searched in the text and may share its line.
        EXPECT_TRUE(lines.contains(QStringLiteral("{%USES%}")));
        EXPECT_TRUE(lines.contains(QStringLiteral("{%LIBRARY_INIT%}")));
        EXPECT_TRUE(text.contains(QStringLiteral("{%SYSTEM_INITIALIZATION%}")));

        // The defaults compute and give a whole start-up unit.
        p.BuildPages(p);
        EXPECT_NO_THROW(p.ComputeInfo(p));
        const TSysInitProcessResult unit = ProcessSysInitTemplate(text, p);
        EXPECT_EQ(unit.code, 0);
        EXPECT_TRUE(unit.lines.contains(QStringLiteral("  SysCfg;")));
        EXPECT_TRUE(unit.lines.join(QLatin1Char('\n')).contains(QStringLiteral("  SYSCFG_DeviceStartup;")));
        // Disabled pages are checked as well. A field is written inside the element of its XML
        // group, so one with an XML name but no group would have no place in the configuration
        // file.
        for (TFields *page : p.configurationPages()) {
            for (const TField *f : page->Fields) {
                EXPECT_FALSE(f->GroupCaption.isEmpty()) << s(f->Name);
                if (!f->XMLName.isEmpty()) {
                    EXPECT_FALSE(f->XMLGroup.isEmpty()) << s(f->Name);
                }
            }
        }
    }
}

// An installation with the shipped templates of the new families, and a
// project folder.
class FamilyProjectFiles : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    QTemporaryDir projectDir;
    // Just a path: App.kvproj itself is not created here, but its folder and base name decide
    // where App.cfg and App.sysinit are found.
    QString project;

    void SetUp() override
    {
        QList<QPair<QString, QByteArray>> resources;
        for (const char *name : {"STARTUP_LPC13U00", "STARTUP_LPC1500", "STARTUP_ATSAM3SXB",
                                 "STARTUP_ATSAM3XXE", "STARTUP_ATSAM3AXC"})
            resources.append({QLatin1String(name), test::zlibStream(test::shippedStartupTemplate(name))});
        test::writeResourceLibrary(tree.path(), resources);
        project = projectDir.filePath(QStringLiteral("App.kvproj"));
    }

    QString cfgText() const
    {
        return QString::fromLatin1(test::readFile(projectDir.filePath(QStringLiteral("App.cfg"))));
    }
};

// Every saved field set away from its default (a valid entry, a number in
// range) reads back unchanged, in the elements the families name.
TEST_F(FamilyProjectFiles, ConfigurationFileReadsBackEveryValue)
{
    struct Case {
        const char *device;
        // These hold the values after the shift below, not the defaults, so changing a family
        // default changes its row. A list index shifted from 0 appears as 1, one shifted from the
        // last entry as 0.
        std::vector<const char *> elements; // lines the file holds
    } cases[] = {
        {"LPC1347",
         {"<PLL>", "<Source Value=\"0\"/>", "<MAIN_CLK_SOURCE Value=\"0\"/>", "<PCLK_SSP1 Divider=\"1\"/>",
          "<PCLK_WDT Divider=\"1\"/>", "<FLASH_ACCEL>", "<Timing Value=\"1\"/>"}},
        {"LPC1549", {"<CLK_DIVIDER Value=\"2\"/>", "<PCLK_UART Divider=\"1\"/>", "<OSC_RANGE Value=\"1\"/>"}},
        {"ATSAM3S4B",
         {"<LockCount Value=\"29\"/>", "<WDT Disabled=\"0\"/>", "<EFC0>", "<FWS Value=\"4\"/>", "<IRCOSC Value=\"0\"/>"}},
        {"ATSAM3X8E", {"<WDT Disabled=\"0\"/>", "<EFC1>", "<FAM Value=\"1\"/>", "<CLK_SOURCE Value=\"3\"/>"}},
        {"ATSAM3A4C", {"<EFC1>", "<Multiplier Value=\"14\"/>", "<Divider Value=\"2\"/>"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.device);
        TARMPlatform saved;
        saved.SelectDevice(k.device);
        saved.Properties().Crystal.Value = QStringLiteral("14745600");
        // Runs on over all pages, which gives every address field its own value: if it is the
        // twelfth field it becomes $00000012, so mixed-up fields are noticed.
        int n = 0;
        for (TFields *page : saved.Properties().configurationPages()) {
            for (TField *f : page->Fields) {
                ++n;
                // Lists wrap round: with three entries, index 2 becomes (2 + 1) % 3 = 0. An
                // integer list stores the entry's text, so its position is looked up first. A spin
                // field at its maximum drops to its minimum. A field with a single possible value
                // would keep its default and fail the check after loading.
                if (f->Kind == fkComboStr)
                    f->Value = QString::number((f->Value.toInt() + 1) % f->DisplayItems.size());
                else if (f->Kind == fkComboInt)
                    f->Value = f->DisplayItems[(f->DisplayItems.indexOf(f->Value) + 1) % f->DisplayItems.size()];
                else if (f->Kind == fkSpin)
                    f->Value = QString::number(f->Value.toInt() < f->MaxValue ? f->Value.toInt() + 1 : f->MinValue);
                else if (f->Kind == fkValue)
                    f->Value = QStringLiteral("$%1").arg(n, 8, 10, QLatin1Char('0'));
            }
        }
        saved.SaveConfigFile(project, {});
        const QString text = cfgText();
        for (const char *element : k.elements)
            EXPECT_TRUE(text.contains(QLatin1String(element))) << element << "\n" << s(text);

        // A second platform starts from the defaults, so a shifted value found in it must come
        // from the file. The device is selected first because its family creates the fields that
        // loading fills.
        TARMPlatform loaded;
        loaded.SelectDevice(k.device);
        loaded.LoadConfigFile(project);
        EXPECT_EQ(loaded.Properties().Crystal.Value, "14745600");
        const QList<TFields *> a = saved.Properties().configurationPages();
        const QList<TFields *> b = loaded.Properties().configurationPages();
        for (int i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i]->Fields.size(), b[i]->Fields.size());
            for (int j = 0; j < a[i]->Fields.size(); ++j) {
                const TField *x = a[i]->Fields[j];
                const TField *y = b[i]->Fields[j];
                if (x->Kind != fkCalc && x->Kind != fkButton) {
                    // Proves that the shift worked: a value left at its default would match after
                    // loading even if it had never been saved.
                    EXPECT_NE(x->Value, x->DefaultValue) << s(x->Name);
                    EXPECT_EQ(y->Value, x->Value) << s(x->Name);
                }
                EXPECT_EQ(y->EditValue, y->Value) << s(x->Name);
            }
        }
    }
}

// A damaged value never gives half a start-up unit: code 21 and the earlier
// file left as it was.
TEST_F(FamilyProjectFiles, DamagedValuesStopTheStartupUnit)
{
    struct Case {
        const char *device;
        const char *field; // "" for the crystal
        const char *value;
    } cases[] = {
        {"LPC1347", "", "12 MHz"},      {"LPC1347", "PLLDIV", "3x"},   {"LPC1347", "_PCLK_UART0", "12"},
        {"LPC1549", "CLKDIV", "one"},   {"LPC1549", "MAINCLKSRC", "9"}, {"ATSAM3S4B", "PLLMUL", ""},
        {"ATSAM3X8E", "", "12 MHz"},    {"ATSAM3X8E", "EFC1_FWS", "x"}, {"ATSAM3A4C", "CLKDIV", "8"},
    };
    const QString sysinit = projectDir.filePath(QStringLiteral("App.sysinit"));
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.device) + " " + k.field);
        TARMPlatform platform;
        platform.SelectDevice(k.device);
        // Generates from the undamaged defaults first, so that there is an earlier file whose
        // survival can be checked.
        ASSERT_EQ(platform.GenerateSysInit(project).code, 0);
        const QByteArray good = test::readFile(sysinit);
        EXPECT_TRUE(good.contains("  SYSCFG_DeviceStartup;"));
        // An empty name chooses the crystal, which is held outside the pages. Otherwise the main
        // clock page is searched first, and the loop tries the pages in turn only while nothing
        // has been found.
        TField *f = *k.field ? TDeviceStartupProperties::FindField(platform.Properties().MainClockPage, k.field)
                             : &platform.Properties().Crystal;
        for (TFields *page : platform.Properties().configurationPages())
            if (!f)
                f = TDeviceStartupProperties::FindField(*page, k.field);
        ASSERT_NE(f, nullptr);
        // Only Value is damaged while EditValue keeps its text, so the refusal shows that
        // generation works from the committed value.
        f->Value = QLatin1String(k.value);
        EXPECT_EQ(platform.GenerateSysInit(project).code, 21);
        EXPECT_EQ(test::readFile(sysinit), good);
    }
}
