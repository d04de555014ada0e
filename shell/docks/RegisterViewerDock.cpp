// The register viewer in its dock.
#include "platform/ui/DockClient.h"
#include "toolchain/ui/RegisterViewerUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("RegisterViewerForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::toolchain::ui::TRegisterViewerForm(parent); });

} // namespace
