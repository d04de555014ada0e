// The snippet manager is a window of its own (not a dock): the "Code
// Snippets" command makes it, or brings the open one to the front.
#include "shell/snippets/SnippetManagementUnit.h"
#include "shell/services/WindowCommands.h"

namespace {

const bool registered = [] {
    velmora::shell::registerCommandWindow(QStringLiteral("ShowCodeSnippetButton"), [](QWidget *mainWindow) -> QWidget * {
        return velmora::shell::ShowSnippetManager(mainWindow);
    });
    return true;
}();

} // namespace
