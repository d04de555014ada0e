/*
 * A tab bar that ties each tab to a document and emits changed() when a tab comes or goes. The
 * pointer is kept as tab data, so it follows a tab the user drags.
 */
#include "shell/EditorBar.h"

namespace velmora::shell {

TEditorBar::TEditorBar(QWidget *parent) : QTabBar(parent)
{
    setObjectName(QStringLiteral("EditorBar"));
    setTabsClosable(true);
    setMovable(true);
    setDocumentMode(true);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    setUsesScrollButtons(true);
}

int TEditorBar::addDocumentTab(const QString &caption, IEditorBarDocument *document)
{
    // addTab() emits changed() before the document is set, so listeners must accept a tab whose
    // document is still null.
    const int index = addTab(caption);
    setDocument(index, document);
    return index;
}

IEditorBarDocument *TEditorBar::document(int index) const
{
    return index >= 0 && index < count() ? static_cast<IEditorBarDocument *>(tabData(index).value<void *>()) : nullptr;
}

void TEditorBar::setDocument(int index, IEditorBarDocument *document)
{
    // document() casts back to exactly this pointer type.
    setTabData(index, QVariant::fromValue(static_cast<void *>(document)));
}

int TEditorBar::indexOfDocument(const IEditorBarDocument *document) const
{
    for (int i = 0; i < count(); ++i)
        if (this->document(i) == document)
            return i;
    return -1;
}

void TEditorBar::tabInserted(int index)
{
    QTabBar::tabInserted(index);
    emit changed();
}

void TEditorBar::tabRemoved(int index)
{
    QTabBar::tabRemoved(index);
    emit changed();
}

} // namespace velmora::shell
