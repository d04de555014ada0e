/*
 * Turns RTF bytes into paragraphs and formatted runs in one forward pass. The main loop splits the
 * input into braces, control words and plain bytes. Braces save and restore the formatting state,
 * control words change it, and bytes go wherever the state's current destination sends them: the
 * document, the font table, the colour table or nowhere. Runs look up fonts and colours by number
 * as text is appended, so a table has to come before the text that uses it. Malformed input raises
 * no error, and a missing end shows only in a flag.
 */
#include "core/viewers/RichTextReader.h"

#include <QHash>
#include <QStringList>
#include <QVector>

#include <algorithm>

namespace velmora::core {

namespace {

// Windows-1252 characters 0x80 to 0x9F (0 where the code page has none).
const char16_t kCp1252High[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                  0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Outside 0x80 to 0x9F the byte value is already the Unicode code point, so 0xE9 becomes U+00E9.
// Inside that range the table decides, and a 0 entry such as the one for 0x81 gives the
// replacement character.
QChar cp1252(uchar c)
{
    if (c >= 0x80 && c < 0xA0)
        return kCp1252High[c - 0x80] ? QChar(kCp1252High[c - 0x80]) : QChar(QChar::ReplacementCharacter);
    return QChar(c);
}

enum class TDestination { Text, Skip, FontTable, ColorTable };

// Everything a group may change and must give back at its end. '{' pushes a copy and '}' restores
// it, so bold set inside a group ends with the group. Whatever has to outlive a group, such as the
// fonts, colours and document, belongs in TReader instead.
struct TState {
    TDestination Destination = TDestination::Text;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Font = -1;
    int HalfPoints = 0;
    int Color = 0;
    int UnicodeSkip = 1;
    TRichTextAlignment Alignment = rtaLeft;
};

// Good for one Read() only: the position, tables and document are never reset.
class TReader
{
public:
    explicit TReader(const QByteArray &bytes) : m_data(bytes) {}

    TRichTextDocument Read()
    {
        // append() and paragraph() write to the last paragraph without checking, so one must exist
        // before the first byte is read.
        m_doc.Paragraphs.append(TRichTextParagraph());
        const int n = int(m_data.size());
        int skipChars = 0; // characters after \uN still to skip
        while (m_pos < n) {
            const char c = m_data.at(m_pos);
            if (c == '{') {
                ++m_pos;
                m_stack.append(m_state);
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                ++m_pos;
                // Must run before the state is popped, because it tests the destination of the
                // group being closed, not that of the group around it.
                endGroup();
                skipChars = 0;
                if (!m_stack.isEmpty())
                    m_state = m_stack.takeLast();
                if (m_stack.isEmpty()) {
                    // The text's outer group closed: what follows is not shown.
                    m_state = TState();
                    // A later group copies this Skip from the state and returns to it, so plain
                    // text after the end stays hidden.
                    m_state.Destination = TDestination::Skip;
                    m_closed = true;
                }
                continue;
            }
            if (c == '\\') {
                ++m_pos;
                controlWord(skipChars);
                m_groupStart = false;
                continue;
            }
            ++m_pos;
            m_groupStart = false;
            if (c == '\r' || c == '\n')
                continue;
            if (skipChars > 0) {
                --skipChars;
                continue;
            }
            character(cp1252(uchar(c)));
        }
        // Input without a single closing brace counts as truncated too, even when it opened no
        // group.
        m_doc.Truncated = !m_stack.isEmpty() || !m_closed;
        // A text's last paragraph mark leaves an empty paragraph behind.
        if (m_doc.Paragraphs.size() > 1 && m_doc.Paragraphs.last().Runs.isEmpty())
            m_doc.Paragraphs.removeLast();
        return m_doc;
    }

private:
    // Stores a font name that its group ends without a ';'. If the ';' did come, character() has
    // already stored and cleared the name, and nothing is inserted here.
    void endGroup()
    {
        if (m_state.Destination == TDestination::FontTable && m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty())
            m_fonts.insert(m_fontEntry, m_fontName.trimmed());
        if (m_state.Destination == TDestination::FontTable)
            m_fontName.clear();
    }

    // Takes one decoded character to the current destination. Control words that produce text use
    // text() instead, which drops it outside the document body, so they cannot add to a font name.
    void character(QChar ch)
    {
        switch (m_state.Destination) {
        case TDestination::Skip:
            return;
        case TDestination::FontTable:
            if (ch == QLatin1Char(';')) {
                if (m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty())
                    m_fonts.insert(m_fontEntry, m_fontName.trimmed());
                m_fontName.clear();
            } else {
                m_fontName.append(ch);
            }
            return;
        case TDestination::ColorTable:
            if (ch == QLatin1Char(';')) {
                // Entries are numbered by their order. "\colortbl;\red255\green0\blue0;" gives -1
                // for entry 0, as no component was named, and 0xFF0000 for entry 1. The -1 keeps
                // "no colour" apart from black, which is 0.
                m_colors.append(m_colorDefined ? (m_red << 16 | m_green << 8 | m_blue) : -1);
                m_red = m_green = m_blue = 0;
                m_colorDefined = false;
            }
            return;
        case TDestination::Text:
            break;
        }
        append(QString(ch));
    }

    // Adds text with the formatting in force. Characters arrive one at a time, so text that
    // matches the last run is joined to it; otherwise each character would become its own run.
    void append(const QString &text)
    {
        TRichTextParagraph &p = m_doc.Paragraphs.last();
        TRichTextRun run;
        run.Bold = m_state.Bold;
        run.Italic = m_state.Italic;
        run.Underline = m_state.Underline;
        // An unknown font number, or the initial -1, finds nothing and leaves the name empty.
        run.FontName = m_fonts.value(m_state.Font);
        run.FontSize = m_state.HalfPoints / 2.0;
        // Index 0, an index outside the table and an entry of -1 all leave the run without a
        // colour of its own.
        if (m_state.Color > 0 && m_state.Color < m_colors.size() && m_colors.at(m_state.Color) >= 0) {
            run.HasColor = true;
            run.Color = quint32(m_colors.at(m_state.Color));
        }
        // The latest text decides, so an alignment word in mid-paragraph applies to the whole
        // paragraph.
        p.Alignment = m_state.Alignment;
        if (!p.Runs.isEmpty()) {
            TRichTextRun &last = p.Runs.last();
            if (last.Bold == run.Bold && last.Italic == run.Italic && last.Underline == run.Underline
                && last.FontName == run.FontName && last.FontSize == run.FontSize && last.HasColor == run.HasColor
                && last.Color == run.Color) {
                last.Text += text;
                return;
            }
        }
        run.Text = text;
        p.Runs.append(run);
    }

    // Ends the current paragraph and starts the next with the same alignment, which lasts until an
    // alignment word or \pard changes it. The old paragraph is set as well, since it may have
    // received no text.
    void paragraph()
    {
        if (m_state.Destination != TDestination::Text)
            return;
        m_doc.Paragraphs.last().Alignment = m_state.Alignment;
        m_doc.Paragraphs.append(TRichTextParagraph());
        m_doc.Paragraphs.last().Alignment = m_state.Alignment;
    }

    void text(const QString &t)
    {
        if (m_state.Destination == TDestination::Text)
            append(t);
    }

    void controlWord(int &skipChars)
    {
        const int n = int(m_data.size());
        if (m_pos >= n)
            return;
        const char first = m_data.at(m_pos);
        if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) {
            ++m_pos;
            switch (first) {
            case '\\':
            case '{':
            case '}':
                if (skipChars > 0)
                    --skipChars;
                else
                    character(QLatin1Char(first));
                break;
            case '\'': {
                bool ok = false;
                const int value = m_pos + 2 <= n ? m_data.mid(m_pos, 2).toInt(&ok, 16) : 0;
                // Both digits are consumed even when they are not valid hex, in which case nothing
                // is shown. The whole escape counts as one skipped character.
                m_pos = std::min(n, m_pos + 2);
                if (skipChars > 0)
                    --skipChars;
                else if (ok)
                    character(cp1252(uchar(value)));
                break;
            }
            case '~':
                text(QString(QChar(0x00A0)));
                break;
            case '_':
                text(QString(QChar(0x2011)));
                break;
            case '*':
                // Only the state changes, so the skipping ends when the enclosing group closes.
                m_state.Destination = TDestination::Skip;
                break;
            case '\r':
            case '\n':
                paragraph();
                break;
            default:
                break;
            }
            return;
        }
        const int start = m_pos;
        while (m_pos < n && ((m_data.at(m_pos) >= 'a' && m_data.at(m_pos) <= 'z')
                             || (m_data.at(m_pos) >= 'A' && m_data.at(m_pos) <= 'Z')))
            ++m_pos;
        const QByteArray word = m_data.mid(start, m_pos - start);
        bool hasParam = false;
        int param = 0;
        const int paramStart = m_pos;
        if (m_pos < n && (m_data.at(m_pos) == '-' || (m_data.at(m_pos) >= '0' && m_data.at(m_pos) <= '9'))) {
            ++m_pos;
            // The number is limited to ten characters, sign included. A lone '-' or a value too
            // large for int fails to convert, and the word is then treated as having no number.
            while (m_pos < n && m_data.at(m_pos) >= '0' && m_data.at(m_pos) <= '9' && m_pos - paramStart < 10)
                ++m_pos;
            bool ok = false;
            param = m_data.mid(paramStart, m_pos - paramStart).toInt(&ok);
            hasParam = ok;
        }
        // One blank after a word is its delimiter and not text; a second blank would be shown.
        if (m_pos < n && m_data.at(m_pos) == ' ')
            ++m_pos;
        apply(word, hasParam, param, skipChars);
    }

    // Carries out one control word. The order matters: words that switch destination and \bin come
    // first, then the two tables take all remaining words, so that \f inside the font table names
    // an entry rather than changing the text's font.
    void apply(const QByteArray &word, bool hasParam, int param, int &skipChars)
    {
        // A switch without a number turns on: \b and \b1 start bold, \b0 ends it.
        const bool on = !hasParam || param != 0;
        if (word == "rtf" || word == "ansi" || word == "deff")
            return;
        if (word == "fonttbl") {
            m_state.Destination = TDestination::FontTable;
            return;
        }
        if (word == "colortbl") {
            m_state.Destination = TDestination::ColorTable;
            // A further colour table replaces the earlier one, so its numbering starts at 0 again.
            m_colors.clear();
            return;
        }
        static const QByteArray skipped[] = {"pict",   "info",       "stylesheet", "header",  "footer",
                                             "headerl", "headerr",   "footerl",    "footerr", "object",
                                             "listtable", "listoverridetable", "fldinst", "themedata",
                                             "colorschememapping", "latentstyles", "datastore", "xmlnstbl",
                                             "rsidtbl", "generator", "filetbl", "revtbl", "footnote"};
        for (const QByteArray &s : skipped)
            if (word == s) {
                m_state.Destination = TDestination::Skip;
                return;
            }
        if (word == "bin") {
            // Binary data inside a skipped group: jump over it.
            if (hasParam && param > 0)
                m_pos = int(std::min<qint64>(m_data.size(), qint64(m_pos) + param));
            return;
        }
        if (m_state.Destination == TDestination::FontTable) {
            if (word == "f" && hasParam) {
                m_fontEntry = param;
                m_fontName.clear();
            }
            return;
        }
        if (m_state.Destination == TDestination::ColorTable) {
            const int v = std::clamp(param, 0, 255);
            if (word == "red")
                m_red = v, m_colorDefined = true;
            else if (word == "green")
                m_green = v, m_colorDefined = true;
            else if (word == "blue")
                m_blue = v, m_colorDefined = true;
            return;
        }
        if (word == "par")
            paragraph();
        else if (word == "line")
            text(QString(QChar::LineSeparator));
        else if (word == "tab")
            text(QStringLiteral("\t"));
        else if (word == "pard")
            m_state.Alignment = rtaLeft;
        else if (word == "plain") {
            // Resets the character formatting only; the alignment is left to \pard.
            m_state.Bold = m_state.Italic = m_state.Underline = false;
            m_state.Font = -1;
            m_state.HalfPoints = 0;
            m_state.Color = 0;
        } else if (word == "b")
            m_state.Bold = on;
        else if (word == "i")
            m_state.Italic = on;
        else if (word == "ul")
            m_state.Underline = on;
        else if (word == "ulnone")
            m_state.Underline = false;
        else if (word == "f" && hasParam)
            m_state.Font = param;
        else if (word == "fs" && hasParam)
            m_state.HalfPoints = std::clamp(param, 0, 3276);
        else if (word == "cf" && hasParam)
            m_state.Color = param;
        else if (word == "ql")
            m_state.Alignment = rtaLeft;
        else if (word == "qc")
            m_state.Alignment = rtaCenter;
        else if (word == "qr")
            m_state.Alignment = rtaRight;
        else if (word == "qj")
            m_state.Alignment = rtaJustify;
        else if (word == "uc" && hasParam)
            m_state.UnicodeSkip = std::clamp(param, 0, 10);
        else if (word == "u" && hasParam) {
            const int code = param < 0 ? param + 65536 : param;
            if (code > 0 && code < 65536)
                text(QString(QChar(char16_t(code))));
            skipChars = m_state.UnicodeSkip;
        } else if (word == "emdash")
            text(QString(QChar(0x2014)));
        else if (word == "endash")
            text(QString(QChar(0x2013)));
        else if (word == "bullet")
            text(QString(QChar(0x2022)));
        else if (word == "lquote")
            text(QString(QChar(0x2018)));
        else if (word == "rquote")
            text(QString(QChar(0x2019)));
        else if (word == "ldblquote")
            text(QString(QChar(0x201C)));
        else if (word == "rdblquote")
            text(QString(QChar(0x201D)));
        // Any other control word is ignored.
    }

    // Only a reference, so the caller's bytes must outlive the reader.
    const QByteArray &m_data;
    int m_pos = 0;
    TRichTextDocument m_doc;
    TState m_state;
    QVector<TState> m_stack;
    bool m_groupStart = false;
    bool m_closed = false;
    QHash<int, QString> m_fonts;
    // Kept outside TState, so the number read from \f still applies if the name follows in another
    // group.
    int m_fontEntry = -1;
    QString m_fontName;
    QVector<int> m_colors;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorDefined = false;
};

} // namespace

QString TRichTextParagraph::PlainText() const
{
    QString text;
    for (const TRichTextRun &run : Runs)
        text += run.Text;
    return text;
}

// Paragraphs are joined by a line feed with none after the last. A \line inside a paragraph
// remains a Unicode line separator.
QString TRichTextDocument::PlainText() const
{
    QStringList lines;
    for (const TRichTextParagraph &p : Paragraphs)
        lines << p.PlainText();
    return lines.join(QLatin1Char('\n'));
}

// Looks at the signature alone, in lower case; input too short to hold it gives false.
bool IsRichText(const QByteArray &bytes)
{
    int i = 0;
    // A byte-order mark or blanks may come first.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() && (bytes.at(i) == ' ' || bytes.at(i) == '\r' || bytes.at(i) == '\n' || bytes.at(i) == '\t'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

TRichTextDocument ReadRichText(const QByteArray &bytes)
{
    return TReader(bytes).Read();
}

} // namespace velmora::core
