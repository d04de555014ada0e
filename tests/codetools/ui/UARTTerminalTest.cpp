// The serial terminal end to end on a pseudo-terminal pair made by socat: the
// window opens one end, the test talks on the other. With VELMORA_SHOTS_DIR
// set, the window is saved as a picture there.

#include "codetools/ui/UARTTerminalUnit.h"
#include "core/ApplicationSettings.h"
#include "core/Prompter.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include <signal.h>

using namespace velmora;
using namespace velmora::codetools::ui;
using velmora::test::readFile;

namespace {

// Each test gets its own socat process, device links, log file and settings. The form under test
// opens ourEnd, and the test reads and writes through peer on peerEnd.
class UARTTerminalTest : public ::testing::Test
{
protected:
    // The test on closing reads the stored Settings.xml from this tree.
    test::TempInstallTree tree;
    QTemporaryDir dir;
    core::TSettings settings;
    QProcess socat;
    QString ourEnd, peerEnd, logFile;
    QSerialPort peer;
    // What the port enumerator hands out, read anew at each call.
    QStringList ports;

    void SetUp() override
    {
        ourEnd = dir.filePath("ttyA");
        peerEnd = dir.filePath("ttyB");
        logFile = dir.filePath("session.log");
        startSocat();
        // ASSERT and GTEST_SKIP inside startSocat() leave only that function, so SetUp has to ask
        // for their outcome itself before it goes on.
        if (HasFatalFailure() || IsSkipped())
            return;
        // The form reads its settings through this global pointer, so the fixture's object has to
        // be in place before a test creates a form.
        core::setIDESettings(&settings);
        settings.COMPort = ourEnd;
        settings.Baudrate = "115200";
        settings.LogFileName = logFile;
        // ttyZ comes first and has no device behind it. A form that shows ourEnd has therefore
        // followed the setting and not just taken the first entry, and index 0 serves as a port
        // that cannot be opened.
        ports = {dir.filePath("ttyZ"), ourEnd};
        setSerialPortEnumerator([this](QStringList &list) {
            list = ports;
            return true;
        });
        peer.setPortName(peerEnd);
        ASSERT_TRUE(peer.open(QIODevice::ReadWrite)) << peer.errorString().toStdString();
    }

    // GoogleTest calls this after a failed or skipped SetUp too, so each step must also work when
    // socat did not start or the peer was not opened.
    void TearDown() override
    {
        peer.close();
        stopSocat();
        // The enumerator holds a pointer to this fixture and has to go before the fixture does;
        // the same holds for the settings pointer below.
        setSerialPortEnumerator({});
        core::setIDESettings(nullptr);
    }

    void startSocat()
    {
        socat.setProgram("socat");
        // socat makes two pseudo-terminals, joins them and links each under the given name. Raw
        // mode without echo keeps the terminal layer from changing line ends or sending bytes
        // back, which the byte comparisons depend on.
        socat.setArguments({"-d", "-d", "pty,link=" + ourEnd + ",raw,echo=0", "pty,link=" + peerEnd + ",raw,echo=0"});
        // The messages asked for with -d -d land in this file and are shown when the links do not
        // appear.
        socat.setStandardErrorFile(dir.filePath("socat.err"));
        socat.start();
        if (!socat.waitForStarted(5000))
            GTEST_SKIP() << "socat cannot start: " << socat.errorString().toStdString();
        // A started process does not yet mean that both links exist, and opening a port too early
        // would fail.
        const bool ready = QTest::qWaitFor([&] { return QFileInfo::exists(ourEnd) && QFileInfo::exists(peerEnd); }, 10000);
        ASSERT_TRUE(ready) << readFile(dir.filePath("socat.err")).toStdString();
    }

    void stopSocat()
    {
        // A test may have stopped socat already; the second call from TearDown then returns here.
        if (socat.state() == QProcess::NotRunning)
            return;
        socat.terminate(); // SIGTERM to its process id
        if (!socat.waitForFinished(5000)) {
            socat.kill();
            socat.waitForFinished(5000);
        }
    }

    // Collects until at least size bytes are there or ms milliseconds have passed, and returns
    // what came, so a short answer shows up in the caller's comparison. The wait runs the event
    // loop, which the form needs as well to send its bytes from this same thread.
    QByteArray peerRead(int size, int ms = 5000)
    {
        QByteArray got;
        (void)QTest::qWaitFor([&] {
            got += peer.readAll();
            return got.size() >= size;
        }, ms);
        return got;
    }

    static void click(TUARTTerminalForm &form, const char *button)
    {
        auto *b = form.findChild<QPushButton *>(button);
        ASSERT_TRUE(b);
        // click() on a disabled button does nothing and reports nothing, so the state is checked
        // first. A failed ASSERT here leaves only this helper; the test itself goes on.
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }

    static void shot(QWidget &w, const char *name)
    {
        const QString shots = qEnvironmentVariable("VELMORA_SHOTS_DIR");
        if (shots.isEmpty())
            return;
        QDir().mkpath(shots);
        w.grab().save(QDir(shots).filePath(QString::fromLatin1(name)));
    }
};

} // namespace

TEST_F(UARTTerminalTest, SendsEachLineEndAndShowsAndLogsWhatArrives)
{
    auto form = std::make_unique<TUARTTerminalForm>();
    form->show();
    auto *portBox = form->findChild<QComboBox *>("COMPortBox");
    EXPECT_EQ(portBox->currentText(), ourEnd);
    EXPECT_EQ(form->findChild<QComboBox *>("BaudrateBox")->currentText(), "115200");
    // Sending is possible only while connected.
    EXPECT_FALSE(form->findChild<QPushButton *>("SendButton")->isEnabled());
    click(*form, "ConnectButton");
    ASSERT_TRUE(form->isConnected()) << form->terminalText().toStdString(); // DTR/RTS refused by the pty: no matter
    EXPECT_EQ(form->findChild<QPushButton *>("ConnectButton")->text(), "Disconnect");
    EXPECT_EQ(form->terminalText(), "> Connection");

    auto *newLine = form->findChild<QComboBox *>("NewLineBox");
    // No entry is selected, yet the box shows "none". The first case below sends in this state.
    EXPECT_EQ(newLine->currentIndex(), -1);
    EXPECT_EQ(newLine->currentText(), "none");
    form->findChild<QLineEdit *>("SendEdit")->setText("abc");
    // Indexes -1 and 0 add nothing, 1 adds CR LF, 2 CR and 3 LF. "abc" thus goes out as 3, 3, 5, 4
    // and 4 bytes.
    const struct {
        int index;
        QByteArray bytes;
    } cases[] = {{-1, "abc"}, {0, "abc"}, {1, "abc\r\n"}, {2, "abc\r"}, {3, "abc\n"}};
    for (const auto &c : cases) {
        newLine->setCurrentIndex(c.index);
        click(*form, "SendButton");
        // Reading after each click keeps the cases apart: leftover bytes would otherwise be
        // counted to the next one.
        EXPECT_EQ(peerRead(c.bytes.size()), c.bytes) << c.index;
    }
    // A line end shows as a line break; CR alone too.
    EXPECT_EQ(form->terminalText(), "> Connection\n> Send : abc\n> Send : abc\n> Send : abc\n\n> Send : abc\n\n"
                                    "> Send : abc\n");

    // Received text goes onto the last line; each piece is its own log line.
    peer.write("hello ");
    // Waits until the first piece is shown before the second is written, so that the two arrive
    // separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->terminalText().endsWith("hello "); }, 5000));
    // The length is given because the text holds a zero byte, at which a plain C string would end:
    // w, 0, r, l, d, CR and LF make 7. The window shows the zero byte as a middle dot.
    peer.write(QByteArray("w\0rld\r\n", 7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->terminalText().endsWith(QString::fromUtf8("w·rld\n")); }, 5000))
        << form->terminalText().toStdString();
    // The last send ended with a line break, so the received text starts on the empty line after
    // it, without a prefix of its own.
    EXPECT_TRUE(form->terminalText().contains("> Send : abc\nhello w")) << form->terminalText().toStdString();
    shot(*form, "uart-terminal.png");

    click(*form, "ConnectButton");
    EXPECT_FALSE(form->isConnected());
    EXPECT_TRUE(form->terminalText().endsWith("\n> Disconnection"));
    // Read after the disconnection, whose line has to be the last in the log.
    const QByteArray log = readFile(logFile);
    EXPECT_TRUE(log.startsWith("> Connection\r\nhello ")) << log.toStdString();
    // The log keeps the zero byte that the window shows as a dot.
    EXPECT_TRUE(log.contains(QByteArray("w\0rld", 5)));
    EXPECT_TRUE(log.endsWith("\r\n> Disconnection\r\n"));
    // Sent lines appear in the window only; the log has the received text and the connection
    // lines.
    EXPECT_FALSE(log.contains("Send"));
}

TEST_F(UARTTerminalTest, OverwriteOffKeepsEverySessionOnKeepsTheLast)
{
    for (const bool overwrite : {false, true}) {
        // Each round starts without a log, so the second does not find the sessions of the first.
        QFile::remove(logFile);
        // Set before the form is created, since the check box takes its state from the settings.
        settings.OverwriteFile = overwrite;
        TUARTTerminalForm form;
        EXPECT_EQ(form.findChild<QCheckBox *>("OverwriteBox")->isChecked(), overwrite);
        // Two sessions in the same form: with overwriting the log of "two" replaces that of "one",
        // without it both stand one after the other.
        for (const char *piece : {"one", "two"}) {
            click(form, "ConnectButton");
            ASSERT_TRUE(form.isConnected());
            peer.write(piece);
            // The text must have arrived before the next click disconnects, or it would be absent
            // from the log.
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith(piece); }, 5000));
            click(form, "ConnectButton");
        }
        const QByteArray expected = overwrite ? "> Connection\r\ntwo\r\n> Disconnection\r\n"
                                              : "> Connection\r\none\r\n> Disconnection\r\n"
                                                "> Connection\r\ntwo\r\n> Disconnection\r\n";
        EXPECT_EQ(readFile(logFile), expected) << overwrite;
    }
}

TEST_F(UARTTerminalTest, APortThatVanishesEndsTheSession)
{
    TUARTTerminalForm form;
    click(form, "ConnectButton");
    ASSERT_TRUE(form.isConnected());
    peer.write("before");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith("before"); }, 5000));
    // The test lets go of its end first; ending socat then takes the pseudo-terminal away under
    // the open form.
    peer.close();
    stopSocat();
    // No button is clicked here: the form has to notice the loss itself and go through the same
    // ending as a disconnection by hand.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.isConnected(); }, 5000)) << form.terminalText().toStdString();
    EXPECT_TRUE(form.terminalText().endsWith("\n> Disconnection")) << form.terminalText().toStdString();
    EXPECT_EQ(form.findChild<QPushButton *>("ConnectButton")->text(), "Connect");
    EXPECT_TRUE(readFile(logFile).endsWith("before\r\n> Disconnection\r\n"));
}

TEST_F(UARTTerminalTest, ClosingWritesTheLogOnceAndStoresTheSettings)
{
    {
        // "Close" while connected: the port closes first, so the log ends with
        // the disconnection and is written once.
        QPointer<TUARTTerminalForm> form = new TUARTTerminalForm;
        // Nothing in the test deletes this form; closing it must do so, and the QPointer shows
        // when that has happened.
        form->show();
        form->findChild<QComboBox *>("StopbitsBox")->setCurrentText("1.5");
        form->findChild<QComboBox *>("ParityBox")->setCurrentText("Even");
        click(*form, "ConnectButton");
        click(*form, "CloseButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
        EXPECT_EQ(readFile(logFile), "> Connection\r\n> Disconnection\r\n");
        // The choices made in the boxes must reach the settings object, and the check of
        // Settings.xml below shows that they were stored on disk too.
        EXPECT_EQ(settings.Stopbits, "1.5");
        EXPECT_EQ(settings.Parity, "Even");
        EXPECT_EQ(settings.COMPort, ourEnd);
        EXPECT_TRUE(readFile(tree.file("Settings.xml")).contains("<Stopbits Value=\"1.5\"/>"));
    }
    {
        // Closed by its frame while connected: written once, no disconnection line.
        QPointer<TUARTTerminalForm> form = new TUARTTerminalForm;
        form->show();
        click(*form, "ConnectButton");
        peer.write("x");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->terminalText().endsWith("x"); }, 5000));
        form->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
        // The first two lines are from the block above, as the log is appended to. The second
        // session adds its connection line and "x" once.
        EXPECT_EQ(readFile(logFile), "> Connection\r\n> Disconnection\r\n> Connection\r\nx\r\n");
        // The port was closed with the window: the other end can be opened anew.
        QSerialPort again(ourEnd);
        EXPECT_TRUE(again.open(QIODevice::ReadWrite)) << again.errorString().toStdString();
    }
}

TEST_F(UARTTerminalTest, FailuresAreShownNotSwallowed)
{
    // Collects the prompts raised during the test, so that the last part can look at them without
    // a dialog waiting for an answer.
    core::RecordingPrompter prompter;
    // No port named: Connect stays disabled until one is chosen.
    settings.COMPort = "/dev/not-listed";
    {
        TUARTTerminalForm form;
        auto *portBox = form.findChild<QComboBox *>("COMPortBox");
        auto *connectButton = form.findChild<QPushButton *>("ConnectButton");
        EXPECT_EQ(portBox->currentIndex(), -1);
        EXPECT_FALSE(connectButton->isEnabled());
        // A listed port that does not exist: the system's reason is shown.
        portBox->setCurrentIndex(0);
        // Index 0 is ttyZ, listed but without a device. Choosing it enables Connect, and the
        // attempt itself then fails.
        ASSERT_TRUE(connectButton->isEnabled());
        connectButton->click();
        EXPECT_FALSE(form.isConnected());
        EXPECT_TRUE(form.terminalText().startsWith("> Connection failed : ")) << form.terminalText().toStdString();
        // Longer than the bare prefix, so a reason follows it.
        EXPECT_GT(form.terminalText().size(), int(strlen("> Connection failed : ")));
        EXPECT_EQ(connectButton->text(), "Connect");
    }
    // Enumeration fails: the box and Connect are disabled.
    setSerialPortEnumerator([](QStringList &) { return false; });
    {
        TUARTTerminalForm form;
        EXPECT_FALSE(form.findChild<QComboBox *>("COMPortBox")->isEnabled());
        EXPECT_FALSE(form.findChild<QPushButton *>("ConnectButton")->isEnabled());
    }
    // A log file that cannot be written is reported with its reason.
    setSerialPortEnumerator([this](QStringList &list) {
        list = {ourEnd};
        return true;
    });
    settings.COMPort = ourEnd;
    // The folder does not exist, so the log cannot be created there. The form is made after this
    // change in order to pick up the new name.
    settings.LogFileName = dir.filePath("no/such/folder/session.log");
    TUARTTerminalForm form;
    click(form, "ConnectButton");
    // The second click disconnects. Connecting and disconnecting together must raise exactly one
    // error.
    click(form, "ConnectButton");
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions().at(0).kind, core::PromptKind::Error);
    EXPECT_TRUE(prompter.questions().at(0).text.contains(settings.LogFileName + ": "))
        << prompter.questions().at(0).text.toStdString();
}

TEST_F(UARTTerminalTest, AnOtherEndThatNeverReadsGetsNoMoreThanTheCap)
{
    TUARTTerminalForm form;
    click(form, "ConnectButton");
    ASSERT_TRUE(form.isConnected());
    // socat stopped: nothing takes the bytes from our end any more.
    ASSERT_EQ(::kill(pid_t(socat.processId()), SIGSTOP), 0);
    auto *edit = form.findChild<QLineEdit *>("SendEdit");
    // The longest line the field takes fills the buffers with the fewest clicks.
    edit->setText(QString(edit->maxLength(), 's'));
    bool dropped = false;
    // The short wait lets the port write what the system still takes. Once that is full the bytes
    // pile up in the port, until a send is reported as dropped; 400 rounds bound the loop if that
    // does not happen.
    for (int i = 0; i < 400 && !dropped; ++i) {
        click(form, "SendButton");
        QTest::qWait(1);
        dropped = form.terminalText().contains("\n> Send dropped: ");
    }
    EXPECT_TRUE(dropped) << form.port().bytesToWrite() << " waiting, peer has " << peer.bytesAvailable();
    // What waits in the port stays within the cap even after the send that was refused.
    EXPECT_LE(form.port().bytesToWrite(), TUARTTerminalForm::kMaxPendingBytes);
    ::kill(pid_t(socat.processId()), SIGCONT);
    // Disconnecting must also work while unsent bytes are waiting.
    click(form, "ConnectButton");
    EXPECT_FALSE(form.isConnected());
}
