#pragma once

// The model of a library function editor: the fields that a library
// routine's editor text (an INI text) describes, their calculated values and
// the call text they give. The window (codetools/libraries/ui/LibraryFunctionEditorForm.h)
// shows the fields as rows.
//
//   [EDITOR_DECLARATION]  Name=<title>  Expression=<call with [%Field%] placeholders>
//   [EDITOR_FIELDS]       <device>|<directive>|CORTEXM3|GENERIC=<comma list of field sections>
//   [<field>]             FieldType=SPIN|COMBOINT|COMBOSTR|COMBOBOOL|CALC (exact), Name,
//                         Caption, Hint, Comment, Value, ValueList, IntValueList,
//                         SysInitValueList, MinRange, MaxRange, Expression
//
// The list key is the most specific one present: the device name, then the
// compiler directives (the last first), then CORTEXM3, then GENERIC. A field
// of another type, or without one, is skipped.
//
// Calculated fields: "[PCLK]" stands for the peripheral clock text, "[Field]"
// for that field's IntValueList entry at its value (a field without that list
// gives its own number). Each formula is evaluated on its own: one that fails
// (a clock that is empty, the start-up configuration's disabled clock, or 0,
// or no integer (ClockFailed() is then set); an empty field; an evaluator
// error code, an evaluation that raises, a list position outside the field's
// numbers, a result beyond 64 bits) keeps its field's value and gives the
// field an error text (FieldError) until it computes again; the others are
// computed all the same. Results are rounded
// to the nearest integer, halves to even. On the call text, a calculated
// field's placeholder stands for its computed value.

#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace velmora::codetools {

class TFunctionEditorModel
{
public:
    // Set before loading.
    QString PCLK;
    // Whose clock PCLK is (the routine's section, "UART0"): the reasons name it.
    QString ClockName;
    QString DeviceName;
    QString CompilerDirectives; // comma text

    void Load(const QString &text);
    // True when every calculated field was computed.
    bool Recalculate();
    QString GetResult() const;

    // Why the field's formula failed at the last recalculation; '' when it did not.
    QString FieldError(const toolchain::TField &field) const;
    bool HasErrors() const { return !m_errors.isEmpty(); }

    const QString &Caption() const { return m_caption; }
    const QString &Expression() const { return m_expression; }
    const QStringList &Formulas() const { return m_formulas; }
    bool ClockFailed() const { return m_clockFailed; }
    toolchain::TDeviceFunctionProperties &Page() { return m_page; }
    const QList<toolchain::TField *> &Fields() const { return m_page.Fields.Fields; }

    static QString FieldListKey(const QStringList &keys, const QString &deviceName,
                                const QString &compilerDirectives);

private:
    toolchain::TDeviceFunctionProperties m_page;
    QString m_caption;
    QString m_expression;
    QStringList m_formulas;
    QHash<const toolchain::TField *, QString> m_errors;
    bool m_clockFailed = false;
};

} // namespace velmora::codetools
