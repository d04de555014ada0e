// A UART library's waits in a simulator session: a program for the LPC1343
// built against the debug unit of the shipped Libs/LPC13xxUART.ecl sends and
// receives a byte; with the scripts of the shipped Libs/LPC13xxUART.sim
// loaded, "continue" runs past both waits to the user's breakpoints, the
// status register reading as the script wrote it.
#include "core/data/DataFile.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "tests/support/SessionScope.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

QString treeFile(const QString &relative)
{
    return QDir(QStringLiteral(VELMORA_INSTALL_TREE)).filePath(relative);
}

} // namespace

TEST(ShippedLibrarySim, TheShippedScriptEndsTheUartLibrarysWaits)
{
    const QString compiler = treeFile(QStringLiteral("Bin/fpcvexa"));
    // A missing compiler fails this test; it is not skipped.
    ASSERT_TRUE(QFileInfo::exists(compiler)) << compiler.toStdString();
    const QString units = QDir::cleanPath(treeFile(QStringLiteral("../toolchain-fpc/current/units")));
    const QString container = treeFile(QStringLiteral("Libs/LPC13xxUART.ecl"));
    const QString simFile = treeFile(QStringLiteral("Libs/LPC13xxUART.sim"));
    ASSERT_TRUE(QFileInfo::exists(container));
    ASSERT_TRUE(QFileInfo::exists(simFile));

    QTemporaryDir work;
    {
        // The block ends the container object's life before the compiler starts on the extracted
        // files.
        core::TDataFile ecl(container);
        // Free Pascal needs both halves of a precompiled unit: the .ppu to compile against and the
        // .o to link. For "ppu" the stream read is DEBUG_SHORT_ppuFile and the file written is
        // LPC13xxUART.ppu.
        for (const char *kind : {"ppu", "o"}) {
            QByteArray data;
            // A result of zero or less ends the test here, before an empty unit file could reach
            // the compiler and fail there with a less direct message.
            ASSERT_GT(ecl.ReadStream(QStringLiteral("LPC1343"), QStringLiteral("DEBUG_SHORT_%1File").arg(QLatin1String(kind)),
                                     data),
                      0);
            test::writeFile(work.filePath(QStringLiteral("LPC13xxUART.") + QLatin1String(kind)), data);
        }
    }
    const QString source = work.filePath(QStringLiteral("echo.pas"));
    test::writeFile(source, "program Echo;\r\n\r\nuses\r\n  LPC13xxUART;\r\n\r\nvar\r\n  B: Byte;\r\n\r\nbegin\r\n"
                            "  UART_Init(78);\r\n"       // 10
                            "  UART_SendByte(65);\r\n"   // 11
                            "  B := UART_ReadByte();\r\n" // 12
                            "  UART_SendByte(B);\r\n"    // 13
                            "  UART_Init(B);\r\n"        // 14
                            "end.\r\n");
    {
        QProcess fpc;
        fpc.setWorkingDirectory(work.path());
        fpc.setProcessChannelMode(QProcess::MergedChannels);
        // The second -Fu lets the compiler find the extracted unit; -g supplies the line
        // information that the breakpoints by source line rely on.
        fpc.start(compiler, {QStringLiteral("-Tembedded"), QStringLiteral("-Parm"), QStringLiteral("-WpLPC1343"),
                             QStringLiteral("-Fu") + units, QStringLiteral("-Fu") + work.path(), QStringLiteral("-g"),
                             QStringLiteral("-FE") + work.path(), source});
        ASSERT_TRUE(fpc.waitForFinished(60000));
        ASSERT_EQ(fpc.exitCode(), 0) << fpc.readAll().toStdString();
    }

    test::TSessionScope scope(QStringLiteral(VELMORA_INSTALL_TREE), work.filePath(QStringLiteral("echo.kvproj")), QStringLiteral("LPC1343"));
    TCompilerMessages &messages = scope.messages;
    // Declared outside the debugger's block, so the store outlives the debugger that is given its
    // address.
    TBreakpointStore store;
    {
        TIDEDebugger debugger;
        debugger.setBreakpointStore(&store);
        // An empty string means the file loaded; otherwise the returned text shows up in the
        // failure. The scripts are in place before the simulator starts.
        ASSERT_EQ(debugger.SimScripts().LoadSimFile(QStringLiteral("LPC1343"), simFile), QString());
        ASSERT_EQ(debugger.SimScripts().Objects().size(), 2);

        // The line alone is not enough: commands may still be queued after a stop, so the test
        // goes on only once the queue is empty too.
        auto stoppedAt = [&](int line) {
            return test::waitFor([&] { return debugger.StopLine() == line && debugger.QueuedCommands() == 0; });
        };
        // Turns the asynchronous request into a plain call by waiting for its callback. "none"
        // marks an answer without memory rows, an empty string no answer in time.
        auto word = [&](const char *address) {
            QString value;
            bool answered = false;
            debugger.Request(QStringLiteral("x/1xw"), QLatin1String(address), [&](const TDebugAnswer &a) {
                answered = true;
                value = a.Memory.isEmpty() ? QStringLiteral("none") : a.Memory.first().Value.trimmed();
            });
            test::waitFor([&] { return answered; });
            return value;
        };
        debugger.StartSimulator();
        ASSERT_TRUE(stoppedAt(9)) << "stop line " << debugger.StopLine();
        store.AddBreakpoint(12, true, source);
        store.AddBreakpoint(14, true, source);
        // Lets the queue drain, so the breakpoints are dealt with before the program runs on.
        ASSERT_TRUE(test::waitFor([&] { return debugger.QueuedCommands() == 0; }));

        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(12)) << "stop line " << debugger.StopLine();
        // 0x61 has bits 0, 5 and 6 set: in a 16550-style line status register, a received byte is
        // ready and the transmitter is empty.
        EXPECT_EQ(word("0x40008014"), QStringLiteral("0x00000061")) << "U0LSR";
        debugger.SendCommand(QStringLiteral("continue"));
        ASSERT_TRUE(stoppedAt(14)) << "stop line " << debugger.StopLine();

        debugger.StopSession();
        // Stopping must also end the child processes the session started; none may remain once the
        // wait is over.
        EXPECT_TRUE(test::waitFor([] { return test::descendants().isEmpty(); }, 3000)) << test::descendants().size();
        QStringList rows;
        for (const TMessageRow &m : messages.rows())
            rows << m.Text;
        // Anything the session put in the message list fails the test, and its text is shown.
        EXPECT_TRUE(rows.isEmpty()) << rows.join('\n').toStdString();
    }
}
