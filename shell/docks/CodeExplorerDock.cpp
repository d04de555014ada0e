// The Code Explorer window in its dock, following the documents
// (shell/codetools/CodeCompletionAdaptor.h, ConnectCodeExplorer).
#include "codetools/explorer/ui/CodeExplorerForm.h"
#include "platform/ui/DockClient.h"
#include "shell/codetools/CodeCompletionAdaptor.h"
#include "shell/documents/DocumentManagerUnit.h"

namespace {

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("CodeExplorerForm"), [](QWidget *parent) -> QWidget * {
        auto *explorer = new velmora::codetools::ui::TCodeExplorerForm(parent);
        // The manager is asked for when the window is made, not when this static object is
        // constructed. Without one the explorer is still returned, but does not follow the
        // documents.
        if (velmora::shell::TDocumentManager *documents = velmora::shell::DocumentManager())
            velmora::shell::ConnectCodeExplorer(explorer, documents);
        return explorer;
    });

} // namespace
