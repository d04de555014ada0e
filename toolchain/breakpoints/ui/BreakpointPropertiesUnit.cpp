/*
 * Shows the dialog for a breakpoint's properties and carries its answers into the store. A caller
 * prepares the form with PrepareAdd or PrepareEdit, runs it, and reads Fields() once Ok has closed
 * it; okClicked keeps the form open until the input passes its checks. The form does not change a
 * breakpoint itself: ApplyBreakpointFields does so for an existing one, through the debugger when
 * there is one. TBreakpointFields is the plain copy of values that travels between them.
 */
#include "toolchain/breakpoints/ui/BreakpointPropertiesUnit.h"

#include "core/base/Prompter.h"
#include "core/theme/ui/ThemeStyle.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velmora::toolchain::ui {

namespace {

const QString Caption = QStringLiteral("Breakpoint properties...");

QSpinBox *spinField(QWidget *parent)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(0, 999999);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    return spin;
}

} // namespace

// The reverse of of() for these two flags. With both booleans false the result is 0.
quint8 TBreakpointFields::Actions() const
{
    return quint8((Break ? TBreakPoint::baBreak : 0) | (LogMessage ? TBreakPoint::baLogMessage : 0));
}

TBreakpointFields TBreakpointFields::of(const TBreakPoint &bp)
{
    TBreakpointFields f;
    f.Line = bp.Line;
    f.Condition = bp.Condition;
    f.HitCount = bp.HitCount;
    f.Break = bp.Actions & TBreakPoint::baBreak;
    f.LogMessage = bp.Actions & TBreakPoint::baLogMessage;
    f.LogText = bp.LogMessage;
    return f;
}

const char *const HitCountMeaning =
    "The first N crossings of the line are passed, the next one stops (gdb's ignore count); 0 stops at the first.";

void ApplyBreakpointFields(TIDEDebugger *debugger, TBreakpointStore *store, TBreakPoint *bp,
                           const TBreakpointFields &fields)
{
    // Contains is asked before bp is dereferenced, because the breakpoint may have been deleted
    // while the dialog was open.
    if (!store || !store->Contains(bp))
        return;
    // The line is left out: a breakpoint keeps its place when edited. NotifyChanged comes last so
    // that listeners see the four new values together. The lambda captures by reference and is
    // valid only during this call.
    const auto edit = [&] {
        bp->Condition = fields.Condition;
        bp->HitCount = fields.HitCount;
        bp->Actions = fields.Actions();
        bp->LogMessage = fields.LogText;
        store->NotifyChanged(bp);
    };
    if (debugger)
        debugger->ChangeBreakpoint(bp, edit, TIDEDebugger::TBreakpointSend::Everything);
    else
        edit();
}

QString singleLine(const QString &text)
{
    QString out = text;
    // The pair goes first, or "a\r\nb" would end with two blanks instead of "a b".
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

TBreakpointPropertiesForm::TBreakpointPropertiesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BreakpointPropertiesForm"));
    setWindowTitle(Caption);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_fileName = new QLineEdit(this);
    m_fileName->setEnabled(false);
    m_line = spinField(this);
    m_line->setEnabled(false);
    m_condition = new QLineEdit(this);
    m_hitCount = spinField(this);
    form->addRow(QStringLiteral("File name"), m_fileName);
    form->addRow(QStringLiteral("Line number"), m_line);
    form->addRow(QStringLiteral("Condition"), m_condition);
    form->addRow(QStringLiteral("Hit count"), m_hitCount);
    m_hitCountHint = new QLabel(QString::fromLatin1(HitCountMeaning), this);
    m_hitCountHint->setWordWrap(true);
    m_hitCount->setToolTip(m_hitCountHint->text());
    form->addRow(QString(), m_hitCountHint);
    layout->addLayout(form);
    auto *boxes = new QHBoxLayout;
    m_break = new QCheckBox(QStringLiteral("Break"), this);
    m_log = new QCheckBox(QStringLiteral("Log message"), this);
    boxes->addWidget(m_break);
    boxes->addWidget(m_log);
    boxes->addStretch();
    layout->addLayout(boxes);
    m_logText = new QLineEdit(this);
    layout->addWidget(m_logText);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TBreakpointPropertiesForm::okClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    core::ApplyTheme(this);
}

// A non-empty m_fullFileName is what makes okClicked test the line's range and look for a
// duplicate.
void TBreakpointPropertiesForm::PrepareAdd(const QString &fullFileName, int lineCount, TBreakpointStore *store)
{
    m_fullFileName = fullFileName;
    m_store = store;
    m_fileName->setText(QFileInfo(fullFileName).fileName());
    m_lineCount = qMax(0, lineCount);
    m_line->setEnabled(true);
    m_line->setRange(0, 999999);
    // An empty or unreadable file starts at 0, a value okClicked refuses.
    m_line->setValue(m_lineCount > 0 ? 1 : 0);
    m_break->setChecked(true);
}

// Clearing the file name and the store turns off the checks meant for adding; with them on, the
// breakpoint would be found as its own duplicate.
void TBreakpointPropertiesForm::PrepareEdit(const TBreakPoint &bp)
{
    m_fullFileName.clear();
    m_lineCount = 0;
    m_store = nullptr;
    m_fileName->setText(QFileInfo(bp.FileName).fileName());
    m_line->setMaximum(qMax(999999, bp.Line));
    m_line->setValue(bp.Line);
    m_line->setEnabled(false);
    m_condition->setText(bp.Condition);
    m_hitCount->setValue(bp.HitCount);
    m_break->setChecked(bp.Actions & TBreakPoint::baBreak);
    m_log->setChecked(bp.Actions & TBreakPoint::baLogMessage);
    m_logText->setText(bp.LogMessage);
}

TBreakpointFields TBreakpointPropertiesForm::Fields() const
{
    TBreakpointFields f;
    f.Line = m_line->value();
    f.Condition = singleLine(m_condition->text());
    f.HitCount = m_hitCount->value();
    f.Break = m_break->isChecked();
    f.LogMessage = m_log->isChecked();
    f.LogText = singleLine(m_logText->text());
    return f;
}

// Runs the checks in order and stops at the first that fails, with a message and the dialog still
// open.
void TBreakpointPropertiesForm::okClicked()
{
    // Tested before interpretText, which puts the earlier value back into an emptied field and so
    // would hide that nothing was entered.
    if (m_line->cleanText().isEmpty()) {
        core::inform(Caption, QStringLiteral("Please enter a correct line number value."));
        return;
    }
    // A typed line beyond the file is refused with the file's lines, not
    // turned into another line by the field.
    m_line->interpretText();
    // With 120 lines, 1 and 120 pass while 0 and 121 are refused. With no lines, no value passes.
    if (!m_fullFileName.isEmpty() && (m_line->value() < 1 || m_line->value() > m_lineCount)) {
        const QString name = QFileInfo(m_fullFileName).fileName();
        core::inform(Caption, m_lineCount > 0 ? QStringLiteral("Line %1 is outside %2, whose lines are 1 to %3.")
                                                    .arg(m_line->value())
                                                    .arg(name)
                                                    .arg(m_lineCount)
                                              : QStringLiteral("%1 has no line.").arg(name));
        return;
    }
    if (m_hitCount->cleanText().isEmpty()) {
        core::inform(Caption, QStringLiteral("Please enter a correct hit count value."));
        return;
    }
    // A condition is one expression: joined, the lines would be another.
    if (m_condition->text().contains(QLatin1Char('\n')) || m_condition->text().contains(QLatin1Char('\r'))) {
        core::inform(Caption, QStringLiteral("The condition must be on one line."));
        return;
    }
    // m_store is null when editing, and also once the store has been destroyed while the dialog
    // was open; the search is then left out.
    if (m_store && !m_fullFileName.isEmpty() && m_store->FindBreakpoint(m_line->value(), m_fullFileName)) {
        core::inform(Caption, QStringLiteral("A breakpoint already exists on line ") + QString::number(m_line->value()));
        return;
    }
    accept();
}

} // namespace velmora::toolchain::ui
