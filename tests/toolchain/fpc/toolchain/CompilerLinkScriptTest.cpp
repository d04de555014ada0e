// A -k value naming a linker script replaces the compiler's own memory layout
// and sections; other -k values still reach the linker; without -k the image
// is the one the stock compiler makes.

#include "tests/toolchain/CompilerTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::test;
using namespace velmora::test::compiler;

namespace {

class CompilerLinkScript : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project = dir.filePath(QStringLiteral("project"));
        libs = dir.filePath(QStringLiteral("Libs"));
        QDir().mkpath(libs);
        writeFile(project + QStringLiteral("/plain.pas"), readFile(dataPath(QStringLiteral("fpc/plain.pas"))));
        // The script as the IDE writes it: CR LF lines, RAM moved to 0x20000000.
        writeFile(project + QStringLiteral("/moved ram.ld"), readFile(dataPath(QStringLiteral("fpc/moved-ram.ld"))));
        unpackRtl(libs, QStringLiteral("LPC1768"));
    }

    ToolRun build(const QStringList &extra)
    {
        return compileForDevice(QStringLiteral("LPC1768"), libs, project, project + QStringLiteral("/plain.pas"),
                                extra);
    }

    QString elf() const { return project + QStringLiteral("/plain.elf"); }

    QTemporaryDir dir;
    QString project;
    QString libs;
};

TEST_F(CompilerLinkScript, ScriptTakesThePlaceOfTheBuiltInLayout)
{
    ToolRun r = build({});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(symbol(elf(), QStringLiteral("_stack_top")), 0x10008000);
    EXPECT_EQ(sections(elf())[QStringLiteral(".data")].vma, 0x10000000u);

    r = build({QStringLiteral("-k") + project + QStringLiteral("/moved ram.ld")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    // Given to ld as an input of its own as well, the script would redeclare
    // the memory regions.
    EXPECT_FALSE(r.out.contains(QStringLiteral("ld:"))) << r.out.toStdString();
    EXPECT_EQ(symbol(elf(), QStringLiteral("_stack_top")), 0x20010000);
    const auto s = sections(elf());
    EXPECT_EQ(s[QStringLiteral(".data")].vma, 0x20000000u);
    EXPECT_EQ(s[QStringLiteral(".bss")].vma >> 16, 0x2000u);
    EXPECT_EQ(s[QStringLiteral(".text")].vma, 0u);
    // The start-up code copies the initial data from _etext.
    EXPECT_EQ(symbol(elf(), QStringLiteral("_etext")), s[QStringLiteral(".data")].lma);
}

TEST_F(CompilerLinkScript, OtherValuesStillReachTheLinker)
{
    const ToolRun r = build({QStringLiteral("-k--defsym=velmora_mark=0x1234"),
                         QStringLiteral("-k") + project + QStringLiteral("/moved ram.ld")});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_EQ(symbol(elf(), QStringLiteral("velmora_mark")), 0x1234);
    EXPECT_EQ(symbol(elf(), QStringLiteral("_stack_top")), 0x20010000);
}

TEST_F(CompilerLinkScript, WithoutScriptTheImageIsTheStockCompilers)
{
    const QString stock = toolchainWork(QStringLiteral("stock/ppcrossarm"));
    ASSERT_TRUE(QFileInfo::exists(stock)) << stock.toStdString();
    const QStringList modes[] = {{QStringLiteral("-dRELEASE")},
                                 {QStringLiteral("-gs"), QStringLiteral("-gw2"), QStringLiteral("-O-")}};
    for (const QStringList &mode : modes) {
        const ToolRun ours = build(mode);
        ASSERT_EQ(ours.exitCode, 0) << ours.out.toStdString();
        const QByteArray ourImage = readFile(elf());
        QFile::remove(elf());

        QStringList args = {QStringLiteral("-n"), QStringLiteral("-XParm-none-eabi-"), QStringLiteral("-Cparmv7m"),
                            QStringLiteral("-Fu") + libs, QStringLiteral("-Parm"), QStringLiteral("-Tembedded"),
                            QStringLiteral("-WpLPC1768"), QStringLiteral("-dLPC1768"), QStringLiteral("-Sm")};
        args << mode << project + QStringLiteral("/plain.pas");
        const ToolRun theirs = runTool(stock, args, project);
        ASSERT_EQ(theirs.exitCode, 0) << theirs.out.toStdString();
        EXPECT_TRUE(readFile(elf()) == ourImage) << "mode " << mode.join(' ').toStdString();
    }
}

} // namespace
