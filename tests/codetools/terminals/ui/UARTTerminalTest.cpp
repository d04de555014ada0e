// The serial terminal end to end on a pseudo-terminal pair made by socat: the
// window opens one end by its path (no enumeration lists it), the test talks
// on the other. With VELMORA_SHOTS_DIR
// set, the window is saved as a picture there.

#include "codetools/terminals/ui/UARTTerminalUnit.h"
#include "core/settings/ApplicationSettings.h"
#include "core/base/Prompter.h"
#include "tests/support/Shots.h"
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
using velmora::test::writeFile;
using velmora::codetools::TSessionLog;

namespace {

// The tests create the terminal window themselves, after SetUp, because it takes its values from
// the settings installed there. The windows are gone before TearDown takes the settings away
// again.
class UARTTerminalTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    QTemporaryDir dir;
    core::TSettings settings;
    QProcess socat;
    QString ourEnd, peerEnd, logFile;
    QSerialPort peer;
    // What the enumerator reports. It is read at each call, so a test can change it while a window
    // is open.
    QStringList ports;

    void SetUp() override
    {
        ourEnd = dir.filePath("ttyA");
        peerEnd = dir.filePath("ttyB");
        logFile = dir.filePath("session.log");
        startSocat();
        // A skip or a failed assertion inside startSocat() only leaves that function, so SetUp has
        // to look for it and stop by itself.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Only the address is handed over, so settings has to outlive its use; TearDown sets the
        // pointer back to null before the fixture is destroyed.
        core::setIDESettings(&settings);
        settings.COMPort = ourEnd;
        settings.Baudrate = "115200";
        settings.LogFileName = logFile;
        // The list names neither end of the pair, so a window can reach ourEnd only by its saved
        // or typed path.
        ports = {dir.filePath("ttyZ")};
        // The function holds a pointer to this fixture and has to be replaced in TearDown, or a
        // later call would reach a destroyed object.
        setSerialPortEnumerator([this](QStringList &list) {
            list = ports;
            return true;
        });
        peer.setPortName(peerEnd);
        ASSERT_TRUE(peer.open(QIODevice::ReadWrite)) << peer.errorString().toStdString();
    }

    void TearDown() override
    {
        // TearDown runs after a skipped SetUp as well, so it has to cope with a port that was not
        // opened and a socat that did not start.
        peer.close();
        stopSocat();
        setSerialPortEnumerator({});
        core::setIDESettings(nullptr);
    }

    void startSocat()
    {
        socat.setProgram("socat");
        // raw and echo=0 keep the pseudo-terminals from translating CR and LF or sending input
        // back; the tests compare exact bytes. Each link= gives its end a fixed path in the test's
        // folder.
        socat.setArguments({"-d", "-d", "pty,link=" + ourEnd + ",raw,echo=0", "pty,link=" + peerEnd + ",raw,echo=0"});
        socat.setStandardErrorFile(dir.filePath("socat.err"));
        socat.start();
        // A machine without socat skips these tests; a socat that starts but makes no ports fails
        // them, with its own messages in the output.
        if (!socat.waitForStarted(5000))
            GTEST_SKIP() << "socat cannot start: " << socat.errorString().toStdString();
        // A started process does not yet have its ports. Both links have to exist before peer or
        // the window can open them.
        const bool ready = QTest::qWaitFor([&] { return QFileInfo::exists(ourEnd) && QFileInfo::exists(peerEnd); }, 10000);
        ASSERT_TRUE(ready) << readFile(dir.filePath("socat.err")).toStdString();
    }

    void stopSocat()
    {
        // Makes a second call harmless: the test of the vanishing port stops socat itself, and
        // TearDown does so again.
        if (socat.state() == QProcess::NotRunning)
            return;
        socat.terminate(); // SIGTERM to its process id
        if (!socat.waitForFinished(5000)) {
            socat.kill();
            socat.waitForFinished(5000);
        }
    }

    // Works like the wait for text in the window: the event loop has to run for peer to receive
    // anything. It may return more than size, or less after the timeout.
    QByteArray peerRead(int size, int ms = 5000)
    {
        QByteArray got;
        (void)QTest::qWaitFor([&] {
            got += peer.readAll();
            return got.size() >= size;
        }, ms);
        return got;
    }

    // A failed assertion here ends only this helper, not the test that called it. The check for an
    // enabled button matters because click() on a disabled one does nothing and would pass
    // unnoticed.
    static void click(TUARTTerminalForm &form, const char *button)
    {
        auto *b = form.findChild<QPushButton *>(button);
        ASSERT_TRUE(b);
        ASSERT_TRUE(b->isEnabled()) << button;
        b->click();
    }

    // Sends key events, so the widget reacts as it does to a user. The old text is cleared first,
    // since the keys would add to it; w has to be a combo box or a line edit.
    static void typeInto(QWidget *w, const QString &text)
    {
        ASSERT_TRUE(w);
        if (auto *box = qobject_cast<QComboBox *>(w))
            box->clearEditText();
        else
            qobject_cast<QLineEdit *>(w)->clear();
        QTest::keyClicks(w, text);
    }
};

} // namespace

TEST_F(UARTTerminalTest, SendsEachLineEndAndShowsAndLogsWhatArrives)
{
    // No saved port, so Connect stays disabled until a path is typed; the baud rate still comes
    // from the settings.
    settings.COMPort.clear();
    auto form = std::make_unique<TUARTTerminalForm>();
    form->show();
    auto *portBox = form->findChild<QComboBox *>("COMPortBox");
    EXPECT_EQ(portBox->currentText(), "");
    EXPECT_FALSE(form->findChild<QPushButton *>("ConnectButton")->isEnabled());
    typeInto(portBox, ourEnd);
    EXPECT_EQ(form->findChild<QComboBox *>("BaudrateBox")->currentText(), "115200");
    EXPECT_FALSE(form->findChild<QPushButton *>("SendButton")->isEnabled());
    click(*form, "ConnectButton");
    ASSERT_TRUE(form->isConnected()) << form->terminalText().toStdString(); // DTR/RTS refused by the pty: no matter
    EXPECT_EQ(form->findChild<QPushButton *>("ConnectButton")->text(), "Disconnect");
    EXPECT_EQ(form->terminalText(), "> Connection");

    auto *newLine = form->findChild<QComboBox *>("NewLineBox");
    // Nothing is selected in the list at first, yet the box reads "none". The first case below
    // sends in this state and expects the same bytes as index 0.
    EXPECT_EQ(newLine->currentIndex(), -1);
    EXPECT_EQ(newLine->currentText(), "none");
    form->findChild<QLineEdit *>("SendEdit")->setText("abc");
    const struct {
        int index;
        QByteArray bytes;
    } cases[] = {{-1, "abc"}, {0, "abc"}, {1, "abc\r\n"}, {2, "abc\r"}, {3, "abc\n"}};
    // Each send is read in full before the next, so the cases cannot mix. A sent line end stays in
    // the pane as a break and the next "> Send" line adds its own, which gives the empty lines
    // expected below after the CR LF and CR cases.
    for (const auto &c : cases) {
        newLine->setCurrentIndex(c.index);
        click(*form, "SendButton");
        EXPECT_EQ(peerRead(c.bytes.size()), c.bytes) << c.index;
    }
    // A line end shows as a line break; CR alone too.
    EXPECT_EQ(form->terminalText(), "> Connection\n> Send : abc\n> Send : abc\n> Send : abc\n\n> Send : abc\n\n"
                                    "> Send : abc\n");

    // Received text goes onto the last line; the log gets the bytes as they came.
    peer.write("hello ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->terminalText().endsWith("hello "); }, 5000));
    // The length is given because the data holds a NUL, where a plain C string would end: w, NUL,
    // r, l, d, CR and LF are 7 bytes. The pane shows the NUL as a dot and CR LF as one break.
    peer.write(QByteArray("w\0rld\r\n", 7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->terminalText().endsWith(QString::fromUtf8("w·rld\n")); }, 5000))
        << form->terminalText().toStdString();
    EXPECT_TRUE(form->terminalText().contains("> Send : abc\nhello w")) << form->terminalText().toStdString();
    test::saveShot(*form, "uart-terminal.png");

    click(*form, "ConnectButton");
    EXPECT_FALSE(form->isConnected());
    EXPECT_TRUE(form->terminalText().endsWith("\n> Disconnection"));
    // 14 bytes for the connection line, 6 + 7 received and 17 for the disconnection line make 44.
    // The NUL is kept as it came, and the sent texts are not in the log.
    EXPECT_EQ(readFile(logFile), QByteArray("> Connection\r\nhello w\0rld\r\n> Disconnection\r\n", 44));
}

TEST_F(UARTTerminalTest, ThePortBoxTakesAnyPathAndListsThePortsAnewWhenItDropsDown)
{
    // Records the questions the program would ask. The check at the end wants none, as failed
    // opens are told in the window only.
    core::RecordingPrompter prompter;
    settings.COMPort = ourEnd; // the enumeration misses it: shown all the same
    TUARTTerminalForm form;
    form.show();
    auto *portBox = form.findChild<QComboBox *>("COMPortBox");
    auto *connectButton = form.findChild<QPushButton *>("ConnectButton");
    EXPECT_TRUE(portBox->isEditable());
    EXPECT_EQ(portBox->currentText(), ourEnd);
    // The one entry is the enumerated "ttyZ"; the saved path is shown as the box's text without
    // becoming an entry.
    EXPECT_EQ(portBox->count(), 1);
    // A port that appears later is listed when the box drops down; the text stays.
    ports << dir.filePath("ttyNew");
    // Opening the list asks the enumerator again, which now reports two ports.
    portBox->showPopup();
    portBox->hidePopup();
    EXPECT_EQ(portBox->count(), 2);
    EXPECT_EQ(portBox->itemText(1), dir.filePath("ttyNew"));
    EXPECT_EQ(portBox->currentText(), ourEnd);

    // Opens that fail name the port and the reason, each on a line of its own.
    writeFile(dir.filePath("plain"), "not a terminal");
    // The first reason is fixed. The second is left open by an empty string, which any line
    // contains, so for the plain file only the presence of some reason is checked, by the size.
    const struct {
        QString path;
        const char *reason;
    } failures[] = {{dir.filePath("absent"), "No such file or directory"}, {dir.filePath("plain"), ""}};
    for (const auto &f : failures) {
        // Cleared each time, so the text afterwards is this attempt's line alone and can be
        // compared from its start.
        form.ClearButtonClick();
        typeInto(portBox, f.path);
        ASSERT_TRUE(connectButton->isEnabled());
        connectButton->click();
        EXPECT_FALSE(form.isConnected());
        const QString line = form.terminalText();
        EXPECT_TRUE(line.startsWith("> Connection failed : " + f.path + ": ")) << line.toStdString();
        EXPECT_GT(line.size(), QString("> Connection failed : " + f.path + ": ").size());
        EXPECT_TRUE(line.contains(f.reason)) << line.toStdString();
        EXPECT_FALSE(line.contains('\n')) << line.toStdString();
        EXPECT_EQ(connectButton->text(), "Connect");
    }
    // Spaces alone count as no port.
    typeInto(portBox, "  ");
    EXPECT_FALSE(connectButton->isEnabled());
    typeInto(portBox, ourEnd);
    connectButton->click();
    EXPECT_TRUE(form.isConnected()) << form.terminalText().toStdString();
    connectButton->click();

    // The enumeration fails: a typed path still opens.
    setSerialPortEnumerator([](QStringList &) { return false; });
    TUARTTerminalForm noList;
    auto *box = noList.findChild<QComboBox *>("COMPortBox");
    box->showPopup();
    box->hidePopup();
    EXPECT_TRUE(box->isEnabled());
    // With a failed enumeration the list is empty but the box stays usable, since typing a path is
    // then the only way to a port.
    EXPECT_EQ(box->count(), 0);
    typeInto(box, ourEnd);
    click(noList, "ConnectButton");
    EXPECT_TRUE(noList.isConnected()) << noList.terminalText().toStdString();
    click(noList, "ConnectButton");
    EXPECT_TRUE(prompter.questions().isEmpty());
}

TEST_F(UARTTerminalTest, EachConnectionLogsItsOwnBytesToTheFileNamedForIt)
{
    core::RecordingPrompter prompter;
    const QString first = dir.filePath("first.log"), second = dir.filePath("second.log");
    TUARTTerminalForm form;
    auto *logEdit = form.findChild<QLineEdit *>("LogFileEdit");
    // A typed name is kept like a browsed one.
    typeInto(logEdit, first);
    // The setting follows the typing itself; neither connecting nor closing is needed for it.
    EXPECT_EQ(settings.LogFileName, first);

    click(form, "ConnectButton");
    ASSERT_TRUE(form.isConnected());
    peer.write("a\r\nb");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith("b"); }, 5000));
    // The first received text starts a line of its own.
    EXPECT_EQ(form.terminalText(), "> Connection\na\nb");
    // "c" continues the line begun by "b", with no break between two receptions that follow each
    // other. The log keeps the CR LF and the lone LF as they came.
    peer.write("c\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith("c\n"); }, 5000));
    click(form, "ConnectButton");
    EXPECT_EQ(readFile(first), "> Connection\r\na\r\nbc\n> Disconnection\r\n");

    // The second connection, logged to another file, gets only its own bytes.
    typeInto(logEdit, second);
    click(form, "ConnectButton");
    peer.write("two");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith("\ntwo"); }, 5000))
        << form.terminalText().toStdString();
    click(form, "ConnectButton");
    // "two" has no line end of its own, so the log adds CR LF before the disconnection line. The
    // first file, which ended with LF, got none.
    EXPECT_EQ(readFile(second), "> Connection\r\ntwo\r\n> Disconnection\r\n");
    EXPECT_EQ(readFile(first), "> Connection\r\na\r\nbc\n> Disconnection\r\n");

    // A full log says so in the window, once; the file keeps what fitted.
    form.setLogCap(64);
    form.findChild<QCheckBox *>("OverwriteBox")->click();
    // The click toggles the box, so this makes sure it is now on: the next session has to replace
    // what second.log holds.
    ASSERT_TRUE(settings.OverwriteFile);
    click(form, "ConnectButton");
    const QByteArray flood(300, 'x');
    peer.write(flood);
    // The cap limits the file, not the window, which has to show all 300 characters.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().count('x') == flood.size(); }, 5000));
    EXPECT_EQ(form.terminalText().count(TSessionLog::LogFullLine()), 1) << form.terminalText().toStdString();
    click(form, "ConnectButton");
    const QByteArray head = "> Connection\r\n";
    // The connection line takes 14 of the 64 bytes, so 50 of the 300 received ones fit. The notice
    // and the disconnection line are written beyond the cap.
    EXPECT_EQ(readFile(second), head + flood.left(64 - head.size()) + "\r\n" + TSessionLog::LogFullLine().toLatin1() +
                                    "\r\n> Disconnection\r\n");

    // A log name that is a link is refused, said in the window; nothing is written through it.
    const QString link = dir.filePath("link.log");
    ASSERT_TRUE(QFile::link(first, link));
    typeInto(logEdit, link);
    click(form, "ConnectButton");
    // The connection itself stands; only the logging is refused. The link points to first.log,
    // whose unchanged content is checked after the disconnect.
    EXPECT_TRUE(form.terminalText().endsWith("> Connection\n> Not logged : " + link + ": the log file is a link; "
                                             "a log is written to a regular file only"))
        << form.terminalText().toStdString();
    click(form, "ConnectButton");
    EXPECT_EQ(readFile(first), "> Connection\r\na\r\nbc\n> Disconnection\r\n");
    EXPECT_TRUE(prompter.questions().isEmpty());
}

TEST_F(UARTTerminalTest, OverwriteOffKeepsEverySessionOnKeepsTheLast)
{
    for (const bool overwrite : {false, true}) {
        // Each round starts without a file, so the result depends on its own two sessions only.
        QFile::remove(logFile);
        settings.OverwriteFile = overwrite;
        // Created after the setting is changed, because the box takes its state from the settings
        // when the window is made.
        TUARTTerminalForm form;
        EXPECT_EQ(form.findChild<QCheckBox *>("OverwriteBox")->isChecked(), overwrite);
        for (const char *piece : {"one", "two"}) {
            click(form, "ConnectButton");
            ASSERT_TRUE(form.isConnected());
            peer.write(piece);
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith(piece); }, 5000));
            click(form, "ConnectButton");
        }
        // Off, the second session is added after the first, giving six lines; on, it replaces the
        // first and three remain.
        const QByteArray expected = overwrite ? "> Connection\r\ntwo\r\n> Disconnection\r\n"
                                              : "> Connection\r\none\r\n> Disconnection\r\n"
                                                "> Connection\r\ntwo\r\n> Disconnection\r\n";
        EXPECT_EQ(readFile(logFile), expected) << overwrite;
    }
}

// Two receptions with a Send between them are two lines on the screen and
// in the log; received UTF-8 shows as UTF-8, the log keeps the bytes.
TEST_F(UARTTerminalTest, EachReceptionIsItsOwnLogLineAndUtf8ShowsAsUtf8)
{
    settings.OverwriteFile = true;
    TUARTTerminalForm form;
    form.show();
    click(form, "ConnectButton");
    ASSERT_TRUE(form.isConnected());
    peer.write("hi");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith("hi"); }, 5000));
    form.findChild<QLineEdit *>("SendEdit")->setText("x");
    click(form, "SendButton");
    EXPECT_EQ(peerRead(1), QByteArray("x"));
    peer.write("hi");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith("> Send : x\nhi"); }, 5000))
        << form.terminalText().toStdString();
    // This second Send ends the line of the second "hi", so the text that follows starts a new one
    // in the log. The sent "x" itself is not logged.
    click(form, "SendButton");
    EXPECT_EQ(peerRead(1), QByteArray("x"));
    const QByteArray utf8 = QStringLiteral("grüß €").toUtf8();
    peer.write(utf8.left(3)); // "gr" and the first byte of "ü"
    // Pushes the first three bytes out, and the pause then lets the window receive them alone. It
    // has to keep the incomplete character until its second byte comes; otherwise "ü" would not
    // show.
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    QTest::qWait(50);
    peer.write(utf8.mid(3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith(QStringLiteral("grüß €")); }, 5000))
        << form.terminalText().toStdString();
    click(form, "ConnectButton");
    EXPECT_EQ(readFile(logFile), "> Connection\r\nhi\r\nhi\r\n" + utf8 + "\r\n> Disconnection\r\n");
}

TEST_F(UARTTerminalTest, APortThatVanishesEndsTheSession)
{
    TUARTTerminalForm form;
    click(form, "ConnectButton");
    ASSERT_TRUE(form.isConnected());
    peer.write("before");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.terminalText().endsWith("before"); }, 5000));
    // Both the peer and socat go, so the window's end loses its other side. Nobody presses
    // Disconnect: the window has to notice, add the line and finish the log by itself.
    peer.close();
    stopSocat();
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
        settings.COMPort.clear();
        // The window deletes itself after closing, so it is made with new and only watched; an
        // owning pointer would delete it a second time.
        QPointer<TUARTTerminalForm> form = new TUARTTerminalForm;
        form->show();
        typeInto(form->findChild<QComboBox *>("COMPortBox"), ourEnd);
        form->findChild<QComboBox *>("StopbitsBox")->setCurrentText("1.5");
        form->findChild<QComboBox *>("ParityBox")->setCurrentText("Even");
        click(*form, "ConnectButton");
        click(*form, "CloseButton");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
        EXPECT_EQ(readFile(logFile), "> Connection\r\n> Disconnection\r\n");
        EXPECT_EQ(settings.Stopbits, "1.5");
        EXPECT_EQ(settings.Parity, "Even");
        EXPECT_EQ(settings.COMPort, ourEnd);
        // The values must be in the settings file on disk too, not just in the object in memory.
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
        // The second session is added to the first one's log. It ends at "x", without a line end
        // or a disconnection line, unlike the session ended by the button.
        EXPECT_EQ(readFile(logFile), "> Connection\r\n> Disconnection\r\n> Connection\r\nx");
        // The port was closed with the window: the other end can be opened anew.
        QSerialPort again(ourEnd);
        EXPECT_TRUE(again.open(QIODevice::ReadWrite)) << again.errorString().toStdString();
    }
}

TEST_F(UARTTerminalTest, ALogThatCannotBeWrittenIsReported)
{
    core::RecordingPrompter prompter;
    // A log file that cannot be written is reported with its reason.
    settings.LogFileName = dir.filePath("no/such/folder/session.log");
    TUARTTerminalForm form;
    // Connects and, with the second click, disconnects. The whole session has to give exactly one
    // error, naming the file and then the reason.
    click(form, "ConnectButton");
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
    // The longest text the field accepts, so each click adds as much as it can to the unsent
    // bytes.
    edit->setText(QString(edit->maxLength(), 's'));
    bool dropped = false;
    // The first sends vanish into the system's buffers; only when those are full do bytes wait in
    // the port. The short pause lets the window write what it still can.
    for (int i = 0; i < 400 && !dropped; ++i) {
        click(form, "SendButton");
        QTest::qWait(1);
        dropped = form.terminalText().contains("\n> Send dropped: ");
    }
    // An expectation, not an assertion, so that a failure does not leave the test before socat is
    // continued. A stopped process does not act on SIGTERM, which stopSocat() relies on.
    EXPECT_TRUE(dropped) << form.port().bytesToWrite() << " waiting, peer has " << peer.bytesAvailable();
    // A send that would go over the limit is dropped and reported instead of queued, so the
    // waiting bytes stay within it.
    EXPECT_LE(form.port().bytesToWrite(), TUARTTerminalForm::kMaxPendingBytes);
    ::kill(pid_t(socat.processId()), SIGCONT);
    click(form, "ConnectButton");
    EXPECT_FALSE(form.isConnected());
}
