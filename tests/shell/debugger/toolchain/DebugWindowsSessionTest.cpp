// The debug windows docked in the main window during a simulator session
// on cm3sim: a register watch and a global watch added and updated at the
// next stop, a local watch filled by gdb's printf answer, a breakpoint
// disabled in the list (not hit), one with a condition (hit only when true),
// one with a hit count (skipped twice), one given a hit count and one a log
// message before the session (both from its launch on; the message's lines
// as kind-1 Messages rows), a watch modified and read back with
// "x", the core registers after a step, a disabled breakpoint's log message
// silent, and a register-viewer double-click inserting into the editor.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "platform/InstallPaths.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "tests/shell/MainWindowSessionFixture.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"
#include "toolchain/debug/ui/DebugValueEditorUnit.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"

// The program's way from the debug windows to its editors.
#include "shell/docks/DebugEditorsDock.cpp"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::toolchain::ui;

namespace {

using test::waitFor;
constexpr auto &kProgram = test::kBlinkProgram;

class DebugWindowsSessionTest : public test::MainWindowSessionFixture
{
};

} // namespace

TEST_F(DebugWindowsSessionTest, WatchesBreakpointsAndRegistersOnTheSimulator)
{
    registerDebugWindows();
    const QString folder = writeBlinkProject();
    const QString program = folder + QStringLiteral("Blink.tps");
    auto context = std::make_unique<shell::TApplicationContext>();
    toolchain::TCompilerMessages messagesList;
    if (!toolchain::CompilerMessages())
        toolchain::setCompilerMessages(&messagesList);
    std::unique_ptr<shell::TMainForm> form;
    ASSERT_TRUE(showBlinkWindow(form, folder, QSize(1200, 800)));
    shell::TSourceEditorForm *editor = shell::DocumentManager()->FindDocument(program)->GetSourceEditorForm();
    ASSERT_NE(editor, nullptr);
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    TDebugWindowForm *watches = form->findChild<TDebugWindowForm *>();
    TCoreRegisterForm *core = form->findChild<TCoreRegisterForm *>();
    TBreakpointViewerForm *breakpoints = form->findChild<TBreakpointViewerForm *>();
    TRegisterViewerForm *viewer = form->findChild<TRegisterViewerForm *>();
    ASSERT_TRUE(debugger && watches && core && breakpoints && viewer);

    // The register viewer inserts a register's name at the caret.
    viewer->LoadRegisters(QStringLiteral("LPC1768"));
    const QAbstractItemModel *tree = viewer->model();
    ASSERT_GT(tree->rowCount(), 0);
    QModelIndex reg = tree->index(0, 0);
    if (tree->rowCount(reg) > 0)
        reg = tree->index(0, 0, reg);
    const QString regName = reg.data(TRegisterTreeModel::NameRole).toString();
    editor->Editor()->setCursorPosition(19, 0);
    viewer->nodeActivated(reg);
    EXPECT_TRUE(editor->Text().contains(regName + QStringLiteral(" end."))) << regName.toStdString();
    editor->Editor()->undo();
    EXPECT_EQ(editor->Text().toUtf8(), QByteArray(kProgram));

    // Breakpoints: line 16 disabled in the list, 11 and 19 edited once gdb
    // numbered them; before the session 11 gets a log message (its line
    // break dropped) and 12 skips its first crossing.
    editor->ToggleBreakpoint(16);
    editor->ToggleBreakpoint(11);
    editor->ToggleBreakpoint(19);
    editor->ToggleBreakpoint(12);
    toolchain::TBreakpointStore *store = toolchain::BreakpointStore();
    ASSERT_EQ(store->Count(), 4);
    breakpoints->Refresh();
    breakpoints->model()->setData(breakpoints->model()->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    ASSERT_EQ(store->Breakpoints().at(0)->State, toolchain::TBreakPoint::bsDisabled);
    TBreakpointFields logged = TBreakpointFields::of(*store->Breakpoints().at(1));
    logged.LogMessage = true;
    logged.LogText = QStringLiteral("Bump\r\ncalled");
    breakpoints->EditBreakpoint(store->Breakpoints().at(1), logged);
    TBreakpointFields once = TBreakpointFields::of(*store->Breakpoints().at(3));
    once.HitCount = 1;
    breakpoints->EditBreakpoint(store->Breakpoints().at(3), once);
    auto logRows = [] {
        int n = 0;
        for (const toolchain::TMessageRow &r : toolchain::CompilerMessages()->rows())
            n += r.Kind == 1 && r.Text == QLatin1String("Bump called") && r.LineCol == QLatin1String("11");
        return n;
    };

    watches->LoadRegisterList();
    ASSERT_GT(watches->combo()->count(), 0);
    const QString regWatch = watches->combo()->itemText(0);

    auto settled = [&](int line) {
        return waitFor([&] { return editor->ExecutionLine() == line && debugger->QueuedCommands() == 0; });
    };
    QAction *f8 = form->action(QStringLiteral("StartDebuggingSessionAction"));
    form->ActionUpdater()->updateNow();
    f8->trigger();
    ASSERT_TRUE(debugger->Running());
    ASSERT_TRUE(settled(14)) << editor->ExecutionLine();
    ASSERT_GT(store->Breakpoints().at(1)->GdbNumber, 0);
    ASSERT_GT(store->Breakpoints().at(2)->GdbNumber, 0);
    ASSERT_GT(store->Breakpoints().at(1)->DprintfNumber, 0);

    // Watches: a register, the global COUNTER (from "info var"), the local STEP.
    watches->combo()->setCurrentText(regWatch);
    watches->AddWatch();
    watches->tabs()->setCurrentIndex(TDebugWindowForm::GlobalsTab);
    ASSERT_GE(watches->combo()->findText(QStringLiteral("COUNTER")), 0) << watches->GlobalVariableLines().join(' ').toStdString();
    watches->combo()->setCurrentText(QStringLiteral("COUNTER"));
    watches->AddWatch();
    watches->tabs()->setCurrentIndex(TDebugWindowForm::LocalsTab);
    watches->combo()->setEditText(QStringLiteral("Step"));
    watches->AddWatch();
    const QList<toolchain::TWatch> &rows = debugger->Model().Watches();
    ASSERT_EQ(rows.size(), 3);
    ASSERT_TRUE(waitFor([&] { return rows.at(1).DisplayNumber > 0 && debugger->QueuedCommands() == 0; }));

    TBreakpointFields cond = TBreakpointFields::of(*store->Breakpoints().at(1));
    cond.Condition = QStringLiteral("Step = 2"); // Pascal, as the program
    breakpoints->EditBreakpoint(store->Breakpoints().at(1), cond);
    TBreakpointFields count = TBreakpointFields::of(*store->Breakpoints().at(2));
    count.HitCount = 2;
    breakpoints->EditBreakpoint(store->Breakpoints().at(2), count);

    // Continue: line 16 is not hit; 12 not at Bump(1)'s end (skipped once);
    // line 11 only when STEP is 2, its log message printed at both calls.
    QAction *resume = watches->actions7()[6];
    QAction *step = watches->actions7()[3];
    watches->updateActions();
    ASSERT_TRUE(resume->isEnabled());
    resume->trigger();
    ASSERT_TRUE(settled(11)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(2).DecValue, QStringLiteral("2")) << "the local STEP";
    EXPECT_NE(rows.at(2).Address, QStringLiteral("0"));
    EXPECT_EQ(rows.at(1).DecValue, QStringLiteral("1")) << "COUNTER before Bump(2) adds";
    EXPECT_FALSE(rows.at(0).HexValue.isEmpty()) << "the register watch";
    EXPECT_EQ(logRows(), 2);

    // Continue: Bump(2)'s end, the second crossing of 12; then it is
    // unchecked in the list.
    resume->trigger();
    ASSERT_TRUE(settled(12)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(1).DecValue, QStringLiteral("3"));
    breakpoints->model()->setData(breakpoints->model()->index(3, 0), Qt::Unchecked, Qt::CheckStateRole);

    // Continue: line 19's third crossing (two skipped), COUNTER = 1 + 2 + 3 + 3.
    resume->trigger();
    ASSERT_TRUE(settled(19)) << editor->ExecutionLine();
    EXPECT_EQ(rows.at(1).DecValue, QStringLiteral("9"));
    EXPECT_EQ(logRows(), 4) << "and at the two calls of the skipped crossings";

    // The value editor's result written and read back with "x".
    ASSERT_TRUE(watches->ModifyWatch(1, QStringLiteral("100")));
    QString readBack;
    debugger->Request(QStringLiteral("x"), QStringLiteral("/dw ") + rows.at(1).Address,
                      [&](const toolchain::TDebugAnswer &a) {
                          readBack = a.Memory.isEmpty() ? a.Lines.join('|') : a.Memory.first().Value;
                      });
    ASSERT_TRUE(waitFor([&] { return !readBack.isEmpty(); }));
    EXPECT_EQ(readBack, QStringLiteral("100"));

    // The core registers after a step.
    const QAbstractItemModel *regs = core->view()->model();
    const QString pcBefore = regs->data(regs->index(15, 1)).toString();
    step->trigger();
    ASSERT_TRUE(settled(10)) << editor->ExecutionLine();
    EXPECT_NE(regs->data(regs->index(15, 1)).toString(), pcBefore);
    EXPECT_NE(regs->data(regs->index(13, 1)).toString(), QStringLiteral("$00000000")) << "sp";

    // Unchecked in the list, line 11's breakpoint logs no more: Bump(3)
    // passes it on the way to line 19.
    breakpoints->model()->setData(breakpoints->model()->index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    resume->trigger();
    ASSERT_TRUE(settled(19)) << editor->ExecutionLine();
    EXPECT_EQ(logRows(), 4) << "a disabled breakpoint's log message";

    const auto pump = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    // The combo box's list dropped down keeps the Debug Window slid out of
    // its side bar (the list is a window of its own), and picking from it too.
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *watchDock = form->dockClient(QStringLiteral("DebugWindowForm"));
    ASSERT_TRUE(autoHide && watchDock);
    ASSERT_TRUE(autoHide->isAutoHidden(watchDock)) << "the default layout keeps it at the edge";
    {
        autoHide->slideOut(watchDock);
        ASSERT_TRUE(waitFor([&] { return autoHide->isSettled() && autoHide->openDock() == watchDock; }));
        watches->tabs()->setCurrentIndex(TDebugWindowForm::RegistersTab);
        watches->combo()->setFocus();
        watches->combo()->showPopup();
        QWidget *list = watches->combo()->view();
        ASSERT_TRUE(waitFor([&] { return list->isVisible(); }));
        list->setFocus();
        pump(50);
        EXPECT_EQ(autoHide->openDock(), watchDock);
        watches->combo()->hidePopup();
        pump(20);
        EXPECT_EQ(autoHide->openDock(), watchDock);
        autoHide->slideIn();
        ASSERT_TRUE(waitFor([&] { return autoHide->isSettled(); }));
    }

    const QString shots = qEnvironmentVariable("VELMORA_SHOTS");
    if (!shots.isEmpty()) {
        form->grab().save(shots + QStringLiteral("/d2-main.png"));
        // The four windows and the Messages list pinned: the watches and the
        // breakpoints at the left, the register windows at the right, the
        // Messages list at the bottom.
        const auto dockOf = [&](const char *name) { return form->dockClient(QString::fromLatin1(name)); };
        platform::ui::TDockClient *const placed[] = {dockOf("RegisterViewerForm"), dockOf("CoreRegisterForm"),
                                                     dockOf("CompilerMsgForm"), dockOf("DebugWindowForm"),
                                                     dockOf("BreakpointViewerForm")};
        for (platform::ui::TDockClient *d : placed) {
            ASSERT_TRUE(d);
            autoHide->setAutoHide(d, false);
            form->removeDockWidget(d);
        }
        form->resize(1600, 1000);
        form->addDockWidget(Qt::RightDockWidgetArea, placed[0]);
        form->splitDockWidget(placed[0], placed[1], Qt::Horizontal);
        form->addDockWidget(Qt::BottomDockWidgetArea, placed[2]);
        form->addDockWidget(Qt::LeftDockWidgetArea, placed[3]);
        form->splitDockWidget(placed[3], placed[4], Qt::Vertical);
        for (platform::ui::TDockClient *d : placed)
            d->show();
        pump(100);
        form->resizeDocks({placed[0], placed[1], placed[3]}, {250, 200, 410}, Qt::Horizontal);
        form->resizeDocks({placed[2], placed[3], placed[4]}, {200, 300, 200}, Qt::Vertical);
        viewer->view()->expand(tree->index(0, 0));
        pump(200);
        form->grab().save(shots + QStringLiteral("/d2-docked.png"));
        viewer->view()->expand(tree->index(0, 0));
        viewer->view()->expand(tree->index(2, 0));
        for (QWidget *w : QList<QWidget *>{watches, core, breakpoints, viewer}) {
            QWidget *dock = w;
            while (dock && !qobject_cast<QDockWidget *>(dock))
                dock = dock->parentWidget();
            if (dock)
                dock->raise();
            QCoreApplication::processEvents();
            (dock ? dock : w)->grab().save(shots + QStringLiteral("/d2-") + w->objectName() + QStringLiteral(".png"));
        }
        // The register viewer at the right panel's default width, a group
        // with long names open: its addresses in one column.
        for (int g = 0; g < tree->rowCount(); ++g)
            viewer->view()->setExpanded(tree->index(g, 0),
                                        tree->index(g, 0).data(TRegisterTreeModel::NameRole) == QLatin1String("UART1"));
        form->resizeDocks({placed[0]}, {400}, Qt::Horizontal);
        pump(100);
        for (int g = 0; g < tree->rowCount(); ++g)
            if (viewer->view()->isExpanded(tree->index(g, 0)))
                viewer->view()->scrollTo(tree->index(g, 0), QAbstractItemView::PositionAtTop);
        pump(50);
        placed[0]->grab().save(shots + QStringLiteral("/d2-RegisterViewerForm-400.png"));
        TDebugValueEditorForm valueEditor(form.get());
        valueEditor.setValueText(rows.at(1).DecValue);
        valueEditor.setMode(TValueMode::Hexadecimal);
        valueEditor.show();
        valueEditor.grab().save(shots + QStringLiteral("/d2-ValueEditor.png"));
        TBreakpointPropertiesForm properties(form.get());
        properties.PrepareEdit(*store->Breakpoints().at(1));
        properties.show();
        properties.grab().save(shots + QStringLiteral("/d2-BreakpointProperties.png"));
    }

    watches->actions7()[2]->trigger(); // Stop
    EXPECT_FALSE(debugger->Running());
    EXPECT_EQ(rows.at(1).DecValue, QString());
    form->close();
    form.reset();
    if (toolchain::CompilerMessages() == &messagesList)
        toolchain::setCompilerMessages(nullptr);
}
