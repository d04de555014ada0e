// The breakpoint list in its dock, loaded and emptied by the project commands.
#include "platform/ui/DockClient.h"
#include "toolchain/debug/ui/DebugWindowsEntries.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("BreakpointViewerForm"),
    [](QWidget *parent) -> QWidget * {
        auto *form = new velmora::toolchain::ui::TBreakpointViewerForm(parent);
        velmora::toolchain::ui::ConnectToProjectCommands(form);
        return form;
    });

} // namespace
