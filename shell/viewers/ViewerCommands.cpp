/*
 * Ties the viewers and the two print dialogs to the main window. InstallViewersAndPrinting
 * registers factories by document class, each of which builds a view and loads the document's file
 * into it, then hooks up the preview action and the print setup command. When the form is
 * destroyed, the registrations are taken back.
 */
#include "shell/viewers/ViewerCommands.h"

#include "core/base/Prompter.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/EditorCommands.h"
#include "shell/viewers/EditorPrinter.h"
#include "shell/welcome/HelpCenterView.h"
#include "shell/viewers/ImageViewerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/viewers/PrintPreviewUnit.h"
#include "shell/viewers/PrintSetupUnit.h"
#include "shell/viewers/SourceViewerUnit.h"
#include "shell/viewers/TextReaderUnit.h"
#include "shell/main/Velmorix.h"
#include "shell/viewers/WebBrowserUnit.h"
#include "shell/welcome/WelcomePageUnit.h"
#include "shell/services/WindowCommands.h"

#include <QAction>

namespace velmora::shell {

void RegisterViewers()
{
    RegisterWelcomePageViewer();
    RegisterHelpCenterViewer();
    RegisterDocumentViewer(dcWebPage, [](TDocument &document, QWidget *parent) -> QWidget * {
        auto *form = new TWebBrowserForm(parent);
        form->Browser()->Navigate(document.FileName);
        // The tab and the status bar name the page shown; the view goes
        // with the document, and so does this connection.
        QObject::connect(form->Browser(), &TWebBrowser::AddressChanged, form, [&document](const QUrl &url) {
            document.ShowsAddress(url.isLocalFile() ? url.toLocalFile() : url.toString());
        });
        return form;
    });
    RegisterDocumentViewer(dcImage, [](TDocument &document, QWidget *parent) -> QWidget * {
        auto *form = new TImageViewerForm(parent);
        form->LoadImage(document.FileName);
        return form;
    });
    RegisterDocumentViewer(dcText, [](TDocument &document, QWidget *parent) -> QWidget * {
        auto *form = new TTextReaderForm(document.RichText, parent);
        // The result is dropped on purpose of display: on failure the form is still returned, with
        // the reason in its label.
        form->LoadFromFile(document.FileName);
        return form;
    });
    RegisterDocumentViewer(dcSourceViewer, [](TDocument &document, QWidget *parent) -> QWidget * {
        auto *form = new TSourceViewerForm(parent);
        form->LoadFromFile(document.FileName);
        return form;
    });
}

void UnregisterViewers()
{
    // An empty function takes the place of each factory. A class added to RegisterViewers needs
    // adding here, or its factory stays registered after the form is gone.
    for (quint8 documentClass : {dcWelcomePage, dcHelpCenter, dcWebPage, dcImage, dcText, dcSourceViewer})
        RegisterDocumentViewer(documentClass, {});
    unregisterCommandWindow(QStringLiteral("ShowHelpButton"));
}

void PrintPreviewActionExecute(TMainForm *form)
{
    TDocumentManager *documents = DocumentManager();
    TDocument *document = documents ? documents->ActiveDocument() : nullptr;
    if (!document || document->DocumentClass() != dcSourceEditor || !document->GetEditor())
        return;
    // The preview is given a pointer to the printer, so the printer is declared first and
    // destroyed last.
    TEditorPrinter printer;
    printer.SetSettings(form->PrintSettings());
    printer.Title = document->FileName;
    TPrintPreviewForm preview(&printer, document->GetEditor(), form);
    RunModal(preview);
}

void PrintSetupButtonClick(TMainForm *form)
{
    TPrintSetupForm dialog(form);
    dialog.LoadFromPrint(form->PrintSettings());
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // Writes into the form's own settings, which the save below then reads; a margin that is not a
    // number stops here with nothing written or saved.
    if (!dialog.SaveToPrint(form->PrintSettings()))
        return;
    if (core::TSettings *settings = core::IDESettings())
        core::saveOrTell(ApplicationTitle, [settings, form] { settings->SavePrintSettings(form->PrintSettings()); });
}

void InstallViewersAndPrinting(TMainForm *form)
{
    RegisterViewers();
    // QObject emits destroyed from its own destructor, when the TMainForm part is already gone, so
    // the lambda captures nothing and must not use the form.
    QObject::connect(form, &QObject::destroyed, [] {
        UnregisterViewers();
        unregisterCommandWindow(QStringLiteral("PrintSetupButton"));
    });
    if (QAction *preview = form->action(QStringLiteral("PrintPreviewAction"))) {
        QObject::connect(preview, &QAction::triggered, form, [form] { PrintPreviewActionExecute(form); });
        form->ActionUpdater()->setEnabledRule(preview, [] { return CurrentEditorCommandState().Editor; });
    }
    // The click runs the dialog to its end, so there is no window to hand back.
    registerCommandWindow(QStringLiteral("PrintSetupButton"), [form](QWidget *) -> QWidget * {
        PrintSetupButtonClick(form);
        return nullptr;
    });
}

} // namespace velmora::shell
