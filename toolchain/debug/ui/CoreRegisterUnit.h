#pragma once

// The "Core Registers" tool window: the seventeen core registers of the
// debug session model ("r0".."r12", "sp", "lr", "pc", "cpsr"), each with its
// value as gdb last gave it ("$00000000" until then).

#include "toolchain/debug/DebugSessionModel.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class QTreeView;

namespace velmora::toolchain::ui {

// The rows "Name" and "Values" over the session model's core registers.
class TCoreRegisterModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TCoreRegisterModel(TDebugSessionModel *session, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void sessionChanged();

    QPointer<TDebugSessionModel> m_session;
    QStringList m_shown; // the values last announced, to signal changed rows only
};

class TCoreRegisterForm : public QWidget
{
    Q_OBJECT
public:
    // Shows `session`, or the program debugger's when none is given.
    explicit TCoreRegisterForm(QWidget *parent = nullptr, TDebugSessionModel *session = nullptr);

    // Every row's value becomes "$00000000" (the session model's values
    // are emptied).
    void ResetValues();

    QTreeView *view() const { return m_view; }
    TCoreRegisterModel *model() const { return m_model; }

private:
    QPointer<TDebugSessionModel> m_session;
    TCoreRegisterModel *m_model;
    QTreeView *m_view;
};

} // namespace velmora::toolchain::ui
