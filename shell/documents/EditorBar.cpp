/*
 * Shows one tab per open document and keeps the document's pointer in the tab's own data, so the
 * link follows a tab that is moved. The bar never deletes a document. A left press notes its point
 * and tab; later moves either go on to QTabBar or, well off the bar, start a drag.
 */
#include "shell/documents/EditorBar.h"

#include "core/project/ui/EditorTabDrag.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>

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
    // addTab runs tabInserted, so changed() goes out before the pointer is stored: a directly
    // connected slot gets nullptr from document() for the new tab.
    const int index = addTab(caption);
    setDocument(index, document);
    return index;
}

IEditorBarDocument *TEditorBar::document(int index) const
{
    // An index of -1 or past the end gives nullptr, which mouseMoveEvent relies on when no tab is
    // pressed.
    return index >= 0 && index < count() ? static_cast<IEditorBarDocument *>(tabData(index).value<void *>()) : nullptr;
}

void TEditorBar::setDocument(int index, IEditorBarDocument *document)
{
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

void TEditorBar::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position().toPoint();
    m_pressedTab = event->button() == Qt::LeftButton ? tabAt(m_pressPoint) : -1;
    QTabBar::mousePressEvent(event);
}

void TEditorBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int distance = QApplication::startDragDistance();
    IEditorBarDocument *doc = document(m_pressedTab);
    // With a distance of 10 and a height of 30, y from -10 to 40 stays with the bar and 41 starts
    // the drag.
    if (!doc || !(event->buttons() & Qt::LeftButton) || (pos.y() >= -distance && pos.y() <= height() + distance)) {
        QTabBar::mouseMoveEvent(event);
        return;
    }
    const int tab = m_pressedTab;
    // Cleared first, so that moves arriving later start no second drag from the same press.
    m_pressedTab = -1;
    // The bar forgets the press before the drag takes the mouse.
    QMouseEvent release(QEvent::MouseButtonRelease, m_pressPoint, event->globalPosition(), Qt::LeftButton,
                        Qt::NoButton, event->modifiers());
    QTabBar::mouseReleaseEvent(&release);
    core::TEditorTabDragData data;
    data.DocumentClass = doc->DocumentClass();
    data.SourceKind = doc->SourceKind();
    data.FileName = doc->FileName();
    auto *drag = new QDrag(this);
    drag->setMimeData(core::CreateEditorTabMimeData(data));
    drag->setPixmap(tabIcon(tab).pixmap(16, 16));
    drag->exec(Qt::CopyAction);
}

} // namespace velmora::shell
