// The TCP/IP terminal on real loopback sockets (127.0.0.1 only): the window as
// server with test clients, as client of a test server, refused connections,
// a port in use, floods and binary bytes. With VELMORA_SHOTS_DIR set, the
// window is saved as a picture there.

#include "codetools/terminals/ui/TCPIPTerminalUnit.h"
#include "tests/support/Shots.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora::codetools::ui;

namespace {

// A port nothing listens on (free at the time of the call).
quint16 freePort()
{
    // Port 0 lets the system choose a free port. The probe closes when the function returns, so
    // the number is free again but not reserved: another process may take it before the caller
    // uses it.
    QTcpServer probe;
    // A return of 0 means that no port was found, and startServer() hands on the same value when
    // it gives up.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Each test gets a fresh window and drives it through its widgets, found by object name, as a user
// would. The test's own sockets live on the same thread as the window, so waits on the window have
// to run the event loop; a plain sleep would stop both sides.
class TCPIPTerminalTest : public ::testing::Test
{
protected:
    std::unique_ptr<TTCPIPTerminalForm> form = std::make_unique<TTCPIPTerminalForm>();

    void SetUp() override
    {
        form->setListenAddress(QHostAddress::LocalHost);
        form->show();
    }

    // The name has to match a widget's object name and T its type. findChild gives null otherwise,
    // and the callers dereference the result directly.
    template <class T> T *child(const char *name) { return form->findChild<T *>(name); }
    QString mode() { return child<QLabel>("ModeLabel")->text(); }
    QString button() { return child<QPushButton>("ConnectButton")->text(); }
    QStringList lines() { return form->receiveText().split('\n'); }
    // Matches a whole line, not a part of one, and returns false after ms milliseconds. The text
    // is split anew at each poll.
    bool waitForLine(const QString &line, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return lines().contains(line); }, ms);
    }

    // Starts the window's server on a free port of 127.0.0.1.
    quint16 startServer()
    {
        // The port from freePort() can be taken before the click binds it, so a failed start is
        // tried again with another port, five times at most.
        for (int attempt = 0; attempt < 5; ++attempt) {
            const quint16 port = freePort();
            child<QLineEdit>("PortEdit")->setText(QString::number(port));
            child<QPushButton>("ConnectButton")->click();
            if (form->isConnected())
                return port;
        }
        return 0;
    }

    // lineEnd is the index in NewLineBox: 0 adds nothing, 1 is CR LF, 2 is CR and 3 is LF.
    void send(const QString &text, int lineEnd)
    {
        child<QPlainTextEdit>("SendMemo")->setPlainText(text);
        child<QComboBox>("NewLineBox")->setCurrentIndex(lineEnd);
        child<QPushButton>("SendButton")->click();
    }

    // Returns as soon as size bytes are there, or with fewer after the timeout. Comparing the
    // result with the exact bytes therefore catches missing ones, and surplus bytes that come
    // later spoil the next read from that socket.
    static QByteArray readAtLeast(QTcpSocket &s, int size, int ms = 5000)
    {
        QByteArray got;
        (void)QTest::qWaitFor([&] {
            got += s.readAll();
            return got.size() >= size;
        }, ms);
        return got;
    }
};

} // namespace

TEST_F(TCPIPTerminalTest, ServerTalksToEveryClient)
{
    EXPECT_EQ(mode(), "Not connected");
    EXPECT_EQ(child<QLabel>("NumLabel")->text(), "Number of connection : 0");
    const quint16 port = startServer();
    ASSERT_NE(port, 0);
    EXPECT_EQ(mode(), "SERVER");
    EXPECT_EQ(button(), "Disconnect");
    EXPECT_FALSE(child<QRadioButton>("ClientButton")->isEnabled());
    EXPECT_EQ(lines().mid(0, 2), (QStringList{"> Server Listening...", QString("> Bound to 127.0.0.1:%1").arg(port)}));

    QTcpSocket a, b;
    a.connectToHost(QHostAddress::LocalHost, port);
    b.connectToHost(QHostAddress::LocalHost, port);
    // The system can complete a connection before the window has accepted it, so being connected
    // here does not yet mean being counted there. The label is waited for separately.
    ASSERT_TRUE(a.waitForConnected(5000) && b.waitForConnected(5000));
    // The wait allows 5 s but the check after it only 1 s, so a slow label fails the test without
    // ending it.
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("NumLabel")->text() == "Number of connection : 2"; }, 5000));
    EXPECT_LT(shown.elapsed(), 1000);
    EXPECT_EQ(lines().count("> Client Connection Accepted..."), 2);
    // The two lines stand in the order of connection, so the first belongs to a, which connected
    // first. Its ID is used further down to recognise a's lines.
    QStringList connects = lines().filter("> New Client Connection (IP: 127.0.0.1 - Socket ID: ");
    ASSERT_EQ(connects.size(), 2);
    EXPECT_TRUE(connects.at(0).endsWith(")"));

    // Broadcast with a line end; sent text is not shown. Every line break
    // of the text is the chosen line end.
    const int before = form->receiveText().size();
    send("hello", 1);
    EXPECT_EQ(readAtLeast(a, 7), "hello\r\n");
    EXPECT_EQ(readAtLeast(b, 7), "hello\r\n");
    EXPECT_EQ(form->receiveText().size(), before);
    // "l1\nl2\n\nl4" has three breaks. With CR LF each becomes two bytes and a fourth pair ends
    // the text: 6 letters and digits plus 4 x 2 make 14 bytes. With index 0 the three LF stay and
    // nothing is added, which makes 9.
    const struct {
        int lineEnd;
        QByteArray bytes;
    } lines3[] = {{1, "l1\r\nl2\r\n\r\nl4\r\n"}, {2, "l1\rl2\r\rl4\r"}, {3, "l1\nl2\n\nl4\n"}, {0, "l1\nl2\n\nl4"}};
    // Both sockets are read to the full length in each round, so no bytes of one case are left
    // over for the next.
    for (const auto &c : lines3) {
        send("l1\nl2\n\nl4", c.lineEnd);
        EXPECT_EQ(readAtLeast(a, c.bytes.size()), c.bytes) << c.lineEnd;
        EXPECT_EQ(readAtLeast(b, c.bytes.size()), c.bytes) << c.lineEnd;
    }

    // Received bytes are plain text, never markup.
    a.write("<b>bold</b>&amp;");
    ASSERT_TRUE(waitForLine("> <b>bold</b>&amp;")) << form->receiveText().toStdString();
    const QString id = connects.at(0).mid(connects.at(0).indexOf("(IP"));
    EXPECT_TRUE(lines().contains("> Client Message Reception " + id)) << form->receiveText().toStdString();
    velmora::test::saveShot(*form, "tcpip-terminal.png");

    // A client that leaves: its disconnection line, the count follows.
    a.disconnectFromHost();
    ASSERT_TRUE(waitForLine("> Client Disconnect " + id)) << form->receiveText().toStdString();
    // Qt signals a close by the peer as a socket error too (RemoteHostClosedError). The window
    // must not show that one as an error.
    EXPECT_TRUE(lines().filter("Socket Error").isEmpty()) << form->receiveText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QLabel>("NumLabel")->text() == "Number of connection : 1"; }, 5000));

    // Stopping the server ends the remaining client.
    child<QPushButton>("ConnectButton")->click();
    EXPECT_EQ(mode(), "Not connected");
    EXPECT_EQ(button(), "Connect");
    EXPECT_TRUE(child<QRadioButton>("ClientButton")->isEnabled());
    // waitForDisconnected() returns false on a socket that is already unconnected, so the state is
    // looked at first.
    EXPECT_TRUE(b.state() == QAbstractSocket::UnconnectedState || b.waitForDisconnected(5000));
    EXPECT_EQ(form->clientCount(), 0);
}

TEST_F(TCPIPTerminalTest, ClientModeAgainstATestServer)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    child<QRadioButton>("ClientButton")->click();
    EXPECT_TRUE(form->isClientMode());
    // isVisibleTo() tells whether the widget would show with its form, whatever the state of the
    // form on the screen.
    EXPECT_TRUE(child<QLineEdit>("IPAddressEdit")->isVisibleTo(form.get()));
    EXPECT_FALSE(child<QLabel>("NumLabel")->isVisibleTo(form.get()));
    child<QLineEdit>("IPAddressEdit")->setText("127.0.0.1");
    child<QLineEdit>("PortEdit")->setText(QString::number(server.serverPort()));
    child<QPushButton>("ConnectButton")->click();
    // The mode changes with the click itself, before the connection stands; the "> New Connection"
    // line comes later, from the event loop.
    EXPECT_EQ(mode(), "CLIENT");
    ASSERT_TRUE(waitForLine("> New Connection"));
    EXPECT_EQ(button(), "Disconnect");
    EXPECT_FALSE(child<QRadioButton>("ServerButton")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>("PortEdit")->isEnabled());
    // The server may already have taken the connection while waitForLine() ran the event loop.
    // Waiting then would be for a second one that never comes.
    ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(5000));
    // The socket is also a child of server. Being declared after it, the pointer is destroyed
    // first and takes the socket out of its parent, so it is deleted once.
    std::unique_ptr<QTcpSocket> remote(server.nextPendingConnection());

    send("ping", 2);
    EXPECT_EQ(readAtLeast(*remote, 5), "ping\r");
    remote->write("pong");
    ASSERT_TRUE(waitForLine("> pong"));
    EXPECT_TRUE(lines().contains("> Message Reception from : 127.0.0.1"));

    // A normal close by the peer gives the disconnection line only.
    remote->disconnectFromHost();
    ASSERT_TRUE(waitForLine("> Disconnection"));
    EXPECT_TRUE(lines().filter("Socket Error").isEmpty()) << form->receiveText().toStdString();
    EXPECT_EQ(mode(), "Not connected");
    EXPECT_EQ(button(), "Connect");
    EXPECT_TRUE(child<QRadioButton>("ServerButton")->isEnabled());
}

TEST_F(TCPIPTerminalTest, RefusedConnectionAndPortInUseShowTheirErrors)
{
    child<QRadioButton>("ClientButton")->click();
    child<QLineEdit>("IPAddressEdit")->setText("127.0.0.1");
    child<QLineEdit>("PortEdit")->setText(QString::number(freePort()));
    child<QPushButton>("ConnectButton")->click();
    ASSERT_TRUE(waitForLine(QString::fromUtf8("> Socket Error Connecting n°10061 : Connection refused.")))
        << form->receiveText().toStdString();
    EXPECT_EQ(button(), "Connect");
    // A refused attempt leaves the mode at "CLIENT" although the button is back to "Connect"; a
    // connection that stood and ended gives "Not connected".
    EXPECT_EQ(mode(), "CLIENT");
    EXPECT_FALSE(form->isConnected());
    // Connect can be pressed again.
    child<QPushButton>("ConnectButton")->click();
    // The pane was not cleared, so two matching lines prove that the second click made an attempt
    // of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines().filter("10061").size() == 2; }, 5000));

    // Server mode on a port in use: the error line, and not serving.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    // Emptied so that the whole text can be compared below: the failed start has to leave exactly
    // one line. It is there right after the click, without a wait.
    form->ClearButtonClick();
    child<QRadioButton>("ServerButton")->click();
    child<QLineEdit>("PortEdit")->setText(QString::number(holder.serverPort()));
    child<QPushButton>("ConnectButton")->click();
    EXPECT_EQ(form->receiveText(), QString::fromUtf8("> Socket Error Unknown n°10048 : Address already in use."));
    EXPECT_EQ(mode(), "Not connected");
    EXPECT_EQ(button(), "Connect");
    EXPECT_FALSE(form->isConnected());

    // A port outside 1..65535, or no number: nothing is opened, and the
    // window says why, in both modes.
    for (const bool client : {false, true}) {
        child<QRadioButton>(client ? "ClientButton" : "ServerButton")->click();
        // 0 and 65536 are the values just outside the range; the others are far above it,
        // negative, not a number and empty.
        for (const char *text : {"0", "65536", "70000", "-1", "abc", ""}) {
            form->ClearButtonClick();
            child<QLineEdit>("PortEdit")->setText(text);
            child<QPushButton>("ConnectButton")->click();
            EXPECT_EQ(form->serverPort(), 0) << text;
            EXPECT_EQ(mode(), "Not connected") << text;
            EXPECT_EQ(button(), "Connect") << text;
            EXPECT_EQ(form->receiveText(),
                      QString("> Not a port : \"%1\" (a port is a number from 1 to 65535)").arg(text))
                << text;
        }
    }
}

TEST_F(TCPIPTerminalTest, FloodAndBinaryBytesKeepTheWindowTurning)
{
    const quint16 port = startServer();
    ASSERT_NE(port, 0);
    QTcpSocket flood;
    flood.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(flood.waitForConnected(5000));

    // A timer that must keep firing while 10 MB and binary bytes arrive.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worstGap = 0;
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        // The longest time between two ticks. If handling data held the thread for 300 ms, the
        // next tick would record a gap of about 300 instead of 10.
        worstGap = qMax(worstGap, clock.elapsed() - last);
        last = clock.elapsed();
        ++ticks;
    });
    heartbeat.start(10);

    // 7 is odd, so the low byte of i * 7 runs through all 256 values in every 256 positions, NUL,
    // CR and LF among them.
    QByteArray chunk(64 * 1024, '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char(i * 7);
    const int total = 10 * 1024 * 1024;
    // 160 chunks of 64 KiB. write() only queues them; they go out while the wait below runs the
    // event loop, so the heartbeat competes with the transfer.
    for (int sent = 0; sent < total; sent += chunk.size())
        flood.write(chunk);
    flood.write(QByteArray(2 * 1024 * 1024, 'A')); // one line of 2 MB
    flood.write("\nEND-OF-FLOOD");
    // The marker is sent last, so finding it at the end shows that everything was handled and that
    // the cap cuts old text, not new.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->receiveText().endsWith("END-OF-FLOOD"); }, 20000));
    const qint64 took = clock.elapsed();
    heartbeat.stop();
    std::printf("10 MB flood shown in %lld ms, %d timer ticks, worst gap %lld ms, pane %lld chars\n",
                static_cast<long long>(took), ticks, static_cast<long long>(worstGap),
                static_cast<long long>(form->receiveText().size()));
    EXPECT_LT(worstGap, 1000);
    // A timer that never fired would leave worstGap at 0 and pass the check above, so the ticks
    // are checked as well.
    EXPECT_GT(ticks, 0);
    EXPECT_LE(form->receiveText().size(), 256 * 1024);
}

TEST_F(TCPIPTerminalTest, APeerThatNeverReadsGetsNoMoreThanTheCap)
{
    const quint16 port = startServer();
    ASSERT_NE(port, 0);
    QTcpSocket sleeper; // connects and never reads
    // Without a limit Qt would empty the system's receive buffer in the event loop even if the
    // test never reads. With it the buffers fill up and unsent bytes collect on the window's side.
    sleeper.setReadBufferSize(1);
    sleeper.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(sleeper.waitForConnected(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->clientCount() == 1; }, 5000));
    // 8192 lines of 127 characters and a break are 1 MiB a send, so the loop offers up to 60 MiB
    // and stops at the first dropped send.
    QString mega;
    for (int i = 0; i < 8192; ++i)
        mega += QString(127, 'm') + '\n';
    bool dropped = false;
    for (int i = 0; i < 60 && !dropped; ++i) {
        send(mega, 0);
        QTest::qWait(5);
        dropped = !lines().filter("> Send dropped: ").isEmpty();
    }
    EXPECT_TRUE(dropped) << form->receiveText().left(400).toStdString();
}

TEST(TCPIPTerminalWindowsTest, EveryCommandOpensAFurtherWindow)
{
    // A QPointer turns null when its window is deleted, which is how the test sees below that a
    // closed window is really gone.
    QPointer<TTCPIPTerminalForm> first = ShowTCPIPTerminal();
    QPointer<TTCPIPTerminalForm> second = ShowTCPIPTerminal();
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(TCPIPTerminalForm(), second.data());
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    second->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 5000));
    // The function gives the window opened last. Once that one is deleted it gives null and does
    // not fall back to the first, which is still open.
    EXPECT_EQ(TCPIPTerminalForm(), nullptr);
    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 5000));
}
