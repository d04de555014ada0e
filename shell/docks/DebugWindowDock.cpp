// The debug window in its dock.
#include "platform/ui/DockClient.h"
#include "toolchain/ui/DebugWindowUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("DebugWindowForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::toolchain::ui::TDebugWindowForm(parent); });

} // namespace
