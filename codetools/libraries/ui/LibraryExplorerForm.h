#pragma once

// The library explorer: the peripheral libraries of the current project's
// device under six categories, each library with its routines, drawn by our
// own view (TLibraryTreeView) over the library tree model.
//
// Node kinds: 1 category, 2 sub-category, 3 library (with a check box), 4
// section, 5 routine, 6 interrupt routine, 7 object routine.
//
// A library node's tick is the project's choice of that library: it is read
// from the project's UsedLibraries() when the tree is filled, and a tick
// writes the list back and marks the project modified (the configuration
// file writer reads the list).

#include "codetools/libraries/VirtualTree.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QMenu;
class QScrollArea;
class QTimer;
class QToolButton;

namespace velmora::core {
class TIDEProject;
}

namespace velmora::codetools::ui {

class TLibraryTreeView : public QWidget
{
    Q_OBJECT
public:
    explicit TLibraryTreeView(QWidget *parent = nullptr);
    ~TLibraryTreeView() override;

    TVirtualTree &Tree() { return m_tree; }

    // The add operations; each repaints.
    TVirtualTreeNode *AddCategory(const QString &text);
    TVirtualTreeNode *AddSubCategory(TVirtualTreeNode *parent, const QString &text);
    // Parent nullptr: a root node.
    TVirtualTreeNode *AddLibrary(TVirtualTreeNode *parent, const QString &title, const QString &unitName,
                                 const QString &description);
    TVirtualTreeNode *AddSection(const QString &text);
    TVirtualTreeNode *AddRoutine(const QString &text, int kind, bool inSection, const QString &unitName);
    // The first node from start on along its next siblings whose text equals
    // the text ignoring case; nullptr when none.
    static TVirtualTreeNode *FindNode(TVirtualTreeNode *start, const QString &text);
    void ClearTree();
    void CollapseAll();
    void ExpandAll();
    // Recomputes the content height and repaints (after a change of the nodes).
    void Changed();

    QFont FunctionFont;
    QFont InterruptFont;
    QFont DescriptionFont;
    QColor BorderColor{Qt::gray};
    void SetFunctionFont(const QFont &font);
    void SetInterruptFont(const QFont &font);
    void SetDescriptionFont(const QFont &font);
    void SetBorderColor(const QColor &color);

    // The height of the drawn rows (the view is 40 pixels taller).
    int ContentHeight() const;
    // The node whose row holds y (nullptr below the last row).
    TVirtualTreeNode *NodeAt(int y) const;
    // The rectangle of a node's row (empty when it is not drawn).
    QRect RowRect(const TVirtualTreeNode *node) const;
    // The check box of a library row.
    QRect CheckBoxRect(const TVirtualTreeNode *node) const;

    static constexpr int ClickInterval = 200; // ms

signals:
    void FunctionDblClick(const QString &functionName, const QString &libraryName);
    // A library's tick changed.
    void CheckedChanged(velmora::codetools::TVirtualTreeNode *node);
    void Pressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct TRow {
        TVirtualTreeNode *node;
        int level;
        int top;
        int height;    // the row itself
        int extra;     // the description block below a library row
        bool lastRoutine;
    };
    // The drawn rows in depth-first order, with their geometry.
    QList<TRow> rows() const;

    TVirtualTree m_tree;
    TVirtualTreeNode *m_lastCategory = nullptr;
    TVirtualTreeNode *m_lastSubCategory = nullptr;
    TVirtualTreeNode *m_lastLibrary = nullptr;
    TVirtualTreeNode *m_lastSection = nullptr;
    TVirtualTreeNode *m_lastRoutine = nullptr;
    int m_clickCount = 0;
    QTimer *m_clickTimer = nullptr;
    QPixmap m_plus, m_minus, m_point;
};

class TLibraryExplorerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TLibraryExplorerForm(QWidget *parent = nullptr);
    ~TLibraryExplorerForm() override;

    // The six categories in their order.
    static const QStringList &Categories();

    // Fills the tree for the project's device (appending to what is there)
    // and enables the toolbar. Errors of the index or of a description file
    // raise core::EVelmoraException naming the file; the libraries added
    // before stay.
    void LoadLibraries(core::TIDEProject *project);
    // Empties the tree and disables the toolbar.
    void ClearLibraries();
    // Adds one library from its description file (skipped when not published
    // or without a unit name).
    void AddLibraryFile(const QString &fileName, const QString &deviceName);

    TLibraryTreeView *TreeView() const { return m_view; }
    QScrollArea *LibraryBox() const { return m_box; }
    QToolButton *OptionsButton() const { return m_options; }
    QToolButton *RefreshButton() const { return m_refresh; }
    QToolButton *FilterButton() const { return m_filter; }
    QLineEdit *SearchEdit() const { return m_search; }
    // The Options menu as it is built when it opens.
    QMenu *OptionsMenu() const { return m_menu; }
    void RebuildOptionsMenu();

    void ResetFilter();
    // Only the routines of that library, with their ancestors expanded.
    void ShowLibrary(TVirtualTreeNode *library);

signals:
    // A routine was double-clicked: the help page of its library.
    void ShowRoutineHelp(const QString &unitName, const QString &routine);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setToolbarEnabled(bool enabled);
    void filterChanged(bool down);
    void searchChanged(const QString &text);
    void deactivated();
    void checkedChanged(TVirtualTreeNode *node);

    TLibraryTreeView *m_view = nullptr;
    QScrollArea *m_box = nullptr;
    QToolButton *m_options = nullptr;
    QToolButton *m_refresh = nullptr;
    QToolButton *m_filter = nullptr;
    QLineEdit *m_search = nullptr;
    QMenu *m_menu = nullptr;
    core::TIDEProject *m_project = nullptr; // the project whose choice the ticks show
    QMetaObject::Connection m_focusConnection;
};

// Installs the project commands' entries (LoadLibraryExplorer,
// ClearLibraryExplorer) for the form; they go with it. An error while
// filling is logged with the file's name.
void ConnectToProjectCommands(TLibraryExplorerForm *form);

// The window, while it exists.
TLibraryExplorerForm *LibraryExplorerForm();

} // namespace velmora::codetools::ui
