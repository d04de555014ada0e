/*
 * Keeps a decimal, a hexadecimal and a binary text in step, and builds the rows and copy texts of
 * an ASCII chart. A text change enters through changed, which stores and checks it and, for the
 * focused field, runs the conversion that writes the other two with put. The width counts
 * hexadecimal digits, four bits each, and sets both padding and limits. The chart functions keep
 * no state; row texts are joined with "|" and taken apart again by ASCIIRowFields.
 */
#include "codetools/terminals/ConverterUtils.h"

#include "core/data/TovalekUtils.h"

namespace velmora::codetools {

const QString TConverter::InvalidCharacter = QStringLiteral("Invalide character.");
const QString TConverter::OutOfRange = QStringLiteral("Out of Range !");

namespace {

bool isHexDigit(QChar c)
{
    // Compared by code, so digits of other scripts, which QChar would also call digits, are
    // refused.
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool allOf(const QString &text, bool (*ok)(QChar))
{
    // An empty text passes; changed deals with it separately.
    for (QChar c : text)
        if (!ok(c))
            return false;
    return true;
}

bool isDecimalDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isBinaryDigit(QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('1'); }

QString grouped(const QString &digits, int groupSize)
{
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // Groups are counted from the left, so they line up only when the text is padded to full
        // groups: "12345678" by 2 gives "12 34 56 78".
        if (i > 0 && i % groupSize == 0)
            out += QLatin1Char(' ');
        out += digits.at(i);
    }
    return out;
}

QString hexDigits(quint64 value, int width)
{
    // Pads but does not cut: a value too large for the width comes back longer, and decimalChanged
    // detects overflow by that.
    return QString::number(value, 16).toUpper().rightJustified(width, QLatin1Char('0'));
}

} // namespace

bool ConverterKeyAccepted(TConverterField field, QChar key)
{
    // Backspace arrives as a character and is accepted in each field.
    if (key == QChar(8))
        return true;
    switch (field) {
    case TConverterField::Decimal: return isDecimalDigit(key);
    case TConverterField::Hexa: return key == QLatin1Char(' ') || isHexDigit(key);
    case TConverterField::Binary: return key == QLatin1Char(' ') || isBinaryDigit(key);
    }
    return false;
}

QString GroupHexText(const QString &digits, int width)
{
    // Width 2 is a single byte and needs no gap; at width 4, "1A2B" becomes "1A 2B".
    return width == 2 ? digits : grouped(digits, 2);
}

QString GroupBinText(const QString &digits, int width)
{
    return width == 2 ? digits : grouped(digits, 8);
}

void TConverter::setWidth(int width, const TConverterField *focused)
{
    m_width = width;
    // Runs the focused field's text through the conversion again, since the new width changes the
    // limits and padding. Without a focused field just the width is stored.
    if (focused)
        changed(*focused, field(*focused).text, true);
}

void TConverter::keyPressed(TConverterField f, QChar key)
{
    // An editing key, not a typed character: the text change decides.
    if (key.unicode() < 0x20 || key.unicode() == 0x7F)
        return;
    Field &x = at(f);
    if (ConverterKeyAccepted(f, key)) {
        x.invalid = false;
    } else {
        x.invalid = true;
        x.message = InvalidCharacter;
    }
}

void TConverter::changed(TConverterField f, const QString &text, bool focused)
{
    Field &x = at(f);
    x.text = text;
    // Spaces are grouping in the hexadecimal and binary fields; a decimal text keeps them and so
    // fails the digit check.
    const QString plain = f == TConverterField::Decimal ? text : core::RemoveSpaces(text);
    const bool valid = allOf(plain, f == TConverterField::Decimal ? isDecimalDigit
                                    : f == TConverterField::Hexa  ? isHexDigit
                                                                  : isBinaryDigit);
    x.invalid = !valid;
    if (x.invalid) {
        x.message = InvalidCharacter;
        return;
    }
    x.message.clear();
    // An unfocused field is stored and checked but converts nothing, so a text written by a
    // conversion need not start one back. An empty text leaves the other two fields as they were.
    if (plain.isEmpty() || !focused)
        return;
    switch (f) {
    case TConverterField::Decimal: decimalChanged(); break;
    case TConverterField::Hexa: hexaChanged(); break;
    case TConverterField::Binary: binaryChanged(); break;
    }
}

void TConverter::decimalChanged()
{
    Field &x = at(TConverterField::Decimal);
    bool ok = false;
    const qint64 value = x.text.toLongLong(&ok);
    const QString hex = ok ? hexDigits(quint64(value), m_width) : QString();
    // At width 2, 255 gives "FF" and fits, while 256 gives "100", one digit too long. ok is false
    // above 9223372036854775807. In both cases the other fields keep their former texts.
    if (!ok || hex.size() > m_width) {
        x.message = OutOfRange;
        return;
    }
    put(TConverterField::Binary, GroupBinText(core::IntToBin(quint64(value), 4 * m_width), m_width));
    put(TConverterField::Hexa, GroupHexText(hex, m_width));
}

void TConverter::hexaChanged()
{
    const QString digits = core::RemoveSpaces(at(TConverterField::Hexa).text);
    // More than 8 digits would not fit the 32-bit value below; leading zeros count here.
    if (digits.size() > 8) {
        at(TConverterField::Hexa).message = OutOfRange;
        return;
    }
    const quint32 value = core::HexToInt(digits);
    put(TConverterField::Decimal, QString::number(value));
    // Measured on the value, so leading zeros are free: at width 2 "00FF" passes. "1FF" is out of
    // range, with 511 already written to the decimal field and the binary one left alone.
    if (QString::number(value, 16).size() > m_width) {
        at(TConverterField::Hexa).message = OutOfRange;
        return;
    }
    put(TConverterField::Binary, GroupBinText(core::IntToBin(value, 4 * m_width), m_width));
}

void TConverter::binaryChanged()
{
    const QString digits = core::RemoveSpaces(at(TConverterField::Binary).text);
    // Counts the digits typed, leading zeros included: at width 2 a ninth digit is out of range.
    if (digits.size() > 4 * m_width) {
        at(TConverterField::Binary).message = OutOfRange;
        return;
    }
    const quint64 value = core::BinToInt(digits, 4 * m_width);
    put(TConverterField::Decimal, QString::number(value));
    put(TConverterField::Hexa, GroupHexText(hexDigits(value, m_width), m_width));
}

// --- ASCII chart -------------------------------------------------------------

namespace {

struct ControlName {
    const char *symbol;
    const char *name;
};

// Indexed directly by character code, 0 to 32, so the order and number of entries must stay as
// they are.
const ControlName kControls[33] = {
    {"NUL", "Null"},
    {"SOH", "Start of header"},
    {"STX", "Start of text"},
    {"ETX", "End of text"},
    {"EOT", "End of transmission"},
    {"ENQ", "Enquiry"},
    {"ACK", "Acknowledge"},
    {"BEL", "Bell"},
    {"BS", "Backspace"},
    {"HT", "Horizontal Tab"},
    {"LF", "Line feed"},
    {"VT", "Vertical Tab"},
    {"FF", "Form feed"},
    {"CR", "Carriage Return"},
    {"SO", "Shift out"},
    {"SI", "Shift in"},
    {"DLE", "Data link escape"},
    {"DC1", "Device control 1"},
    {"DC2", "Device control 2"},
    {"DC3", "Device control 3"},
    {"DC4", "Device control 4"},
    {"NAK", "Negative acknowledge"},
    {"SYN", "Synchronous idle"},
    {"ETB", "End of transmission block"},
    {"CAN", "Cancel"},
    {"EM", "End of medium"},
    {"SUB", "Substitute"},
    {"ESC", "Escape"},
    {"FS", "File separator"},
    {"GS", "Group separator"},
    {"RS", "Record separator"},
    {"US", "Unit separator"},
    {"SP", "Space"},
};

QString binaryOfCode(int code)
{
    // The low 8 bits in two groups of four: 65 gives "0100 0001".
    const QString bits = core::IntToBin(quint64(code & 0xFF), 8);
    return bits.left(4) + QLatin1Char(' ') + bits.mid(4);
}

} // namespace

QString ASCIISymbol(int code)
{
    if (code >= 0 && code <= 32)
        return QLatin1String(kControls[code].symbol);
    if (code == 127)
        return QStringLiteral("DEL");
    return QString(QChar(ushort(code & 0xFF)));
}

QString ASCIIName(int code)
{
    if (code >= 0 && code <= 32)
        return QLatin1String(kControls[code].name);
    if (code == 127)
        return QStringLiteral("Delete");
    return {};
}

QString ASCIIRowText(int code)
{
    // Code 65 gives "65|$41|0100 0001|A|"; the name is empty for printable characters, so their
    // rows end with the separator.
    return QStringList{ASCIICopyText(code, TASCIICopyForm::Decimal), ASCIICopyText(code, TASCIICopyForm::Hexa),
                       binaryOfCode(code), ASCIISymbol(code), ASCIIName(code)}
        .join(QLatin1Char('|'));
}

QStringList ASCIIRowFields(const QString &row)
{
    QStringList fields = row.split(QLatin1Char('|'));
    // Code 124 is the separator itself: its row "124|$7C|0111 1100|||" splits into six parts, and
    // the middle ones are joined back into "|". An empty row would split into one empty field, so
    // it gives an empty list instead.
    if (fields.size() <= 5)
        return row.isEmpty() ? QStringList() : fields;
    // The symbol is everything between the binary form and the name.
    const QString name = fields.takeLast();
    const QStringList head = fields.mid(0, 3);
    return head + QStringList{fields.mid(3).join(QLatin1Char('|')), name};
}

QStringList ASCIIChartRows()
{
    QStringList rows;
    rows.reserve(257);
    for (int code = 0; code < 256; ++code)
        rows << ASCIIRowText(code);
    // One empty row follows the 256 codes, hence the 257 reserved above.
    rows << QString();
    return rows;
}

bool ASCIICopyAllowed(int code, TASCIICopyForm form)
{
    if (code < 0 || code > 255)
        return false;
    // Control codes below 32 cannot be copied as a character but still can in the number forms.
    return form != TASCIICopyForm::Char || code >= 32;
}

QString ASCIICopyText(int code, TASCIICopyForm form)
{
    // No range check here: the decimal form prints the code as given, while the other forms use
    // its low 8 bits.
    switch (form) {
    case TASCIICopyForm::Decimal: return QString::number(code);
    case TASCIICopyForm::Hexa:
        return QLatin1Char('$') + QString::number(code & 0xFF, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    case TASCIICopyForm::Binary: return binaryOfCode(code);
    case TASCIICopyForm::Char: return QString(QChar(ushort(code & 0xFF)));
    }
    return {};
}

} // namespace velmora::codetools
