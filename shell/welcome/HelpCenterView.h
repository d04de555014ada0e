#pragma once

// The "Help Center" document's view: the help viewer of the code tools,
// reached by the document manager through IHelpCenterView. Web links of its
// pages go to the desktop's browser (OpenInWebBrowser).

#include "shell/documents/DocumentManagerUnit.h"

#include <QWidget>

namespace velmora::codetools::ui {
class THelpViewerForm;
}

namespace velmora::shell {

class THelpCenterView : public QWidget, public IHelpCenterView
{
    Q_OBJECT
public:
    explicit THelpCenterView(QWidget *parent = nullptr);
    // An empty page shows the help store's first page.
    void ShowPage(int source, const QString &page, const QString &anchor) override;
    codetools::ui::THelpViewerForm *Form() const { return m_form; }

private:
    codetools::ui::THelpViewerForm *m_form;
};

// Registers the help center as the viewer of its document class, and the
// ribbon's Help command that shows it.
void RegisterHelpCenterViewer();

} // namespace velmora::shell
