/*
 * Lets the project commands load, clear or refresh the debug windows through function objects
 * stored in core::projectToolWindows(). One template serves the four window types: it installs a
 * window's entries at once and empties them when the window is destroyed. The entries hold the
 * window by QPointer and do nothing once it is gone.
 */
#include "toolchain/debug/ui/DebugWindowsEntries.h"

#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"

#include <QPointer>

namespace velmora::toolchain::ui {

namespace {

using core::TProjectToolWindows;

// Sets the entries `install` names for `form`; `remove` empties them when
// the form goes.
template <class Form, class Install, class Remove>
void connectEntries(Form *form, Install install, Remove remove)
{
    install(core::projectToolWindows(), QPointer<Form>(form));
    // The signal comes from the QObject destructor, when the form's own class is already torn
    // down, so `remove` gets only the table and not the form.
    QObject::connect(form, &QObject::destroyed, [remove] { remove(core::projectToolWindows()); });
}

} // namespace

void ConnectToProjectCommands(TRegisterViewerForm *form)
{
    connectEntries(
        form,
        [](TProjectToolWindows &e, QPointer<TRegisterViewerForm> w) {
            // The device is read from the project, so a null project leaves the viewer as it is.
            e.LoadRegisterViewer = [w](core::TIDEProject *project) {
                if (w && project)
                    w->LoadRegisters(project->Device());
            };
            e.ClearRegisterViewer = [w] {
                if (w)
                    w->Clear();
            };
        },
        [](TProjectToolWindows &e) {
            e.LoadRegisterViewer = {};
            e.ClearRegisterViewer = {};
        });
}

void ConnectToProjectCommands(TDebugWindowForm *form)
{
    connectEntries(
        form,
        [](TProjectToolWindows &e, QPointer<TDebugWindowForm> w) {
            // The project argument is not used: LoadRegisterList asks the debug editors for the
            // device, so they must already report the right one.
            e.LoadDebugRegisters = [w](core::TIDEProject *) {
                if (w)
                    w->LoadRegisterList();
            };
            e.ClearDebugWindow = [w] {
                if (w)
                    w->ClearAll();
            };
        },
        [](TProjectToolWindows &e) {
            e.LoadDebugRegisters = {};
            e.ClearDebugWindow = {};
        });
}

void ConnectToProjectCommands(TCoreRegisterForm *form)
{
    connectEntries(
        form,
        [](TProjectToolWindows &e, QPointer<TCoreRegisterForm> w) {
            // Core registers have only a reset, with no load entry.
            e.ResetCoreRegisters = [w] {
                if (w)
                    w->ResetValues();
            };
        },
        [](TProjectToolWindows &e) { e.ResetCoreRegisters = {}; });
}

void ConnectToProjectCommands(TBreakpointViewerForm *form)
{
    connectEntries(
        form,
        [](TProjectToolWindows &e, QPointer<TBreakpointViewerForm> w) {
            // Refresh and clear are separate entries, and both must be emptied below.
            e.RefreshBreakpoints = [w] {
                if (w)
                    w->Refresh();
            };
            e.ClearBreakpoints = [w] {
                if (w)
                    w->Clear();
            };
        },
        [](TProjectToolWindows &e) {
            e.RefreshBreakpoints = {};
            e.ClearBreakpoints = {};
        });
}

} // namespace velmora::toolchain::ui
