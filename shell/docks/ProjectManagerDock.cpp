// The project manager in its dock.
#include "core/ui/ProjectManagerUnit.h"
#include "platform/ui/DockClient.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("ProjectManagerForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::core::TProjectManagerForm(parent); });

} // namespace
