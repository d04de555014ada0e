// The terminals' text handling: line ends, socket error texts, peer
// addresses, received bytes as text, the bounded pane text and the session log.

#include "codetools/terminals/TerminalUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::codetools;
using velmora::test::readFile;
using velmora::test::writeFile;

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

TEST(TerminalUtilsTest, EveryLineBreakOfSentTextIsTheChosenLineEnd)
{
    const struct {
        const char *text;
        int index;
        QByteArray bytes;
    } cases[] = {
        {"a\nb", 1, "a\r\nb\r\n"},      {"a\r\nb\rc\n", 1, "a\r\nb\r\nc\r\n\r\n"},
        {"a\nb", 2, "a\rb\r"},           {"a\r\nb", 3, "a\nb\n"},
        {"a\r\nb\n", 0, "a\nb\n"},       {"a\nb", -1, "a\nb"},
        {"", 1, "\r\n"},                {"\xe9", 0, "\xe9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SendBytes(QString::fromLatin1(c.text), c.index), c.bytes) << c.text << " " << c.index;
}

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
    for (int code = 10000; code < 11100; ++code)
        listed += SocketErrorMessage(code) != "Unknown socket error.";
    EXPECT_EQ(listed, 42);
}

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
    EXPECT_EQ(TerminalDisplayText("abc\r\ndef\n\rg\r\r"), "abc\ndef\n\ng\n\n");
    // A CR LF split between two reads ends one line.
    bool afterCR = false;
    EXPECT_EQ(TerminalDisplayText("ab\r", &afterCR), "ab\n");
    EXPECT_TRUE(afterCR);
    EXPECT_EQ(TerminalDisplayText("\ncd\n", &afterCR), "cd\n");
    EXPECT_FALSE(afterCR);
    EXPECT_EQ(TerminalDisplayText(QByteArray("a\0b\x1b[1m\x7f\t", 9)), QString::fromUtf8("a·b·[1m·\t"));
    EXPECT_EQ(TerminalDisplayText("<b>&amp;</b>"), "<b>&amp;</b>");
    EXPECT_EQ(TerminalDisplayText("\xe9\x85\xff"), QString::fromUtf8("é·ÿ"));
}

// Bytes that form valid UTF-8 show as UTF-8, every other byte as Latin-1;
// a character split between two reads shows once, when it is whole.
TEST(TerminalUtilsTest, ValidUtf8ShowsAsUtf8AndOtherBytesAsLatin1)
{
    const struct {
        QByteArray bytes;
        const char *shown; // UTF-8
    } cases[] = {
        {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac", "grüß €"},
        {"gr\xfc\xdf", "grüß"},                       // Latin-1
        {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},     // four bytes
        {"\xc0\xaf \xe0\x80\xaf", "À¯ à·¯"},          // overlong forms: no UTF-8
        {"\xed\xa0\x80", "í\xc2\xa0·"},                // a surrogate: no UTF-8
        {"\xc2\x85\xc2\xa0x", "·\xc2\xa0x"},          // a C1 control as a dot
        {"\xc3", "Ã"},                                // cut off, nothing follows
        {"\xe2\x82", "â·"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TerminalDisplayText(c.bytes), QString::fromUtf8(c.shown)) << c.bytes.toHex().toStdString();

    bool afterCR = false;
    QByteArray pending;
    EXPECT_EQ(TerminalDisplayText("gr\xc3", &afterCR, &pending), "gr");
    EXPECT_EQ(TerminalDisplayText("\xbc\xe2", &afterCR, &pending), QString::fromUtf8("ü"));
    EXPECT_EQ(TerminalDisplayText("\x82\xac\r", &afterCR, &pending), QString::fromUtf8("€\n"));
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_EQ(TerminalDisplayText("\xc3x", &afterCR, &pending), QString::fromUtf8("Ãx"));
}

// Each reception is a line of the log; the pieces one reception arrives in
// are not.
TEST(TerminalUtilsTest, EachReceptionIsALogLine)
{
    TSessionLog log;
    log.addLine(QStringLiteral("> Connection"));
    log.addReceived("h");
    log.addReceived("i");
    log.endReception();
    log.addReceived("hi");
    log.endReception();
    log.addReceived("ok\r\n");
    log.endReception();
    log.addReceived("next");
    log.addLine(QStringLiteral("> Disconnection"));
    EXPECT_EQ(log.bytes(), QByteArray("> Connection\r\nhi\r\nhi\r\nok\r\nnext\r\n> Disconnection\r\n"));
}

TEST(TerminalUtilsTest, BoundedTextKeepsTheNewestLines)
{
    TBoundedText t(100);
    // A status line stands on its own: what arrives next starts a new line,
    // unless the status line ended with a line break itself.
    t.addLine("> Connection");
    t.append("abc");
    t.append("def");
    EXPECT_EQ(t.text(), "> Connection\nabcdef");
    t.addLine("> Send : x\n");
    t.append("ghi");
    EXPECT_EQ(t.text(), "> Connection\nabcdef\n> Send : x\nghi");
    for (int i = 0; i < 20; ++i)
        t.addLine(QString("line %1").arg(i, 2, 10, QChar('0')));
    EXPECT_LE(t.text().size(), 100);
    EXPECT_TRUE(t.text().startsWith("line ")) << t.text().toStdString();
    EXPECT_TRUE(t.text().endsWith("line 19"));
    // One line of a megabyte: only its last characters stay, in lines.
    TBoundedText big(100, 10);
    big.append(QString(1 << 20, 'x'));
    EXPECT_LE(big.text().size(), 100);
    EXPECT_EQ(big.text().split('\n').first(), QString(10, 'x'));
    EXPECT_GT(big.trimmed(), 0);
    EXPECT_GT(t.trimmed(), 0);
    // Without line ends, lines are broken at the longest line.
    TBoundedText wide(100, 8);
    EXPECT_EQ(wide.append("0123456789ab"), "01234567\n89ab");
    EXPECT_EQ(wide.append("cdefgh"), "cdef\ngh");
    EXPECT_EQ(wide.addLine("xy\n0123456789"), "\nxy\n01234567\n89");
    t.clear();
    t.addLine("a");
    EXPECT_EQ(t.text(), "a");
    EXPECT_EQ(t.trimmed(), 0);
}

TEST(TerminalUtilsTest, SessionLogHoldsTheReceivedBytesBetweenStatusLines)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("uart.log");
    TSessionLog log;
    EXPECT_EQ(log.start(name, true), ""); // no file yet: nothing to continue
    log.addLine("> Connection");
    // The bytes as they came: no line per read, nothing converted.
    for (const QByteArray &piece : {QByteArray("h\xe9l"), QByteArray("lo\r"), QByteArray("\nwor"), QByteArray("ld\0!", 4)})
        EXPECT_FALSE(log.addReceived(piece));
    log.addLine("> Disconnection");
    EXPECT_EQ(log.writeTo(), name);
    EXPECT_EQ(log.write(), "");
    const QByteArray first = QByteArray("> Connection\r\nh\xe9llo\r\nworld") + '\0' + "!\r\n> Disconnection\r\n";
    EXPECT_EQ(readFile(name), first);

    // Continued: the file's bytes come first; a piece ending in a line end
    // needs no added one. Overwritten: only the new session.
    for (const bool append : {true, false}) {
        writeFile(name, first);
        EXPECT_EQ(log.start(name, append), "");
        log.addLine("> Connection");
        log.addReceived("x\n");
        log.addLine("> Disconnection");
        EXPECT_EQ(log.write(), "");
        const QByteArray session = "> Connection\r\nx\n> Disconnection\r\n";
        EXPECT_EQ(readFile(name), append ? first + session : session) << append;
    }

    // Another session for another file starts empty.
    const QString other = dir.filePath("other.log");
    EXPECT_EQ(log.start(other, true), "");
    EXPECT_EQ(log.bytes(), "");

    // A file that cannot be written is reported with its name.
    const QString blocked = dir.filePath("missing/dir/uart.log");
    EXPECT_EQ(log.start(blocked, true), "");
    const QString error = log.write();
    EXPECT_TRUE(error.startsWith(blocked + ": ")) << error.toStdString();
    // No file named: nothing is written.
    EXPECT_EQ(log.start("", true), "");
    EXPECT_EQ(log.write(), "");
}

TEST(TerminalUtilsTest, SessionLogRefusesLinksAndOtherThanRegularFiles)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target.log");
    writeFile(target, "keep");
    const QString link = dir.filePath("link.log");
    ASSERT_TRUE(QFile::link(target, link));
    const QString dangling = dir.filePath("dangling.log");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.log"), dangling));
    for (const QString &name : {link, dangling, dir.path()}) {
        TSessionLog log;
        const QString error = log.start(name, false);
        EXPECT_TRUE(error.startsWith(name + ": ")) << error.toStdString();
        EXPECT_EQ(log.writeTo(), "");
        log.addLine("> Connection");
        EXPECT_EQ(log.write(), "");
    }
    EXPECT_EQ(readFile(target), "keep");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere.log")));
    // A link put in place during the session is not written through either.
    TSessionLog log;
    const QString later = dir.filePath("later.log");
    EXPECT_EQ(log.start(later, false), "");
    ASSERT_TRUE(QFile::link(target, later));
    EXPECT_TRUE(log.write().startsWith(later + ": "));
    EXPECT_EQ(readFile(target), "keep");
    // A file larger than the log's cap is not continued (and left alone).
    TSessionLog small(10);
    writeFile(target, "0123456789ab");
    EXPECT_TRUE(small.start(target, true).startsWith(target + ": "));
    EXPECT_EQ(small.write(), "");
    EXPECT_EQ(readFile(target), "0123456789ab");
}

TEST(TerminalUtilsTest, SessionLogStopsLoggingAFlood)
{
    TSessionLog log(1000);
    log.start("", false);
    log.addLine("> Connection");
    int filled = 0;
    QByteArray sent;
    for (int i = 0; i < 100; ++i) {
        const QByteArray piece(50, char('a' + i % 26));
        sent += piece;
        filled += log.addReceived(piece);
    }
    log.addLine("> Disconnection");
    EXPECT_EQ(filled, 1); // said once
    EXPECT_TRUE(log.isFull());
    const QByteArray head = "> Connection\r\n";
    const QByteArray kept = sent.left(1000 - head.size());
    EXPECT_EQ(log.bytes(), head + kept + "\r\n" + TSessionLog::LogFullLine().toLatin1() + "\r\n> Disconnection\r\n");
    // The next session starts empty again.
    log.start("", false);
    EXPECT_FALSE(log.isFull());
    EXPECT_FALSE(log.addReceived("again"));
    EXPECT_EQ(log.bytes(), "again");
}
