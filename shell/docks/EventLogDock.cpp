// The event log in its dock.
#include "platform/ui/DockClient.h"
#include "shell/welcome/EventLogUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("EventLogForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::shell::TEventLogForm(parent); });

} // namespace
