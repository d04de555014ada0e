#pragma once

// The tab bar of the open documents in the main window's work area: one tab
// per document, each tab carrying its document.

#include <QTabBar>

namespace velmora::shell {

// What the tab bar asks of the document in a tab.
class IEditorBarDocument
{
public:
    virtual ~IEditorBarDocument() = default;
    // 0 welcome page, 1 source editor, ... (the document classes).
    virtual int DocumentClass() const = 0;
    virtual void Activate() = 0;
    // Closes the document (with its save prompt); the document removes its
    // tab when it goes.
    virtual void Close() = 0;
    // The welcome page rebuilds its recent-project labels.
    virtual void RefreshRecentProjects() {}
    // What a tab dragged out of the bar carries: the source kind and the
    // file of a source editor.
    virtual int SourceKind() const { return 0; }
    virtual QString FileName() const { return QString(); }
};

class TEditorBar : public QTabBar
{
    Q_OBJECT
public:
    explicit TEditorBar(QWidget *parent = nullptr);

    // Adds a tab for the document and returns its index.
    int addDocumentTab(const QString &caption, IEditorBarDocument *document);
    IEditorBarDocument *document(int index) const;
    void setDocument(int index, IEditorBarDocument *document);
    // The tab of a document, or -1.
    int indexOfDocument(const IEditorBarDocument *document) const;

signals:
    // Tabs were added or removed.
    void changed();

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    // A tab pulled off the bar (up or down, past the drag distance) starts
    // a drag of its document (core/project/ui/EditorTabDrag.h); along the bar the
    // tabs move as usual.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    int m_pressedTab = -1;
    QPoint m_pressPoint;
};

} // namespace velmora::shell
