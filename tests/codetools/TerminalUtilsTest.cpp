// The terminals' text handling: line ends, socket error texts, peer
// addresses, received bytes as text, the bounded pane text and the session log.

#include "codetools/TerminalUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::codetools;
using velmora::test::readFile;
using velmora::test::writeFile;

// The lookup accepts an index outside the caption list: -1 and 4 both give no bytes, the same as
// index 0, "none".
TEST(TerminalUtilsTest, LineEndsByIndex)
{
    EXPECT_EQ(LineEndCaptions(), (QStringList{"none", "CR + LF ($0D + $0A)", "CR only ($0D)", "LF only ($0A)"}));
    const struct {
        int index;
        QByteArray bytes;
    } cases[] = {{-1, ""}, {0, ""}, {1, "\r\n"}, {2, "\r"}, {3, "\n"}, {4, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(LineEndBytes(c.index), c.bytes) << c.index;
}

// "Connecting n" fills positions 0 to 11, so the degree sign checked on its own below stands at
// position 12.
TEST(TerminalUtilsTest, SocketErrorTexts)
{
    const struct {
        TSocketErrorKind kind;
        int code;
        const char *text;
    } cases[] = {
        {TSocketErrorKind::Connect, 10061, "Connecting n\u00B0" "10061 : Connection refused."},
        {TSocketErrorKind::Send, 10054, "Writing n\u00B0" "10054 : Connection reset by peer."},
        {TSocketErrorKind::Receive, 10053, "Reading n\u00B0" "10053 : Software caused connection abort."},
        {TSocketErrorKind::Disconnect, 10013, "Disconnecting n\u00B0" "10013 : Permission Refusée."},
        {TSocketErrorKind::Accept, 10037, "Accepting n\u00B0" "10037 : Operation déjà en cours."},
        {TSocketErrorKind::General, 11004, "Unknown n\u00B0" "11004 : Valid name, no data record of requested type."},
        {TSocketErrorKind::General, 10059, "Unknown n\u00B0" "10059 : Unknown socket error."},
        {TSocketErrorKind::Connect, 0, "Connecting n\u00B0" "0 : Unknown socket error."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SocketErrorText(c.kind, c.code), QString::fromUtf8(c.text));
    // The degree sign is the single byte $B0 in the program's single-byte codec.
    EXPECT_EQ(SocketErrorText(TSocketErrorKind::Connect, 10061).toLatin1().at(12), char(0xB0));
    // Every listed code has its own message; their count is the table's.
    int listed = 0;
    // Each comparison adds 1 when the code has a message other than the fallback, so unlisted
    // codes such as 10059 add nothing.
    for (int code = 10000; code < 11100; ++code)
        listed += SocketErrorMessage(code) != "Unknown socket error.";
    // Adding or removing a message for a code in the scanned range changes this count, so the
    // number must be updated with it.
    EXPECT_EQ(listed, 42);
}

// The mapped prefix is dropped in either letter case, but only before a full dotted address:
// "::ffff:1" and "::1" come back unchanged.
TEST(TerminalUtilsTest, PeerAddressesAsIPv4Text)
{
    EXPECT_EQ(PeerAddressText("::ffff:127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(PeerAddressText("::FFFF:10.1.2.3"), "10.1.2.3");
    EXPECT_EQ(PeerAddressText("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(PeerAddressText("::1"), "::1");
    EXPECT_EQ(PeerAddressText("::ffff:1"), "::ffff:1");
}

TEST(TerminalUtilsTest, ReceivedBytesArePlainText)
{
    // Only CR followed by LF counts as one line end. The reversed pair LF CR gives two, and so
    // does CR CR.
    EXPECT_EQ(TerminalDisplayText("abc\r\ndef\n\rg\r\r"), "abc\ndef\n\ng\n\n");
    // A CR LF split between two reads ends one line.
    bool afterCR = false;
    // The CR becomes a line end at once, and the flag carries over to the next call, which then
    // drops its leading LF.
    EXPECT_EQ(TerminalDisplayText("ab\r", &afterCR), "ab\n");
    EXPECT_TRUE(afterCR);
    EXPECT_EQ(TerminalDisplayText("\ncd\n", &afterCR), "cd\n");
    EXPECT_FALSE(afterCR);
    // The explicit length 9 is needed because the zero byte would otherwise end the string after
    // "a". Control bytes become a middle dot, while the tab stays.
    EXPECT_EQ(TerminalDisplayText(QByteArray("a\0b\x1b[1m\x7f\t", 9)), QString::fromUtf8("a·b·[1m·\t"));
    EXPECT_EQ(TerminalDisplayText("<b>&amp;</b>"), "<b>&amp;</b>");
    // Bytes are read as Latin-1, where $85 is a control character and so also becomes a dot.
    EXPECT_EQ(TerminalDisplayText("\xe9\x85\xff"), QString::fromUtf8("é·ÿ"));
}

TEST(TerminalUtilsTest, BoundedTextKeepsTheNewestLines)
{
    TBoundedText t(100);
    t.addLine("> Connection");
    t.append("abc");
    // A line added by addLine stays open, so appended text continues it until the next addLine.
    EXPECT_EQ(t.text(), "> Connectionabc");
    // Each line takes 7 characters plus its line end, so 20 lines need about 160 and the oldest
    // must go.
    for (int i = 0; i < 20; ++i)
        t.addLine(QString("line %1").arg(i, 2, 10, QChar('0')));
    EXPECT_LE(t.text().size(), 100);
    EXPECT_TRUE(t.text().startsWith("line ")) << t.text().toStdString();
    EXPECT_TRUE(t.text().endsWith("line 19"));
    // One line of a megabyte: only its last characters stay, in lines.
    TBoundedText big(100, 10);
    big.append(QString(1 << 20, 'x'));
    EXPECT_LE(big.text().size(), 100);
    // Trimming drops whole lines, so the first one kept still has its full 10 characters.
    EXPECT_EQ(big.text().split('\n').first(), QString(10, 'x'));
    EXPECT_GT(big.trimmed(), 0);
    EXPECT_GT(t.trimmed(), 0);
    // Without line ends, lines are broken at the longest line.
    TBoundedText wide(100, 8);
    EXPECT_EQ(wide.append("0123456789ab"), "01234567\n89ab");
    // The count runs on across calls: "89ab" already holds 4 of 8 characters, so "cdef" fills the
    // line and "gh" starts the next.
    EXPECT_EQ(wide.append("cdefgh"), "cdef\ngh");
    EXPECT_EQ(wide.addLine("xy\n0123456789"), "\nxy\n01234567\n89");
    // Clearing also resets the trimmed count, and the first line after it gets no leading line
    // end.
    t.clear();
    t.addLine("a");
    EXPECT_EQ(t.text(), "a");
    EXPECT_EQ(t.trimmed(), 0);
}

TEST(TerminalUtilsTest, SessionLogLoadsAndWritesLines)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("uart.log");
    TSessionLog log;
    // Loading a missing file returns false and leaves the log usable.
    EXPECT_FALSE(log.load(name));
    log.addLine("> Connection");
    log.addReceived(QString::fromUtf8("héllo"));
    log.addLine("> Disconnection");
    EXPECT_EQ(log.write(name), "");
    // Received text without a line end is closed before the next added line, and "é" is written as
    // one byte.
    EXPECT_EQ(readFile(name), "> Connection\r\nh\xe9llo\r\n> Disconnection\r\n");

    TSessionLog again;
    EXPECT_TRUE(again.load(name));
    EXPECT_EQ(again.lines(), (QStringList{"> Connection", QString::fromUtf8("héllo"), "> Disconnection"}));
    // LF-only files and a last line without an end read alike.
    writeFile(name, "a\nb\r\nc");
    EXPECT_TRUE(again.load(name));
    EXPECT_EQ(again.lines(), (QStringList{"a", "b", "c"}));

    // A file that cannot be written is reported with its name.
    const QString blocked = dir.filePath("missing/dir/uart.log");
    // Writing does not create missing folders.
    const QString error = log.write(blocked);
    EXPECT_TRUE(error.startsWith(blocked + ": ")) << error.toStdString();
}

TEST(TerminalUtilsTest, SessionLogStopsLoggingAFlood)
{
    TSessionLog log(1000);
    log.addLine("> Connection");
    for (int i = 0; i < 100; ++i)
        log.addReceived(QString(50, 'r'));
    log.addLine("> Disconnection");
    // The 100 bytes above the limit leave room for the full notice and the closing line.
    EXPECT_LE(log.bytes().size(), 1100);
    EXPECT_EQ(log.lines().count(TSessionLog::LogFullLine()), 1);
    // Once the log is full, received text is dropped but added lines are still recorded.
    EXPECT_EQ(log.lines().last(), "> Disconnection");
    log.clear();
    // Clearing also ends the full state, so received text is logged again.
    log.addReceived("again");
    EXPECT_EQ(log.lines(), QStringList{"again"});
}
