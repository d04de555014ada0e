#pragma once

// What a debug session shows, without a window: the watches, the core
// registers r0..r12, sp, lr, pc, cpsr, and the name=value lists (the
// variables gdb named, the local variables). The debug and register windows
// show it; the driver fills it from gdb's records. Qt Core only.

#include "toolchain/debug/DebugSession.h"
#include "toolchain/debug/GdbOutputParser.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace velmora::toolchain {

struct TCoreRegister {
    QString Name;    // "r0" ... "r12", "sp", "lr", "pc", "cpsr"
    QString Value;   // "$" + eight upper-case hexadecimal digits, '' until gdb gave one
};

class TDebugSessionModel : public QObject
{
    Q_OBJECT
public:
    explicit TDebugSessionModel(QObject *parent = nullptr);

    QList<TWatch> &Watches() { return m_watches; }
    const QList<TWatch> &Watches() const { return m_watches; }
    // Adds a watch (the name upper-cased); returns its row. A local watch
    // also enters the local-variable list as name=0 until gdb names its
    // address.
    int AddWatch(const QString &name, TWatchKind kind, const QString &address);
    // Removes the watch of that row (a local one leaves the local-variable
    // list too).
    void RemoveWatch(int row);
    // Every watch and the local-variable list.
    void ClearWatches();

    const QList<TCoreRegister> &CoreRegisters() const { return m_registers; }
    // The value of the row named `name` ('' when unknown or not yet read).
    QString RegisterValue(const QString &name) const;

    // "name=value" lines filled from gdb's answers (a local variable's
    // line holds its last value).
    const QStringList &Variables() const { return m_variables; }
    // "name=ADDRESS" per local watch, the name as the user wrote it: "0"
    // until gdb answers (and while it is out of scope), then "0x...".
    const QStringList &LocalVariables() const { return m_locals; }
    // gdb knows no local `name` where the program stopped: its watches say
    // so (no address, OutOfScopeText for values) and the variables list
    // forgets its value.
    void SetOutOfScope(const QString &name);

    // The records of one answer: register rows, display rows of the
    // watches (matched by number and expression), "info var" rows and
    // local-variable answers. True when something changed.
    bool Apply(const QList<TGdbRecord> &records);
    // A session starts or ends: values and the variables list are emptied
    // (the watches and their local-variable lines stay, without values and
    // display numbers).
    void Reset();

signals:
    void changed();

private:
    QList<TWatch> m_watches;
    QList<TCoreRegister> m_registers;
    QStringList m_variables;
    QStringList m_locals;
};

} // namespace velmora::toolchain
