/*
 * Turns a routine's editor text into a page of fields and finally into a call text. Load fills the
 * page and keeps the formulas apart as "name=formula" lines; Recalculate puts numbers into those
 * formulas, runs them through TMathParser and writes rounded results to the fields' EditValue;
 * GetResult then fills the placeholders of the expression. DeviceName and CompilerDirectives must
 * be set before Load, which picks the field list by them, and PCLK before Recalculate. GetResult
 * does not recalculate, so after an input changes Recalculate has to run first.
 */
#include "codetools/libraries/LibraryFunctionEditor.h"

#include "codetools/libraries/MathParser.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/base/Exceptions.h"
#include "core/data/StreamIniFiles.h"

#include <cmath>
#include <cstdint>

namespace velmora::codetools {

using toolchain::TField;

namespace {

const QString kDeclaration = QStringLiteral("EDITOR_DECLARATION");
const QString kFields = QStringLiteral("EDITOR_FIELDS");

// Blanks around the number are accepted; empty text, other characters or a number beyond 64 bits
// give false. On failure the value is not written, so the caller's initial value stays.
bool isInteger(const QString &text, qint64 *value = nullptr)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

// The runs between "[" and "]" in the formula, in order, without repeats.
QStringList bracketRuns(const QString &formula)
{
    QStringList runs;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = formula.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        const qsizetype close = formula.indexOf(QLatin1Char(']'), open + 1);
        // A "[" without a "]" ends the scan and stays in the formula, where the parser meets it as
        // an ordinary opening bracket.
        if (close < 0)
            break;
        const QString run = formula.mid(open + 1, close - open - 1);
        // One entry per name is enough, as the caller's replace changes all occurrences of it at
        // once.
        if (!runs.contains(run))
            runs << run;
        from = close + 1;
    }
    return runs;
}

} // namespace

// The outer loop walks the wanted names from specific to general, so their rank decides and not
// the order of the keys in the text. With device "X1", directives "A,B" and the keys GENERIC and
// b, the candidates are X1, B, A, CORTEXM3, GENERIC and the result is "b", in the text's own
// spelling. Empty when nothing matches.
QString TFunctionEditorModel::FieldListKey(const QStringList &keys, const QString &deviceName,
                                           const QString &compilerDirectives)
{
    QStringList order;
    order << deviceName;
    const QStringList directives = core::CommaTextToList(compilerDirectives);
    for (qsizetype i = directives.size() - 1; i >= 0; --i)
        order << directives[i];
    order << QStringLiteral("CORTEXM3") << QStringLiteral("GENERIC");
    for (const QString &key : order)
        if (!key.isEmpty())
            for (const QString &present : keys)
                if (present.compare(key, Qt::CaseInsensitive) == 0)
                    return present;
    return QString();
}

void TFunctionEditorModel::Load(const QString &text)
{
    const core::TStreamIniFile ini(text);
    m_caption = ini.ReadString(kDeclaration, QStringLiteral("Name"), QString());
    m_expression = ini.ReadString(kDeclaration, QStringLiteral("Expression"), QString());
    m_formulas.clear();
    // The errors are keyed by field address, so they must go together with the fields: a new field
    // could get the address of a deleted one and inherit its message.
    m_errors.clear();
    qDeleteAll(m_page.Fields.Fields);
    m_page.Fields.Fields.clear();

    QStringList keys;
    ini.ReadSection(kFields, keys);
    const QString key = FieldListKey(keys, DeviceName, CompilerDirectives);
    // Without a matching list the page stays empty, but the caption and the expression are already
    // loaded.
    if (key.isEmpty())
        return;
    for (const QString &section : core::CommaTextToList(ini.ReadString(kFields, key, QString()))) {
        if (section.isEmpty())
            continue;
        auto s = [&](const char *k) { return ini.ReadString(section, QLatin1String(k), QString()); };
        const QString type = ini.ReadString(section, QStringLiteral("FieldType"), QStringLiteral("null"));
        const QString name = s("Name");
        const QString caption = s("Caption");
        const QString hint = s("Hint");
        const QString comment = s("Comment");
        const QString value = s("Value");
        if (type == QLatin1String("SPIN")) {
            m_page.AddSpinField(name, true, caption, hint, comment, {}, 0, 100, 1, value);
        } else if (type == QLatin1String("COMBOSTR")) {
            m_page.AddComboStrField(name, true, caption, hint, comment, {}, s("ValueList"), s("IntValueList"),
                                    s("SysInitValueList"), value);
        } else if (type == QLatin1String("COMBOINT")) {
            m_page.AddComboIntField(name, true, caption, hint, comment, {}, s("ValueList"), s("SysInitValueList"),
                                    value);
        } else if (type == QLatin1String("COMBOBOOL")) {
            m_page.AddComboBoolField(name, true, caption, hint, comment, {}, QStringLiteral("False,True"), value);
        } else if (type == QLatin1String("CALC")) {
            m_page.AddCalcField(name, true, caption, hint, comment, {},
                                ini.ReadInteger(section, QStringLiteral("MinRange"), 0),
                                ini.ReadInteger(section, QStringLiteral("MaxRange"), 0));
            // Recalculate splits this line at its first "=", so the formula may contain further
            // ones but the field name may not.
            m_formulas << name + QLatin1Char('=') + s("Expression");
        }
    }
}

bool TFunctionEditorModel::Recalculate()
{
    QString pclk = PCLK.trimmed();
    qint64 clock = 0;
    // What a value computed from the clock would be worth without one.
    const QString owner = ClockName.isEmpty() ? QStringLiteral("The peripheral clock") : ClockName + QStringLiteral(" clock");
    QString clockError;
    // The number must also fit 32 bits, because it goes to InfoMax as a qint32: "3000000000"
    // counts as failed. An empty clock gives an error text below without setting this flag.
    m_clockFailed = !pclk.isEmpty() && (!isInteger(pclk, &clock) || clock < INT32_MIN || clock > INT32_MAX);
    if (pclk.isEmpty())
        clockError = owner + QStringLiteral(" is disabled in the start-up configuration");
    else if (m_clockFailed)
        clockError = owner + QStringLiteral(" is no number: ") + pclk;
    else if (clock <= 0)
        clockError = owner + QStringLiteral(" is 0 in the start-up configuration");
    if (!clockError.isEmpty())
        clock = 0;
    const QList<TField *> &fields = Fields();
    // Ignores case and takes the first match; nullptr when no field has the name.
    auto fieldNamed = [&fields](const QString &name) -> TField * {
        for (TField *f : fields)
            if (f->Name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return nullptr;
    };
    for (const QString &line : std::as_const(m_formulas)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        TField *target = fieldNamed(line.left(eq));
        if (!target)
            continue;
        target->InfoMax = qint32(clock);
        const QString formula = line.mid(eq + 1);
        // Drops the message of the previous run first; the failing paths below put a new one in.
        m_errors.remove(target);
        try {
            QString expression = formula;
            QString missing; // why an input has no value
            for (const QString &run : bracketRuns(formula)) {
                const QString bracketed = QLatin1Char('[') + run + QLatin1Char(']');
                // "PCLK" is compared exactly and before the field names, so it wins over a field
                // of that name. A run that is neither stays bracketed, and the parser then treats
                // it as a variable.
                if (run == QLatin1String("PCLK")) {
                    if (!clockError.isEmpty() && missing.isEmpty())
                        missing = clockError;
                    expression.replace(bracketed, pclk);
                } else if (TField *f = fieldNamed(run)) {
                    // A field without a number list (a spin edit) gives its own number.
                    const QString number = f->Values.isEmpty()
                                               ? (isInteger(f->Value) ? f->Value.trimmed() : QString())
                                               : f->GetListValue();
                    if (number.isEmpty() && missing.isEmpty())
                        missing = (f->Caption.isEmpty() ? f->Name : f->Caption) + QStringLiteral(" is empty");
                    // The brackets go too, and a negative number still works: "10-[A]" with A = -5
                    // becomes "10--5", which the parser reads as 10-(-5) = 15.
                    expression.replace(bracketed, number);
                }
            }
            if (!missing.isEmpty()) {
                m_errors.insert(target, missing);
                continue;
            }
            TMathParser parser;
            parser.Parse(expression);
            parser.Evaluate();
            // One check covers both calls, since Evaluate starts from the error that Parse left.
            if (parser.ErrorCode() != 0) {
                m_errors.insert(target, TMathParser::ErrorText(parser.ErrorCode()));
                continue;
            }
            const long double v = std::nearbyint(parser.Value()); // halves to even
            // The limit lies just below 2^63, so the conversion to qint64 cannot overflow. For
            // "[PCLK]/16/9600" with a clock of 8000000 the value 52.08 becomes "52".
            if (!std::isfinite(double(v)) || std::fabs(double(v)) >= 9.2e18) {
                m_errors.insert(target, QStringLiteral("Value too large"));
                continue;
            }
            target->EditValue = QString::number(qint64(v));
        } catch (const EMathParserError &e) {
            m_errors.insert(target, e.Message);
        } catch (const core::EVelmoraException &e) {
            // A list position outside the field's number list.
            m_errors.insert(target, e.message());
        }
    }
    return m_errors.isEmpty();
}

// Looks the field up by address, so it must be one of this model's own fields; a copy finds no
// message.
QString TFunctionEditorModel::FieldError(const TField &field) const
{
    return m_errors.value(&field);
}

QString TFunctionEditorModel::GetResult() const
{
    QString result = m_expression;
    try {
        for (const TField *f : Fields()) {
            const QString placeholder = QStringLiteral("[%") + f->Name + QStringLiteral("%]");
            // Fields the expression does not use are passed over before their value is asked for,
            // so a bad list position in one of them cannot spoil the result.
            if (!result.contains(placeholder))
                continue;
            QString replacement;
            if (f->Kind == toolchain::fkComboStr)
                replacement = f->GetSysInitValue();
            else if (f->Kind == toolchain::fkCalc)
                replacement = f->EditValue; // the computed value, not the "0" it starts with
            else
                replacement = f->Value;
            result.replace(placeholder, replacement);
        }
    } catch (const core::EVelmoraException &) {
        // A value that cannot be had empties the whole text instead of leaving a half-filled call.
        return QString();
    }
    return result;
}

} // namespace velmora::codetools
