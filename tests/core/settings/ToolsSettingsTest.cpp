/*
 * Tests the tool list on its way through Tools.xml: the exact bytes written, the reload, and the
 * part the Number element plays in choosing which TOOL_n elements count. Each file lives in a
 * temporary install tree, which SaveTools and LoadTools use because they are called without a
 * path.
 */
#include "core/settings/ToolsSettings.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;
using test::readFile;
using test::writeFile;

TEST(ToolsSettings, ToolsSurviveSaveAndLoadAndAnEmptyShortcutIsABareElement)
{
    test::TempInstallTree tree;
    // The parameters hold quotes in one tool and markup characters in the other, so both need
    // escaping to come back equal.
    const QList<TToolObject> tools = {
        {QStringLiteral("Terminal"), QStringLiteral("/usr/bin/xterm"), QStringLiteral("-e \"%DEVICE_NAME%\""),
         QStringLiteral("Ctrl+Shift+T"), 0},
        {QStringLiteral("Hex view"), QStringLiteral("C:/Tools/hex view.exe"),
         QStringLiteral("%FULL_HEX_FILENAME% <&>"), QString(), 1},
    };
    SaveTools(tools);
    const QByteArray file = readFile(tree.file(QStringLiteral("Tools.xml")));
    EXPECT_TRUE(file.contains("<TOOLS Version=\"1\">\r\n  <Number Value=\"2\"/>\r\n  <TOOL_0>\r\n"
                              "    <Name Value=\"Terminal\"/>\r\n"));
    EXPECT_TRUE(file.contains("  <TOOL_1>\r\n    <Name Value=\"Hex view\"/>\r\n"
                              "    <FullPath Value=\"C:/Tools/hex view.exe\"/>\r\n"
                              "    <Params Value=\"%FULL_HEX_FILENAME% &lt;&amp;&gt;\"/>\r\n"
                              "    <Shortcut/>\r\n    <Visibility Value=\"1\"/>\r\n  </TOOL_1>\r\n"));
    EXPECT_EQ(LoadTools(), tools);
}

TEST(ToolsSettings, NumberDecidesWhichToolsAreRead)
{
    // Number limits the index and does not count the tools found. With 4, the indexes 0 to 3 are
    // allowed and the missing TOOL_1 is passed over, so three names remain, in order of their
    // index.
    struct Case {
        const char *number;
        QStringList names;
    } cases[] = {
        {"4", {QStringLiteral("zero"), QStringLiteral("two"), QStringLiteral("three")}}, // TOOL_1 missing
        {"2", {QStringLiteral("zero")}},                                                 // TOOL_2.. ignored
        {"0", {}},
        {"-5", {}},
        {"many", {}},                                                                    // logged, none
        {"2147483647", {QStringLiteral("zero"), QStringLiteral("two"), QStringLiteral("three"),
                        QStringLiteral("far")}},
    };
    for (const Case &c : cases) {
        test::TempInstallTree tree;
        // TOOL_3 stands first in the file but is expected after the lower numbers. TOOL_02 is not
        // accepted as TOOL_2, and of the two TOOL_2 elements the first one wins. TOOL_2000000000
        // comes into reach only with the largest Number.
        writeFile(tree.file(QStringLiteral("Tools.xml")),
                  QByteArray("<TOOLS Version=\"1\"><Number Value=\"") + c.number + "\"/>\r\n"
                  "<TOOL_3><Name Value=\"three\"/></TOOL_3>\r\n"
                  "<TOOL_0><Name Value=\"zero\"/><Visibility Value=\"x\"/></TOOL_0>\r\n"
                  "<TOOL_02><Name Value=\"not two\"/></TOOL_02>\r\n"
                  "<TOOL_2><Name Value=\"two\"/></TOOL_2>\r\n"
                  "<TOOL_2><Name Value=\"second two\"/></TOOL_2>\r\n"
                  "<TOOL_2000000000><Name Value=\"far\"/></TOOL_2000000000>\r\n"
                  "</TOOLS>\r\n");
        QElapsedTimer timer;
        timer.start();
        testing::internal::CaptureStderr();
        const QList<TToolObject> tools = LoadTools();
        testing::internal::GetCapturedStderr();
        // Trying each index up to 2147483647 would take far longer than this, so the work has to
        // follow the elements present and not the Number.
        EXPECT_LT(timer.elapsed(), 1000) << c.number;
        QStringList names;
        for (const TToolObject &t : tools)
            names << t.Name;
        EXPECT_EQ(names, c.names) << c.number;
        // first() needs a list that is not empty, and three of the cases give none. In the others
        // the first tool is TOOL_0, whose Visibility is the unreadable "x".
        if (!tools.isEmpty()) {
            EXPECT_EQ(tools.first().Visibility, -1); // malformed and missing alike
        }
    }
}

TEST(ToolsSettings, MissingFileGivesNoTools)
{
    test::TempInstallTree tree;
    EXPECT_TRUE(LoadTools().isEmpty());
}
