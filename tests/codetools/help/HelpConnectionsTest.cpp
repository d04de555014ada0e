// Help pages: help store records by URL, library reference pages built from
// a library description and the page template, documentation comments to
// HTML (escaped), and the help store's navigation map.
#include "codetools/help/HelpConnections.h"
#include "codetools/help/HelpMap.h"
#include "core/data/DataFile.h"
#include "core/xml/XMLParser.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

using velmora::test::zlibStream;

// A program folder with the built resource library, a help store and the
// Timers fixture library in Libs/.
struct HelpTree {
    // The connections are given a URL and no folder, yet they read the files made here, so a
    // HelpTree must live for as long as a test makes requests.
    test::TempInstallTree tree;
    // Passing false leaves out the resource library, without which no library page can be built.
    HelpTree(bool withResources = true)
    {
        if (withResources)
            QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/libvexa.rcc"), tree.file(QStringLiteral("libvexa.rcc")));
        // A record is found by the extension of the requested file as section and its base name as
        // name, both in upper case. "PAGE TWO" has a blank so that a percent-encoded URL can be
        // tested.
        core::TDataFile store(tree.file(QStringLiteral("Help.hlp")));
        store.WriteStream(QStringLiteral("HTML"), QStringLiteral("PAGE_RELEASE"), QByteArray("<p>release</p>"));
        store.WriteStream(QStringLiteral("PNG"), QStringLiteral("LOGO"), QByteArray("\x89PNG-bytes"));
        store.WriteStream(QStringLiteral("HTM"), QStringLiteral("PAGE TWO"), QByteArray("<p>two</p>"));
        store.WriteStream(QStringLiteral("TXT"), QStringLiteral("NOTES"), QByteArray("plain"));
        // "Gone" is in the index but gets no file below, which gives the case of a library that is
        // known but cannot be loaded.
        core::TDataFile index(tree.file(QStringLiteral("Libs/libinfos.dat")));
        index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("Timers"), 0);
        index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("Gone"), 0);
        // A page does not depend on this device entry: the UART test adds only a LIBRARY_TYPE
        // entry and still gets its page.
        index.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("Timers"), 1);
        // Library files are zlib streams. The fixture is kept as plain text and packed here, while
        // a shipped .lib can be copied as it is.
        test::writeFile(tree.file(QStringLiteral("Libs/Timers.lib")),
                        zlibStream(test::readFile(test::dataPath(QStringLiteral("help/Timers.lib.txt")))));
    }
};

// Makes one request on a fresh connection. The device name has to be set before Get, since it
// selects the target whose routines the page lists.
QString libraryPage(const QString &url, const QString &device, int *status = nullptr)
{
    TLibraryConnection c;
    c.SetDeviceName(device);
    c.Get(url);
    if (status)
        *status = c.StatusCode();
    return QString::fromLatin1(c.Result());
}

// The lines of a page between two marks (exclusive).
QStringList linesBetween(const QString &page, const QString &from, const QString &to)
{
    const QStringList lines = page.split(QStringLiteral("\r\n"));
    const int a = int(lines.indexOf(from));
    const int b = int(lines.indexOf(to, a + 1));
    return a < 0 || b < 0 ? QStringList() : lines.mid(a + 1, b - a - 1);
}

} // namespace

TEST(HelpConnections, ProtocolsChooseTheConnection)
{
    struct Case {
        const char *url;
        const char *kind; // "lib", "strm" or ""
    };
    // The scheme is matched without regard to case and as a whole, so "libx" is not taken for
    // "lib". The number of slashes after it plays no part in the choice.
    const Case cases[] = {
        {"lib:/Timers/Timers.html", "lib"}, {"LIB://Timers/Timers.html", "lib"},
        {"strm:///index.html", "strm"},     {"Strm://index.html?x=1", "strm"},
        {"http://example.org/", ""},        {"https://example.org/a.html", ""},
        {"file:///etc/passwd", ""},         {"index.html", ""},
        {"", ""},                           {"libx://a/b", ""},
    };
    for (const Case &c : cases) {
        // A URL of another scheme, or of none, yields a null pointer, so a caller has to check the
        // result before using it.
        const std::unique_ptr<TURLConnection> connection = CreateConnection(QString::fromLatin1(c.url));
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(c.url);
        if (kind.isEmpty())
            EXPECT_EQ(connection, nullptr);
        else if (kind == QLatin1String("lib"))
            EXPECT_NE(dynamic_cast<TLibraryConnection *>(connection.get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<TStreamConnection *>(connection.get()), nullptr);
    }
}

TEST(HelpConnections, StreamUrlsNameTheirRecord)
{
    HelpTree h;
    struct Case {
        const char *url;
        const char *section;
        const char *name;
        int type;
        int status;
        const char *bytes;
    };
    // Folders, query and anchor are dropped and percent codes decoded:
    // "/Page%20Two.htm?q=1#anchor" becomes section HTM, name PAGE TWO. As only the last part of
    // the path counts, "../../etc/passwd" is merely a record PASSWD in a section without a name. A
    // null in the last column marks a record that does not exist.
    const Case cases[] = {
        {"strm:///page_release.html", "HTML", "PAGE_RELEASE", ctHtml, 200, "<p>release</p>"},
        // The two-slash form: QUrl appends no "/", the base name is taken.
        {"strm://page_release.html", "HTML", "PAGE_RELEASE", ctHtml, 200, "<p>release</p>"},
        {"strm:///images/sub/logo.png", "PNG", "LOGO", ctPicture, 200, "\x89PNG-bytes"},
        {"strm:///Page%20Two.htm?q=1#anchor", "HTM", "PAGE TWO", ctHtml, 200, "<p>two</p>"},
        {"strm:///notes.txt", "TXT", "NOTES", ctText, 200, "plain"},
        {"strm:///missing.html", "HTML", "MISSING", ctHtml, 404, nullptr},
        {"strm:///../../etc/passwd", "", "PASSWD", ctHtml, 404, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        QString section, name;
        // The mapping is checked apart from the request, so a failure shows whether the URL was
        // read wrongly or the record was not found.
        TStreamConnection::RecordOfUrl(QString::fromLatin1(c.url), section, name);
        EXPECT_EQ(section, QString::fromLatin1(c.section));
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        TStreamConnection connection;
        connection.Get(QString::fromLatin1(c.url));
        EXPECT_EQ(connection.StatusCode(), c.status);
        EXPECT_EQ(connection.ContentType(), c.type);
        if (c.bytes) {
            EXPECT_EQ(connection.Result(), QByteArray(c.bytes));
        } else {
            // A missing record is a short page saying so, never an empty 200.
            EXPECT_TRUE(connection.Result().contains("Page not found"));
        }
    }
}

TEST(HelpConnections, ADamagedHelpStoreRaisesItsMessage)
{
    HelpTree h;
    // Overwrites the store HelpTree has just written with 200 equal bytes, so the file exists but
    // has no valid format.
    test::writeFile(h.tree.file(QStringLiteral("Help.hlp")), QByteArray(200, '\x7f'));
    TStreamConnection connection;
    // A try block is used instead of EXPECT_THROW because the message is compared as well.
    try {
        connection.Get(QStringLiteral("strm:///index.html"));
        FAIL() << "no error";
    } catch (const core::EVelmoraException &e) {
        EXPECT_EQ(e.message(), "Invalid file format.");
    }
    // The status must not read as a success after the exception, for a caller that catches it and
    // goes on.
    EXPECT_EQ(connection.StatusCode(), 404);
}

TEST(HelpConnections, LibraryPageListsTheTargetsRoutines)
{
    HelpTree h;
    int status = 0;
    const QString page = libraryPage(QStringLiteral("lib:/Timers/Timers.html"), QStringLiteral("LPC1768"), &status);
    // The checks below need a page, so the test stops here without one and prints what came
    // instead.
    ASSERT_EQ(status, 200) << page.toStdString();
    // The title is escaped.
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Timers &amp; &lt;Counters&gt; library</h1>")));
    // No mark of this form may be left over once the page has been filled in.
    EXPECT_FALSE(page.contains(QStringLiteral("<!--%")));

    const QStringList list = linesBetween(page, QStringLiteral("<h2>Functions</h2>"), QStringLiteral("<br>"));
    // Init is a group and not a routine: it has no link, and its two routines sit in a nested
    // list. That list closes before Timer_Count, which belongs to no group, and the second "</ul>"
    // closes the outer list.
    const QStringList expected = {
        "<h3>Standard functions list :</h3>",
        "<ul>",
        "<li>Init</li>",
        "<ul>",
        "<li><a href=\"#Timer_Init\">Timer_Init</a></li>",
        "<li><a href=\"#Timer_Reset\">Timer_Reset</a></li>",
        "</ul>",
        "<li><a href=\"#Timer_Count\">Timer_Count</a></li>",
        "</ul>",
    };
    EXPECT_EQ(list, expected);
    // After the first object method: its own list, with the origin in the anchor.
    EXPECT_TRUE(page.contains(QStringLiteral("<br>\r\n<h3>Timer Object Methods list :</h3>\r\n<ul>\r\n"
                                             "<li><a href=\"#Timer.Start\">Start</a></li>\r\n</ul>\r\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h2>Timer Object Methods</h2>")));
    // The anchor has to match the link in the list above, "#Timer.Start". The object's name in
    // front keeps it apart from a plain routine called Start, while the visible heading stays
    // short.
    EXPECT_TRUE(page.contains(QStringLiteral("<a name=\"Timer.Start\"></a>\r\n<h4>Start</h4>")));
    // A hidden routine is left out.
    EXPECT_FALSE(page.contains(QStringLiteral("Timer_Hidden")));
    EXPECT_FALSE(page.contains(QStringLiteral("Other")));
    // Object descriptions come after the object title.
    EXPECT_LT(page.indexOf(QStringLiteral("<h4>Timer_Count</h4>")), page.indexOf(QStringLiteral("Object Methods</h2>")));
    EXPECT_GT(page.indexOf(QStringLiteral("<h4>Start</h4>")), page.indexOf(QStringLiteral("Object Methods</h2>")));
}

// The shipped UART library of the LPC1343: the standard list closes before
// the object's lists begin, and its property stands apart from its methods.
TEST(HelpConnections, ObjectMethodsAndPropertiesHaveListsOfTheirOwn)
{
    HelpTree h;
    // The copy is named Uart.lib because the URL and the index entry below look the library up by
    // that name.
    QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/Libs/LPC13xxUART.lib"), h.tree.file(QStringLiteral("Libs/Uart.lib")));
    // Adds to the index HelpTree wrote. The data file object is a temporary, gone at the end of
    // this statement and so before the page is requested.
    core::TDataFile(h.tree.file(QStringLiteral("Libs/libinfos.dat")))
        .WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("Uart"), 0);
    int status = 0;
    const QString page = libraryPage(QStringLiteral("lib:/Uart/Uart.html"), QStringLiteral("LPC1343"), &status);
    ASSERT_EQ(status, 200);
    const QStringList lines = page.split(QStringLiteral("\r\n"));
    // indexOf gives -1 for a missing heading, which the +1 turns into 0; the check for more than 0
    // below therefore means that the heading was found.
    const qsizetype first = lines.indexOf(QStringLiteral("<h2>Functions</h2>")) + 1;
    const qsizetype end = lines.indexOf(QStringLiteral("<div class=\"main\">"), first);
    ASSERT_GT(first, 0);
    ASSERT_GT(end, first);
    // Takes everything up to the first description block, so an extra list between the expected
    // ones would show up as well.
    QStringList lists = lines.mid(first, end - first);
    // Breaks after the last list only separate it from what follows, so their number is left open.
    // The breaks between the lists stay and are compared.
    while (!lists.isEmpty() && lists.last() == QLatin1String("<br>"))
        lists.removeLast();
    // Divisor, a property, must not appear among the methods. Each list is closed before the next
    // heading: the standard list with its UART0 group first, then the methods, then the
    // properties.
    const QStringList expected = {
        "<h3>Standard functions list :</h3>",
        "<ul>",
        "<li>UART0</li>",
        "<ul>",
        "<li><a href=\"#UART_Init\">UART_Init</a></li>",
        "<li><a href=\"#UART_SendByte\">UART_SendByte</a></li>",
        "<li><a href=\"#UART_ReadByte\">UART_ReadByte</a></li>",
        "<li><a href=\"#UART_DataReady\">UART_DataReady</a></li>",
        "</ul>",
        "<li><a href=\"#UART_InterruptHandler\">UART_InterruptHandler</a></li>",
        "</ul>",
        "<br>",
        "<h3>UART Object Methods list :</h3>",
        "<ul>",
        "<li><a href=\"#UART.Start\">Start</a></li>",
        "<li><a href=\"#UART.Stop\">Stop</a></li>",
        "</ul>",
        "<br>",
        "<h3>UART Object Properties list :</h3>",
        "<ul>",
        "<li><a href=\"#UART.Divisor\">Divisor</a></li>",
        "</ul>",
    };
    EXPECT_EQ(lists, expected) << page.toStdString();
}

TEST(HelpConnections, HelpTextsAreEscapedBeforeCodeMarks)
{
    HelpTree h;
    const QString page = libraryPage(QStringLiteral("lib:/Timers/Timers.html"), QStringLiteral("LPC1768"));
    // A debugging aid: with DUMP_PAGE set in the environment the page is written out to be looked
    // at in a browser. The checks do not depend on it.
    if (qEnvironmentVariableIsSet("DUMP_PAGE"))
        test::writeFile(QStringLiteral("/tmp/timers.html"), page.toLatin1());
    EXPECT_FALSE(page.contains(QStringLiteral("<script>")));
    // The order of the two steps shows here. Escaping comes first and turns the script tag into
    // text; the code marks become spans afterwards. The other way round, the brackets of those
    // spans would be escaped too.
    EXPECT_TRUE(page.contains(QStringLiteral("<p>Starts <span class=\"code\">TIMER0</span> "
                                             "&lt;script&gt;alert(1)&lt;/script&gt;</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p>Call it &amp; wait.</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>&lt;b&gt;run&lt;/b&gt;</td>")));
    // A text that is no documentation comment is shown as written.
    EXPECT_TRUE(page.contains(QStringLiteral("<p>Counts ticks &lt;i&gt;plain&lt;/i&gt; &amp; more.</p>")));
    // Both parameters in one panel, in order.
    const QStringList params = linesBetween(page, QStringLiteral("<h3>Parameters</h3>"), QStringLiteral("</div>"));
    // A parameter is a name line followed by its text, and both pairs share one panel. The count
    // of one heading below makes sure that the second parameter does not open a section of its
    // own.
    const QStringList expected = {
        "<div class=\"panel\">",
        "<ul><li>Timer</li></ul>",
        "<p class=\"param\">The timer, <span class=\"code\">0</span> to <span class=\"code\">3</span>.</p>",
        "<ul><li>Interval</li></ul>",
        "<p class=\"param\">Ticks between matches.</p>",
    };
    EXPECT_EQ(params, expected);
    EXPECT_EQ(page.count(QStringLiteral("<h3>Parameters</h3>")), 1);
    EXPECT_FALSE(page.contains(QStringLiteral("<!--PARAMS-->")));
    EXPECT_TRUE(page.contains(QStringLiteral("See also <a href=\"#Timer_Reset\">Timer_Reset</a> function.")));
    // The example's code is formatted (one statement a line, indented) and
    // converted: no "[br/]" is left.
    EXPECT_FALSE(page.contains(QStringLiteral("[br/]")));
    // The break followed by four "&nbsp;" shows that the example went through the formatter, which
    // indents, and then through the HTML conversion, which gives names the class u4.
    EXPECT_TRUE(page.contains(QStringLiteral("<br>&nbsp;&nbsp;&nbsp;&nbsp;<span class=\"u4\">GPIO_Toggle</span>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<th>Bit</th>\r\n<th>Use</th>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<span class=\"u4\">Timer_Init</span><span class=\"u9\">(</span>"
                                             "<span class=\"u6\">0</span>")));
}

TEST(HelpConnections, LibraryRequestsThatGiveNoPage)
{
    HelpTree h;
    struct Case {
        const char *name;
        QString url;
        QString device;
        bool message; // a short page saying why, else an empty one
    };
    // Two kinds of refusal. A well-formed URL whose library or target is not found gives an empty
    // body; a URL whose library name is missing or could lead out of the folder gives a page with
    // a message. The percent-encoded forms must be refused like the plain ones, so the name has to
    // be judged after decoding: "%2E%2E" is ".." by then.
    const Case cases[] = {
        {"no target for the device", "lib:/Timers/Timers.html", "LPC1769", false},
        {"target names are case-sensitive", "lib:/Timers/Timers.html", "lpc1768", false},
        {"a library without a file", "lib:/Gone/Gone.html", "LPC1768", false},
        {"a library the index does not know", "lib:/Nobody/Nobody.html", "LPC1768", false},
        {"a host lower-cased by QUrl finds no file", "lib://timers/timers.html", "LPC1768", false},
        {"dot-dot", "lib:/../Timers.html", "LPC1768", true},
        {"escaped slash", "lib:/Libs%2FTimers/x.html", "LPC1768", true},
        {"escaped backslash", "lib:/a%5CTimers/x.html", "LPC1768", true},
        {"escaped dot-dot", "lib:/%2E%2E/x.html", "LPC1768", true},
        {"no name", "lib:/x.html", "LPC1768", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const QString page = libraryPage(c.url, c.device, &status);
        // Both kinds share the status 404, so only the body tells them apart.
        EXPECT_EQ(status, 404);
        EXPECT_EQ(page.contains(QStringLiteral("Page not found")), c.message);
        if (!c.message) {
            EXPECT_TRUE(page.isEmpty());
        }
    }
    // The two-slash form works when its text is passed as written.
    int status = 0;
    // Here the library name stands where a URL has its host, which QUrl puts into lower case. The
    // request succeeds because Get receives a string that still says "Timers", the spelling of the
    // index entry and the file.
    libraryPage(QStringLiteral("lib://Timers/Timers.html"), QStringLiteral("LPC1768"), &status);
    EXPECT_EQ(status, 200);
}

TEST(HelpConnections, MissingResourceLibraryGivesAMessagePage)
{
    // Store, index and library are all present, so the missing resource library is the only thing
    // that can fail.
    HelpTree h(false);
    int status = 0;
    const QString page = libraryPage(QStringLiteral("lib:/Timers/Timers.html"), QStringLiteral("LPC1768"), &status);
    EXPECT_EQ(status, 404);
    EXPECT_TRUE(page.contains(QStringLiteral("resource library")));
}

TEST(HelpConnections, CodeThatDoesNotFormatIsKeptAsWritten)
{
    // Too deep for the formatter's stack: the text is converted with its marks.
    QString deep;
    // The 200 blocks are opened and never closed, which takes the nesting beyond what the
    // formatter accepts.
    for (int i = 0; i < 200; ++i)
        deep += QStringLiteral("begin[br/]\n");
    // When formatting fails the example is still shown, only unformatted. Its break marks are then
    // converted like any other source, so "[" comes out as a symbol and "br" as a name.
    const QString html = FormatCodeToHtml(deep, true);
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"u9\">[</span><span class=\"u4\">br</span>")));
    // The counterpart that does format: the marks are gone from the output, while the code around
    // them is still converted.
    const QString ok = FormatCodeToHtml(QStringLiteral("begin[br/]\nx:=1;[br/]\nend;"), true);
    EXPECT_FALSE(ok.contains(QStringLiteral(">br<")));
    EXPECT_TRUE(ok.contains(QStringLiteral("<span class=\"u9\">:=</span>")));
}

TEST(HelpConnections, EveryBreakMarkOfACodeExampleEndsALine)
{
    // As the shipped libraries write their examples: marks without line breaks.
    const QString marks = FormatCodeToHtml(QStringLiteral("while True do[br/]begin[br/]x := 1;[br/]end;"), true);
    const QString breaks = FormatCodeToHtml(QStringLiteral("while True do\nbegin\nx := 1;\nend;"), true);
    EXPECT_EQ(marks, breaks);
    EXPECT_FALSE(marks.contains(QStringLiteral("dobegin")));
    // A mark before a line break stands for that one break, not for two.
    EXPECT_EQ(FormatCodeToHtml(QStringLiteral("begin[br/]\r\nx := 1;[br/]\nend;"), true),
              FormatCodeToHtml(QStringLiteral("begin\nx := 1;\nend;"), true));
}

TEST(HelpMap, RoundTripAndDamage)
{
    // The tree is stored as a flat list in reading order, and a node belongs to the nearest
    // earlier one with a smaller depth: "Using" at 2 lies under "Libraries" at 1, which lies under
    // "Welcome" at 0. Depth may fall by several levels at once, as from 2 to 0 before "Pascal",
    // but may rise only by one.
    const QList<THelpMapNode> nodes = {
        {0, "Welcome", "index.html", "Velmora Help"},
        {1, "What's new", "page_release.html", "What's new"},
        {1, "Libraries", "page_libraries.html", "Libraries"},
        {2, "Using", "page_steplibraries.html", "Using"},
        {0, "Pascal", "page_pascal.html", "Pascal"},
    };
    const QByteArray bytes = EncodeHelpMap(nodes);
    bool ok = false;
    const QList<THelpMapNode> back = DecodeHelpMap(bytes, &ok);
    ASSERT_TRUE(ok);
    // Stops the test if the sizes differ, as the loop indexes both lists by the same number.
    ASSERT_EQ(back.size(), nodes.size());
    for (int i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(back[i].Depth, nodes[i].Depth);
        EXPECT_EQ(back[i].Text, nodes[i].Text);
        EXPECT_EQ(back[i].Page, nodes[i].Page);
        EXPECT_EQ(back[i].Title, nodes[i].Title);
    }
    // Every cut and a few hostile lengths decode to nothing, never past the end.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_TRUE(DecodeHelpMap(bytes.left(cut), &ok).isEmpty()) << cut;
        EXPECT_FALSE(ok);
    }
    // Read as a little-endian 32-bit number, the first four bytes now give at least 0x7F0000FF,
    // over two billion. The decoder has to compare such a number with the bytes at hand before it
    // reads or reserves anything by it.
    QByteArray huge = bytes;
    huge[0] = '\xff';
    huge[3] = '\x7f';
    EXPECT_TRUE(DecodeHelpMap(huge, &ok).isEmpty());
    // With 0x80 as the fourth byte the same number has its sign bit set. A check against an upper
    // limit alone would let it pass, so negative values need a test of their own.
    QByteArray negative = bytes;
    negative[3] = '\x80';
    EXPECT_TRUE(DecodeHelpMap(negative, &ok).isEmpty());
    // A depth that jumps by two.
    QList<THelpMapNode> jump = nodes;
    // The node before it has depth 0, so a node at depth 2 would have no parent at depth 1. The
    // bytes are complete in this case; it is the structure that must be refused.
    jump[1].Depth = 2;
    EXPECT_TRUE(DecodeHelpMap(EncodeHelpMap(jump), &ok).isEmpty());
    EXPECT_FALSE(ok);
}
