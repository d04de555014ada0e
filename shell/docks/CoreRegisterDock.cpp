// The core register window in its dock, loaded and emptied by the project commands.
#include "platform/ui/DockClient.h"
#include "toolchain/debug/ui/DebugWindowsEntries.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("CoreRegisterForm"),
    [](QWidget *parent) -> QWidget * {
        auto *form = new velmora::toolchain::ui::TCoreRegisterForm(parent);
        velmora::toolchain::ui::ConnectToProjectCommands(form);
        return form;
    });

} // namespace
