// The Library Explorer window in its dock: filled and emptied by the
// project commands, a double-clicked routine opening its library's page in
// the Help Center. The function editors that code completion opens are
// there from the start, whether the window was made or not.
#include "codetools/libraries/ui/LibraryExplorerForm.h"
#include "codetools/libraries/ui/LibraryFunctionEditorForm.h"
#include "platform/ui/DockClient.h"
#include "shell/documents/DocumentManagerUnit.h"

namespace {

const bool functionEditors = [] {
    velmora::codetools::ui::InstallFunctionEditorFactory();
    return true;
}();

const velmora::platform::ui::TDockFormRegistration registration(
    QStringLiteral("LibraryExplorerForm"), [](QWidget *parent) -> QWidget * {
        using velmora::codetools::ui::TLibraryExplorerForm;
        auto *explorer = new TLibraryExplorerForm(parent);
        velmora::codetools::ui::ConnectToProjectCommands(explorer);
        QObject::connect(explorer, &TLibraryExplorerForm::ShowRoutineHelp, explorer,
                         [](const QString &unitName, const QString &routine) {
                             if (velmora::shell::TDocumentManager *documents = velmora::shell::DocumentManager())
                                 documents->ShowHelpCenter(1, unitName, routine);
                         });
        return explorer;
    });

} // namespace
