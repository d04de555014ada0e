/*
 * Tests the conversion between lists and comma text, and the trip of the auto-correct and
 * auto-complete lists through CodeAssist.xml. The first test works on strings alone. The others
 * create a temporary install tree first, because SaveCodeAssist and LoadCodeAssist are called
 * without a path and use the file in that tree. Round trips compare the reloaded lists with the
 * saved ones, and checks on the raw bytes pin the written format, which a round trip alone would
 * not notice changing.
 */
#include "core/settings/CodeAssistSettings.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;
using test::readFile;
using test::writeFile;

TEST(CodeAssistSettings, CommaText)
{
    // These pairs must hold in both directions, so each text is exactly what the writer produces.
    // An empty list gives empty text and a list of one empty line gives a pair of quotes;
    // otherwise the two could not be told apart when read. Between other lines an empty one needs
    // no quotes, as the ",,z" shows.
    struct Case {
        QStringList lines;
        QString text;
    } both[] = {
        {{}, QString()},
        {{QString()}, QStringLiteral("\"\"")},
        {{QStringLiteral("begin"), QStringLiteral("  x := 1;"), QStringLiteral("end;")},
         QStringLiteral("begin,\"  x := 1;\",end;")},
        {{QStringLiteral("a,b"), QStringLiteral("say \"hi\""), QString(), QStringLiteral("z")},
         QStringLiteral("\"a,b\",\"say \"\"hi\"\"\",,z")},
        {{QStringLiteral("tab\there")}, QStringLiteral("\"tab\there\"")},
    };
    for (const Case &c : both) {
        EXPECT_EQ(ListToCommaText(c.lines), c.text);
        EXPECT_EQ(CommaTextToList(c.text), c.lines) << c.text.toStdString();
    }
    // Reading only: unquoted blanks separate, a final comma adds an empty
    // line, an unclosed quote runs to the end, stray NULs do not hang.
    struct Read {
        // In "q"tail the closing quote ends the item, so tail begins a new one without any
        // delimiter between them.
        QString text;
        QStringList lines;
    } reads[] = {
        {QStringLiteral("  if then  ,else"), {QStringLiteral("if"), QStringLiteral("then"), QStringLiteral("else")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\"open, end"), {QStringLiteral("open, end")}},
        {QStringLiteral("\"q\"tail"), {QStringLiteral("q"), QStringLiteral("tail")}},
        {QString(QChar(0)) + QStringLiteral("a") + QChar(0), {QString(), QStringLiteral("a")}},
    };
    for (const Read &r : reads)
        EXPECT_EQ(CommaTextToList(r.text), r.lines) << r.text.toStdString();

    // The same rules with another delimiter: a library's tree path.
    const Read paths[] = {
        {QStringLiteral("\"Standard Peripheral Libraries\"\\GPIO"),
         {QStringLiteral("Standard Peripheral Libraries"), QStringLiteral("GPIO")}},
        {QStringLiteral(" NXP \\ LPC17xx\\"), {QStringLiteral("NXP"), QStringLiteral("LPC17xx"), QString()}},
        {QStringLiteral("Peripherals\\GPIO,UART"), {QStringLiteral("Peripherals"), QStringLiteral("GPIO,UART")}},
        {QStringLiteral("Two words\\x"), {QStringLiteral("Two"), QStringLiteral("words"), QStringLiteral("x")}},
    };
    // With the backslash as delimiter a comma is ordinary text, so GPIO,UART stays one item.
    // Blanks still separate: Two words\x gives three items, while the blanks around NXP add none.
    for (const Read &r : paths)
        EXPECT_EQ(CommaTextToList(r.text, QLatin1Char('\\')), r.lines) << r.text.toStdString();
}

TEST(CodeAssistSettings, ListsSurviveSaveAndLoad)
{
    test::TempInstallTree tree;
    TCodeAssistSettings s;
    s.AutoCorrectActive = true;
    // The second entry is made of characters that need escaping in an XML attribute, so it comes
    // back unchanged only if writing and reading agree on the escapes.
    s.AutoCorrect = {{QStringLiteral("begni"), QStringLiteral("begin")},
                     {QStringLiteral("<>"), QStringLiteral("\"&\"")}};
    s.AutoCompleteActive = false;
    // A value of two lines, the second holding a blank.
    s.AutoComplete = {{QStringLiteral("wr"), QStringLiteral("write a line"),
                       {QStringLiteral("WriteLn("), QStringLiteral("  'Hello');")}},
                      {QStringLiteral("empty"), QStringLiteral("nothing"), {}}};
    SaveCodeAssist(s);
    // Line ends, indentation and attribute order all count in these comparisons.
    const QByteArray file = readFile(tree.file(QStringLiteral("CodeAssist.xml")));
    EXPECT_TRUE(file.contains("  <AUTO_CORRECT>\r\n    <Options Activate=\"1\" Number=\"2\"/>\r\n"
                              "    <Item0 OriginalValue=\"begni\" ReplacementValue=\"begin\"/>\r\n"));
    EXPECT_TRUE(file.contains("<Item1 Trigger=\"empty\" Comment=\"nothing\"/>")); // empty value not written

    const TCodeAssistSettings back = LoadCodeAssist();
    // The two flags were saved with different values, so mixing them up would show here.
    EXPECT_TRUE(back.AutoCorrectActive);
    EXPECT_FALSE(back.AutoCompleteActive);
    EXPECT_EQ(back.AutoCorrect, s.AutoCorrect);
    EXPECT_EQ(back.AutoComplete, s.AutoComplete);
}

// An auto-correct replacement of several lines: its line breaks were written
// as "<br/>", which ended the tag and lost the rest of the item.
TEST(CodeAssistSettings, ReplacementOfSeveralLinesSurvivesSaveAndLoad)
{
    test::TempInstallTree tree;
    TCodeAssistSettings s;
    s.AutoCorrectActive = true;
    // The middle line holds only blanks, which must not be trimmed, and the second entry shows
    // that the items after a multi-line one are still read.
    s.AutoCorrect = {{QStringLiteral("bgn"), QStringLiteral("begin\r\n  \r\nend;")},
                     {QStringLiteral("teh"), QStringLiteral("the")}};
    SaveCodeAssist(s);
    // The line breaks have to be character references: an XML parser turns a raw line break inside
    // an attribute value into a blank.
    EXPECT_TRUE(readFile(tree.file(QStringLiteral("CodeAssist.xml")))
                    .contains("<Item0 OriginalValue=\"bgn\" ReplacementValue=\"begin&#13;&#10;  &#13;&#10;end;\"/>"));
    const TCodeAssistSettings back = LoadCodeAssist();
    EXPECT_EQ(back.AutoCorrect, s.AutoCorrect);
}

TEST(CodeAssistSettings, HostileFileGivesWhatCanBeRead)
{
    test::TempInstallTree tree;
    writeFile(tree.file(QStringLiteral("CodeAssist.xml")),
              "<CODE_ASSIST Version=\"1\">\r\n"
              "  <AUTO_CORRECT>\r\n"
              "    <Options Activate=\"yes\" Number=\"2147483647\"/>\r\n"
              "    <Item1 OriginalValue=\"teh\" ReplacementValue=\"the\"/>\r\n"
              "    <Item0 OriginalValue=\"adn\"/>\r\n"
              "  </AUTO_CORRECT>\r\n"
              "  <AUTO_COMPLETE>\r\n"
              "    <Options Activate=\"1\" Number=\"1e3\"/>\r\n"
              "    <Item0 Trigger=\"x\" Value=\"a b\"/>\r\n"
              "  </AUTO_COMPLETE>\r\n"
              "</CODE_ASSIST>\r\n");
    // GoogleTest allows one stderr capture at a time, so it is ended right after the load.
    testing::internal::CaptureStderr();
    const TCodeAssistSettings s = LoadCodeAssist();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(s.AutoCorrectActive);
    // The order follows the item numbers and not the file, so Item0 comes first. Its missing
    // ReplacementValue gives an empty string and does not drop the item, and the huge Number does
    // no harm beyond the two items present.
    EXPECT_EQ(s.AutoCorrect, (QList<TAutoCorrectItem>{{QStringLiteral("adn"), QString()},
                                                      {QStringLiteral("teh"), QStringLiteral("the")}}));
    // Activate is judged apart from the Number beside it: the unusable count costs the items but
    // not the flag.
    EXPECT_TRUE(s.AutoCompleteActive);
    EXPECT_TRUE(s.AutoComplete.isEmpty()); // its count does not convert
    // A complaint has to name both the element and the attribute it is about.
    EXPECT_NE(log.find("AUTO_CORRECT/Options@Activate"), std::string::npos) << log;
    EXPECT_NE(log.find("AUTO_COMPLETE/Options@Number"), std::string::npos) << log;

    // The newer tree takes over while the first still exists; otherwise the two items above would
    // be found again.
    test::TempInstallTree empty;
    EXPECT_TRUE(LoadCodeAssist().AutoCorrect.isEmpty());
}
