#pragma once

// The number converter's fields and the ASCII chart's rows, without widgets.
//
// TConverter keeps the decimal, hexadecimal and binary texts of an unsigned
// number of 8, 16 or 32 bits in step. A window feeds it key presses and text
// changes and shows the three texts and their message labels; only the field
// that has the focus converts, the others just take the new texts.
//
// Key filters: an accepted key clears the field's invalid mark, any other sets
// it with "Invalide character.". Only keys that type a character pass the
// filters: editing keys that carry a control character (Delete, Backspace,
// Ctrl+C/V/X, Enter, ...) are no typed characters. The point is refused by
// every field: no field accepts it as a digit, so accepting the key would
// leave the field marked invalid without a message. Every change of a field's
// text (typed, deleted, pasted) decides the mark anew: a text the field can
// hold clears it and converts, any other shows "Invalide character.".
//
// After an out-of-range hexadecimal entry the decimal field shows the value
// typed (when it has at most 8 digits) and the binary field keeps its text:
// the message under the hexadecimal field says that the binary form is stale.
//
// The ASCII chart decodes the codes 128 to 255 as ISO-8859-1, the program's
// one single-byte codec.

#include <QString>
#include <QStringList>

namespace velmora::codetools {

enum class TConverterField { Decimal, Hexa, Binary };

// Whether the key (QChar(8) for backspace) is one the field accepts.
bool ConverterKeyAccepted(TConverterField field, QChar key);
// Hexadecimal digits grouped for the width D (2, 4 or 8 digits): a blank
// after the 2nd digit for D = 4, four pairs for D = 8, nothing for D = 2.
QString GroupHexText(const QString &digits, int width);
// Binary digits grouped for the width D: a blank after the 8th for D = 4,
// four groups of eight for D = 8, nothing for D = 2.
QString GroupBinText(const QString &digits, int width);

class TConverter
{
public:
    static const QString InvalidCharacter; // "Invalide character."
    static const QString OutOfRange;       // "Out of Range !"

    struct Field {
        QString text;
        QString message;
        bool invalid = false;
    };

    // Width in hexadecimal digits: 2, 4 or 8 (8, 16, 32 bits).
    int width() const { return m_width; }
    // Sets the width, then converts the focused field again (none: nothing).
    void setWidth(int width, const TConverterField *focused);

    void keyPressed(TConverterField field, QChar key);
    // The user changed the field's text; `focused` tells whether it has the
    // input focus (only then the others follow).
    void changed(TConverterField field, const QString &text, bool focused);

    const Field &field(TConverterField f) const { return m_fields[int(f)]; }

private:
    Field &at(TConverterField f) { return m_fields[int(f)]; }
    // Puts a text into a field that does not have the focus.
    void put(TConverterField f, const QString &text) { changed(f, text, false); }
    void decimalChanged();
    void hexaChanged();
    void binaryChanged();

    Field m_fields[3];
    int m_width = 8;
};

// ASCII chart: the symbol and the name of a code 0..255.
QString ASCIISymbol(int code);
QString ASCIIName(int code);
// The row's text: decimal | "$" and two hexadecimal digits | binary with a
// blank after the fourth digit | symbol | name.
QString ASCIIRowText(int code);
// The five fields of a row's text (none for the empty row); the symbol may
// be the separator itself (code 124).
QStringList ASCIIRowFields(const QString &row);
// The grid's rows: the 256 codes and one empty row.
QStringList ASCIIChartRows();

enum class TASCIICopyForm { Decimal, Hexa, Binary, Char };
// The text copied for the code; Char only for codes 32 and above.
QString ASCIICopyText(int code, TASCIICopyForm form);
bool ASCIICopyAllowed(int code, TASCIICopyForm form);

} // namespace velmora::codetools
