// What the user sees of a simulator session on gdb and cm3sim in the main
// window with the default layout (every tool window in its side bar): a
// failed F8 build slides the Messages window out; a good one starts the
// session with the Debug Window slid out; watches added while stopped show
// gdb's value at once (a global and a register); a local watch shows gdb's
// hexadecimal digits as printed; hovering a global variable shows gdb's
// value, and nothing once the session is over; Ctrl+F2 selects
// " Registers " again and slides the Debug Window back.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "tests/shell/MainWindowSessionFixture.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"

// The program's way from the debug windows to its editors.
#include "shell/docks/DebugEditorsDock.cpp"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTabBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain::ui;
using velmora::toolchain::TCompilerMessages;

namespace {

using test::waitFor;

class SessionValuesTest : public test::MainWindowSessionFixture
{
};

// The mouse over the 1-based line at the 0-based column of an editor.
void hover(shell::TSourceEditor *editor, int line, int column)
{
    const long pos = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line - 1)) + column;
    const int h = int(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
    const QPoint at(int(editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)),
                    int(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) + h / 2);
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(editor->viewport()->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &event);
}

} // namespace

TEST_F(SessionValuesTest, ValuesAndWindowsOfASimulatorSession)
{
    registerDebugWindows();
    const QString folder = writeBlinkProject();
    const QString program = folder + QStringLiteral("Blink.tps");
    auto context = std::make_unique<shell::TApplicationContext>();
    std::unique_ptr<shell::TMainForm> form;
    ASSERT_TRUE(showBlinkWindow(form, folder, QSize(1200, 800)));
    core::IDESettings()->SaveBeforeCompile = true;
    shell::TSourceEditorForm *editor = shell::DocumentManager()->FindDocument(program)->GetSourceEditorForm();
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    TDebugWindowForm *watches = form->findChild<TDebugWindowForm *>();
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *watchDock = form->dockClient(QStringLiteral("DebugWindowForm"));
    platform::ui::TDockClient *messageDock = form->dockClient(QStringLiteral("CompilerMsgForm"));
    ASSERT_TRUE(editor && debugger && watches && autoHide && watchDock && messageDock && toolchain::CompilerMessages());
    ASSERT_TRUE(autoHide->isAutoHidden(watchDock) && autoHide->isAutoHidden(messageDock));
    ASSERT_GT(watches->RegisterListLines().size(), 0) << "loaded with the project";
    QAction *f8 = form->action(QStringLiteral("StartDebuggingSessionAction"));
    QAction *stop = form->action(QStringLiteral("StopDebugAction"));
    QAction *resume = form->action(QStringLiteral("ContinueDebugAction"));
    QAction *stepInto = form->action(QStringLiteral("StepIntoDebugAction"));
    QAction *step = form->action(QStringLiteral("StepDebugAction"));
    const auto press = [&](QAction *a) {
        form->ActionUpdater()->updateNow();
        ASSERT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        a->trigger();
    };
    const auto settled = [&](int line) {
        return waitFor([&] { return editor->ExecutionLine() == line && debugger->QueuedCommands() == 0; });
    };

    // A program that does not compile: F8 ends with the Messages window out.
    editor->Editor()->insertAt(QStringLiteral("  Undeclared := 1;\r\n"), 14, 0);
    press(f8);
    EXPECT_FALSE(debugger->Running());
    ASSERT_TRUE(waitFor([&] { return autoHide->isSettled(); }));
    EXPECT_EQ(autoHide->openDock(), messageDock);
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
    if (!shots.isEmpty())
        form->grab().save(shots + QStringLiteral("/values-failed-build.png"));
    // Its error row leads the caret to the error's line and column.
    TCompilerMsgForm *messageForm = form->findChild<TCompilerMsgForm *>();
    ASSERT_TRUE(messageForm);
    int errorRow = -1;
    for (int r = 0; r < messageForm->messages()->count(); ++r)
        if (messageForm->messages()->row(r).Text.contains(QLatin1String("Undeclared")))
            errorRow = r;
    ASSERT_GE(errorRow, 0);
    EXPECT_EQ(messageForm->messages()->row(errorRow).LineCol, QStringLiteral("15 / 3"));
    editor->Editor()->setCursorPosition(0, 0);
    emit messageForm->view()->doubleClicked(messageForm->messages()->index(errorRow, TCompilerMessages::ColMessage));
    int caretLine = -1, caretIndex = -1;
    editor->Editor()->getCursorPosition(&caretLine, &caretIndex);
    EXPECT_EQ(caretLine, 14);
    EXPECT_EQ(caretIndex, 2);
    editor->Editor()->setSelection(14, 0, 15, 0);
    editor->Editor()->removeSelectedText();
    ASSERT_EQ(editor->Text().toUtf8(), QByteArray(test::kBlinkProgram));
    autoHide->slideIn();
    ASSERT_TRUE(waitFor([&] { return autoHide->isSettled() && !autoHide->openDock(); }));

    // The session starts with the Debug Window out.
    editor->ToggleBreakpoint(17);
    press(f8);
    QStringList messageRows;
    for (const toolchain::TMessageRow &m : toolchain::CompilerMessages()->rows())
        messageRows << m.Text;
    ASSERT_TRUE(debugger->Running()) << messageRows.join('\n').toStdString() << editor->Text().toStdString();
    ASSERT_TRUE(settled(14)) << editor->ExecutionLine();
    ASSERT_TRUE(waitFor([&] { return autoHide->isSettled(); }));
    EXPECT_EQ(autoHide->openDock(), watchDock);
    if (!shots.isEmpty())
        form->grab().save(shots + QStringLiteral("/values-session-start.png"));

    // Stopped after Bump(1): watches added now show gdb's value at once.
    press(resume);
    ASSERT_TRUE(settled(17)) << editor->ExecutionLine();
    const QList<toolchain::TWatch> &rows = debugger->Model().Watches();
    watches->tabs()->setCurrentIndex(TDebugWindowForm::GlobalsTab);
    ASSERT_GE(watches->combo()->findText(QStringLiteral("COUNTER")), 0);
    watches->combo()->setCurrentText(QStringLiteral("COUNTER"));
    watches->AddWatch();
    watches->tabs()->setCurrentIndex(TDebugWindowForm::RegistersTab);
    ASSERT_GT(watches->combo()->count(), 0);
    watches->combo()->setCurrentIndex(0);
    watches->AddWatch();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    EXPECT_EQ(rows.at(0).DecValue, QStringLiteral("1")) << "COUNTER after Bump(1)";
    EXPECT_EQ(rows.at(0).HexValue, QStringLiteral("$00000001"));
    EXPECT_FALSE(rows.at(1).DecValue.isEmpty()) << "the register watch";
    EXPECT_EQ(rows.at(1).HexValue.size(), 9);

    // Hovering COUNTER (line 11) shows gdb's value of it.
    hover(editor->Editor(), 11, 4);
    EXPECT_TRUE(waitFor([&] { return !editor->HintText().isEmpty(); }, 5000)) << editor->LastHoverWord.toStdString();
    EXPECT_EQ(editor->HintText(), QStringLiteral("COUNTER = 0x00000001"));

    // A local watch: gdb's %x digits ("$2"), at a stop inside Bump(2).
    watches->tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    watches->combo()->setEditText(QStringLiteral("Step"));
    watches->AddWatch();
    ASSERT_EQ(rows.size(), 3);
    press(stepInto);
    ASSERT_TRUE(settled(10)) << editor->ExecutionLine();
    press(step);
    ASSERT_TRUE(settled(11)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(2).DecValue, QStringLiteral("2"));
    EXPECT_EQ(rows.at(2).HexValue, QStringLiteral("$2"));

    // Ctrl+F2 on " Global vars ": " Registers " again, the window back in
    // its side bar.
    watches->tabs()->setCurrentIndex(TDebugWindowForm::GlobalsTab);
    EXPECT_EQ(stop->shortcut(), QKeySequence(QStringLiteral("Ctrl+F2")));
    press(stop);
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(watches->tabs()->currentIndex(), int(TDebugWindowForm::RegistersTab));
    ASSERT_TRUE(waitFor([&] { return autoHide->isSettled(); }));
    EXPECT_EQ(autoHide->openDock(), nullptr);
    EXPECT_TRUE(autoHide->isAutoHidden(watchDock));

    // No session, no hint.
    editor->LastHoverWord.clear();
    hover(editor->Editor(), 11, 4);
    test::runEventLoop(50);
    EXPECT_TRUE(editor->HintText().isEmpty());

    form->close();
    form.reset();
}
