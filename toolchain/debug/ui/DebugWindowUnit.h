#pragma once

// The "Debug Window": the debug tool bar and the watch list. Watches are
// the session model's; the window adds, modifies and deletes them and
// sends their gdb commands through the session driver's SendCommand.

#include "toolchain/debug/DebugSessionModel.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QAction;
class QComboBox;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace velmora::platform::ui {
class TActionUpdater;
}

namespace velmora::toolchain {
class TIDEDebugger;
}

namespace velmora::toolchain::ui {

// "NAME=0x..." of the program's and units' global variables among the
// session's "info var" rows ("0x10000054  U_$P$BLINK_$$_COUNTER"), each
// name once, in order.
QStringList GlobalVariableList(const QStringList &variables);
// "NAME=0xADDR" of the device's register declarations (device names
// compared as stored, "$" dropped); empty with the reason logged when the
// definition is missing or damaged.
QStringList RegisterList(const QString &device);
// True for a Pascal identifier.
bool IsWatchName(const QString &name);

// The columns "Name", "Address", "Hex Value", "Dec Value" over the
// session model's watches; a stop announces the changed rows only.
class TWatchListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TWatchListModel(TDebugSessionModel *session, QObject *parent = nullptr);

    // Every watch again (rows added or removed).
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString cellText(const TWatch &watch, int column);

private:
    void sessionChanged();

    QPointer<TDebugSessionModel> m_session;
    QList<QStringList> m_shown; // the cells last announced
};

class TDebugWindowForm : public QWidget
{
    Q_OBJECT
public:
    enum Tab { RegistersTab = 0, GlobalsTab = 1, LocalsTab = 2 };

    explicit TDebugWindowForm(QWidget *parent = nullptr, TIDEDebugger *debugger = nullptr);
    ~TDebugWindowForm() override;

    void LoadRegisterList();
    void ClearAll();
    void ResetValues();

    // The window's name=value lists: the device's registers and the
    // session's global variables.
    const QStringList &RegisterListLines() const { return m_registers; }
    QStringList GlobalVariableLines() const;

    // What the add button does with the combo box's text.
    void AddWatch();
    // "Modify Value" once the value editor gave `decimalText`: a register's
    // word at once, a variable in its own type once gdb told it (a value
    // that does not fit it is refused with a message box); false when the
    // watch was refused at once.
    bool ModifyWatch(int row, const QString &decimalText);
    void DeleteWatch(int row);
    int selectedRow() const;

    QToolBar *toolBar() const { return m_toolBar; }
    QTabBar *tabs() const { return m_tabs; }
    QComboBox *combo() const { return m_combo; }
    QToolButton *addButton() const { return m_addButton; }
    QTreeView *view() const { return m_view; }
    QMenu *menu() const { return m_menu; }
    QList<QAction *> actions7() const;
    void updateActions();

private:
    void tabChanged(int index);
    void modifyTriggered();
    void stopTriggered();
    void send(const QString &command);
    void showMenu(const QPoint &at);

    QPointer<TIDEDebugger> m_debugger;
    QPointer<TDebugSessionModel> m_session;
    QStringList m_registers;
    TWatchListModel *m_model;
    QToolBar *m_toolBar;
    platform::ui::TActionUpdater *m_updater;
    QAction *m_simulate;
    QAction *m_hardware;
    QAction *m_stop;
    QAction *m_step;
    QAction *m_stepi;
    QAction *m_next;
    QAction *m_continue;
    QTabBar *m_tabs;
    QComboBox *m_combo;
    QToolButton *m_addButton;
    QTreeView *m_view;
    QMenu *m_menu;
    QAction *m_modify;
    QAction *m_delete;
};

// The program's debug window (nullptr while none exists).
TDebugWindowForm *DebugWindowForm();

} // namespace velmora::toolchain::ui
