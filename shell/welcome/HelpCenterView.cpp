/*
 * Wraps the code tools' help form as a document view and registers both the view and the command
 * that opens it. The command does not build the view itself: it asks the document manager, which
 * reaches the page through ShowPage.
 */
#include "shell/welcome/HelpCenterView.h"

#include "codetools/help/ui/HelpViewerUnit.h"
#include "shell/viewers/WebBrowserOpener.h"
#include "shell/services/WindowCommands.h"

#include <QVBoxLayout>

namespace velmora::shell {

THelpCenterView::THelpCenterView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_form = new codetools::ui::THelpViewerForm(this);
    m_form->SetLinkOpener([](const QUrl &url) { OpenInWebBrowser(url); });
    layout->addWidget(m_form);
}

void THelpCenterView::ShowPage(int source, const QString &page, const QString &anchor)
{
    m_form->ShowPage(source, page, anchor);
}

void RegisterHelpCenterViewer()
{
    RegisterDocumentViewer(dcHelpCenter, [](TDocument &, QWidget *parent) -> QWidget * {
        return new THelpCenterView(parent);
    });
    // The ribbon's Help: the Help Center tab at the help store's first page.
    registerCommandWindow(
        QStringLiteral("ShowHelpButton"),
        [](QWidget *) -> QWidget * {
            // The manager may not exist, and then the click does nothing. Null is returned because
            // the help appears as a document and not as a window of this command.
            if (TDocumentManager *documents = DocumentManager())
                documents->ShowHelpCenter(0, QString(), QString());
            return nullptr;
        },
        false);
}

} // namespace velmora::shell
