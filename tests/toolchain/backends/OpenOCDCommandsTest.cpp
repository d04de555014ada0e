// OpenOCD's command lines: the family script of each device, the order of
// the configuration arguments, and the commands of each flash operation.
#include "tests/support/TestSupport.h"
#include "toolchain/backends/EmbeddedFlashUtils.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

TEST(OpenOCDCommands, FamilyScriptOfEachDevice)
{
    // Devices of one family share a script, as LPC1768 and LPC1788 do, and ATSAM3X and ATSAM3A
    // parts both use sam3x.cfg. Case is ignored. A bare family name such as LPC17 is no device and
    // gets an empty result, like an unsupported part.
    const struct {
        const char *device;
        const char *script;
    } cases[] = {
        {"LPC1343", "lpc13xx.cfg"}, {"lpc1347", "lpc13xx.cfg"}, {"LPC1549", "lpc15xx.cfg"},
        {"LPC1768", "lpc17xx.cfg"}, {"LPC1788", "lpc17xx.cfg"}, {"ATSAM3S4C", "sam3s.cfg"},
        {"ATSAM3X8E", "sam3x.cfg"}, {"ATSAM3A4C", "sam3x.cfg"}, {"LPC2148", ""},
        {"LPC17", ""},              {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OpenOCDFamilyScript(QLatin1String(c.device)), QLatin1String(c.script)) << c.device;
}

TEST(OpenOCDCommands, ServerAndFlashArguments)
{
    // The flash's start address, then its size, as Pascal hexadecimal texts. The commands need the
    // 0x form without leading zeros: $00040000 becomes 0x40000.
    const TOpenOCDMemory memory{QStringLiteral("$00080000"), QStringLiteral("$00040000")};
    // Differs from the default adapter, so the lists below show that the caller's arguments are
    // used.
    const QStringList adapter = {QStringLiteral("-f"), QStringLiteral("interface/dummy.cfg")};
    EXPECT_EQ(DefaultOpenOCDAdapter(), QStringList({QStringLiteral("-f"), QStringLiteral("interface/cmsis-dap.cfg")}));
    // The order counts, as OpenOCD carries out its arguments from left to right: the adapter comes
    // first, and FLASHSIZE must be set before the family script runs for the script to see it.
    // Each command stays one argument after its "-c", blanks included.
    EXPECT_EQ(OpenOCDConfigArguments(QStringLiteral("ATSAM3X4C"), memory, QStringLiteral("/tree/OpenOCD"), adapter),
              QStringList({QStringLiteral("-f"), QStringLiteral("interface/dummy.cfg"), QStringLiteral("-c"),
                           QStringLiteral("set FLASHSIZE 0x40000"), QStringLiteral("-c"),
                           QStringLiteral("script /tree/OpenOCD/sam3x.cfg"), QStringLiteral("-c"),
                           QStringLiteral("bindto 127.0.0.1")}));
    // Without a family script the whole list is empty; the adapter's arguments are not returned
    // alone.
    EXPECT_TRUE(OpenOCDConfigArguments(QStringLiteral("LPC2148"), memory, QStringLiteral("/t"), adapter).isEmpty());

    test::TempInstallTree tree; // Bin/openocd is missing there
    TToolPlan plan = OpenOCDServerPlan(tree.file(QStringLiteral("Bin/openocd")), QStringLiteral("LPC1768"), memory,
                                       QStringLiteral("/t"), adapter, 3333);
    EXPECT_EQ(plan.error, QStringLiteral("Debugging process error: unable to launch OpenOCD."));
    // The program is missing here as well, yet the error names the device: the configuration is
    // checked before the program.
    plan = OpenOCDServerPlan(tree.file(QStringLiteral("Bin/openocd")), QStringLiteral("LPC2148"), memory,
                             QStringLiteral("/t"), adapter, 3333);
    EXPECT_EQ(plan.error, QStringLiteral("Debugging process error: no OpenOCD configuration for the device LPC2148."));

    // Unlike the server's plan, this one must succeed with a made-up program path.
    plan = OpenOCDFlashPlan(QStringLiteral("/tree/Bin/openocd"), QStringLiteral("ATSAM3X4C"), memory,
                            QStringLiteral("/tree/OpenOCD"), adapter, fkWrite, QStringLiteral("/p/Blink.hex"),
                            QString());
    ASSERT_TRUE(plan.error.isEmpty());
    const QStringList args = plan.command.arguments();
    // No listening port, then each command after its own "-c".
    const qsizetype init = args.indexOf(QStringLiteral("init"));
    // indexOf gives -1 when "init" is missing, and the positions computed below would then mean
    // nothing.
    ASSERT_GT(init, 0);
    // The six arguments before init are the three port commands, each followed by the next
    // command's "-c"; the last "-c" is that of init.
    EXPECT_EQ(args.mid(init - 6, 6),
              QStringList({QStringLiteral("gdb_port disabled"), QStringLiteral("-c"),
                           QStringLiteral("telnet_port disabled"), QStringLiteral("-c"),
                           QStringLiteral("tcl_port disabled"), QStringLiteral("-c")}));
    // Taken up to the end of the list, so nothing may follow shutdown, which makes OpenOCD exit.
    // The reset before it sets the target running again.
    EXPECT_EQ(args.mid(init), QStringList({QStringLiteral("init"), QStringLiteral("-c"), QStringLiteral("halt"),
                                           QStringLiteral("-c"), QStringLiteral("wait_halt"), QStringLiteral("-c"),
                                           QStringLiteral("flash write_image erase /p/Blink.hex 0 ihex"),
                                           QStringLiteral("-c"), QStringLiteral("reset run"), QStringLiteral("-c"),
                                           QStringLiteral("shutdown")}));
    // The text form puts quotes around an argument with blanks, while the list above holds it
    // without them.
    EXPECT_TRUE(plan.command.commandLine().contains(QStringLiteral("-c \"flash write_image erase /p/Blink.hex 0 ihex\"")));

    // A read needs the memory map.
    plan = OpenOCDFlashPlan(QStringLiteral("/b/openocd"), QStringLiteral("LPC1768"), TOpenOCDMemory{},
                            QStringLiteral("/t"), adapter, fkRead, QString(), QStringLiteral("/tmp/d.bin"));
    // The start and length of a read come from the memory map, so an empty one gives an error and
    // no command.
    EXPECT_EQ(plan.error, QStringLiteral("Flashing process error: no memory map for the device LPC1768."));
}

TEST(OpenOCDCommands, FlashOperationCommands)
{
    const TOpenOCDMemory memory{QStringLiteral("$00400000"), QStringLiteral("$00010000")};
    const QString hex = QStringLiteral("/a b/Blink.hex");
    // Each kind fills only the fourth of six commands. The erase loops over all flash banks, so
    // with two of them b takes the values 0 and 1. The read takes start and size from memory:
    // $00400000 and $00010000 become 0x400000 and 0x10000. Write and verify escape the blank in
    // the path.
    const struct {
        int kind;
        const char *command;
    } cases[] = {
        {fkErase, "for {set b 0} {$b < [llength [flash list]]} {incr b} {flash erase_sector $b 0 last}"},
        {fkWrite, "flash write_image erase /a\\ b/Blink.hex 0 ihex"},
        {fkRead, "dump_image /tmp/d.bin 0x400000 0x10000"},
        {fkVerify, "flash verify_image /a\\ b/Blink.hex 0 ihex"},
    };
    for (const auto &c : cases) {
        const QStringList commands = OpenOCDFlashCommands(c.kind, hex, memory, QStringLiteral("/tmp/d.bin"));
        EXPECT_EQ(commands, QStringList({QStringLiteral("init"), QStringLiteral("halt"), QStringLiteral("wait_halt"),
                                         QLatin1String(c.command), QStringLiteral("reset run"),
                                         QStringLiteral("shutdown")}))
            << c.kind;
    }
    // OpenOCD reads its commands as Tcl, where a backslash escapes the next character, so one in a
    // path must be doubled. In C++ notation the expected text has two backslashes.
    EXPECT_EQ(OpenOCDPathWord(QStringLiteral("/p\\q/x.hex")), QStringLiteral("/p\\\\q/x.hex"));
    // Unescaped, Tcl would take [x] as a command to run and put its result into the path.
    EXPECT_EQ(OpenOCDPathWord(QStringLiteral("/p/[x].hex")), QStringLiteral("/p/\\[x\\].hex"));

    // A raw binary holds no addresses, so objcopy would place it at 0; the shift moves it to the
    // flash's start, $00080000, written as 0x80000.
    const TCompilerCommand convert = BinaryToHexCommand(QStringLiteral("/t/Bin/objcopy"), QStringLiteral("/d/f.bin"),
                                                        QStringLiteral("$00080000"), QStringLiteral("/d/f.hex"));
    EXPECT_EQ(convert.arguments(),
              QStringList({QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"), QStringLiteral("ihex"),
                           QStringLiteral("--change-addresses=0x80000"), QStringLiteral("/d/f.bin"),
                           QStringLiteral("/d/f.hex")}));

    // The "Error: " prefix is cut off, so the caller can put its own words before the reason.
    EXPECT_EQ(OpenOCDErrorText("Error: unable to find a matching CMSIS-DAP device"),
              QStringLiteral("unable to find a matching CMSIS-DAP device"));
    // The prefix counts only at the start of the line; an information line that quotes it gives an
    // empty text, which means no error.
    EXPECT_TRUE(OpenOCDErrorText("Info : Error: not at the start").isEmpty());
}
