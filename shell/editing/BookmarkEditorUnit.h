#pragma once

// The bookmark window (dock "BookMarkEditorForm"): the bookmarks of the
// active source document with their comments, and the add, delete and edit
// commands; the add-bookmark dialog serves adding and editing. Bookmarks
// are the editor's marks (they follow edits) and reach the project group's
// per-user data through SaveUnitInfos.

#include "shell/documents/SourceEditorUnit.h"

#include <QDialog>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::platform::ui {
class TActionUpdater;
}

namespace velmora::shell {

class TDocument;

class TAddBookMarkForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddBookMarkForm(int lineCount, QWidget *parent = nullptr);
    QComboBox *LineNumberBox = nullptr;
    QLineEdit *CommentEdit = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
};

// Adds a bookmark to the document's editor through the dialog (the editor
// menu's "Add bookmark" and the bookmark window's add command).
void AddBookmarkWithDialog(TDocument *document);

class TBookMarkEditorForm : public QWidget, public IBookmarkListView
{
    Q_OBJECT
public:
    explicit TBookMarkEditorForm(QWidget *parent = nullptr);
    ~TBookMarkEditorForm() override;

    QTreeWidget *BookMarkViewer = nullptr;
    QAction *AddBookmarkAction = nullptr;
    QAction *DeleteBookmarkAction = nullptr;
    QAction *EditBookmarkAction = nullptr;

    void ClearBookmarkRows() override;
    void AddBookmarkRow(int line, const QString &comment, int number) override;

    // The enabling rules, evaluated now (also on idle).
    void UpdateActions();

private:
    void AddBookmarkActionExecute();
    void DeleteBookmarkActionExecute();
    void EditBookmarkActionExecute();
    void BookMarkViewerDblClick(QTreeWidgetItem *item);
    bool canAct() const;

    QToolBar *m_toolBar = nullptr;
    platform::ui::TActionUpdater *m_updater = nullptr;
};

} // namespace velmora::shell
