/*
 * Proves with the real GNU binutils that a generated linker script works: the script is written
 * for a fixed memory layout, a small assembly file is assembled and linked with it, and the
 * addresses are read back with nm and objdump. The tools run in one temporary folder and pass
 * files to each other by relative name, so each step needs the one before it to have succeeded.
 */
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

struct ToolRun
{
    // Stays -1 when the program cannot be started, runs past the time limit or crashes, so a check
    // for 0 catches those cases too.
    int exitCode = -1;
    QString output;
};

// Runs a program to its end in the given folder, waiting up to 60 seconds, and returns its exit
// code with everything it printed.
ToolRun run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // Error output is merged in, so linker warnings show up in the result and can be tested for.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun result;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

// Start code, code, read-only data, initialised and zeroed data, both in plain
// sections (".text") and in sections named the way the compiler names them
// (".text.n_<name>"): the script's patterns must place both kinds.
const char *const kStartup = R"(
    .syntax unified
    .cpu cortex-m3
    .thumb
    .section .init.interrupt_vectors, "ax"
    .global _START
    .type _START, %function
_START:
    ldr r0, =_stack_top
    mov sp, r0
    ldr r1, =counter
    ldr r2, =buffer
    ldr r3, =message
    bl helper
    bl plain
    ldr r1, =plaindata
    b .
    .section .text.n_helper, "ax"
    .type helper, %function
    .global helper
helper:
    bx lr
    .section .text, "ax"
    .global plain
    .type plain, %function
plain:
    bx lr
    .section .data, "aw"
    .global plaindata
plaindata:
    .word 7
    .section .rodata.n_message, "a"
message:
    .asciz "velmora"
    .section .data.n_counter, "aw"
    .global counter
counter:
    .word 5
    .section .bss.n_buffer, "aw", %nobits
    .global buffer
buffer:
    .space 64
)";

// The value of a symbol in nm's output ("10008000 A _stack_top").
QString symbolValue(const QString &nmOutput, const QString &symbol)
{
    for (const QString &line : nmOutput.split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        // Undefined symbols have no address column and so fewer than three parts, which skips
        // them. Upper case makes the hex digits comparable with the expected text; a symbol that
        // is not found gives an empty string.
        if (parts.size() == 3 && parts[2] == symbol)
            return parts[0].toUpper();
    }
    return QString();
}

} // namespace

TEST(LinkerScriptWithBinutils, TheGeneratedScriptLinksAnObject)
{
    const QString as = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-as"));
    const QString ld = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-ld"));
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-nm"));
    const QString objdump = QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-objdump"));
    ASSERT_FALSE(as.isEmpty() || ld.isEmpty() || nm.isEmpty() || objdump.isEmpty())
        << "binutils-arm-none-eabi is not installed";

    test::TempInstallTree tree;
    QTemporaryDir dir;
    TARMPlatform platform;
    platform.SelectDevice(QStringLiteral("LPC1768"));
    // 512 KB of flash at 0 and 32 KB of RAM at 0x10000000, written with the $ prefix for hex. The
    // addresses expected below follow from these: the stack top is the end of RAM, 0x10000000 +
    // 0x8000 = 0x10008000.
    const char *values[][2] = {{"IROM0_START", "$00000000"}, {"IROM0_SIZE", "$00080000"},
                               {"IRAM0_START", "$10000000"}, {"IRAM0_SIZE", "$00008000"}};
    for (const auto &[name, value] : values)
        TDeviceStartupProperties::FindField(platform.Properties().MemoryPage, QLatin1String(name))
            ->Value = QLatin1String(value);
    const QString project = dir.filePath(QStringLiteral("Blink.kvproj"));
    ASSERT_EQ(platform.GenerateLinkerScript(project).code, 0);

    test::writeFile(dir.filePath(QStringLiteral("start.s")), kStartup);
    ToolRun assembled = run(as, {QStringLiteral("-o"), QStringLiteral("start.o"), QStringLiteral("start.s")},
                        dir.path());
    ASSERT_EQ(assembled.exitCode, 0) << assembled.output.toStdString();
    // --gc-sections drops sections nothing refers to. The start code therefore loads the address
    // of, or calls, each symbol it defines elsewhere, which keeps their sections in the result.
    ToolRun linked = run(ld, {QStringLiteral("-g"), QStringLiteral("--gc-sections"), QStringLiteral("-T"),
                          QStringLiteral("Blink.ld"), QStringLiteral("-o"), QStringLiteral("Blink.elf"),
                          QStringLiteral("start.o")},
                     dir.path());
    ASSERT_EQ(linked.exitCode, 0) << linked.output.toStdString();
    // The linker can warn and still exit with 0, so its output has to be empty as well.
    EXPECT_TRUE(linked.output.trimmed().isEmpty()) << linked.output.toStdString();

    const ToolRun symbols = run(nm, {QStringLiteral("Blink.elf")}, dir.path());
    ASSERT_EQ(symbols.exitCode, 0);
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("_stack_top")), QStringLiteral("10008000"));
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("_START")), QStringLiteral("00000000"));
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("_text_start")), QStringLiteral("00000000"));
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("_data")), QStringLiteral("10000000"));
    // Two initialised words, counter and plaindata, take 8 bytes from the start of RAM.
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("_edata")), QStringLiteral("10000008"));
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("_bss_start")), QStringLiteral("10000008"));
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("buffer")), QStringLiteral("10000008"));
    // The 64 bytes of buffer follow at once: 0x10000008 + 0x40 = 0x10000048.
    EXPECT_EQ(symbolValue(symbols.output, QStringLiteral("_bss_end")), QStringLiteral("10000048"));
    // Plain and suffixed sections alike lie between the section markers.
    auto value = [&](const char *name) {
        return symbolValue(symbols.output, QLatin1String(name)).toUInt(nullptr, 16);
    };
    for (const char *code : {"_START", "helper", "plain"}) {
        EXPECT_GE(value(code), value("_text_start")) << code;
        EXPECT_LT(value(code), value("_etext")) << code;
    }
    for (const char *data : {"counter", "plaindata"}) {
        EXPECT_GE(value(data), value("_data")) << data;
        EXPECT_LT(value(data), value("_edata")) << data;
    }
    // These two have no fixed address to compare with, so the check is that the script defines
    // them.
    for (const char *name : {"_etext", "_end"})
        EXPECT_FALSE(symbolValue(symbols.output, QLatin1String(name)).isEmpty()) << name;

    // The initialised data is loaded in flash, right after the code.
    const ToolRun headers = run(objdump, {QStringLiteral("-h"), QStringLiteral("Blink.elf")}, dir.path());
    ASSERT_EQ(headers.exitCode, 0);
    bool sawData = false;
    for (const QString &line : headers.output.split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        // Columns of objdump -h are index, name, size, run address (VMA), load address (LMA), file
        // offset and alignment. The load address must equal _etext, while the run address is in
        // RAM.
        if (parts.size() >= 6 && parts[1] == QLatin1String(".data")) {
            sawData = true;
            EXPECT_EQ(parts[3].toUpper(), QStringLiteral("10000000")); // VMA
            EXPECT_EQ(parts[4].toUpper(), symbolValue(symbols.output, QStringLiteral("_etext")))
                << "LMA";
        }
    }
    // Without this the test would pass when no .data row was found, as the checks in the loop
    // would not run.
    EXPECT_TRUE(sawData) << headers.output.toStdString();
}
