/*
 * Builds the argument texts for gdb queries and writes, and reads one kind of answer back. A write
 * goes in three steps: VariableTypeQuery asks for the type, ParseVariableType picks it out of the
 * answer lines, and VariableWrite uses it to check the range and form the assignment. Nothing here
 * talks to gdb; apart from the session pointer the functions work on their arguments alone.
 */
#include "toolchain/debug/DebugSession.h"

#include <QRegularExpression>

namespace velmora::toolchain {

namespace {
// Not owned: replacing the pointer deletes nothing, so it has to be set to nullptr before the
// session object goes away.
IDebugSession *g_session = nullptr;
} // namespace

IDebugSession *DebugSession()
{
    return g_session;
}

void setDebugSession(IDebugSession *session)
{
    g_session = session;
}

QString LocalVariableQuery(const QString &name)
{
    return QStringLiteral("\"LOCAL_VAR:NAME=") + name + QStringLiteral(":ADDR=%x:HEX=%x:DEC=%lld\\n\",&") + name
           + QLatin1Char(',') + name + QLatin1Char(',') + name;
}

QString HexValueText(quint64 value)
{
    // The cast drops the upper half, so a 64-bit -1 gives $FFFFFFFF and 200 gives $000000C8.
    return QStringLiteral("$") + QString::number(quint32(value), 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString VariableAtAddress(const QString &name, const QString &address)
{
    return QStringLiteral("{__typeof__(") + name + QStringLiteral(")} ") + address;
}

QString VariableTypeQuery(const QString &name)
{
    const QString type = QStringLiteral("(__typeof__(") + name + QStringLiteral("))");
    // Both tests cast a constant, so the variable's value is not read. -1 stays below 0 only in a
    // signed type, and 1/2 is 0 in an integer type but 0.5 in a floating one.
    return QStringLiteral("\"VAR_TYPE:SIZE=%u:SIGNED=%d:INTEGER=%d\\n\",sizeof(") + name + QStringLiteral("),") + type
           + QStringLiteral("-1<0,") + type + QStringLiteral("1/2==0");
}

bool ParseVariableType(const QStringList &lines, TVariableType &type)
{
    // At most nine digits, so that toInt cannot overflow.
    static const QRegularExpression answer(QStringLiteral("^VAR_TYPE:SIZE=([0-9]{1,9}):SIGNED=([01]):INTEGER=([01])$"));
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = answer.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        type.Size = m.captured(1).toInt();
        type.Signed = m.captured(2) == QLatin1String("1");
        type.Integer = m.captured(3) == QLatin1String("1");
        return true;
    }
    return false;
}

bool VariableWrite(const QString &name, const QString &address, const TVariableType &type, quint32 value,
                   QString &argument, qint64 &stored, QString &why)
{
    argument.clear();
    stored = 0;
    if (!type.Integer || type.Size < 1) {
        why = name + QStringLiteral(" is not an integer variable: the value editor cannot change it.");
        return false;
    }
    // Wider than the value editor's 32 bits: any value it gives fits.
    const int bits = qMin(type.Size, 4) * 8;
    // The shift is done in 64 bits because four bytes shift by 32. One byte gives 255, two give
    // 65535.
    const quint64 limit = (quint64(1) << bits) - 1;
    if (value > limit) {
        why = QStringLiteral("%1 does not fit %2, a variable of %3 byte%4: the value editor takes 0 to %5 for it")
                  .arg(value)
                  .arg(name)
                  .arg(type.Size)
                  .arg(type.Size == 1 ? QString() : QStringLiteral("s"))
                  .arg(limit);
        // For a signed byte the limit is 255, so the text names 128 to 255. A value of 200 there
        // fits and is stored as 200 - 255 - 1 = -56.
        if (type.Signed && type.Size <= 4)
            why += QStringLiteral(" (%1 to %2 are its negative values)").arg(limit / 2 + 1).arg(limit);
        why += QLatin1Char('.');
        return false;
    }
    // A signed variable of the same bits reads them as negative from its
    // top bit on.
    stored = type.Signed && type.Size <= 4 && value > limit / 2 ? qint64(value) - qint64(limit) - 1 : qint64(value);
    argument = VariableAtAddress(name, address) + QStringLiteral(" = ") + QString::number(stored);
    why.clear();
    return true;
}

} // namespace velmora::toolchain
