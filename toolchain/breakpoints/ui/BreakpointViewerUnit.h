#pragma once

// The "Breakpoint List" tool window: one row per breakpoint of the store,
// with its check box and state picture, and the six actions over them.
// The gdb commands of an edit go through the session driver
// (TIDEDebugger::ChangeBreakpoint), which knows what gdb was told.

#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/breakpoints/ui/BreakpointPropertiesUnit.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QPointer>
#include <QWidget>

class QAction;
class QToolBar;

namespace velmora::platform::ui {
class TActionUpdater;
}
class QTreeView;

namespace velmora::toolchain::ui {

// The rows "Unit", "Line", "Condition", "Action", "Hit Count" over the
// store, in its order; the first column carries the check box (checked
// unless disabled) and the state picture.
class TBreakpointListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TBreakpointListModel(TBreakpointStore *store, QObject *parent = nullptr);

    TBreakPoint *breakpointAt(int row) const;
    // Rows are shown (after Refresh) or not (after Clear).
    void setShown(bool shown);
    void rebuild();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // "Break; Expression evaluation; Generate Event message" by flags.
    static QString actionText(quint8 actions);
    // The picture of a state (0 active, 1 no code, 2 disabled).
    static QIcon statePicture(int state);

signals:
    // The user (un)checked a row's box.
    void checkToggled(velmora::toolchain::TBreakPoint *bp, bool checked);

private:
    QPointer<TBreakpointStore> m_store;
    bool m_shown = true;
};

class TBreakpointViewerForm : public QWidget
{
    Q_OBJECT
public:
    // Over `store` and `debugger`, or the program's when none are given.
    explicit TBreakpointViewerForm(QWidget *parent = nullptr, TBreakpointStore *store = nullptr,
                                   TIDEDebugger *debugger = nullptr);

    void Refresh();
    void Clear();

    // The actions' work once their dialog answered (the dialog runs in the
    // action handlers).
    void AddBreakpoint(const QString &fullFileName, const TBreakpointFields &fields);
    void EditBreakpoint(TBreakPoint *bp, const TBreakpointFields &fields);
    void RemoveSelected();
    void EnableAll();
    void DeleteAll();
    void DisableAll();
    void ShowBreakpointSource(int row);

    TBreakPoint *selectedBreakpoint() const;
    // The gdb number of a breakpoint's log message ("dprintf"), -1 when none.
    int DprintfNumber(const TBreakPoint *bp) const { return bp->DprintfNumber; }

    QTreeView *view() const { return m_view; }
    QToolBar *toolBar() const { return m_toolBar; }
    TBreakpointListModel *model() const { return m_model; }
    QAction *addAction() const { return m_add; }
    QAction *removeAction() const { return m_remove; }
    QAction *propertiesAction() const { return m_properties; }
    QAction *enableAllAction() const { return m_enableAll; }
    QAction *deleteAllAction() const { return m_deleteAll; }
    QAction *disableAllAction() const { return m_disableAll; }
    // The actions are enabled by rules over the project, the active
    // document and the rows, evaluated whenever the program is idle (the
    // active tab changes while the window is hidden in its side bar) and
    // here.
    void updateActions();

private:
    void rebuildRows();
    void change(TBreakPoint *bp, const std::function<void()> &edit, TIDEDebugger::TBreakpointSend what);
    void repaint(const TBreakPoint *bp);
    void checkToggled(TBreakPoint *bp, bool checked);
    void addTriggered();
    void propertiesTriggered();

    QPointer<TBreakpointStore> m_store;
    QPointer<TIDEDebugger> m_debugger;
    bool m_refreshPending = false;
    platform::ui::TActionUpdater *m_updater;
    TBreakpointListModel *m_model;
    QToolBar *m_toolBar;
    QTreeView *m_view;
    QAction *m_add;
    QAction *m_remove;
    QAction *m_properties;
    QAction *m_enableAll;
    QAction *m_deleteAll;
    QAction *m_disableAll;
};

} // namespace velmora::toolchain::ui
