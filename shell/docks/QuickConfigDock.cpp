// The Quick Configuration window in its dock, filled by the project commands.
#include "platform/ui/DockClient.h"
#include "toolchain/startup/ui/QuickDeviceStartupConfigurationUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("QuickDeviceStartupConfigurationForm"), [](QWidget *parent) -> QWidget * {
        auto *form = new velmora::toolchain::ui::TQuickDeviceStartupConfigurationForm(parent);
        velmora::toolchain::ui::ConnectToProjectCommands(form);
        return form;
    });

} // namespace
