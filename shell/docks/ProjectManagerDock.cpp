// The project manager in its dock. While it exists, the configuration window
// shows or removes the project's linker-script node through it.
#include "core/project/ui/ProjectManagerUnit.h"
#include "platform/ui/DockClient.h"
#include "toolchain/startup/ui/DeviceStartupConfigurationUnit.h"

#include <QPointer>

namespace {

using velmora::core::TProjectManagerForm;

void installLinkerScriptNode(TProjectManagerForm *form)
{
    QPointer<TProjectManagerForm> window(form);
    velmora::toolchain::ui::setLinkerScriptNodeHook(
        [window](velmora::core::TIDEProject *project, bool shown) {
            if (!window || !project)
                return;
            if (shown)
                window->AddLinkerScriptNode(project);
            else
                window->DeleteLinkerScriptNode(project);
        });
    QObject::connect(form, &QObject::destroyed,
                     [] { velmora::toolchain::ui::setLinkerScriptNodeHook({}); });
}

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("ProjectManagerForm"), [](QWidget *parent) -> QWidget * {
        auto *form = new TProjectManagerForm(parent);
        installLinkerScriptNode(form);
        return form;
    });

} // namespace
