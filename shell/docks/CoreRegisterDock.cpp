// The core register window in its dock.
#include "platform/ui/DockClient.h"
#include "toolchain/ui/CoreRegisterUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("CoreRegisterForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::toolchain::ui::TCoreRegisterForm(parent); });

} // namespace
