#pragma once

// The "Value Editor": a watch value typed in decimal, hexadecimal or binary.
// The rules (key filter, validation, conversions, result) are plain functions
// over unsigned 32-bit values; the dialog only calls them.

#include <QDialog>
#include <QString>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::toolchain::ui {

enum class TValueMode : int { Decimal = 0, Hexadecimal = 1, Binary = 2 };

inline const QString InvalidCharacterText = QStringLiteral("Invalide character.");
inline const QString OutOfRangeText = QStringLiteral("Out of Range !");

// True when the key (its typed text, "\b" for backspace) is taken silently
// in that mode; any other key is still typed but warned about.
bool valueKeyAccepted(TValueMode mode, QChar key);

struct TValueCheck {
    bool valid = false;
    QString warning; // '' or the warning line's text
};
// Validates the value field's text for the mode (blanks removed first for
// hexadecimal and binary).
TValueCheck validateValueText(TValueMode mode, const QString &text);

// The value the text stands for in that mode, when it is a valid one.
std::optional<quint32> parseValueText(TValueMode mode, const QString &text);
// The value as written in that mode: decimal, "FF FF FF FF", or four groups
// of eight binary digits.
QString formatValue(TValueMode mode, quint32 value);
// The text converted from one mode to another; nothing when it cannot be
// converted (the warning line then shows "Out of Range !").
std::optional<QString> convertValueText(const QString &text, TValueMode from, TValueMode to);
// The result read after "Ok": the decimal text as typed in decimal mode,
// else the unsigned decimal value of the text ('' when invalid).
QString valueResultText(TValueMode mode, const QString &text);

class TDebugValueEditorForm : public QDialog
{
    Q_OBJECT
public:
    explicit TDebugValueEditorForm(QWidget *parent = nullptr);

    // The value field's text (the watch row's decimal value on opening).
    void setValueText(const QString &text);
    QString valueText() const;
    TValueMode mode() const { return m_mode; }
    void setMode(TValueMode mode);
    // The decimal result, set by "Ok".
    const QString &ResultText() const { return m_result; }

    QLineEdit *valueField() const { return m_value; }
    QLabel *warningLine() const { return m_warning; }
    QPushButton *okButton() const { return m_ok; }
    QCheckBox *modeBox(TValueMode mode) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void modeToggled(QAbstractButton *button, bool checked);
    void textChanged();
    void accepted();

    TValueMode m_mode = TValueMode::Decimal;
    TValueMode m_previousMode = TValueMode::Decimal;
    QString m_result;
    QButtonGroup *m_modes;
    QCheckBox *m_boxes[3];
    QLineEdit *m_value;
    QLabel *m_warning;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};

} // namespace velmora::toolchain::ui
