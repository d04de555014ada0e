#include "toolchain/debug/DebugSessionModel.h"

#include <QRegularExpression>

namespace velmora::toolchain {

namespace {

const char *const CoreRegisterNames[] = {"r0", "r1", "r2",  "r3", "r4", "r5", "r6",  "r7",
                                         "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc", "cpsr"};

// Sets the value of `name` in a name=value list (names compared ignoring
// case; a line keeps its own spelling of the name), appending NAME=value
// when the name is not there yet.
void setValue(QStringList &list, const QString &name, const QString &value)
{
    for (QString &line : list) {
        const QString own = line.section(QLatin1Char('='), 0, 0);
        if (own.compare(name, Qt::CaseInsensitive) == 0) {
            line = own + QLatin1Char('=') + value;
            return;
        }
    }
    list.append(name + QLatin1Char('=') + value);
}

void removeName(QStringList &list, const QString &name)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            return;
        }
}

// A display's value as gdb printed it in the expression's type: a number,
// or a character type's number and its character ("200 '\\310'").
bool displayedInteger(const QString &value, qint64 &number)
{
    static const QRegularExpression integer(QStringLiteral("^(-?[0-9]{1,20})( '.*')?$"));
    const QRegularExpressionMatch m = integer.match(value.trimmed());
    if (!m.hasMatch())
        return false;
    bool ok = false;
    number = m.captured(1).toLongLong(&ok);
    if (!ok && !m.captured(1).startsWith(QLatin1Char('-')))
        number = qint64(m.captured(1).toULongLong(&ok));
    return ok;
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
    // The local-variable list names it as the user wrote it.
    if (kind == TWatchKind::LocalVariable)
        m_locals.append(name + QLatin1Char('=') + (address.isEmpty() ? QStringLiteral("0") : address));
    emit changed();
    return int(m_watches.size()) - 1;
}

void TDebugSessionModel::RemoveWatch(int row)
{
    if (row < 0 || row >= m_watches.size())
        return;
    const TWatch w = m_watches.takeAt(row);
    if (w.Kind == TWatchKind::LocalVariable)
        removeName(m_locals, w.Name);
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
                    const QString v = HexValueText(r.integer);
                    if (c.Value != v) {
                        c.Value = v;
                        any = true;
                    }
                    break;
                }
            break;
        case TGdbRecord::DisplayRow:
            // "N: EXPRESSION = VALUE" of the watch's own display only. A
            // value is 32 bits: a register's decimal is unsigned, a
            // variable's is in its own type, as gdb printed it.
            for (TWatch &w : m_watches) {
                if (w.DisplayNumber != r.number || w.Kind == TWatchKind::LocalVariable || w.Expression.isEmpty()
                    || r.name.compare(w.Expression, Qt::CaseInsensitive) != 0)
                    continue;
                qint64 number = 0;
                if (!displayedInteger(r.value, number)) {
                    w.DecValue = r.value.trimmed();
                    w.HexValue.clear();
                } else {
                    w.DecValue = w.Kind == TWatchKind::Register ? QString::number(quint32(number))
                                                                : QString::number(number);
                    w.HexValue = HexValueText(quint64(number));
                }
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
            // The value in the variable's own type when gdb gave it (the
            // %x digits alone read a LongInt -1 as 4294967295).
            const QString decimal = r.decimal.isEmpty() ? QString::number(r.integer) : r.decimal;
            setValue(m_variables, r.name, decimal);
            for (TWatch &w : m_watches) {
                if (w.Kind != TWatchKind::LocalVariable || w.Name != r.name.toUpper())
                    continue;
                w.Address = QStringLiteral("0x") + QString::number(r.address, 16).toUpper();
                // Eight digits, as every other watch shows its value.
                w.HexValue = HexValueText(r.integer);
                w.DecValue = decimal;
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

void TDebugSessionModel::SetOutOfScope(const QString &name)
{
    bool any = false;
    for (TWatch &w : m_watches) {
        if (w.Kind != TWatchKind::LocalVariable || w.Name != name.toUpper())
            continue;
        w.Address = QStringLiteral("0");
        w.HexValue = QString::fromLatin1(OutOfScopeText);
        w.DecValue = QString::fromLatin1(OutOfScopeText);
        setValue(m_locals, w.Name, w.Address);
        any = true;
    }
    removeName(m_variables, name);
    if (any)
        emit changed();
}

void TDebugSessionModel::Reset()
{
    for (TCoreRegister &r : m_registers)
        r.Value.clear();
    for (TWatch &w : m_watches) {
        w.DisplayNumber = 0;
        w.Expression.clear();
        w.HexValue.clear();
        w.DecValue.clear();
    }
    m_variables.clear();
    emit changed();
}

} // namespace velmora::toolchain
