// Commands that open windows of their own: disabled until a window registers,
// one window or a new one per click.

#include "core/Prompter.h"
#include "shell/ApplicationContext.h"
#include "shell/MainUnit.h"
#include "shell/WindowCommands.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

TEST(WindowCommands, DisabledUntilRegisteredThenOneOrManyWindows)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    shell::TMainForm form;
    QAction *uart = form.action(QStringLiteral("ShowUARTTerminalButton"));
    QAction *tcp = form.action(QStringLiteral("ShowTCPIPTerminalButton"));
    ASSERT_TRUE(uart && tcp);
    form.ActionUpdater()->updateNow();
    EXPECT_FALSE(uart->isEnabled());
    EXPECT_FALSE(tcp->isEnabled());

    int made = 0;
    const auto factory = [&made](QWidget *) {
        ++made;
        auto *w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return w;
    };
    shell::registerCommandWindow(QStringLiteral("ShowUARTTerminalButton"), factory, true);
    shell::registerCommandWindow(QStringLiteral("ShowTCPIPTerminalButton"), factory, false);
    form.ActionUpdater()->updateNow();
    EXPECT_TRUE(uart->isEnabled());
    uart->trigger();
    uart->trigger();
    EXPECT_EQ(made, 1);
    tcp->trigger();
    QWidget *first = shell::commandWindow(QStringLiteral("ShowTCPIPTerminalButton"));
    tcp->trigger();
    EXPECT_EQ(made, 3);
    EXPECT_NE(shell::commandWindow(QStringLiteral("ShowTCPIPTerminalButton")), first);
    // A closed window is forgotten: the next click makes a new one.
    shell::commandWindow(QStringLiteral("ShowUARTTerminalButton"))->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shell::commandWindow(QStringLiteral("ShowUARTTerminalButton")), nullptr);
    uart->trigger();
    EXPECT_EQ(made, 4);
    delete first;
    delete shell::commandWindow(QStringLiteral("ShowTCPIPTerminalButton"));
    delete shell::commandWindow(QStringLiteral("ShowUARTTerminalButton"));
    shell::unregisterCommandWindow(QStringLiteral("ShowUARTTerminalButton"));
    shell::unregisterCommandWindow(QStringLiteral("ShowTCPIPTerminalButton"));
    form.ActionUpdater()->updateNow();
    EXPECT_FALSE(uart->isEnabled());
}
