#include "toolchain/debug/DebugSessionModel.h"

namespace velmora::toolchain {

namespace {

const char *const CoreRegisterNames[] = {"r0", "r1", "r2",  "r3", "r4", "r5", "r6",  "r7",
                                         "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc", "cpsr"};

QString hex8(quint64 v)
{
    return QStringLiteral("$") + QString::number(quint32(v), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// Sets NAME=value in a name=value list (names compared ignoring case),
// appending the line when the name is not there yet.
void setValue(QStringList &list, const QString &name, const QString &value)
{
    for (QString &line : list)
        if (line.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
            line = name + QLatin1Char('=') + value;
            return;
        }
    list.append(name + QLatin1Char('=') + value);
}

} // namespace

TDebugSessionModel::TDebugSessionModel(QObject *parent)
    : QObject(parent)
{
    for (const char *n : CoreRegisterNames)
        m_registers.append({QString::fromLatin1(n), QString()});
}

int TDebugSessionModel::AddWatch(const QString &name, TWatchKind kind, const QString &address)
{
    TWatch w;
    w.Name = name.toUpper();
    w.Kind = kind;
    w.Address = address;
    m_watches.append(w);
    if (kind == TWatchKind::LocalVariable)
        m_locals.append(w.Name + QLatin1Char('=') + (address.isEmpty() ? QStringLiteral("0") : address));
    emit changed();
    return int(m_watches.size()) - 1;
}

void TDebugSessionModel::RemoveWatch(int row)
{
    if (row < 0 || row >= m_watches.size())
        return;
    const TWatch w = m_watches.takeAt(row);
    if (w.Kind == TWatchKind::LocalVariable)
        for (qsizetype i = 0; i < m_locals.size(); ++i)
            if (m_locals[i].section(QLatin1Char('='), 0, 0).compare(w.Name, Qt::CaseInsensitive) == 0) {
                m_locals.removeAt(i);
                break;
            }
    emit changed();
}

void TDebugSessionModel::ClearWatches()
{
    m_watches.clear();
    m_locals.clear();
    emit changed();
}

QString TDebugSessionModel::RegisterValue(const QString &name) const
{
    for (const TCoreRegister &r : m_registers)
        if (r.Name == name)
            return r.Value;
    return QString();
}

bool TDebugSessionModel::Apply(const QList<TGdbRecord> &records)
{
    bool any = false;
    for (const TGdbRecord &r : records) {
        switch (r.kind) {
        case TGdbRecord::RegisterRow:
            if (!r.hasInteger)
                break;
            for (TCoreRegister &c : m_registers)
                if (c.Name == r.name) {
                    const QString v = hex8(r.integer);
                    if (c.Value != v) {
                        c.Value = v;
                        any = true;
                    }
                    break;
                }
            break;
        case TGdbRecord::DisplayRow:
            // "N: *ADDRESS = VALUE" of the watch's own display only.
            for (TWatch &w : m_watches) {
                if (w.DisplayNumber != r.number || w.Kind == TWatchKind::LocalVariable
                    || r.name.compare(QLatin1Char('*') + w.Address, Qt::CaseInsensitive) != 0)
                    continue;
                w.DecValue = r.hasInteger ? QString::number(r.integer) : r.value.trimmed();
                w.HexValue = r.hasInteger ? hex8(r.integer) : QString();
                any = true;
                break;
            }
            break;
        case TGdbRecord::MemoryRow:
        case TGdbRecord::PlainText: {
            // "x" rows and the symbol rows of "info var" ("0x10000054  COUNTER"):
            // the text before the first ':' = the text after it.
            const QString t = r.text.trimmed();
            if (r.kind == TGdbRecord::PlainText && !t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
                break;
            m_variables.append(t.section(QLatin1Char(':'), 0, 0).trimmed() + QLatin1Char('=')
                               + t.section(QLatin1Char(':'), 1).trimmed());
            any = true;
            break;
        }
        case TGdbRecord::LocalVariable: {
            setValue(m_variables, r.name, QString::number(r.integer));
            for (TWatch &w : m_watches) {
                if (w.Kind != TWatchKind::LocalVariable || w.Name != r.name.toUpper())
                    continue;
                w.Address = QStringLiteral("0x") + QString::number(r.address, 16).toUpper();
                // gdb's %x as it printed it ("$1F"), not widened to eight digits.
                w.HexValue = QLatin1Char('$') + r.value.toUpper();
                w.DecValue = QString::number(r.integer);
                setValue(m_locals, w.Name, w.Address);
                break;
            }
            any = true;
            break;
        }
        default:
            break;
        }
    }
    if (any)
        emit changed();
    return any;
}

void TDebugSessionModel::Reset()
{
    for (TCoreRegister &r : m_registers)
        r.Value.clear();
    for (TWatch &w : m_watches) {
        w.DisplayNumber = 0;
        w.HexValue.clear();
        w.DecValue.clear();
    }
    m_variables.clear();
    emit changed();
}

} // namespace velmora::toolchain
