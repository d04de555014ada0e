/*
 * Builds words for sh, Tcl and gdb command lines. The shell, Tcl and gdb file words follow a rule
 * for single characters, while a gdb source location has no escapes to fall back on.
 * GdbSourceLocation therefore tries each quote character and replays the lexer through quoteEnd
 * and toplevelChar, taking the first quote that ends exactly behind the name. UnquotableNameText
 * words the message for a refused name.
 */
#include "platform/CommandQuoting.h"

namespace velmora::platform {

namespace {

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// gdb 13's find_toplevel_char (cp-support.c) on `s` from `from`: the index
// of `c` outside quotes and parentheses, -1 when there is none.
qsizetype toplevelChar(const QString &s, qsizetype from, QChar c)
{
    static const QString op = QStringLiteral("operator");
    QChar quoted;
    int depth = 0;
    const qsizetype n = s.size();
    for (qsizetype i = from; i < n; ++i) {
        const QChar ch = s.at(i);
        // A null `quoted` means outside quotes; inside them a backslash hides the next character,
        // so an escaped quote does not close the run.
        if (!quoted.isNull()) {
            if (ch == quoted)
                quoted = QChar();
            else if (ch == u'\\' && i + 1 < n)
                ++i;
        } else if (ch == c && depth == 0) {
            // Tested before the quote branch below, so a searched quote character at depth 0 is
            // found instead of opening a quoted run.
            return i;
        } else if (ch == u'"' || ch == u'\'') {
            quoted = ch;
        } else if (ch == u'(' || ch == u'<') {
            ++depth;
        } else if ((ch == u')' || ch == u'>') && depth > 0) {
            --depth;
        } else if (ch == u'o' && depth == 0 && QStringView(s).mid(i).startsWith(op)) {
            // A C++ operator name: the characters after it are skipped.
            i += op.size();
            if (i < n && s.at(i) == c)
                return i;
            while (i < n && s.at(i).isSpace()) {
                ++i;
                if (i < n && s.at(i) == c)
                    return i;
            }
            if (i >= n)
                break;
            // For operator<< this steps to the second <, which the loop's own ++i then passes, so
            // neither counts as nesting.
            if ((s.at(i) == u'<' || s.at(i) == u'>') && i + 1 < n && s.at(i + 1) == s.at(i)) {
                ++i;
                if (s.at(i) == c)
                    return i;
            }
        }
    }
    return -1;
}

// gdb 13's skip_quote_char (linespec.c): where the linespec lexer ends a
// string that began with `quote`, in the text after that quote.
qsizetype quoteEnd(const QString &s, QChar quote)
{
    qsizetype p = toplevelChar(s, 0, quote);
    qsizetype last = p;
    // A quote directly before a colon ends the string; otherwise the last one found counts. For
    // a"b.c":5 the quote at 1 is passed, and the one at 5 is the end.
    while (p >= 0 && p < s.size() && s.at(p) != u':') {
        p = toplevelChar(s, p, quote);
        if (p >= 0)
            last = p++;
    }
    return last;
}

} // namespace

QString ShellWord(const QString &text)
{
    static const QString plain = QStringLiteral("_./-+,:=@%");
    // An empty text must be quoted, or the shell would see no word at all.
    bool bare = !text.isEmpty();
    for (QChar c : text)
        if (!isAsciiAlnum(c) && !plain.contains(c)) {
            bare = false;
            break;
        }
    if (bare)
        return text;
    QString word = QStringLiteral("'");
    for (QChar c : text) {
        // A single quote cannot stand inside single quotes, so it's becomes 'it'\''s': close,
        // escaped quote, reopen.
        if (c == u'\'')
            word += QStringLiteral("'\\''");
        else
            word += c;
    }
    return word + QLatin1Char('\'');
}

QString TclWord(const QString &text)
{
    static const QString plain = QStringLiteral("_./-+,:=@%^~");
    QString word;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (isAsciiAlnum(c) || plain.contains(c) || u >= 0x80)
            word += c;
        else if (u == '\n')
            word += QStringLiteral("\\n");
        else if (u == '\r')
            word += QStringLiteral("\\r");
        else if (u == '\t')
            word += QStringLiteral("\\t");
        else if (isControl(c))
            word += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else
            word += QLatin1Char('\\') + c;
    }
    // An empty word is an empty pair of braces.
    return word.isEmpty() ? QStringLiteral("{}") : word;
}

bool GdbLineText(const QString &text)
{
    for (QChar c : text)
        if (isControl(c))
            return false;
    return true;
}

bool GdbFileWord(const QString &fileName, QString &word)
{
    word.clear();
    if (fileName.isEmpty() || !GdbLineText(fileName))
        return false;
    word = QStringLiteral("\"");
    for (QChar c : fileName) {
        // The name a"b becomes "a\"b".
        if (c == u'\\' || c == u'"')
            word += QLatin1Char('\\');
        word += c;
    }
    word += QLatin1Char('"');
    return true;
}

bool GdbSourceLocation(const QString &fileName, int line, QString &location)
{
    location.clear();
    if (fileName.isEmpty() || !GdbLineText(fileName) || fileName.back().isSpace())
        return false;
    const QString tail = QLatin1Char(':') + QString::number(line);
    for (QChar quote : {QChar(u'"'), QChar(u'\'')}) {
        // For a.c the double quote ends at 3, the name's size, and is taken. For a":b it ends at
        // 1, before the colon, and the single quote is never reached because the inner double
        // quote stays open, so the name is refused.
        if (quoteEnd(fileName + quote + tail, quote) == fileName.size()) {
            location = quote + fileName + quote + tail;
            return true;
        }
    }
    return false;
}

QString UnquotableNameText(const QString &name, const QString &program)
{
    QString shown = name;
    for (QChar &c : shown)
        if (isControl(c))
            c = u'?';
    // Both arguments go in with one arg() call, so a %2 inside the name stays as it is.
    return QStringLiteral("the name \"%1\" cannot be given to %2.").arg(shown, program);
}

} // namespace velmora::platform
