#pragma once

// The snippet manager: the tree of folders and snippets of the snippet
// database (User/Snippets.db), snippets opened for reading in tabs, and
// adding, editing, moving (drag and drop in the tree) and deleting folders
// and snippets. TAddModifySnippetForm edits one snippet. The window stays on
// top; the main window's "Code Snippets" command makes one at a time.

#include "core/snippets/SnippetDataBase.h"

#include <QDialog>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QsciScintilla;

namespace velmora::shell {

class TAddModifySnippetForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddModifySnippetForm(QWidget *parent = nullptr);

    QLineEdit *SectionNameEdit = nullptr;
    QPlainTextEdit *SectionDscrMemo = nullptr;
    QsciScintilla *CodeEditor = nullptr;

    // Asked on Ok with the name typed: a message keeps the dialog open.
    std::function<QString(const QString &name)> NameError;

    void OkClick();
};

// The tree with its own drag and drop: a drop is checked by the window.
class TSnippetTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TSnippetTree(QWidget *parent = nullptr);
    std::function<void(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// An open snippet: its node, the scroll box showing it, its tab (the tab's
// data is the node).
struct TBridgeObject {
    QTreeWidgetItem *Node = nullptr;
    QScrollArea *Box = nullptr;
};

class TSnippetManagementForm : public QWidget
{
    Q_OBJECT
public:
    // Opens the database `fileName` (User/Snippets.db when empty) and fills
    // the tree; a damaged file is reported and leaves the tree empty.
    explicit TSnippetManagementForm(const QString &fileName = QString(), QWidget *parent = nullptr);
    ~TSnippetManagementForm() override;

    static QString DataBaseFileName();

    TSnippetTree *MapView = nullptr;
    QToolButton *FoldersButton = nullptr;
    QMenu *FoldersMenu = nullptr;
    QAction *AddRootFolderAction = nullptr;
    QAction *AddFolderAction = nullptr;
    QAction *AddSnippetAction = nullptr;
    QAction *EditSnippetAction = nullptr;
    QAction *DeleteElementAction = nullptr;
    QAction *FolderPopupAction = nullptr;
    QLabel *Header = nullptr;
    QTabBar *SnippetBar = nullptr;
    QStackedWidget *SnippetArea = nullptr;

    core::TSnippetDataBase &DataBase() { return *m_db; }

    // How the snippet dialog runs (tests fill it instead): true on Ok.
    std::function<bool(TAddModifySnippetForm &)> RunSnippetDialog;

    static bool isFolder(const QTreeWidgetItem *node);
    static QString NodePath(const QTreeWidgetItem *node);
    // "Folder n" or "Snippet n" free below `parent` (the root for none);
    // throws when the 101 names are taken.
    QString UniqueName(const QString &prefix, const QTreeWidgetItem *parent) const;
    QTreeWidgetItem *findNode(const QString &path) const;
    TBridgeObject *bridgeOf(const QTreeWidgetItem *node) const;
    QList<TBridgeObject *> bridges() const { return m_bridges; }

    void UpdateActions();
    void AddRootFolderActionExecute();
    void AddFolderActionExecute();
    void AddSnippetActionExecute();
    void EditSnippetActionExecute();
    void DeleteElementActionExecute();
    void FolderPopupActionExecute();
    // A double click in the tree.
    void MapViewDblClick();
    void SnippetBarTabSelected(int index);
    void SnippetBarTabClosed(int index);
    // A drop of `dragged` on `target`; refusals are shown and change nothing.
    void MapViewDragDrop(QTreeWidgetItem *dragged, QTreeWidgetItem *target);

    inline static const QString CaptionText = QStringLiteral("Code Snippet Manager");
    inline static const QString NotValidText = QStringLiteral("The selected item is not a valid snippet.");
    inline static const QString DeleteQuestionText = QStringLiteral("Are you sure you want to delete this element ?");
    inline static const QString ExistsText = QStringLiteral("A node with this name already exists !");
    inline static const QString SlashText = QStringLiteral("A name cannot hold a \"/\".");

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillTree(QTreeWidgetItem *parent, const QString &path);
    QTreeWidgetItem *addNode(QTreeWidgetItem *parent, const QString &name, bool folder);
    void addFolder(QTreeWidgetItem *parent, const QString &caption, const QString &header);
    QString nameError(const QTreeWidgetItem *parent, const QString &name, const QString &except = QString()) const;
    QTreeWidgetItem *selected() const;
    void buildView(TBridgeObject *bridge, const core::TSnippet &snippet);
    void closeBridge(TBridgeObject *bridge);
    void closeBridgesBelow(QTreeWidgetItem *node);
    int tabOf(const TBridgeObject *bridge) const;
    void report(const QString &text) const;
    // Runs a change; a database error is shown and gives false.
    bool guarded(const std::function<void()> &change);

    std::unique_ptr<core::TSnippetDataBase> m_db;
    QList<TBridgeObject *> m_bridges;
};

// Makes the manager, or brings the open one to the front.
TSnippetManagementForm *ShowSnippetManager(QWidget *mainWindow);

} // namespace velmora::shell
