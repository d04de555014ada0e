// The register viewer in its dock, loaded and emptied by the project commands.
#include "platform/ui/DockClient.h"
#include "toolchain/debug/ui/DebugWindowsEntries.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("RegisterViewerForm"),
    [](QWidget *parent) -> QWidget * {
        auto *form = new velmora::toolchain::ui::TRegisterViewerForm(parent);
        velmora::toolchain::ui::ConnectToProjectCommands(form);
        return form;
    });

} // namespace
