// The Quick Configuration window in its dock.
#include "platform/ui/DockClient.h"
#include "toolchain/ui/QuickDeviceStartupConfigurationUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("QuickDeviceStartupConfigurationForm"), [](QWidget *parent) -> QWidget * {
        return new velmora::toolchain::ui::TQuickDeviceStartupConfigurationForm(parent);
    });

} // namespace
