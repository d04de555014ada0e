// The breakpoint list in its dock.
#include "platform/ui/DockClient.h"
#include "toolchain/ui/BreakpointViewerUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("BreakpointViewerForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::toolchain::ui::TBreakpointViewerForm(parent); });

} // namespace
