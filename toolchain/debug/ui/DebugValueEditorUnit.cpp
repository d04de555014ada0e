/*
 * Checks and converts unsigned 32-bit values written in decimal, hexadecimal or binary, and wraps
 * that in a dialog. The free functions hold the rules: validation comes first, parsing builds on
 * it, and conversion goes through a quint32. In the dialog, a key press can raise a warning, each
 * text change is validated again and sets the Ok button, and a mode switch rewrites the text in
 * the new notation. Ok stores the value as decimal text in m_result.
 */
#include "toolchain/debug/ui/DebugValueEditorUnit.h"

#include "core/theme/ui/ThemeStyle.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::toolchain::ui {

namespace {

// Compares with ASCII digits because QChar::isDigit also accepts the digits of other scripts.
bool isDecDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(QChar c)
{
    return isDecDigit(c) || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}
bool isBinDigit(QChar c) { return c == u'0' || c == u'1'; }

QString withoutBlanks(const QString &text)
{
    // Removes the space character only; a tab stays in and is refused later as an invalid
    // character.
    QString out = text;
    out.remove(u' ');
    return out;
}

// Digits of `text` grouped by `group` from the left, separated by blanks.
QString grouped(const QString &digits, int group)
{
    QString out;
    for (int i = 0; i < digits.size(); i += group) {
        if (!out.isEmpty())
            out += u' ';
        out += digits.mid(i, group);
    }
    return out;
}

} // namespace

// Decides only whether a key press raises a warning. Backspace and '.' pass in every mode, but
// validateValueText() still refuses text containing a '.'.
bool valueKeyAccepted(TValueMode mode, QChar key)
{
    if (key == u'\b' || key == u'.')
        return true;
    switch (mode) {
    case TValueMode::Decimal:
        return isDecDigit(key);
    case TValueMode::Hexadecimal:
        return key == u' ' || isHexDigit(key);
    case TValueMode::Binary:
        return key == u' ' || isBinDigit(key);
    }
    return false;
}

TValueCheck validateValueText(TValueMode mode, const QString &text)
{
    switch (mode) {
    case TValueMode::Decimal: {
        if (text.isEmpty())
            return {false, OutOfRangeText};
        for (QChar c : text)
            if (!isDecDigit(c))
                return {false, InvalidCharacterText};
        // Leading zeros do not count towards the range.
        QString digits = text;
        // Stops at the last digit, so "000" becomes "0" rather than an empty string.
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove(0, 1);
        // The length test has to come first: toULongLong() returns 0 on overflow, so a 30-digit
        // number would otherwise pass. Ten digits always fit 64 bits, where 4294967295 is accepted
        // and 4294967296 is not.
        if (digits.size() > 10 || digits.toULongLong() > 0xFFFFFFFFull)
            return {false, OutOfRangeText};
        return {true, {}};
    }
    case TValueMode::Hexadecimal:
    case TValueMode::Binary: {
        // Eight hex or 32 binary digits are exactly 32 bits, so the digit count alone limits the
        // range. Blanks are not counted: "FF FF FF FF" has eight digits.
        const int maxDigits = mode == TValueMode::Hexadecimal ? 8 : 32;
        const QString digits = withoutBlanks(text);
        // Length is tested before content, so nine wrong characters report the range, not the
        // character.
        if (digits.isEmpty() || digits.size() > maxDigits)
            return {false, OutOfRangeText};
        for (QChar c : digits)
            if (mode == TValueMode::Hexadecimal ? !isHexDigit(c) : !isBinDigit(c))
                return {false, InvalidCharacterText};
        return {true, {}};
    }
    }
    return {false, OutOfRangeText};
}

// Gives a value only for text that validateValueText() accepts. Hexadecimal "1 F" loses its blank
// and becomes 31.
std::optional<quint32> parseValueText(TValueMode mode, const QString &text)
{
    if (!validateValueText(mode, text).valid)
        return std::nullopt;
    const int base = mode == TValueMode::Decimal ? 10 : mode == TValueMode::Hexadecimal ? 16 : 2;
    bool ok = false;
    const qulonglong value = withoutBlanks(text).toULongLong(&ok, base);
    if (!ok || value > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(value);
}

// The output is valid input for the same mode, which lets the dialog put it back in the field.
// Decimal is left ungrouped because validation refuses blanks there.
QString formatValue(TValueMode mode, quint32 value)
{
    switch (mode) {
    case TValueMode::Decimal:
        return QString::number(value);
    case TValueMode::Hexadecimal:
        // Padding to eight digits makes the groups from the left come out whole: 255 gives "00 00
        // 00 FF".
        return grouped(QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper(), 2);
    case TValueMode::Binary:
        return grouped(QStringLiteral("%1").arg(value, 32, 2, QLatin1Char('0')), 8);
    }
    return {};
}

std::optional<QString> convertValueText(const QString &text, TValueMode from, TValueMode to)
{
    const std::optional<quint32> value = parseValueText(from, text);
    if (!value)
        return std::nullopt;
    return formatValue(to, *value);
}

// The result is decimal in every mode, and empty when the text is invalid. Hexadecimal "1F" gives
// "31", while decimal text is returned as typed, so "007" keeps its zeros.
QString valueResultText(TValueMode mode, const QString &text)
{
    if (mode == TValueMode::Decimal)
        return validateValueText(mode, text).valid ? text : QString();
    const std::optional<quint32> value = parseValueText(mode, text);
    return value ? QString::number(*value) : QString();
}

// --- The dialog -------------------------------------------------------------

TDebugValueEditorForm::TDebugValueEditorForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DebugValueEditorForm"));
    setWindowTitle(QStringLiteral("Value Editor"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(QStringLiteral("Watch value editor"), this);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    layout->addWidget(header);

    auto *group = new QGroupBox(this);
    auto *groupLayout = new QHBoxLayout(group);
    m_modes = new QButtonGroup(this);
    // Makes the check boxes behave like radio buttons, with one mode checked at a time.
    m_modes->setExclusive(true);
    // The order must match the values of TValueMode, because setMode(), modeBox() and
    // modeToggled() cast between mode and index.
    const char *captions[3] = {"Dec", "Hex", "Binary"};
    for (int i = 0; i < 3; ++i) {
        m_boxes[i] = new QCheckBox(QString::fromLatin1(captions[i]), group);
        m_modes->addButton(m_boxes[i], i);
        groupLayout->addWidget(m_boxes[i]);
    }
    // Runs before buttonToggled is connected, so modeToggled() is not called and m_mode must
    // already agree with this box.
    m_boxes[0]->setChecked(true);
    layout->addWidget(group);

    m_value = new QLineEdit(this);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->installEventFilter(this);
    // The longest value, 32 bits in binary, shows whole (a line edit is
    // about 17 characters wide of itself): the field's size for that text,
    // as the line edit works out its own.
    {
        const QFontMetrics metrics = m_value->fontMetrics();
        const QMargins text = m_value->textMargins();
        QStyleOptionFrame option;
        option.initFrom(m_value);
        option.lineWidth = m_value->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_value);
        const QSize content(metrics.horizontalAdvance(QStringLiteral("11111111 11111111 11111111 11111111"))
                                + 2 * 2 /* the line edit's own margin */ + text.left() + text.right() + 1,
                            metrics.height());
        // The style draws its frame (and focus frame) inside what it asks
        // for the contents: a few pixels more than it asks.
        m_value->setMinimumWidth(
            m_value->style()->sizeFromContents(QStyle::CT_LineEdit, &option, content, m_value).width()
            + 2 * option.lineWidth + 4);
    }
    layout->addWidget(m_value);

    m_warning = new QLabel(this);
    QPalette red = m_warning->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_warning->setPalette(red);
    m_warning->setStyleSheet(QStringLiteral("color: red;"));
    layout->addWidget(m_warning);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_ok->setDefault(true);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // Connected last, because the slots use m_value, m_warning and m_ok.
    connect(m_modes, &QButtonGroup::buttonToggled, this, &TDebugValueEditorForm::modeToggled);
    connect(m_value, &QLineEdit::textChanged, this, &TDebugValueEditorForm::textChanged);
    connect(m_ok, &QPushButton::clicked, this, &TDebugValueEditorForm::accepted);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Disables Ok for the empty field; the warning this sets is then cleared, so the dialog opens
    // without one.
    textChanged();
    m_warning->clear();
    core::ApplyTheme(this);
}

void TDebugValueEditorForm::setValueText(const QString &text)
{
    m_value->setText(text);
    // setText() emits nothing when the text is the same, so the check is run directly to refresh
    // the warning and Ok.
    textChanged();
}

QString TDebugValueEditorForm::valueText() const { return m_value->text(); }

// Checking another box runs modeToggled(), which converts text already present: "31" in decimal
// becomes "00 00 00 1F" in hexadecimal. To enter text already in the new notation, set the mode
// first.
void TDebugValueEditorForm::setMode(TValueMode mode) { m_boxes[int(mode)]->setChecked(true); }

QCheckBox *TDebugValueEditorForm::modeBox(TValueMode mode) const { return m_boxes[int(mode)]; }

bool TDebugValueEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_value && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Keys without text, such as the arrows, leave the warning alone.
        if (!typed.isEmpty()) {
            m_warning->clear();
            if (!valueKeyAccepted(m_mode, typed.front()))
                m_warning->setText(InvalidCharacterText);
        }
    }
    // An unaccepted key is not swallowed; it still reaches the line edit, and textChanged() then
    // judges the whole text.
    return QDialog::eventFilter(watched, event);
}

void TDebugValueEditorForm::modeToggled(QAbstractButton *button, bool checked)
{
    // A switch toggles two boxes, one off and one on; only the one turned on counts.
    if (!checked)
        return;
    m_warning->clear();
    m_previousMode = m_mode;
    // Must be set before the setText() below, whose textChanged signal validates in m_mode.
    m_mode = TValueMode(m_modes->id(button));
    const QString text = m_value->text();
    if (!text.isEmpty() && m_previousMode != m_mode) {
        if (const std::optional<QString> converted = convertValueText(text, m_previousMode, m_mode)) {
            m_value->setText(*converted); // validated by textChanged
        } else {
            // Text that cannot be converted, such as decimal 4294967296, stays as typed.
            m_warning->setText(OutOfRangeText);
        }
    }
    // Needed here because no textChanged signal comes when the text stayed the same.
    m_ok->setEnabled(!m_value->text().isEmpty() && validateValueText(m_mode, m_value->text()).valid);
}

void TDebugValueEditorForm::textChanged()
{
    const TValueCheck check = validateValueText(m_mode, m_value->text());
    // A key the filter warned about is also invalid here, so the line
    // keeps its warning; pasted text is warned about the same way.
    m_warning->setText(check.warning);
    m_ok->setEnabled(!m_value->text().isEmpty() && check.valid);
}

void TDebugValueEditorForm::accepted()
{
    // An empty result means invalid text and keeps the dialog open.
    m_result = valueResultText(m_mode, m_value->text());
    if (m_result.isEmpty())
        return;
    accept();
}

} // namespace velmora::toolchain::ui
