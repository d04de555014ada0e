#include "toolchain/cm3sim/Cm3SimOptions.h"
#include "toolchain/cm3sim/RspServer.h"
#include "tests/support/TestSupport.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::cm3sim;

namespace {

// The machine of the recorded session: --flash 0x0:16K --ram 0x10000000:1K.
struct Target
{
    Target()
    {
        const Cm3SimOptions o = parseCm3SimArguments(
            {QStringLiteral("--flash"), QStringLiteral("0x0:16K"), QStringLiteral("--ram"),
             QStringLiteral("0x10000000:1K")},
            Cm3DeviceLookup());
        machine = std::make_unique<Cm3Machine>(o.regions, o.vectorTable);
        server = std::make_unique<RspServer>(*machine);
    }
    // What the server sends back for `bytes`, including the stop reply of a
    // resume (the program runs until it stops, at most a few seconds).
    QByteArray exchange(const QByteArray &bytes)
    {
        QByteArray out = server->receive(bytes);
        for (int i = 0; i < 300 && server->running(); ++i)
            out += server->run(10000);
        return out;
    }
    void load()
    {
        const QByteArray image = test::readFile(test::dataPath(QStringLiteral("cm3sim/counter.bin")));
        ASSERT_EQ(server->handle("M0," + QByteArray::number(image.size(), 16) + ':' + image.toHex()), "OK");
    }
    std::unique_ptr<Cm3Machine> machine;
    std::unique_ptr<RspServer> server;
};

QByteArray packet(const QByteArray &payload)
{
    return RspFramer::frame(payload);
}

// Undoes the escapes of the transcript: "\\" and "\xNN".
QByteArray unescapeLine(const QByteArray &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

QString printable(const QByteArray &bytes)
{
    QString s;
    for (const char c : bytes)
        s += (c >= 0x20 && c < 0x7f) ? QString(QLatin1Char(c))
                                     : QStringLiteral("\\x%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    return s;
}

} // namespace

TEST(RspServer, ReplaysARecordedGdbSession)
{
    // gdb's bytes go in one chunk at a time; what comes back must be what the
    // recording shows, up to the kill that ends the session.
    const QList<QByteArray> lines =
        test::readFile(test::dataPath(QStringLiteral("cm3sim/gdb-session.rsp"))).split('\n');
    Target t;
    int exchanges = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith("> "))
            continue;
        const QByteArray sent = unescapeLine(lines[i].mid(2));
        QByteArray expected;
        while (i + 1 < lines.size() && lines[i + 1].startsWith("< "))
            expected += unescapeLine(lines[++i].mid(2));
        const QByteArray got = t.exchange(sent);
        ASSERT_EQ(printable(got), printable(expected))
            << "after line " << i + 1 << ", gdb sent " << printable(sent).toStdString();
        ++exchanges;
    }
    EXPECT_GT(exchanges, 100);
    EXPECT_TRUE(t.server->finished());
}

TEST(RspServer, FramingErrorsAreAnsweredAndSurvived)
{
    const QByteArray word0 = packet("00000000");
    const struct
    {
        const char *name;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"good packet", "$m0,4#fd", "+" + word0},
        {"wrong checksum", "$m0,4#00", "-"},
        {"checksum not hexadecimal", "$m0,4#zz", "-"},
        {"noise between packets", "xyz\r\n$m0,4#fd+", "+" + word0},
        {"packet cut off by the next one", "$m0$m0,4#fd", "-+" + word0},
        {"packet longer than PacketSize", "$" + QByteArray(RspFramer::MaxPacket + 10, 'a') + "#00", "-"},
        {"empty packet", "$#00", "+" + packet("")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Target t;
        EXPECT_EQ(printable(t.exchange(c.in)), printable(c.out));
    }

    // A packet in pieces, and a NAK asking for the reply again.
    Target t;
    EXPECT_EQ(t.exchange("$m0,"), "");
    EXPECT_EQ(t.exchange("4#f"), "");
    EXPECT_EQ(t.exchange("d"), "+" + word0);
    EXPECT_EQ(t.exchange("-"), word0);
    EXPECT_EQ(t.exchange("+"), "");
}

TEST(RspServer, MalformedPacketsGetErrorReplies)
{
    const struct
    {
        QByteArray in;
        QByteArray reply;
    } cases[] = {
        {"m", "E01"},
        {"m0", "E01"},
        {"m0,", "E01"},
        {"m,4", "E01"},
        {"mzz,4", "E01"},
        {"m123456789,4", "E01"},
        {"m-1,4", "E01"},
        {"m20000000,4", "E01"}, // unmapped
        {"m3ffe,8", "0000"},    // the mapped part only
        {"M0,4:zz000000", "E01"},
        {"M0,4:00", "E01"},
        {"M0,1:000", "E01"},
        {"M20000000,1:00", "E01"},
        {"M0,4", "E01"},
        {"X0,5:ab", "E01"},
        {"X0,1:}", "E01"},
        {"G00", "E01"},
        {"G" + QByteArray(17 * 8, 'z'), "E01"},
        {"p", "E01"},
        {"p11", "E01"},
        {"pzz", "E01"},
        {"P0", "E01"},
        {"P0=1", "E01"},
        {"P0=zzzzzzzz", "E01"},
        {"P99=00000000", "E01"},
        {"Z0,zz,2", "E01"},
        {"Z0,10", "E01"},
        {"Z0,10,2,5", "E01"},
        {"z1,", "E01"},
        {"Z2,10,4", ""}, // watchpoints are not offered
        {"czz", "E01"},
        {"Szz", "E01"},
        {"C05;zz", "E01"},
        {"qXfer:features:read:target.xml:zz", "E01"},
        {"qXfer:features:read:other.xml:0,10", "E00"},
        {"qXfer:features:read:", "E01"},
        {"\x01\x02\x7f", ""},
        {"qRcmd,7265736574", ""},
    };
    Target t;
    for (const auto &c : cases) {
        EXPECT_EQ(t.server->handle(c.in), c.reply) << printable(c.in).toStdString();
        EXPECT_FALSE(t.server->running());
    }
    // Still answering properly after all that.
    EXPECT_EQ(t.server->handle("p19"), "00000001");
    EXPECT_EQ(t.server->handle("Z0,10,2"), "OK");
    EXPECT_EQ(t.server->handle("z0,10,2"), "OK");
    EXPECT_FALSE(t.server->finished());
}

TEST(RspServer, InterruptByteStopsARunningProgram)
{
    Target t;
    t.load();
    // An interrupt while nothing runs (gdb between a stop and its resume,
    // as when it evaluates a condition) stops the next resume at once.
    const quint32 start = t.machine->readRegister(15);
    EXPECT_EQ(t.server->receive("\x03"), "");
    EXPECT_EQ(t.server->receive(packet("c")), "+" + packet("S02"));
    EXPECT_FALSE(t.server->running());
    EXPECT_EQ(t.machine->readRegister(15), start);
    EXPECT_EQ(t.server->receive(packet("c")), "+");
    ASSERT_TRUE(t.server->running());
    EXPECT_EQ(t.server->run(10000), "");
    EXPECT_EQ(t.server->receive("\x03"), packet("S02"));
    EXPECT_FALSE(t.server->running());
    EXPECT_EQ(t.server->handle("?"), "S02");
    // Stopped somewhere in the loop between reset and done.
    const quint32 pc = t.machine->readRegister(15);
    EXPECT_GE(pc, 0x0eu);
    EXPECT_LE(pc, 0x1eu);

    // Resuming at an address, and a single step.
    EXPECT_EQ(t.server->handle("s20"), "S05");
    EXPECT_EQ(t.machine->readRegister(15), 0x24u);
    EXPECT_EQ(t.exchange(packet("c")), "+" + packet("S0b"));
    EXPECT_EQ(t.machine->readRegister(15), 0x26u);
}

TEST(RspServer, VContResumesAndStepsTheOneThread)
{
    // counter.bin: PC 0x08 after the reset, "movs r0, #0" at 0x0c, the loop
    // from 0x0e on. A step stops at the next instruction; a continue runs
    // until the breakpoint on the loop's first instruction. The leftmost action
    // naming our thread (1, any, all, or none named) applies; one naming
    // another thread is passed over.
    const struct
    {
        const char *in;
        const char *reply; // besides the acknowledgement; "" while it runs on
        quint32 pc;        // afterwards
    } cases[] = {
        {"vCont;s", "S05", 0x0c},
        {"vCont;s:1", "S05", 0x0c},
        {"vCont;S05:1", "S05", 0x0c},
        {"vCont;s:p1.1", "S05", 0x0c},
        {"vCont;s:1;c", "S05", 0x0c},
        {"vCont;s:2;c", "S05", 0x0e},
        {"vCont;c", "S05", 0x0e},
        {"vCont;c:-1", "S05", 0x0e},
        {"vCont;C02:0", "S05", 0x0e},
        {"vCont;c:p1.-1", "S05", 0x0e},
        {"vCont;c:p-1.-1", "S05", 0x0e},
        // Malformed: nothing runs.
        {"vCont;s:2", "E01", 0x08},
        {"vCont;", "E01", 0x08},
        {"vCont;x", "E01", 0x08},
        {"vCont;s:", "E01", 0x08},
        {"vCont;s:zz", "E01", 0x08},
        {"vCont;C:1", "E01", 0x08},
        {"vCont;Czz", "E01", 0x08},
        {"vCont;c:p1.zz", "E01", 0x08},
        {"vCont;c;;s", "E01", 0x08},
        {"vContX", "", 0x08},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        Target t;
        t.load();
        ASSERT_EQ(t.server->handle("Z0,e,2"), "OK");
        const QByteArray expected = *c.reply || QByteArray(c.in) == "vContX" ? packet(c.reply) : QByteArray();
        EXPECT_EQ(t.exchange(packet(c.in)), "+" + expected);
        EXPECT_FALSE(t.server->running());
        EXPECT_EQ(t.machine->readRegister(15), c.pc);
    }

    Target t;
    // gdb resumes with vCont (and single-steps on its own) only when the
    // stub says it can.
    EXPECT_EQ(t.server->handle("vCont?"), "vCont;c;C;s;S");
    EXPECT_TRUE(t.server->handle("qSupported:vContSupported+").split(';').contains("vContSupported+"));
    // A continue answers when the program stops, and an interrupt stops it.
    t.load();
    EXPECT_EQ(t.server->receive(packet("vCont;c:-1")), "+");
    EXPECT_TRUE(t.server->running());
    EXPECT_EQ(t.server->receive("\x03"), packet("S02"));
    // A resume handled outside receive() leaves the next packet's reply alone.
    EXPECT_EQ(t.server->handle("vCont;c"), "");
    EXPECT_EQ(t.server->receive("\x03"), packet("S02"));
    EXPECT_EQ(t.server->receive(packet("p19")), "+" + packet("00000001"));
}

TEST(RspServer, RegistersTravelInTargetOrder)
{
    Target t;
    t.load();
    // r0..r12, sp, lr, pc, xpsr: eight hexadecimal digits each, little-endian.
    const QByteArray g = t.server->handle("g");
    ASSERT_EQ(g.size(), 17 * 8);
    EXPECT_EQ(g.mid(13 * 8, 8), "00040010"); // sp 0x10000400
    EXPECT_EQ(g.mid(15 * 8, 8), "08000000"); // pc 0x08
    EXPECT_EQ(g.mid(16 * 8, 8), "00000001"); // xpsr: Thumb
    EXPECT_EQ(t.server->handle("P3=78563412"), "OK");
    EXPECT_EQ(t.machine->readRegister(3), 0x12345678u);
    QByteArray all = g;
    all.replace(0, 8, "efbeadde");
    EXPECT_EQ(t.server->handle("G" + all), "OK");
    EXPECT_EQ(t.machine->readRegister(0), 0xDEADBEEFu);
    EXPECT_EQ(t.server->handle("pd"), "00040010");
}

TEST(RspServer, TargetDescriptionReadsInChunks)
{
    Target t;
    QByteArray xml;
    for (int offset = 0; offset < 100000;) {
        const QByteArray reply = t.server->handle("qXfer:features:read:target.xml:"
                                                 + QByteArray::number(offset, 16) + ",40");
        ASSERT_FALSE(reply.isEmpty());
        ASSERT_TRUE(reply[0] == 'm' || reply[0] == 'l') << reply.constData();
        QByteArray chunk;
        ASSERT_TRUE(RspFramer::unescape(reply.mid(1), chunk));
        xml += chunk;
        offset += chunk.size();
        if (reply[0] == 'l')
            break;
    }
    EXPECT_EQ(xml, cm3TargetDescription());

    QXmlStreamReader reader(xml);
    QStringList names;
    QString feature;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("feature"))
            feature = reader.attributes().value(QLatin1String("name")).toString();
        if (reader.isStartElement() && reader.name() == QLatin1String("reg"))
            names << reader.attributes().value(QLatin1String("name")).toString();
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(feature, QStringLiteral("org.gnu.gdb.arm.m-profile"));
    EXPECT_EQ(names.join(QLatin1Char(' ')),
              QStringLiteral("r0 r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12 sp lr pc xpsr"));
}

TEST(RspServer, KillDetachAndExtendedMode)
{
    {
        Target t;
        EXPECT_EQ(t.exchange(packet("k")), "+");
        EXPECT_TRUE(t.server->finished());
    }
    {
        Target t;
        EXPECT_EQ(t.exchange(packet("D")), "+" + packet("OK"));
        EXPECT_TRUE(t.server->finished());
    }
    {
        // The reply to vKill waits for gdb's acknowledgement; nothing after
        // it is answered.
        Target t;
        EXPECT_EQ(t.exchange(packet("vKill;1")), "+" + packet("OK"));
        EXPECT_TRUE(t.server->finished());
        EXPECT_TRUE(t.server->awaitingAck());
        EXPECT_EQ(t.exchange("+" + packet("g")), "");
        EXPECT_FALSE(t.server->awaitingAck());
    }
    {
        // In extended mode gdb kills and runs the program again: "run".
        Target t;
        t.load();
        EXPECT_EQ(t.server->handle("!"), "OK");
        t.machine->writeRegister(15, 0x20);
        EXPECT_EQ(t.exchange(packet("k")), "+");
        EXPECT_FALSE(t.server->finished());
        EXPECT_EQ(t.machine->readRegister(15), 0x08u);
        t.machine->writeRegister(15, 0x20);
        EXPECT_EQ(t.server->handle("vRun;"), "S05");
        EXPECT_EQ(t.machine->readRegister(15), 0x08u);
        EXPECT_EQ(t.machine->readRegister(13), 0x10000400u);
    }
}
