/*
 * Turns script containers into gdb memory writes and breakpoints for simulated runs. LoadSimFile
 * parses a device's section into m_objects, whose scripts are not edited afterwards; FindSimObject
 * copies the matching one into m_current, and ApplyActions sets Passed marks on that copy alone.
 * Breakpoints are derived from m_objects, so the progress of a run does not change them. Script
 * addresses and values go through ScriptNumber before they reach a gdb command.
 */
#include "toolchain/debug/EmbeddedSimulatorUtils.h"

#include "core/settings/CodeAssistSettings.h"
#include "core/data/ComponentText.h"
#include "core/data/DataFile.h"

#include <QFileInfo>
#include <QSet>

namespace velmora::toolchain {

using namespace velmora::core;

namespace {

const QString BreakLoop = QStringLiteral("ACTION_BREAKLOOP");

bool allHex(QStringView s)
{
    // Refusing an empty view makes a bare "$" or "0x" fail in ScriptNumber.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!c.isDigit() && !(c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
    return true;
}

bool allDecimal(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Keeps script text from starting a second line in a message or a gdb command; the parts around a
// break are joined without a space.
QString oneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

} // namespace

void TSimObject::LoadFromText(const QString &text)
{
    const TComponentObject root = TComponentTextReader::parse(text);
    if (root.className.compare(QLatin1String("TSimObject"), Qt::CaseInsensitive) != 0)
        throw EComponentTextError(root.line, QStringLiteral("class \"%1\" not found").arg(root.className));
    TSimObject loaded;
    TPropertyBinder b;
    b.bind(QStringLiteral("FunctionName"), loaded.FunctionName)
        .bind(QStringLiteral("ContextFunctionName"), loaded.ContextFunctionName)
        .bindCollection(QStringLiteral("SimActions"), [&loaded](TPropertyBinder &item) {
            // The reference holds only until the next emplace_back, which may move the list's
            // storage, so an item must be read before the following one is added.
            TSimAction &a = loaded.SimActions.emplace_back();
            item.bind(QStringLiteral("SimActionType"), a.SimActionType)
                .bind(QStringLiteral("RegisterName"), a.RegisterName)
                .bind(QStringLiteral("RegisterAddress"), a.RegisterAddress)
                .bind(QStringLiteral("Value"), a.Value)
                .bind(QStringLiteral("LineNumber"), a.LineNumber)
                .bind(QStringLiteral("Passed"), a.Passed);
        });
    // The object is assigned only after binding has returned, so an exception leaves its previous
    // contents in place.
    bindComponentObject(root, b);
    *this = loaded;
}

TSimScripts::TSimScripts() = default;
TSimScripts::~TSimScripts() = default;

QString TSimScripts::LoadSimFile(const QString &device, const QString &fileName)
{
    QList<TSimObject> loaded;
    try {
        TDataFile file(fileName);
        QStringList names, values;
        file.ReadSection(device, names);
        if (names.isEmpty())
            return QString();
        file.ReadSectionValues(device, values, 1);
        // Names and values are paired by index. For the name "WaitForPin" (10 characters) the
        // value's text starts at index 11, just after the "=".
        for (int i = 0; i < values.size() && i < names.size(); ++i) {
            // "name=value", the value as text.
            const QString value = values.at(i).mid(names.at(i).size() + 1);
            TSimObject object;
            try {
                object.LoadFromText(CommaTextToList(value).join(QLatin1Char('\n')));
            } catch (const EComponentTextError &e) {
                // Returning here discards the scripts already parsed from this file, since they
                // are still only in the local list.
                return QStringLiteral("%1: script %2: %3")
                    .arg(QFileInfo(fileName).fileName(), names.at(i), e.message());
            }
            loaded.append(object);
        }
    } catch (const EVelmoraException &e) {
        return QStringLiteral("%1: %2").arg(QFileInfo(fileName).fileName(), e.message());
    }
    // Scripts of several files accumulate, and their order matters: FindSimObject takes the first
    // match.
    m_objects.append(loaded);
    return QString();
}

void TSimScripts::Clear()
{
    m_objects.clear();
    // The current object is a copy and would outlive the list; a reloaded script with the same
    // context would then inherit its old actions and Passed marks.
    m_current.reset();
}

TSimObject *TSimScripts::FindSimObject(const QString &upperLine)
{
    const TSimObject *found = nullptr;
    // This is a case-sensitive substring test, so a context "WAIT" also matches a frame in
    // WAITREADY if it was loaded earlier.
    for (const TSimObject &o : m_objects) {
        // An empty context would match every frame.
        if (!o.ContextFunctionName.isEmpty() && upperLine.contains(o.ContextFunctionName)) {
            found = &o;
            break;
        }
    }
    if (!found)
        return nullptr;
    if (!m_current || m_current->ContextFunctionName != found->ContextFunctionName)
        m_current = std::make_unique<TSimObject>(*found);
    return m_current.get();
}

bool TSimScripts::ScriptNumber(const QString &text, QString &forGdb)
{
    // The digits view points into this string, which must therefore live until forGdb is built.
    const QString t = text.trimmed();
    // The digits and their base; a word of the target holds the value.
    QStringView digits;
    int base = 16;
    if (t.startsWith(QLatin1Char('$')) && allHex(QStringView(t).mid(1)))
        digits = QStringView(t).mid(1);
    else if ((t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) && allHex(QStringView(t).mid(2)))
        digits = QStringView(t).mid(2);
    else if (allDecimal(t)) {
        digits = QStringView(t);
        base = 10;
    } else {
        return false;
    }
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, base);
    // "$FFFFFFFF" passes and "$100000000" is refused; forGdb is left untouched on failure.
    if (!ok || value > 0xFFFFFFFFull)
        return false;
    forGdb = base == 16 ? QLatin1String("0x") + digits.toString() : digits.toString();
    return true;
}

TSimStepResult TSimScripts::ApplyActions(const QString &frameLine, int line)
{
    TSimStepResult result;
    TSimObject *current = FindSimObject(frameLine.toUpper());
    if (!current)
        return result;
    for (int i = 0; i < current->SimActions.size(); ++i) {
        TSimAction &a = current->SimActions[i];
        // Skipping passed actions lets two actions on the same line apply on successive stops, one
        // per call.
        if (a.Passed || a.LineNumber != line)
            continue;
        if (a.SimActionType == BreakLoop) {
            a.Passed = true;
            QString address, value;
            if (!ScriptNumber(a.RegisterAddress, address)) {
                result.Errors.append(QStringLiteral("simulator script %1, line %2: the address \"%3\" is not a 32-bit number.")
                                         .arg(oneLine(current->FunctionName))
                                         .arg(a.LineNumber)
                                         .arg(oneLine(a.RegisterAddress)));
            } else if (!ScriptNumber(a.Value, value)) {
                result.Errors.append(QStringLiteral("simulator script %1, line %2: the value \"%3\" is not a 32-bit number.")
                                         .arg(oneLine(current->FunctionName))
                                         .arg(a.LineNumber)
                                         .arg(oneLine(a.Value)));
            } else {
                // With address "$2009C014" and value "1" the argument is " *((int *) 0x2009C014) =
                // 1".
                result.Commands.append(
                    {QStringLiteral("set"), QStringLiteral(" *((int *) %1) = %2").arg(address, value)});
            }
        }
        // The test is on position, not on whether earlier actions have passed. The next matching
        // stop makes a fresh copy with the loaded marks, so the script can act again. After the
        // reset, current and a dangle and must not be used.
        if (i == current->SimActions.size() - 1)
            m_current.reset();
        break;
    }
    return result;
}

QList<TSimBreakLine> TSimScripts::InternalBreakLines() const
{
    QList<TSimBreakLine> lines;
    for (const TSimObject &o : m_objects) {
        const QString context = oneLine(o.ContextFunctionName).trimmed();
        if (context.isEmpty())
            continue;
        for (const TSimAction &a : o.SimActions) {
            // Skips the default -1 and also 0, as source lines count from 1.
            if (a.LineNumber < 1)
                continue;
            const TSimBreakLine line{context, a.LineNumber};
            // Two actions on one line of a context need a single breakpoint; the same line under
            // another context keeps its own.
            if (!lines.contains(line))
                lines.append(line);
        }
    }
    return lines;
}

QList<TGdbCommand> TSimScripts::InternalBreakCommands() const
{
    QList<TGdbCommand> commands;
    for (const TSimBreakLine &l : InternalBreakLines())
        commands.append({QStringLiteral("break"), QStringLiteral("-function %1 -line %2").arg(l.Context).arg(l.Line)});
    return commands;
}

} // namespace velmora::toolchain
