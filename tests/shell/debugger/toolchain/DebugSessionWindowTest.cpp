// A debug session as the user runs it in the main window, offscreen: open a
// project, F8 (a simulator build, then the session on gdb and cm3sim), the
// execution line on main's first line, Step Into from there to the first
// statement, a gutter breakpoint hit by Continue,
// Step Into / Step move the line, a watch and the core registers follow,
// the closing question, and Stop leaving no process behind.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "platform/InstallPaths.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "tests/shell/MainWindowSessionFixture.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

using namespace velmora;

namespace {

using test::waitFor;
constexpr auto &kProgram = test::kBlinkProgram;

using test::descendants;

class DebugSessionWindowTest : public test::MainWindowSessionFixture
{
};

} // namespace

TEST_F(DebugSessionWindowTest, SimulatorSessionFromTheMainWindow)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_INSTALL_TREE "/Bin/fpcvexa")).exists());
    const QString folder = writeBlinkProject();
    const QString program = folder + QStringLiteral("Blink.tps");

    auto context = std::make_unique<shell::TApplicationContext>();
    toolchain::TCompilerMessages messagesList;
    if (!toolchain::CompilerMessages())
        toolchain::setCompilerMessages(&messagesList);
    core::IDESettings()->ShowCompilerWindow = false;
    auto form = std::make_unique<shell::TMainForm>(folder + QStringLiteral("Blink.kvproj"));
    // The installation's default settings: the simulator first, no
    // hardware back end chosen.
    ASSERT_FALSE(core::IDESettings()->DebuggerSettings.HardDebugPriority);
    ASSERT_TRUE(core::IDESettings()->DebuggerSettings.SolutionName.isEmpty());
    form->resize(1100, 760);
    form->show();
    ASSERT_TRUE(waitFor([] { return core::CurrentProject() != nullptr; }, 5000));
    shell::TDocument *document = shell::DocumentManager()->FindDocument(program);
    ASSERT_NE(document, nullptr);
    shell::TSourceEditorForm *editor = document->GetSourceEditorForm();
    ASSERT_NE(editor, nullptr);
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    ASSERT_NE(debugger, nullptr);
    QLabel *label = form->DebuggerNameLabel();
    ASSERT_NE(label, nullptr);

    QAction *f8 = form->action(QStringLiteral("StartDebuggingSessionAction"));
    QAction *stop = form->action(QStringLiteral("StopDebugAction"));
    QAction *stepInto = form->action(QStringLiteral("StepIntoDebugAction"));
    QAction *step = form->action(QStringLiteral("StepDebugAction"));
    QAction *resume = form->action(QStringLiteral("ContinueDebugAction"));
    QAction *simulator = form->action(QStringLiteral("StartSimulationAction"));
    ASSERT_TRUE(f8 && stop && stepInto && step && resume && simulator);
    // As the user presses a command: only when it is enabled.
    auto press = [&](QAction *a) {
        form->ActionUpdater()->updateNow();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        a->trigger();
    };
    auto settled = [&](int line) {
        return waitFor([&] { return editor->ExecutionLine() == line && debugger->QueuedCommands() == 0; });
    };
    // F8, or the Run page's "Simulator": a simulator build, then the session.
    auto session = [&](QAction *start) {
        form->ActionUpdater()->updateNow();
        EXPECT_TRUE(start->isEnabled());
        QElapsedTimer clock;
        qint64 launched = -1;
        auto c = QObject::connect(debugger, &toolchain::TIDEDebugger::sessionStateChanged, [&](bool on) {
            if (on)
                launched = clock.elapsed();
        });
        clock.start();
        start->trigger();
        QObject::disconnect(c);
        QStringList rows;
        for (const toolchain::TMessageRow &m : toolchain::CompilerMessages()->rows())
            rows << m.Text;
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Blink.elf")).isFile()) << rows.join('\n').toStdString()
                                                                              << prompter.texts().join('\n').toStdString();
        EXPECT_TRUE(debugger->Running());
        EXPECT_EQ(label->text(), QStringLiteral("Simulator"));
        const bool atMain = settled(14);
        std::cout << "[ FIGURE ] F8 to the execution line on main, build excluded: " << clock.elapsed() - launched
                  << " ms (build " << launched << " ms)" << std::endl;
        return atMain;
    };

    // A first session: to main's first line; the watch's address from gdb.
    ASSERT_TRUE(session(f8)) << "execution line " << editor->ExecutionLine();
    QString address;
    debugger->Request(QStringLiteral("print"), QStringLiteral("/x &COUNTER"), [&](const toolchain::TDebugAnswer &a) {
        for (const QString &l : a.Lines)
            if (l.contains(QStringLiteral(" = 0x")))
                address = l.section(QStringLiteral(" = "), 1).section(QLatin1Char(' '), 0, 0);
    });
    ASSERT_TRUE(waitFor([&] { return !address.isEmpty(); })) << "no address for COUNTER";
    // From main's "begin" (it runs the units' initialisation, SysInit's
    // with line information) Step Into and Step go to the first statements.
    press(stepInto);
    ASSERT_TRUE(settled(15)) << "execution line " << editor->ExecutionLine();
    press(step);
    ASSERT_TRUE(settled(16)) << "execution line " << editor->ExecutionLine();
    press(stop);
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(editor->ExecutionLine(), 0);
    EXPECT_EQ(label->text(), QStringLiteral("none"));

    // The session with a watch and a gutter breakpoint.
    debugger->Model().AddWatch(QStringLiteral("Counter"), toolchain::TWatchKind::GlobalVariable, address);
    editor->ToggleBreakpoint(17);
    ASSERT_EQ(toolchain::BreakpointStore()->Count(), 1);
    ASSERT_TRUE(session(simulator)) << "execution line " << editor->ExecutionLine();
    const QString pcAtMain = debugger->Model().RegisterValue(QStringLiteral("pc"));
    EXPECT_FALSE(pcAtMain.isEmpty());

    press(resume);
    ASSERT_TRUE(settled(17)) << "execution line " << editor->ExecutionLine();
    EXPECT_EQ(debugger->Model().Watches().first().DecValue, QStringLiteral("1"));
    EXPECT_NE(debugger->Model().RegisterValue(QStringLiteral("pc")), pcAtMain);
    press(stepInto);
    ASSERT_TRUE(settled(10)) << "execution line " << editor->ExecutionLine();
    press(step);
    ASSERT_TRUE(settled(11)) << "execution line " << editor->ExecutionLine();
    press(step);
    ASSERT_TRUE(settled(12)) << "execution line " << editor->ExecutionLine();
    EXPECT_EQ(debugger->Model().Watches().first().DecValue, QStringLiteral("3"));
    for (const char *r : {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "sp", "lr",
                          "pc", "cpsr"})
        EXPECT_EQ(debugger->Model().RegisterValue(QLatin1String(r)).size(), 9) << r;

    const QString shot = qEnvironmentVariable("VELMORA_SHOT");
    if (!shot.isEmpty())
        form->grab().save(shot);

    // Closing during the session asks first; "No" keeps everything.
    prompter.queue(core::PromptAnswer::No);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions().first().text,
              QStringLiteral("You are in debugging session. Do you want to stop the debugger ?"));
    EXPECT_EQ(prompter.questions().first().buttons, core::PromptButtons::YesNoCancel);
    EXPECT_TRUE(debugger->Running());
    prompter.clear();

    EXPECT_GE(descendants().size(), 2) << "gdb and cm3sim run";
    press(stop);
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(editor->ExecutionLine(), 0);
    EXPECT_TRUE(waitFor([] { return descendants().isEmpty(); }, 3000)) << descendants().size();
    EXPECT_TRUE(prompter.questions().isEmpty()) << prompter.texts().join('\n').toStdString();
    form->close();
    form.reset();
    if (toolchain::CompilerMessages() == &messagesList)
        toolchain::setCompilerMessages(nullptr);
}
