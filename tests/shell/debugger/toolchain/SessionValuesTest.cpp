// What the user sees of a simulator session on gdb and cm3sim in the main
// window with the default layout (every tool window in its side bar): a
// failed F8 build slides the Messages window out; a good one starts the
// session with the Debug Window slid out; watches added while stopped show
// gdb's value at once (a global and a register); a local watch shows gdb's
// hexadecimal digits as printed; hovering a global variable shows gdb's
// value, and nothing once the session is over; Ctrl+F2 selects
// " Registers " again and slides the Debug Window back. Then values of
// every kind in 32 bits and their types, local watches in and out of scope
// and the hints of globals, registers and locals at each stop; "Modify
// Value" on Byte, Word and ShortInt globals and a local Byte, in their own
// sizes; and a hit count given from the gutter menu during the session.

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
#include "toolchain/breakpoints/ui/BreakpointPropertiesUnit.h"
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
#include <QHelpEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolTip>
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
protected:
    // The main window on a program of the test's own (Blink.tps), with its
    // debug windows.
    struct TWindow {
        std::unique_ptr<shell::TApplicationContext> context;
        std::unique_ptr<shell::TMainForm> form;
        shell::TSourceEditorForm *editor = nullptr;
        toolchain::TIDEDebugger *debugger = nullptr;
        QString program;

        // The program stopped at the 1-based line, gdb's queue empty.
        bool settled(int line) const
        {
            return waitFor([&] { return editor->ExecutionLine() == line && debugger->QueuedCommands() == 0; });
        }
        // Triggers the main window's action; false when it is not enabled.
        bool press(const char *name) const
        {
            QAction *a = form->action(QLatin1String(name));
            form->ActionUpdater()->updateNow();
            if (!a || !a->isEnabled())
                return false;
            a->trigger();
            return true;
        }
    };
    bool open(TWindow &w, const char *text)
    {
        registerDebugWindows();
        const QString folder = writeBlinkProject();
        w.program = folder + QStringLiteral("Blink.tps");
        test::writeFile(w.program, text);
        w.context = std::make_unique<shell::TApplicationContext>();
        if (!showBlinkWindow(w.form, folder, QSize(1200, 800)))
            return false;
        w.editor = shell::DocumentManager()->FindDocument(w.program)->GetSourceEditorForm();
        w.debugger = toolchain::IDEDebugger();
        return w.editor && w.debugger;
    }
};

// A program with a signed and an unsigned global, a local, and a register
// name in a comment (a hint needs only the word).
const char kValuesProgram[] = "program Blink;\r\n"                 //  1
                              "\r\n"                                //  2
                              "uses\r\n"                            //  3
                              "  SysInit;\r\n"                      //  4
                              "\r\n"                                //  5
                              "var\r\n"                             //  6
                              "  Counter: LongInt;\r\n"             //  7
                              "  Total: LongWord;\r\n"              //  8
                              "\r\n"                                //  9
                              "procedure Bump(Step: LongInt);\r\n"  // 10
                              "var\r\n"                             // 11
                              "  cnt: LongInt;\r\n"                 // 12
                              "begin\r\n"                           // 13
                              "  cnt := -Step;\r\n"                 // 14
                              "  Counter := Counter + cnt;\r\n"     // 15
                              "  Total := Total - 1;\r\n"           // 16
                              "end;\r\n"                            // 17
                              "\r\n"                                // 18
                              "begin\r\n"                           // 19
                              "  { FIO1_DIR }\r\n"                  // 20
                              "  Counter := 0;\r\n"                 // 21
                              "  Total := 0;\r\n"                   // 22
                              "  Bump(1);\r\n"                      // 23
                              "  Bump(2);\r\n"                      // 24
                              "  while True do\r\n"                 // 25
                              "    Bump(3);\r\n"                    // 26
                              "end.\r\n";                           // 27

// The mouse over the 1-based line at the 0-based column of an editor;
// returns where it is in the viewport.
QPoint hover(shell::TSourceEditor *editor, int line, int column)
{
    const long pos = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line - 1)) + column;
    const int h = int(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
    const QPoint at(int(editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos)),
                    int(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) + h / 2);
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(editor->viewport()->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &event);
    return at;
}

// The mouse rests there: the move, then the tool-tip event of a mouse
// that stays.
void rest(shell::TSourceEditor *editor, int line, int column)
{
    const QPoint at = hover(editor, line, column);
    QHelpEvent still(QEvent::ToolTip, at, editor->viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor->viewport(), &still);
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

    // A local watch, at a stop inside Bump(2): its hexadecimal value in
    // eight digits, as the others show theirs (gdb's %x gives "2").
    watches->tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    watches->combo()->setEditText(QStringLiteral("Step"));
    watches->AddWatch();
    ASSERT_EQ(rows.size(), 3);
    press(stepInto);
    ASSERT_TRUE(settled(10)) << editor->ExecutionLine();
    press(step);
    ASSERT_TRUE(settled(11)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(2).DecValue, QStringLiteral("2"));
    EXPECT_EQ(rows.at(2).HexValue, QStringLiteral("$00000002"));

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

// Values as the user reads them on gdb and cm3sim: FIO1_DIR modified to
// 3000000000 reads 3000000000 ($B2D05E00) after the next step; a LongInt
// global -1 reads -1 and a LongWord one 4294967295; a local watch added
// while stopped has its value at once in every list, and back in the caller
// says it is out of scope; the hint of a global, a register and a local
// appears each time the mouse rests on it, with the current stop's value.
TEST_F(SessionValuesTest, ValuesWatchesAndHintsOfEveryKind)
{
    TWindow w;
    ASSERT_TRUE(open(w, kValuesProgram));
    shell::TSourceEditorForm *editor = w.editor;
    toolchain::TIDEDebugger *debugger = w.debugger;
    TDebugWindowForm *watches = w.form->findChild<TDebugWindowForm *>();
    ASSERT_TRUE(watches);
    const QList<toolchain::TWatch> &rows = debugger->Model().Watches();
    // The hint shown each of five times the mouse rests on the word again.
    const auto hintsEachTime = [&](int line, int column, const QString &expected) {
        for (int i = 0; i < 5; ++i) {
            rest(editor->Editor(), 18, 0); // an empty line
            EXPECT_TRUE(editor->HintText().isEmpty()) << i;
            rest(editor->Editor(), line, column);
            if (!waitFor([&] { return editor->HintText() == expected && QToolTip::text() == expected; }, 5000))
                return ::testing::AssertionFailure() << "try " << i << ": " << editor->HintText().toStdString();
        }
        return ::testing::AssertionSuccess();
    };

    editor->ToggleBreakpoint(15);
    ASSERT_TRUE(w.press("StartDebuggingSessionAction"));
    ASSERT_TRUE(debugger->Running());
    ASSERT_TRUE(w.settled(19)) << editor->ExecutionLine();

    // FIO1_DIR, COUNTER and TOTAL watched; FIO1_DIR set with bit 31.
    ASSERT_TRUE(watches->RegisterListLines().contains(QStringLiteral("FIO1_DIR=0x2009C020")));
    watches->combo()->setCurrentText(QStringLiteral("FIO1_DIR"));
    watches->AddWatch();
    watches->tabs()->setCurrentIndex(TDebugWindowForm::GlobalsTab);
    for (const char *name : {"COUNTER", "TOTAL"}) {
        ASSERT_GE(watches->combo()->findText(QLatin1String(name)), 0) << name;
        watches->combo()->setCurrentText(QLatin1String(name));
        watches->AddWatch();
    }
    ASSERT_EQ(rows.size(), 3);
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    ASSERT_TRUE(watches->ModifyWatch(0, QStringLiteral("3000000000")));

    // At Bump(1)'s second line: cnt added now is -1 at once.
    ASSERT_TRUE(w.press("ContinueDebugAction"));
    ASSERT_TRUE(w.settled(15)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(0).DecValue, QStringLiteral("3000000000")) << "unsigned, as its hexadecimal";
    EXPECT_EQ(rows.at(0).HexValue, QStringLiteral("$B2D05E00"));
    watches->tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    watches->combo()->setEditText(QStringLiteral("cnt"));
    watches->AddWatch();
    ASSERT_EQ(rows.size(), 4);
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    EXPECT_EQ(rows.at(3).DecValue, QStringLiteral("-1"));
    EXPECT_EQ(rows.at(3).HexValue, QStringLiteral("$FFFFFFFF"));
    ASSERT_EQ(debugger->Model().LocalVariables().size(), 1);
    EXPECT_TRUE(debugger->Model().LocalVariables().first().startsWith(QStringLiteral("cnt=0x")))
        << debugger->Model().LocalVariables().first().toStdString();
    EXPECT_TRUE(debugger->Model().Variables().contains(QStringLiteral("CNT=-1")));
    EXPECT_TRUE(hintsEachTime(15, 23, QStringLiteral("CNT = 0xffffffff"))) << "a local";

    // Back in main after Bump(1): the globals in their types, the local
    // out of scope, and the hints with this stop's values.
    ASSERT_TRUE(w.press("StepDebugAction"));
    ASSERT_TRUE(w.settled(16)) << editor->ExecutionLine();
    ASSERT_TRUE(w.press("StepDebugAction"));
    ASSERT_TRUE(w.settled(17)) << editor->ExecutionLine();
    ASSERT_TRUE(w.press("StepDebugAction"));
    ASSERT_TRUE(w.settled(24)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(1).DecValue, QStringLiteral("-1")) << "a LongInt";
    EXPECT_EQ(rows.at(1).HexValue, QStringLiteral("$FFFFFFFF"));
    EXPECT_EQ(rows.at(2).DecValue, QStringLiteral("4294967295")) << "a LongWord";
    EXPECT_EQ(rows.at(3).DecValue, QString::fromLatin1(toolchain::OutOfScopeText));
    EXPECT_EQ(TWatchListModel::cellText(rows.at(3), 1), QStringLiteral("<unknown>"));
    EXPECT_FALSE(debugger->Model().Variables().contains(QStringLiteral("CNT=-1")));
    EXPECT_TRUE(hintsEachTime(21, 4, QStringLiteral("COUNTER = 0xffffffff"))) << "a global";
    EXPECT_TRUE(hintsEachTime(20, 5, QStringLiteral("FIO1_DIR = 0xb2d05e00"))) << "a register";
    EXPECT_TRUE(hintsEachTime(15, 23, QString())) << "a local of another routine";

    // In Bump(2): the same names with the new stop's values.
    ASSERT_TRUE(w.press("ContinueDebugAction"));
    ASSERT_TRUE(w.settled(15)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(3).DecValue, QStringLiteral("-2"));
    EXPECT_TRUE(hintsEachTime(15, 23, QStringLiteral("CNT = 0xfffffffe")));
    EXPECT_TRUE(hintsEachTime(15, 4, QStringLiteral("COUNTER = 0xffffffff")));
    ASSERT_TRUE(w.press("StepDebugAction"));
    ASSERT_TRUE(w.settled(16)) << editor->ExecutionLine();
    EXPECT_TRUE(hintsEachTime(15, 4, QStringLiteral("COUNTER = 0xfffffffd"))) << "after the step";

    ASSERT_TRUE(w.press("StopDebugAction"));
    EXPECT_FALSE(debugger->Running());
    w.form->close();
    w.form.reset();
}

// Small globals side by side, and a local Byte.
const char kSmallValuesProgram[] = "program Blink;\r\n"                //  1
                                   "\r\n"                               //  2
                                   "uses\r\n"                           //  3
                                   "  SysInit;\r\n"                     //  4
                                   "\r\n"                               //  5
                                   "var\r\n"                            //  6
                                   "  Small, After: Byte;\r\n"          //  7
                                   "  Half, Later: Word;\r\n"           //  8
                                   "  Tiny: ShortInt;\r\n"              //  9
                                   "\r\n"                               // 10
                                   "procedure Bump;\r\n"                // 11
                                   "var\r\n"                            // 12
                                   "  Own: Byte;\r\n"                   // 13
                                   "begin\r\n"                          // 14
                                   "  Own := Small;\r\n"                // 15
                                   "  Later := Own + 1;\r\n"            // 16
                                   "end;\r\n"                           // 17
                                   "\r\n"                               // 18
                                   "begin\r\n"                          // 19
                                   "  Small := 1;\r\n"                  // 20
                                   "  After := 2;\r\n"                  // 21
                                   "  Half := 3;\r\n"                   // 22
                                   "  Later := 4;\r\n"                  // 23
                                   "  Tiny := 5;\r\n"                   // 24
                                   "  while True do\r\n"                // 25
                                   "    Bump;\r\n"                      // 26
                                   "end.\r\n";                          // 27

// "Modify Value" on gdb and cm3sim writes a variable in its own size: a
// Byte and a Word global changed leave the variables after them as they
// were; a ShortInt takes 200 as -56; 300 for a Byte is refused with a
// message box and nothing is written; a local Byte changed while stopped
// in its routine is what the routine then reads.
TEST_F(SessionValuesTest, ModifyValueWritesAVariableInItsOwnSize)
{
    TWindow w;
    ASSERT_TRUE(open(w, kSmallValuesProgram));
    toolchain::TIDEDebugger *debugger = w.debugger;
    TDebugWindowForm *watches = w.form->findChild<TDebugWindowForm *>();
    ASSERT_TRUE(watches);
    const QList<toolchain::TWatch> &rows = debugger->Model().Watches();
    // gdb's value of a name where the program stopped.
    const auto print = [&](const char *name) {
        QString value;
        bool answered = false;
        debugger->Request(QStringLiteral("print"), QLatin1String(name), [&](const toolchain::TDebugAnswer &a) {
            answered = true;
            for (const QString &l : a.Lines)
                if (l.contains(QLatin1String(" = ")))
                    value = l.section(QStringLiteral(" = "), 1).trimmed();
        });
        EXPECT_TRUE(waitFor([&] { return answered; })) << name;
        return value;
    };

    w.editor->ToggleBreakpoint(25);
    w.editor->ToggleBreakpoint(16);
    ASSERT_TRUE(w.press("StartDebuggingSessionAction"));
    ASSERT_TRUE(debugger->Running());
    ASSERT_TRUE(w.settled(19)) << w.editor->ExecutionLine() << " queued " << debugger->QueuedCommands() << " running "
                               << debugger->Running() << " target " << debugger->TargetRunning() << " stop "
                               << debugger->StopLine();
    ASSERT_TRUE(w.press("ContinueDebugAction"));
    ASSERT_TRUE(w.settled(25)) << w.editor->ExecutionLine();
    watches->tabs()->setCurrentIndex(TDebugWindowForm::GlobalsTab);
    const char *const names[] = {"SMALL", "AFTER", "HALF", "LATER", "TINY"};
    for (const char *name : names) {
        ASSERT_GE(watches->combo()->findText(QLatin1String(name)), 0) << name;
        watches->combo()->setCurrentText(QLatin1String(name));
        watches->AddWatch();
    }
    ASSERT_EQ(rows.size(), 5);
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    // The fixture: each variable after the one before, within a word.
    const auto address = [&](int row) { return rows.at(row).Address.toUInt(nullptr, 16); };
    ASSERT_GT(address(1), address(0));
    ASSERT_LT(address(1), address(0) + 4) << "AFTER within SMALL's word";
    ASSERT_GT(address(3), address(2));
    ASSERT_LT(address(3), address(2) + 4) << "LATER within HALF's word";
    EXPECT_EQ(rows.at(0).DecValue.section(QLatin1Char(' '), 0, 0), QStringLiteral("1"));

    // SMALL 200, HALF 60000, TINY 200 (the bits of -56).
    prompter.clear();
    ASSERT_TRUE(watches->ModifyWatch(0, QStringLiteral("200")));
    ASSERT_TRUE(watches->ModifyWatch(2, QStringLiteral("60000")));
    ASSERT_TRUE(watches->ModifyWatch(4, QStringLiteral("200")));
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0; }));
    EXPECT_TRUE(prompter.questions().isEmpty()) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(rows.at(0).DecValue, QStringLiteral("200"));
    EXPECT_EQ(rows.at(4).DecValue, QStringLiteral("-56"));
    EXPECT_EQ(rows.at(4).HexValue, QStringLiteral("$FFFFFFC8"));

    // Into Bump, whose line 16 stops: the neighbours are as they were.
    ASSERT_TRUE(w.press("ContinueDebugAction"));
    ASSERT_TRUE(w.settled(16)) << w.editor->ExecutionLine();
    EXPECT_EQ(rows.at(0).DecValue.section(QLatin1Char(' '), 0, 0), QStringLiteral("200"));
    EXPECT_EQ(rows.at(1).DecValue.section(QLatin1Char(' '), 0, 0), QStringLiteral("2")) << "AFTER unchanged";
    EXPECT_EQ(rows.at(2).DecValue, QStringLiteral("60000"));
    EXPECT_EQ(rows.at(3).DecValue, QStringLiteral("4")) << "LATER unchanged";
    EXPECT_EQ(rows.at(4).DecValue.section(QLatin1Char(' '), 0, 0), QStringLiteral("-56"));
    EXPECT_EQ(print("OWN").section(QLatin1Char(' '), 0, 0), QStringLiteral("200")) << "the routine read SMALL";

    // SMALL 300 is refused, and nothing is written.
    ASSERT_TRUE(watches->ModifyWatch(0, QStringLiteral("300")));
    EXPECT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0 && !prompter.questions().isEmpty(); }));
    EXPECT_EQ(prompter.texts(),
              QStringList{"The value of SMALL is not changed: 300 does not fit SMALL, a variable of 1 byte: the value "
                          "editor takes 0 to 255 for it."});
    EXPECT_EQ(rows.at(0).DecValue, QStringLiteral("200"));
    EXPECT_EQ(print("SMALL").section(QLatin1Char(' '), 0, 0), QStringLiteral("200"));
    EXPECT_EQ(print("AFTER").section(QLatin1Char(' '), 0, 0), QStringLiteral("2"));

    // The local OWN set to 7 while stopped in Bump: LATER becomes 8.
    watches->tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    watches->combo()->setEditText(QStringLiteral("Own"));
    watches->AddWatch();
    ASSERT_EQ(rows.size(), 6);
    ASSERT_TRUE(waitFor([&] { return debugger->QueuedCommands() == 0 && rows.at(5).Address.startsWith("0x"); }));
    ASSERT_TRUE(watches->ModifyWatch(5, QStringLiteral("7")));
    ASSERT_TRUE(w.press("StepDebugAction"));
    ASSERT_TRUE(w.settled(17)) << w.editor->ExecutionLine();
    EXPECT_EQ(rows.at(3).DecValue, QStringLiteral("8"));
    EXPECT_EQ(print("SMALL").section(QLatin1Char(' '), 0, 0), QStringLiteral("200")) << "nothing beside OWN";
    EXPECT_EQ(prompter.texts().size(), 1) << prompter.texts().join('\n').toStdString();

    ASSERT_TRUE(w.press("StopDebugAction"));
    EXPECT_FALSE(debugger->Running());
    w.form->close();
    w.form.reset();
}

// A hit count set from the gutter's "Breakpoint properties..." during a
// session reaches gdb: with 2, Bump's line is passed twice and the third
// crossing (Bump(3)) stops; the execution line shows over the breakpoint's
// band there.
TEST_F(SessionValuesTest, TheGutterHitCountReachesGdb)
{
    TWindow w;
    ASSERT_TRUE(open(w, kValuesProgram));
    shell::TSourceEditorForm *editor = w.editor;
    toolchain::TIDEDebugger *debugger = w.debugger;
    toolchain::TBreakpointStore *store = toolchain::BreakpointStore();
    ASSERT_TRUE(store);
    ASSERT_TRUE(w.press("StartDebuggingSessionAction"));
    ASSERT_TRUE(debugger->Running());
    ASSERT_TRUE(w.settled(19)) << editor->ExecutionLine();

    // The gutter's breakpoint, then its properties from the gutter menu.
    editor->ToggleBreakpoint(15);
    toolchain::TBreakPoint *bp = store->FindBreakpoint(15, w.program);
    ASSERT_TRUE(bp);
    ASSERT_TRUE(waitFor([&] { return bp->GdbNumber > 1 && debugger->QueuedCommands() == 0; }));
    QAction *properties = shell::EditorMenus().BPPropertiesItem;
    ASSERT_TRUE(properties);
    properties->setData(QVariant::fromValue<void *>(bp)); // what the right click in the gutter does
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TBreakpointPropertiesForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        dialog->hitCountField()->setValue(2);
        dialog->okButton()->click();
    });
    properties->trigger();
    ASSERT_TRUE(answered);
    EXPECT_EQ(bp->HitCount, 2);

    ASSERT_TRUE(w.press("ContinueDebugAction"));
    ASSERT_TRUE(w.settled(15)) << editor->ExecutionLine();
    QString step;
    debugger->Request(QStringLiteral("print"), QStringLiteral("STEP"), [&](const toolchain::TDebugAnswer &a) {
        for (const QString &l : a.Lines)
            if (l.contains(QLatin1String(" = ")))
                step = l.section(QStringLiteral(" = "), 1).trimmed();
    });
    ASSERT_TRUE(waitFor([&] { return !step.isEmpty(); }));
    EXPECT_EQ(step, QStringLiteral("3")) << "two crossings passed, the third stops";
    EXPECT_EQ(editor->LineLook(15).Background, 0x0000FF) << "the execution line over the breakpoint's band";
    const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
    if (!shots.isEmpty())
        w.form->grab().save(shots + QStringLiteral("/values-execution-over-breakpoint.png"));

    ASSERT_TRUE(w.press("StopDebugAction"));
    EXPECT_FALSE(debugger->Running());
    w.form->close();
    w.form.reset();
}
