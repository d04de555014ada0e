// The debug window in its dock, loaded and emptied by the project commands.
#include "platform/ui/DockClient.h"
#include "toolchain/debug/ui/DebugWindowsEntries.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("DebugWindowForm"),
    [](QWidget *parent) -> QWidget * {
        auto *form = new velmora::toolchain::ui::TDebugWindowForm(parent);
        velmora::toolchain::ui::ConnectToProjectCommands(form);
        return form;
    });

} // namespace
