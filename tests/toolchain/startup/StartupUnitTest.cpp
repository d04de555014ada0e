/*
 * Checks how a SysInit unit is made from a template: first the placeholder replacement on plain
 * text, then the way from a packed resource library to the .sysinit file beside the project. Both
 * report a code, with 0 for success; the tests pin 10 for a device without a family, 11 for an
 * unreadable template, 20 for a uses placeholder with no line after it and 21 for a failed
 * initialisation step. A resource library has to be written before generation can succeed.
 */
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/data/ResourceLibrary.h"
#include "core/xml/XMLParser.h"
#include "tests/support/TestSupport.h"
#include "tests/toolchain/startup/StartupTestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

QString joinCrLf(const QStringList &lines) { return lines.join(QStringLiteral("\r\n")); }

} // namespace

TEST(SysInitTemplate, PlaceholdersAreReplaced)
{
    TDeviceStartupProperties p;
    p.GenerateStartupCode = [](TDeviceStartupProperties &) {
        return QStringLiteral("  A;\r\n  B;");
    };
    // Expected lines are list entries, not text lines: the generated code stays one entry with a
    // CRLF inside. In the first case the placeholder and the line after it, two template lines,
    // become three entries: "uses", the unit name and an empty line. The CRLF that ends a template
    // adds no empty entry, which is why a uses placeholder before it counts as the last line and
    // gives 20.
    struct Case {
        const char *name;
        const char *templateText;
        quint8 code;
        QStringList lines;
    } cases[] = {
        {"uses clause takes the line after it",
         "unit X;\r\n{%USES%}\r\n// dropped\r\nbegin\r\n", 0,
         {"unit X;", "uses", "  SysCfg;", "", "begin"}},
        {"text around the initialisation placeholder goes with it",
         "begin\r\n  pre {%SYSTEM_INITIALIZATION%} post\r\nend.\r\n", 0,
         {"begin", "  A;\r\n  B;", "end."}},
        {"library placeholders vanish, the next line is still examined",
         "{%LIBRARY_INIT%}\r\n{%LIBRARY_INIT%}\r\n{%SYSTEM_INITIALIZATION%}\r\n{%LIBRARY_INIT%}\r\n"
         "{%USES%}\r\nx\r\n{%LIBRARY_INIT%}\r\n",
         0, {"  A;\r\n  B;", "uses", "  SysCfg;", ""}},
        {"a placeholder matched exactly only", " {%USES%}\r\n{%LIBRARY_INIT%} \r\n", 0,
         {" {%USES%}", "{%LIBRARY_INIT%} "}},
        {"uses placeholder on the last line", "unit X;\r\n{%USES%}\r\n", 20, {}},
        {"lone line feeds split lines too", "a\nb\rc", 0, {"a", "b", "c"}},
        {"empty template", "", 0, {}},
    };
    for (const Case &c : cases) {
        TSysInitProcessResult r = ProcessSysInitTemplate(QString::fromLatin1(c.templateText), p);
        EXPECT_EQ(r.code, c.code) << c.name;
        // Lines are compared on success only, so the empty list of the code 20 case claims nothing
        // about what a failure leaves behind.
        if (c.code == 0) {
            EXPECT_EQ(r.lines, c.lines) << c.name;
        }
    }

    // The family routine failing, or missing, fails the initialisation step.
    p.GenerateStartupCode = [](TDeviceStartupProperties &) -> QString {
        throw core::EListError(QStringLiteral("List index out of bounds (5)"));
    };
    EXPECT_EQ(ProcessSysInitTemplate(QStringLiteral("{%SYSTEM_INITIALIZATION%}"), p).code, 21);
    p.GenerateStartupCode = nullptr;
    EXPECT_EQ(ProcessSysInitTemplate(QStringLiteral("{%SYSTEM_INITIALIZATION%}"), p).code, 21);
    // The routine is still unset here: without its placeholder it is not needed, and the result is
    // 0.
    EXPECT_EQ(ProcessSysInitTemplate(QStringLiteral("no placeholder"), p).code, 0);
}

// Sets up an installation tree, a project folder and a platform with LPC1768 selected. The project
// file itself is not created; its path just tells GenerateSysInit where to put the result,
// Blink.kvproj giving Blink.sysinit.
class GenerateSysInitTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    QTemporaryDir projectDir;
    QString project;
    QString sysinit;
    TARMPlatform platform;

    void SetUp() override
    {
        project = projectDir.filePath(QStringLiteral("Blink.kvproj"));
        sysinit = projectDir.filePath(QStringLiteral("Blink.sysinit"));
        platform.SelectDevice(QStringLiteral("LPC1768"));
    }

    void keepEarlierFile() { test::writeFile(sysinit, "earlier"); }
    QByteArray written() const { return test::readFile(sysinit); }
};

TEST_F(GenerateSysInitTest, WritesTheProcessedTemplateBetweenTheHeaderLines)
{
    const QByteArray templateText = test::shippedStartupTemplate(QStringLiteral("STARTUP_LPC1760"));
    test::writeResourceLibrary(tree.path(), {{"STARTUP_LPC1760", test::zlibStream(templateText)}});
    // With a file already in place, the test also shows that a successful run replaces it.
    keepEarlierFile();
    core::TGenerationStatus status = platform.GenerateSysInit(project);
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(status.libraryName.isEmpty());

    const QString text = QString::fromLatin1(written());
    // This has to hold before going on, because the next line cuts the last two characters as the
    // final CRLF; otherwise split would add an empty entry after #END.
    ASSERT_TRUE(text.endsWith(QStringLiteral("#END\r\n")));
    QStringList lines = text.left(text.size() - 2).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(core::HasSysInitHeader(lines));
    core::StripSysInitHeader(lines);
    const TSysInitProcessResult expected = ProcessSysInitTemplate(
        QString::fromLatin1(templateText), platform.Properties());
    // Compared as joined text because the split file has one entry per line, while the processed
    // template keeps multi-line generated code in one entry.
    EXPECT_EQ(joinCrLf(lines), joinCrLf(expected.lines));
    EXPECT_TRUE(text.contains(QStringLiteral("uses\r\n  SysCfg;\r\n\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("begin\r\n  SYSCFG_ConfigureMainOscillator(")));
    EXPECT_FALSE(text.contains(QStringLiteral("{%")));
}

// The template is read again once the resource library changed on disk,
// also when it was read from the earlier one just before.
TEST_F(GenerateSysInitTest, AResourceLibraryChangedOnDiskGivesItsTemplate)
{
    for (const char *body : {"{ first }", "{ second }", "{ first }"}) {
        SCOPED_TRACE(body);
        test::writeResourceLibrary(tree.path(),
                                   {{"STARTUP_LPC1760", test::zlibStream(QByteArray("unit SysInit;\r\n") + body + "\r\n")}});
        // The second round generates from an unchanged library, so the next body replaces one
        // whose template has just been read twice by the same platform.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(platform.GenerateSysInit(project).code, 0);
            EXPECT_TRUE(written().contains(body)) << written().constData();
        }
    }
}

TEST_F(GenerateSysInitTest, FailuresLeaveTheEarlierFileUntouched)
{
    keepEarlierFile();
    // No resource library: nothing to generate from.
    EXPECT_EQ(platform.GenerateSysInit(project).code, 11);
    EXPECT_EQ(written(), "earlier");

    test::writeResourceLibrary(
        tree.path(),
        {{"STARTUP_LPC1760", "this is not a zlib stream"},
         {"STARTUP_LPC1780", test::zlibStream("unit SysInit;\r\n{%USES%}\r\n")},
         {"STARTUP_LPC1300", test::zlibStream("begin\r\n{%SYSTEM_INITIALIZATION%}\r\nend.\r\n")}});
    // The library exists now, but the entry for LPC1768 does not decompress, which gives the same
    // code as no library.
    EXPECT_EQ(platform.GenerateSysInit(project).code, 11);
    EXPECT_EQ(written(), "earlier");

    TARMPlatform lpc1788;
    lpc1788.SelectDevice(QStringLiteral("LPC1788"));
    // LPC1788 takes STARTUP_LPC1780, where the uses placeholder is the last line.
    EXPECT_EQ(lpc1788.GenerateSysInit(project).code, 20);
    EXPECT_EQ(written(), "earlier");

    // A list value past its constants.
    TARMPlatform broken;
    broken.SelectDevice(QStringLiteral("LPC1768"));
    // Points LPC1768 at a readable template with the initialisation placeholder; its own entry
    // would already stop with 11.
    broken.Properties().StartupResource = QStringLiteral("STARTUP_LPC1300");
    TDeviceStartupProperties::FindField(broken.Properties().MainClockPage, QStringLiteral("OSCEN"))
        ->Value = QStringLiteral("7");
    EXPECT_EQ(broken.GenerateSysInit(project).code, 21);
    EXPECT_EQ(written(), "earlier");

    // A device without a family has no template: code 10 with its name,
    // also after a device of a family was selected.
    for (const char *first : {"", "LPC1768"}) {
        TARMPlatform none;
        // The empty name stands for no earlier selection.
        if (*first)
            none.SelectDevice(QLatin1String(first));
        none.SelectDevice(QStringLiteral("STM32F103"));
        const core::TGenerationStatus status = none.GenerateSysInit(project);
        EXPECT_EQ(status.code, 10) << first;
        EXPECT_EQ(status.libraryName, QStringLiteral("STM32F103"));
        EXPECT_EQ(written(), "earlier");
    }
}
