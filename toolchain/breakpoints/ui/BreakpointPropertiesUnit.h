#pragma once

// "Breakpoint properties...": adds a breakpoint by line number, or edits the
// condition, hit count, actions and log message of one.

#include "toolchain/breakpoints/BreakpointStore.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace velmora::toolchain {
class TIDEDebugger;
}

namespace velmora::toolchain::ui {

// What the dialog edits (line breaks of the texts removed).
struct TBreakpointFields {
    int Line = 0;
    QString Condition;
    int HitCount = 0;
    bool Break = true;
    bool LogMessage = false;
    QString LogText;

    // baBreak when "Break" is checked, plus baLogMessage when "Log message" is.
    quint8 Actions() const;
    static TBreakpointFields of(const TBreakPoint &bp);
};

class TBreakpointPropertiesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBreakpointPropertiesForm(QWidget *parent = nullptr);

    // Adding: the file's name without folder is shown, the line field is
    // enabled; Ok refuses a line outside 1 to `lineCount` and a line the
    // store already has, saying why.
    void PrepareAdd(const QString &fullFileName, int lineCount, TBreakpointStore *store);
    // Editing: the fields of the breakpoint; the line stays disabled.
    void PrepareEdit(const TBreakPoint &bp);

    TBreakpointFields Fields() const;
    const QString &FullFileName() const { return m_fullFileName; }

    QLineEdit *fileNameField() const { return m_fileName; }
    QSpinBox *lineField() const { return m_line; }
    QLineEdit *conditionField() const { return m_condition; }
    QSpinBox *hitCountField() const { return m_hitCount; }
    QLabel *hitCountHint() const { return m_hitCountHint; }
    QCheckBox *breakBox() const { return m_break; }
    QCheckBox *logBox() const { return m_log; }
    QLineEdit *logField() const { return m_logText; }
    QPushButton *okButton() const { return m_ok; }

private:
    void okClicked();

    QString m_fullFileName; // '' when editing
    int m_lineCount = 0;    // the lines of the file being added to
    QPointer<TBreakpointStore> m_store;
    QLineEdit *m_fileName;
    QSpinBox *m_line;
    QLineEdit *m_condition;
    QSpinBox *m_hitCount;
    QLabel *m_hitCountHint;
    QCheckBox *m_break;
    QCheckBox *m_log;
    QLineEdit *m_logText;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

// One line of text for gdb: line breaks become blanks.
QString singleLine(const QString &text);

// What both editing windows (the list's "Breakpoint properties..." and the
// gutter menu's) do with the dialog's fields: they go into the breakpoint,
// and while a session runs gdb is told all of it (cond, enable or disable,
// ignore, the log message when it changed).
void ApplyBreakpointFields(TIDEDebugger *debugger, TBreakpointStore *store, TBreakPoint *bp,
                           const TBreakpointFields &fields);

// What the hit count does, as the dialog says it.
extern const char *const HitCountMeaning;

} // namespace velmora::toolchain::ui
