#pragma once

// The library function editor window ("Function Editor"): the fields of a
// routine's editor text (codetools/libraries/LibraryFunctionEditor.h) in a
// three-column list of field rows, the configuration windows' rows
// (toolchain/startup/ui/DevicePropertiesViewUtils.h), recalculated at every edit;
// Ok gives the call text. Red: a value out of its range, a calculated value
// outside its limits or computed from a peripheral clock that is no number,
// and a calculated field whose formula failed, with the evaluator's reason
// as its value; Ok stays disabled while a field has one.

#include "codetools/libraries/LibraryFunctionEditor.h"
#include "codetools/completion/PascalCodeCompletion.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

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

    // PCLK, DeviceName and CompilerDirectives are set before loading.
    TFunctionEditorModel &Model() { return m_model; }
    void SetSubCaption(const QString &text);

    // Reads the description, fills the list and computes the calculated fields.
    void LoadEditor(const QString &text);
    // The declaration with its placeholders replaced; '' when a replacement fails.
    QString GetResult() const;
    // Recomputes the calculated fields and refreshes the rows.
    void Recalculate();

    QString MainCaption() const;
    QString SubCaption() const;
    toolchain::ui::TFieldRowView *List() const { return m_list; }
    toolchain::ui::TFieldRowModel *Rows() const;
    QPushButton *OkButton() const { return m_ok; }

private:
    TFunctionEditorModel m_model;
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
