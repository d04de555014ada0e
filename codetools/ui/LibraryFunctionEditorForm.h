#pragma once

// The library function editor ("Function Editor"): a small form described
// by a library routine's editor text (an INI text) that asks for the
// routine's parameters in a three-column list of field rows (the
// configuration windows' rows, toolchain/ui/DevicePropertiesViewUtils.h),
// computes the calculated fields with the expression evaluator, and gives
// the text of the call.
//
//   [EDITOR_DECLARATION]  Name=<title>  Expression=<call with [%Field%] placeholders>
//   [EDITOR_FIELDS]       <device>|<directive>|CORTEXM3|GENERIC=<comma list of field sections>
//   [<field>]             FieldType=SPIN|COMBOINT|COMBOSTR|COMBOBOOL|CALC, Name, Caption, Hint,
//                         Comment, Value, ValueList, IntValueList, SysInitValueList,
//                         MinRange, MaxRange, Expression
//
// The list key is the most specific one present: the device name, then the
// compiler directives (the last first), then CORTEXM3, then GENERIC.
//
// Calculated fields: "[PCLK]" stands for the peripheral clock text (empty
// counts as 1; a text that is no integer counts as 0 and shows the
// calculated rows red), "[Field]" for that field's IntValueList entry at its
// value (a field without that list gives its own number). An evaluation
// error code ends the recalculation; an evaluation that raises leaves its
// field as it was. A calculated field's placeholder stands for its computed
// value.

#include "codetools/PascalCodeCompletion.h"
#include "toolchain/DevicePropertiesUnit.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace velmora::core {
class TStreamIniFile;
}

namespace velmora::toolchain::ui {
class TFieldRowModel;
class TFieldRowView;
} // namespace velmora::toolchain::ui

namespace velmora::codetools::ui {

class TLibraryFunctionEditorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLibraryFunctionEditorForm(QWidget *parent = nullptr);
    ~TLibraryFunctionEditorForm() override;

    // Set by the caller before loading.
    QString PCLK;
    QString DeviceName;
    QString CompilerDirectives; // comma text
    void SetSubCaption(const QString &text);

    // Reads the description, fills the list and computes the calculated fields.
    void LoadEditor(const QString &text);
    // The declaration with its placeholders replaced; '' when a replacement fails.
    QString GetResult() const;
    // Recomputes the calculated fields and refreshes the rows.
    void Recalculate();

    QString MainCaption() const;
    QString SubCaption() const;
    const QStringList &Formulas() const { return m_formulas; }
    toolchain::TDeviceFunctionProperties &Page() { return m_page; }
    toolchain::ui::TFieldRowView *List() const { return m_list; }
    toolchain::ui::TFieldRowModel *Rows() const;
    QPushButton *OkButton() const { return m_ok; }

    // The EDITOR_FIELDS key LoadEditor uses ('' when none is present).
    static QString FieldListKey(const QStringList &keys, const QString &deviceName,
                                const QString &compilerDirectives);

private:
    void addField(const core::TStreamIniFile &ini, const QString &section);

    toolchain::TDeviceFunctionProperties m_page;
    QString m_expression;
    QStringList m_formulas;
    QLabel *m_mainCaption = nullptr;
    QLabel *m_subCaption = nullptr;
    toolchain::ui::TFieldRowView *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The completion engine's function editors: the window, with the peripheral
// clock of the routine's section from the current project's start-up
// configuration.
class TLibraryFunctionEditorFactory : public IFunctionEditorFactory
{
public:
    std::optional<QString> Edit(const TFunctionEditorRequest &request) override;
    // The peripheral clock text for a section of the current project ('' without one).
    static QString PeripheralClock(const QString &sectionName);
};

// Installs one factory for the run.
void InstallFunctionEditorFactory();

} // namespace velmora::codetools::ui
