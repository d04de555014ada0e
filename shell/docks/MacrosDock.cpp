// The macro window in its dock.
#include "platform/ui/DockClient.h"
#include "shell/editing/MacroEditorUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("MacroEditorForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::shell::TMacroEditorForm(parent); });

} // namespace
