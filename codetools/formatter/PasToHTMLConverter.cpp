/*
 * Turns Pascal source into an HTML fragment by cutting it into tokens and wrapping them in spans.
 * Convert resets the scan and runs convertAll, which chooses a branch by the first character of a
 * token, moves m_pos over it with take and leaves the collected range to emitToken. emitToken
 * settles the final kind and calls the three virtual writers, which append to the output string.
 * m_inAsm and m_inProperty outlast a token and change how later words are classed. Input and
 * output have to be set before Convert runs, as PascalSourceToHtml does.
 */
#include "codetools/formatter/PasToHTMLConverter.h"

#include <QSet>
#include <algorithm>
#include <new>

namespace velmora::codetools {

namespace {

const QSet<QString> &keywords()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. Entries are upper case, and the words looked up have to be too.
    static const QSet<QString> set = [] {
        const char *words[] = {
            "ABSOLUTE", "ABSTRACT", "AND", "ARRAY", "AS", "ASM", "ASSEMBLER", "AUTOMATED", "BEGIN",
            "CASE", "CDECL", "CLASS", "CONST", "CONSTRUCTOR", "CONTAINS", "DEFAULT", "DEPRECATED",
            "DESTRUCTOR", "DISPID", "DISPINTERFACE", "DIV", "DO", "DOWNTO", "DYNAMIC", "ELSE", "END",
            "EXCEPT", "EXPORT", "EXPORTS", "EXTERNAL", "FAR", "FILE", "FINALIZATION", "FINALLY", "FOR",
            "FORWARD", "FUNCTION", "GOTO", "IF", "IMPLEMENTATION", "IMPLEMENTS", "IN", "INDEX",
            "INHERITED", "INITIALIZATION", "INLINE", "INTERFACE", "IS", "LABEL", "LIBRARY", "LOCAL",
            "MESSAGE", "MOD", "NAME", "NEAR", "NIL", "NODEFAULT", "NOT", "OBJECT", "OF", "ON",
            "OPERATOR", "OR", "OUT", "OVERLOAD", "OVERRIDE", "PACKAGE", "PACKED", "PASCAL", "PLATFORM",
            "PRIVATE", "PROCEDURE", "PROGRAM", "PROPERTY", "PROTECTED", "PUBLIC", "PUBLISHED", "RAISE",
            "READ", "READONLY", "RECORD", "REGISTER", "REINTRODUCE", "REPEAT", "REQUIRES", "RESIDENT",
            "RESOURCESTRING", "SAFECALL", "SEALED", "SET", "SHL", "SHR", "STATIC", "STDCALL", "STORED",
            "STRICT", "STRING", "STRINGRESOURCE", "THEN", "THREADVAR", "TO", "TRY", "TYPE", "UNIT",
            "UNTIL", "USES", "VAR", "VARARGS", "VIRTUAL", "WHILE", "WITH", "WRITE", "WRITEONLY", "XOR"};
        QSet<QString> s;
        for (const char *w : words)
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return set;
}

// Words that count as keywords only while m_inProperty is set; convertAll writes them as
// identifiers elsewhere. They have to be in keywords() as well, since that set is asked first.
const QSet<QString> &propertyDirectives()
{
    static const QSet<QString> set = {
        QStringLiteral("DEFAULT"), QStringLiteral("IMPLEMENTS"), QStringLiteral("INDEX"),
        QStringLiteral("LOCAL"), QStringLiteral("NAME"), QStringLiteral("NODEFAULT"),
        QStringLiteral("READ"), QStringLiteral("READONLY"), QStringLiteral("RESIDENT"),
        QStringLiteral("STORED"), QStringLiteral("STRINGRESOURCE"), QStringLiteral("WRITE"),
        QStringLiteral("WRITEONLY")};
    return set;
}

// Keywords that end property mode. A semicolon does not, so in "read GetItem; default;" the word
// default is still a keyword.
const QSet<QString> &propertyEnders()
{
    static const QSet<QString> set = {
        QStringLiteral("END"), QStringLiteral("FUNCTION"), QStringLiteral("PRIVATE"),
        QStringLiteral("PROCEDURE"), QStringLiteral("PROTECTED"), QStringLiteral("PUBLIC"),
        QStringLiteral("PUBLISHED")};
    return set;
}

bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool isDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= '0' && u <= '9';
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// A character that can continue a symbol run.
bool isSymbolChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 33 || u > 126)
        return false;
    if (isLetter(c) || isDigit(c))
        return false;
    // These characters start branches of their own in convertAll, so a symbol run has to stop in
    // front of them.
    switch (u) {
    case '_': case '"': case '#': case '$': case '\'': case '{': case '}': case '|':
        return false;
    default:
        return true;
    }
}

} // namespace

bool TCnSourceConversion::IsKeyword(const QString &upperWord)
{
    return keywords().contains(upperWord);
}

bool TCnSourceConversion::IsPropertyDirective(const QString &upperWord)
{
    return propertyDirectives().contains(upperWord);
}

void TCnSourceConversion::take(int count)
{
    // Clamped to m_end, so a count larger than what is left cannot move m_pos past the input.
    m_pos = std::min(m_pos + count, m_end);
}

void TCnSourceConversion::emitToken(TokenKind kind)
{
    // An empty range writes nothing, so callers may flush without checking, as where a comment
    // starts with no symbols before it.
    if (m_pos <= m_tokenStart)
        return;
    const QStringView token = QStringView(*m_input).mid(m_tokenStart, m_pos - m_tokenStart);
    m_tokenStart = m_pos;
    // Inside asm, blanks and tkNone characters become assembler text too and so get a span.
    // Keywords keep their kind, which lets the closing end be noticed just below.
    if (m_inAsm && kind != tkComment && kind != tkDirective && kind != tkLineEnd && kind != tkKeyword)
        kind = tkAssembler;
    if (kind == tkKeyword)
        m_inAsm = token.compare(QLatin1String("asm"), Qt::CaseInsensitive) == 0;
    m_kind = kind;
    WriteTokenStart(kind);
    WriteEscaped(token);
    WriteTokenEnd(kind);
}

// A brace or parenthesis-star comment up to and including its closer, one
// token per line; CR (with its LF) is a line end, a lone LF kind none.
void TCnSourceConversion::readBlockComment(const QString &closer, TokenKind kind)
{
    // The caller has already consumed the opener. For "{a", CR, LF, "b}" the loop writes "{a", a
    // line end and "b}". An unclosed comment runs to the end of the input or to a NUL.
    while (m_pos < m_end && !peek().isNull()) {
        const QChar c = peek();
        if (c == QLatin1Char('\r')) {
            emitToken(kind);
            take();
            if (peek() == QLatin1Char('\n'))
                take();
            emitToken(tkLineEnd);
            continue;
        }
        if (c == QLatin1Char('\n')) {
            emitToken(kind);
            take();
            emitToken(tkNone);
            continue;
        }
        if (m_input->mid(m_pos, closer.size()) == closer) {
            take(closer.size());
            break;
        }
        take();
    }
    emitToken(kind);
}

bool TCnSourceConversion::Convert()
{
    if (!m_input || !m_output || m_input->isEmpty())
        return false;
    m_pos = 0;
    m_end = m_input->size();
    try {
        // Reserves room for the markup up front: 1000 input characters ask for 12000 beyond what
        // the output already holds. Text is appended, so earlier output stays.
        m_output->reserve(m_output->size() + m_end * 12);
        convertAll();
    } catch (const std::bad_alloc &) {
        throw ESourceConversionException(
            QStringLiteral("SourceConversion Error : Can not maintain the Token Memory"));
    }
    return true;
}

void TCnSourceConversion::convertAll()
{
    // Reset here so that one object can convert several inputs in turn.
    m_inAsm = false;
    m_inProperty = false;
    m_tokenStart = 0;
    while (m_pos < m_end) {
        const QChar c = peek();
        const char16_t u = c.unicode();
        // A NUL ends the conversion, and the text behind it is not written. peek also returns NUL
        // past the end, which is what stops the inner loops that do not test m_end.
        if (u == 0)
            break;
        startToken();
        if (u <= 32 && u != '\n' && u != '\r') {
            while (m_pos < m_end && peek().unicode() >= 1 && peek().unicode() <= 32
                   && peek() != QLatin1Char('\n') && peek() != QLatin1Char('\r'))
                take();
            emitToken(tkBlanks);
        } else if (u == '\n' || u == '|' || u >= 127) {
            take();
            emitToken(tkNone);
        } else if (u == '\r') {
            take();
            if (peek() == QLatin1Char('\n'))
                take();
            emitToken(tkLineEnd);
        } else if (u == '"') {
            take();
            emitToken(tkIdentifier);
        } else if (u == '#') {
            take();
            while (peek() == QLatin1Char('#') || isDigit(peek()))
                take();
            emitToken(tkString);
        } else if (u == '$') {
            take();
            while (peek() == QLatin1Char('$') || isHexDigit(peek()))
                take();
            emitToken(tkNumber);
        } else if (u == '\'') {
            take();
            while (m_pos < m_end) {
                const QChar d = peek();
                // An unclosed string stops before the line break, so the break still becomes a
                // token of its own.
                if (d.isNull() || d == QLatin1Char('\r') || d == QLatin1Char('\n'))
                    break;
                take();
                // A doubled quote closes one token and opens the next: 'it''s' is written as 'it'
                // and 's', both of kind tkString.
                if (d == QLatin1Char('\''))
                    break;
            }
            emitToken(tkString);
        } else if (isDigit(c)) {
            while (isDigit(peek()) || peek() == QLatin1Char('.') || peek() == QLatin1Char('E')
                   || peek() == QLatin1Char('e'))
                take();
            emitToken(tkNumber);
        } else if (isLetter(c) || u == '_') {
            while (isLetter(peek()) || isDigit(peek()) || peek() == QLatin1Char('_'))
                take();
            // Keywords are at most 14 letters long.
            const int length = m_pos - m_tokenStart;
            TokenKind kind = tkIdentifier;
            QString upper;
            // Longer words skip the lookup, which also keeps the copy within buffer. A longer
            // keyword would need the limit and the buffer raised together.
            if (length <= 14) {
                char16_t buffer[14];
                for (int i = 0; i < length; ++i) {
                    const char16_t u = m_input->at(m_tokenStart + i).unicode();
                    buffer[i] = (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
                }
                upper = QString(reinterpret_cast<const QChar *>(buffer), length);
            }
            if (!upper.isEmpty() && IsKeyword(upper)) {
                if (upper == QLatin1String("PROPERTY"))
                    m_inProperty = true;
                else if (propertyEnders().contains(upper))
                    m_inProperty = false;
                // In "property Size: Integer read FSize" the word read is a keyword, while a
                // variable named Index outside a property stays an identifier.
                kind = (IsPropertyDirective(upper) && !m_inProperty) ? tkIdentifier : tkKeyword;
            }
            emitToken(kind);
        } else if (u == '{') {
            const TokenKind kind = peek(1) == QLatin1Char('$') ? tkDirective : tkComment;
            take();
            readBlockComment(QStringLiteral("}"), kind);
        } else if (u == '}') {
            // A closing brace outside any comment stands alone.
            take();
            emitToken(tkSymbol);
        } else {
            // A symbol run, cut short where a comment starts.
            while (isSymbolChar(peek())) {
                // The opener is left unread so that the symbols before it form their own token:
                // ":=(*x*)" gives := first and then the comment.
                if (peek() == QLatin1Char('(') && peek(1) == QLatin1Char('*'))
                    break;
                if (peek() == QLatin1Char('/') && peek(1) == QLatin1Char('/'))
                    break;
                take();
            }
            emitToken(tkSymbol);
            if (peek() == QLatin1Char('(') && peek(1) == QLatin1Char('*')) {
                // Both characters are consumed first, so the star of "(*)" cannot also serve as
                // the start of the closer.
                take(2);
                readBlockComment(QStringLiteral("*)"), tkComment);
            } else if (peek() == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
                while (m_pos < m_end && !peek().isNull() && peek() != QLatin1Char('\r'))
                    take();
                emitToken(tkComment);
            }
        }
    }
}

void TCnSourceToHtmlConversion::WriteTokenStart(TokenKind kind)
{
    switch (kind) {
    case tkLineEnd:
    case tkBlanks:
    case tkNone:
        return;
    default: {
        // Indexed by the number of the kind, so the order has to follow TokenKind. Entries 2, 7
        // and 10 only hold their places, since those kinds returned above.
        static const QString openers[] = {
            QStringLiteral("<span class=\"u0\">"), QStringLiteral("<span class=\"u1\">"),
            QStringLiteral("<span class=\"u2\">"), QStringLiteral("<span class=\"u3\">"),
            QStringLiteral("<span class=\"u4\">"), QStringLiteral("<span class=\"u5\">"),
            QStringLiteral("<span class=\"u6\">"), QStringLiteral("<span class=\"u7\">"),
            QStringLiteral("<span class=\"u8\">"), QStringLiteral("<span class=\"u9\">"),
            QStringLiteral("<span class=\"u10\">")};
        Write(openers[int(kind)]);
    }
    }
}

void TCnSourceToHtmlConversion::WriteTokenEnd(TokenKind kind)
{
    switch (kind) {
    case tkLineEnd:
        // WriteEscaped has already copied the CR and LF, so the break element follows them.
        Write(QStringLiteral("<br>"));
        return;
    case tkBlanks:
    case tkNone:
        return;
    default:
        Write(QStringLiteral("</span>"));
    }
}

void TCnSourceToHtmlConversion::WriteEscaped(QStringView text)
{
    QString &out = output();
    bool plain = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u <= 32 || u == '&' || u == '<' || u == '>') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text;
        return;
    }
    // A tab gives two non-breaking spaces, a space or other control character one. CR and LF are
    // copied as they are, which keeps the lines of the HTML in step with the source.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\t')
            out += QLatin1String("&nbsp;&nbsp;");
        else if (u >= 1 && u <= 32 && u != '\n' && u != '\r')
            out += QLatin1String("&nbsp;");
        else if (u == '&')
            out += QLatin1String("&amp;");
        else if (u == '<')
            out += QLatin1String("&lt;");
        else if (u == '>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
}

// The conversion holds pointers to source and output, which need to live only until Convert
// returns. An empty source gives an empty string, and ESourceConversionException passes through to
// the caller.
QString PascalSourceToHtml(const QString &source)
{
    QString output;
    TCnSourceToHtmlConversion conversion;
    conversion.SetInput(&source);
    conversion.SetOutput(&output);
    conversion.Convert();
    return output;
}

} // namespace velmora::codetools
