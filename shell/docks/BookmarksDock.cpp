// The bookmark window in its dock.
#include "platform/ui/DockClient.h"
#include "shell/editing/BookmarkEditorUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("BookMarkEditorForm"),
    [](QWidget *parent) -> QWidget * { return new velmora::shell::TBookMarkEditorForm(parent); });

} // namespace
