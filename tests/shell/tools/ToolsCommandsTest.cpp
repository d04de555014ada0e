// The Tools page's commands: the serial terminal, the chart and the converter
// open once, every TCP/IP terminal command opens a further window, and the
// windows end with the main window.

#include "codetools/terminals/ui/ASCIIChartUnit.h"
#include "codetools/terminals/ui/ConverterUnit.h"
#include "codetools/terminals/ui/TCPIPTerminalUnit.h"
#include "codetools/terminals/ui/UARTTerminalUnit.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::codetools::ui;

namespace {

// Counts the visible top-level windows of one class; each match adds 1, as a bool converts to 0 or
// 1. A window that exists but is hidden isn't counted.
template <class T> int windowsOf()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<T *>(w) != nullptr && w->isVisible();
    return n;
}

} // namespace

TEST(ToolsCommands, OpenTheToolWindows)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    // A QPointer turns null when its object is destroyed, so it can be asked safely after the main
    // window has ended.
    QPointer<TUARTTerminalForm> uart;
    {
        shell::TMainForm form;
        // Brings the actions' enabled states up to date at once, as the checks below need them
        // before any event loop has run.
        form.ActionUpdater()->updateNow();
        for (const char *name : {"ShowUARTTerminalButton", "ShowTCPIPTerminalButton", "ShowASCIIChartButton",
                                 "ConvertButton"}) {
            QAction *a = form.action(QLatin1String(name));
            ASSERT_NE(a, nullptr) << name;
            ASSERT_TRUE(a->isEnabled()) << name;
            // The second trigger tells the two kinds of command apart: one window afterwards, or
            // two.
            a->trigger();
            a->trigger();
        }
        EXPECT_EQ(windowsOf<TUARTTerminalForm>(), 1);
        EXPECT_EQ(windowsOf<TTCPIPTerminalForm>(), 2);
        EXPECT_EQ(windowsOf<TASCIIChartForm>(), 1);
        EXPECT_EQ(windowsOf<TConverterForm>(), 1);
        uart = UARTTerminalForm();
        // Without this, a terminal that was never made would pass the null check after the block.
        ASSERT_FALSE(uart.isNull());
        EXPECT_TRUE(uart->windowFlags() & Qt::WindowStaysOnTopHint);
    }
    EXPECT_TRUE(uart.isNull());
    EXPECT_EQ(windowsOf<TTCPIPTerminalForm>() + windowsOf<TASCIIChartForm>() + windowsOf<TConverterForm>(), 0);
}
