/*
 * Turns Pascal text into tokens while following its compiler directives. next() is the way in: it
 * hands out queued macro tokens first, then asks readActiveToken(), which drops what readToken()
 * finds in switched-off conditional blocks. Comments are skipped inside readToken(), reported
 * through a callback, and passed on as directives when a brace or parenthesis comment opens with a
 * dollar sign. Directives change the conditions, switches, symbols and macros that later tokens
 * depend on, so the text has to be read in order.
 */
#include "pascal/PascalLexer.h"

#include <QHash>
#include <QRegularExpression>

namespace velmora::codetools {

namespace {

// Keys are in capitals and 2 to 14 characters long. readToken() looks up no other lengths, so a
// longer word added here would need that limit raised.
const QHash<QString, TokenKind> &reservedWords()
{
    static const QHash<QString, TokenKind> words = {
        {"AND", TokenKind::And}, {"ARRAY", TokenKind::Array}, {"AS", TokenKind::As},
        {"ASM", TokenKind::Asm}, {"BEGIN", TokenKind::Begin}, {"CASE", TokenKind::Case},
        {"CLASS", TokenKind::Class}, {"CONST", TokenKind::Const},
        {"CONSTRUCTOR", TokenKind::Constructor}, {"DESTRUCTOR", TokenKind::Destructor},
        {"DISPINTERFACE", TokenKind::DispInterface}, {"DIV", TokenKind::Div},
        {"DO", TokenKind::Do}, {"DOWNTO", TokenKind::DownTo}, {"ELSE", TokenKind::Else},
        {"END", TokenKind::End}, {"EXCEPT", TokenKind::Except}, {"EXPORTS", TokenKind::Exports},
        {"FILE", TokenKind::File}, {"FINALIZATION", TokenKind::Finalization},
        {"FINALLY", TokenKind::Finally}, {"FOR", TokenKind::For},
        {"FUNCTION", TokenKind::Function}, {"GOTO", TokenKind::Goto}, {"IF", TokenKind::If},
        {"IMPLEMENTATION", TokenKind::Implementation}, {"IN", TokenKind::In},
        {"INHERITED", TokenKind::Inherited}, {"INITIALIZATION", TokenKind::Initialization},
        {"INLINE", TokenKind::Inline}, {"INTERFACE", TokenKind::Interface},
        {"IS", TokenKind::Is}, {"LABEL", TokenKind::Label}, {"LIBRARY", TokenKind::Library},
        {"MOD", TokenKind::Mod}, {"NIL", TokenKind::Nil}, {"NOT", TokenKind::Not},
        {"OBJECT", TokenKind::Object}, {"OF", TokenKind::Of}, {"OPERATOR", TokenKind::Operator},
        {"OR", TokenKind::Or}, {"OUT", TokenKind::Out}, {"PACKED", TokenKind::Packed},
        {"PROCEDURE", TokenKind::Procedure}, {"PROGRAM", TokenKind::Program},
        {"PROPERTY", TokenKind::Property}, {"RAISE", TokenKind::Raise},
        {"RECORD", TokenKind::Record}, {"REPEAT", TokenKind::Repeat},
        {"RESOURCESTRING", TokenKind::ResourceString}, {"SET", TokenKind::Set},
        {"SHL", TokenKind::Shl}, {"SHR", TokenKind::Shr}, {"STRING", TokenKind::String_},
        {"THEN", TokenKind::Then}, {"THREADVAR", TokenKind::ThreadVar}, {"TO", TokenKind::To},
        {"TRY", TokenKind::Try}, {"TYPE", TokenKind::Type}, {"UNIT", TokenKind::Unit},
        {"UNTIL", TokenKind::Until}, {"USES", TokenKind::Uses}, {"VAR", TokenKind::Var},
        {"WHILE", TokenKind::While}, {"WITH", TokenKind::With}, {"XOR", TokenKind::Xor},
    };
    return words;
}

bool isIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
    return c.isLetter();
}

bool isIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 128)
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
    return c.isLetterOrNumber();
}

// The text of a one-character token, shared instead of allocated.
QString oneCharText(QChar c)
{
    static const QList<QString> texts = [] {
        QList<QString> list;
        for (char16_t u = 0; u < 128; ++u)
            list << QString(QChar(u));
        return list;
    }();
    return c.unicode() < 128 ? texts.at(c.unicode()) : QString(c);
}

bool isHexDigit(QChar c)
{
    return c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F'));
}

} // namespace

TPascalLexer::TPascalLexer(const QString &text)
{
    setText(text);
}

// Starts a new text but leaves m_defines alone: symbols given through define(), and those an
// earlier text defined, still hold. Comments nest until a MODE or MODESWITCH directive says
// otherwise. A text of 1000 characters may queue 4 * 1000 + 65536 = 69536 macro tokens.
void TPascalLexer::setText(const QString &text)
{
    m_text = text;
    m_pos = 0;
    m_line = 0;
    m_lineStart = 0;
    m_conditions.clear();
    m_switches.clear();
    m_nestedComments = true;
    m_inactiveStart = -1;
    m_macros.clear();
    m_macroLengths.clear();
    m_expansion.clear();
    // Macros may stand for more tokens than the text holds, but not without
    // bound: four tokens per character of the text at most.
    m_expansionBudget = 4 * qint64(text.size()) + 65536;
}

void TPascalLexer::define(const QString &symbol)
{
    // Pascal names ignore case, so symbols are kept in capitals; isDefined() and undefine() fold
    // the same way. A directive without a name gives an empty string, which is dropped.
    const QString s = symbol.trimmed().toUpper();
    if (!s.isEmpty())
        m_defines.insert(s);
}

void TPascalLexer::undefine(const QString &symbol)
{
    m_defines.remove(symbol.trimmed().toUpper());
}

bool TPascalLexer::isDefined(const QString &symbol) const
{
    return m_defines.contains(symbol.trimmed().toUpper());
}

TokenKind TPascalLexer::reservedWord(const QString &upperName)
{
    return reservedWords().value(upperName, TokenKind::Identifier);
}

QString TPascalLexer::kindName(TokenKind kind)
{
    switch (kind) {
    case TokenKind::EndOfText: return QStringLiteral("end of text");
    case TokenKind::Identifier: return QStringLiteral("identifier");
    case TokenKind::Number: return QStringLiteral("number");
    case TokenKind::String: return QStringLiteral("string");
    case TokenKind::SemiColon: return QStringLiteral("';'");
    case TokenKind::Colon: return QStringLiteral("':'");
    case TokenKind::Comma: return QStringLiteral("','");
    case TokenKind::Dot: return QStringLiteral("'.'");
    case TokenKind::Equal: return QStringLiteral("'='");
    case TokenKind::LeftParen: return QStringLiteral("'('");
    case TokenKind::RightParen: return QStringLiteral("')'");
    case TokenKind::LeftBracket: return QStringLiteral("'['");
    case TokenKind::RightBracket: return QStringLiteral("']'");
    case TokenKind::End: return QStringLiteral("'end'");
    default:
        break;
    }
    // The table is searched by value, which serves the reserved words not listed above: Begin
    // gives "'begin'". A kind without a word, such as Plus, ends as "symbol".
    for (auto it = reservedWords().cbegin(); it != reservedWords().cend(); ++it)
        if (it.value() == kind)
            return QLatin1Char('\'') + it.key().toLower() + QLatin1Char('\'');
    return QStringLiteral("symbol");
}

QChar TPascalLexer::peek(int ahead) const
{
    // Past the end this gives a null QChar, which is neither a digit nor a quote, so loops that
    // scan digits stop there without a bounds test.
    const int p = m_pos + ahead;
    return p < m_text.size() ? m_text.at(p) : QChar();
}

void TPascalLexer::advance(int count)
{
    for (int i = 0; i < count && m_pos < m_text.size(); ++i) {
        // Keeps m_line and m_lineStart in step with m_pos. Code that sets m_pos itself has to
        // count line feeds on its own or be sure it passes none.
        if (m_text.at(m_pos) == QLatin1Char('\n')) {
            ++m_line;
            m_lineStart = m_pos + 1;
        }
        ++m_pos;
    }
}

bool TPascalLexer::currentlyActive() const
{
    // The innermost block is enough, because a block opened inside an inactive one is stored as
    // inactive.
    return m_conditions.isEmpty() || m_conditions.last().active;
}

int TPascalLexer::closingOf(const QString &opener, const QString &closer) const
{
    // The index of the closer of the comment opened at the current position
    // (-1 when it is not closed). Where comments nest, an opener before the
    // closer opens a level the closer ends.
    const int size = int(opener.size());
    // The search starts behind the opener, so the star of "(*)" does not also close it. In
    // "{a{b}c}" the closer at 4 only brings depth from 2 back to 1 and the result is 6; without
    // nesting it is 4.
    int close = m_text.indexOf(closer, m_pos + size);
    if (!m_nestedComments)
        return close;
    // The next opener is looked for again only once the search has passed
    // it, so the text is read once whatever the nesting.
    int open = m_text.indexOf(opener, m_pos + size);
    int depth = 1;
    while (close >= 0) {
        if (open >= 0 && open < close) {
            ++depth;
            open = m_text.indexOf(opener, open + size);
            continue;
        }
        if (--depth == 0)
            break;
        close = m_text.indexOf(closer, close + int(closer.size()));
    }
    return close;
}

void TPascalLexer::readBraceComment()
{
    const int start = m_pos;
    const int firstLine = m_line;
    const int close = closingOf(QStringLiteral("{"), QStringLiteral("}"));
    const int end = close < 0 ? m_text.size() : close + 1;
    advance(end - m_pos);
    const QString text = m_text.mid(start, end - start);
    // The last line is the line of the closing brace.
    int lastLine = m_line;
    // Only an unclosed comment can end with a line feed; m_line has then moved on to a line the
    // comment does not reach.
    if (end > start && m_text.at(end - 1) == QLatin1Char('\n'))
        --lastLine;
    // Comments in switched-off text are reported too, since readToken() skips them before its
    // caller asks whether the text is active.
    if (onComment)
        onComment(text, firstLine, lastLine);
    // Strips the marks: "{$R+}" has 5 characters, and 5 - 3 = 2 from index 2 give "R+"; unclosed,
    // "{$R+" gives 4 - 2 = 2 and the same body.
    if (text.startsWith(QLatin1String("{$")))
        directive(text.mid(2, text.endsWith(QLatin1Char('}')) ? text.size() - 3 : text.size() - 2), start);
}

void TPascalLexer::readParenComment()
{
    const int start = m_pos;
    const int firstLine = m_line;
    const int close = closingOf(QStringLiteral("(*"), QStringLiteral("*)"));
    const int end = close < 0 ? m_text.size() : close + 2;
    advance(end - m_pos);
    const QString text = m_text.mid(start, end - start);
    if (onComment)
        onComment(text, firstLine, m_line);
    // Three characters open and two close here, so "(*$R+*)" leaves 7 - 5 = 2 characters, "R+".
    if (text.startsWith(QLatin1String("(*$")))
        directive(text.mid(3, text.endsWith(QLatin1String("*)")) ? text.size() - 5 : text.size() - 3), start);
}

// A directive that began at start and ends at the current position.
void TPascalLexer::directive(const QString &body, int start)
{
    // An inactive stretch runs from the end of the directive that switches the text off to the
    // start of the one that switches it on. With X undefined, "{$IFDEF X}abc{$ENDIF}" reports 10
    // to 13. An ELSEIF that stays inactive leaves the stretch open.
    const bool wasActive = currentlyActive();
    handleDirective(body);
    const bool active = currentlyActive();
    if (wasActive && !active) {
        m_inactiveStart = m_pos;
    } else if (!wasActive && active && m_inactiveStart >= 0) {
        if (onInactive)
            onInactive(m_inactiveStart, start);
        m_inactiveStart = -1;
    }
}

void TPascalLexer::readLineComment()
{
    int end = m_text.indexOf(QLatin1Char('\n'), m_pos);
    if (end < 0)
        end = m_text.size();
    // Drops the slashes and a carriage return, whereas brace and parenthesis comments are reported
    // with their marks. The text is never taken for a directive.
    QString text = m_text.mid(m_pos + 2, end - m_pos - 2);
    if (text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    const int line = m_line;
    m_pos = end; // the line feed itself is skipped as white space
    if (onComment)
        onComment(text, line, line);
}

namespace {
// The letter of a local switch written in its long form.
QChar longSwitchLetter(const QString &upperName)
{
    static const QHash<QString, QChar> names = {
        {QStringLiteral("ASSERTIONS"), QLatin1Char('C')},  {QStringLiteral("BOOLEVAL"), QLatin1Char('B')},
        {QStringLiteral("IOCHECKS"), QLatin1Char('I')},    {QStringLiteral("LONGSTRINGS"), QLatin1Char('H')},
        {QStringLiteral("OVERFLOWCHECKS"), QLatin1Char('Q')}, {QStringLiteral("RANGECHECKS"), QLatin1Char('R')},
        {QStringLiteral("STACKCHECKING"), QLatin1Char('S')}, {QStringLiteral("TYPEDADDRESS"), QLatin1Char('T')},
        {QStringLiteral("TYPEINFO"), QLatin1Char('M')},    {QStringLiteral("EXTENDEDSYNTAX"), QLatin1Char('X')},
    };
    return names.value(upperName);
}
} // namespace

bool TPascalLexer::evaluateCondition(const QString &kind, const QString &argument) const
{
    const QString arg = argument.trimmed();
    // The first word, without a regular expression (a unit holds thousands
    // of these directives).
    int wordEnd = 0;
    while (wordEnd < arg.size() && !arg.at(wordEnd).isSpace())
        ++wordEnd;
    const QString firstWord = arg.left(wordEnd);
    if (kind == QLatin1String("IFDEF"))
        return isDefined(firstWord);
    if (kind == QLatin1String("IFNDEF"))
        return !isDefined(firstWord);
    if (kind == QLatin1String("IFOPT")) {
        // "{$IFOPT R+}": true only for a switch the text set that way.
        if (arg.size() < 2 || !arg.at(0).isLetter() || (arg.at(1) != QLatin1Char('+') && arg.at(1) != QLatin1Char('-')))
            return false;
        // A switch that no directive has set is not in the table, so both R+ and R- are false for
        // it.
        const auto it = m_switches.constFind(arg.at(0).toUpper());
        return it != m_switches.constEnd() && *it == (arg.at(1) == QLatin1Char('+'));
    }
    // {$IF ...} / {$ELSEIF ...}: DEFINED(X), NOT, AND, OR; anything else is false.
    static const QRegularExpression token(
        QStringLiteral("\\s*(DEFINED\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\)|NOT|AND|OR|\\(|\\)|\\S+)"),
        QRegularExpression::CaseInsensitiveOption);
    auto it = token.globalMatch(arg);
    // Evaluate left to right with NOT binding tightest, then AND, then OR.
    bool result = false;
    bool haveResult = false;
    QString pendingOp;
    bool negate = false;
    // Each word either sets up the next operand or is one. With only A defined, "DEFINED(A) AND
    // NOT DEFINED(B)" gives true, keeps AND, sets negate, turns B's false into true and ends as
    // true.
    while (it.hasNext()) {
        const auto m = it.next();
        const QString word = m.captured(1).toUpper();
        bool value;
        if (word == QLatin1String("NOT")) {
            negate = !negate;
            continue;
        }
        if (word == QLatin1String("AND") || word == QLatin1String("OR")) {
            pendingOp = word;
            continue;
        }
        if (word.startsWith(QLatin1String("DEFINED")))
            value = isDefined(m.captured(2));
        else if (word == QLatin1String("(") || word == QLatin1String(")"))
            continue;
        else
            value = false;
        if (negate)
            value = !value;
        negate = false;
        if (!haveResult)
            result = value;
        else if (pendingOp == QLatin1String("AND"))
            result = result && value;
        else
            result = result || value;
        haveResult = true;
        pendingOp.clear();
    }
    // Without a single operand, as in an empty {$IF}, the condition is false.
    return haveResult && result;
}

void TPascalLexer::handleDirective(const QString &body)
{
    // Splits the body at the end of its first word: "R+" gives the name R and the argument "+",
    // "IFDEF X" the name IFDEF and the argument " X".
    const QString trimmed = body.trimmed();
    int nameEnd = 0;
    while (nameEnd < trimmed.size() && isIdentChar(trimmed.at(nameEnd)))
        ++nameEnd;
    const QString name = trimmed.left(nameEnd).toUpper();
    const QString argument = trimmed.mid(nameEnd);

    if (name == QLatin1String("IFDEF") || name == QLatin1String("IFNDEF")
        || name == QLatin1String("IF") || name == QLatin1String("IFOPT")) {
        // Conditional directives are followed even in inactive text; otherwise the ENDIF of a
        // skipped inner block would close the outer one. There the condition is not evaluated, and
        // the new block is inactive whatever it says.
        const bool parent = currentlyActive();
        const bool value = parent && evaluateCondition(name, argument);
        m_conditions.append({value, parent, value});
    } else if (name == QLatin1String("ELSEIF")) {
        if (m_conditions.isEmpty())
            return;
        // taken remembers that a branch of this block was chosen. With A undefined and B defined,
        // "{$IFDEF A}" leaves it false, "{$ELSEIF DEFINED(B)}" becomes active and sets it, and an
        // ELSE after that stays inactive.
        Condition &c = m_conditions.last();
        const bool value = c.parentActive && !c.taken && evaluateCondition(QStringLiteral("IF"), argument);
        c.active = value;
        c.taken = c.taken || value;
    } else if (name == QLatin1String("ELSE")) {
        if (m_conditions.isEmpty())
            return;
        Condition &c = m_conditions.last();
        c.active = c.parentActive && !c.taken;
        c.taken = true;
    } else if (name == QLatin1String("ENDIF") || name == QLatin1String("IFEND")) {
        // Removing the entry brings back the state of the enclosing block; an ENDIF without a
        // block is ignored.
        if (!m_conditions.isEmpty())
            m_conditions.removeLast();
    } else if (!currentlyActive()) {
        // The directives below change switches, symbols and macros, which switched-off text must
        // not do.
        return;
    } else if (name.size() == 1 && (argument.startsWith(QLatin1Char('+')) || argument.startsWith(QLatin1Char('-')))) {
        // Local switches: "{$R+}", "{$R+,Q+,S-}".
        for (const QString &item : trimmed.split(QLatin1Char(','))) {
            const QString sw = item.trimmed();
            if (sw.size() >= 2 && sw.at(0).isLetter() && (sw.at(1) == QLatin1Char('+') || sw.at(1) == QLatin1Char('-')))
                m_switches.insert(sw.at(0).toUpper(), sw.at(1) == QLatin1Char('+'));
        }
    } else if (const QChar letter = longSwitchLetter(name); !letter.isNull()) {
        // The long forms: "{$RANGECHECKS ON}".
        const QString value = argument.trimmed().toUpper();
        if (value == QLatin1String("ON") || value == QLatin1String("+"))
            m_switches.insert(letter, true);
        else if (value == QLatin1String("OFF") || value == QLatin1String("-"))
            m_switches.insert(letter, false);
    } else if (name == QLatin1String("MODE")) {
        // Comments nest in the modes of Free Pascal's own dialect only.
        const QString mode = argument.trimmed().toUpper();
        // After {$MODE DELPHI}, then, the first '}' ends a comment, whatever was opened inside it.
        m_nestedComments = mode.startsWith(QLatin1String("FPC")) || mode.startsWith(QLatin1String("OBJFPC"));
    } else if (name == QLatin1String("MODESWITCH")) {
        const QString sw = argument.trimmed().toUpper();
        if (sw.startsWith(QLatin1String("NESTEDCOMMENTS")))
            m_nestedComments = !sw.endsWith(QLatin1Char('-')) && !sw.endsWith(QLatin1String("OFF"));
    } else if (name == QLatin1String("DEFINE")) {
        // "{$define NAME}" or a macro "{$define NAME := text}"
        const QString rest = argument.trimmed();
        const int assign = rest.indexOf(QLatin1String(":="));
        if (assign > 0) {
            const QString macro = rest.left(assign).trimmed();
            // A macro is a defined symbol as well, so {$IFDEF} sees it.
            define(macro);
            m_macros.insert(macro.toUpper(), rest.mid(assign + 2));
            // One bit for each name length in use lets next() rule names out without a look-up.
            // NAME has 4 characters, so the array must hold 5 bits before bit 4 can be set.
            if (macro.size() >= m_macroLengths.size())
                m_macroLengths.resize(int(macro.size()) + 1);
            m_macroLengths.setBit(int(macro.size()));
        } else {
            define(rest.section(QLatin1Char(' '), 0, 0));
        }
    } else if (name == QLatin1String("UNDEF")) {
        const QString macro = argument.trimmed().section(QLatin1Char(' '), 0, 0);
        undefine(macro);
        // The length bit stays set, as another macro may have the same length; a stale bit costs
        // one look-up.
        m_macros.remove(macro.toUpper());
    }
}

PascalToken TPascalLexer::next()
{
    for (;;) {
        // Queued tokens go out as they are: the inner lexer has expanded them already, and a name
        // queued because a limit was reached must not be tried again. The loop is there for macros
        // that give no tokens, after which reading goes on.
        if (!m_expansion.isEmpty())
            return m_expansion.takeFirst();
        PascalToken t = readActiveToken();
        if (t.kind != TokenKind::Identifier || m_macros.isEmpty())
            return t;
        // Most names are no macro: the length decides before the look-up.
        const int length = int(t.text.size());
        if (length >= int(m_macroLengths.size()) || !m_macroLengths.testBit(length))
            return t;
        const auto macro = m_macros.constFind(t.text.toUpper());
        if (macro == m_macros.constEnd())
            return t;
        expandMacro(t, *macro);
    }
}

PascalToken TPascalLexer::readActiveToken()
{
    for (;;) {
        // Switched-off text is still split into tokens: the directive that ends it is found on the
        // way, and one written inside a string is not mistaken for it.
        PascalToken t = readToken();
        // Text switched off to the very end has no directive to close its stretch, so it is
        // reported here, once.
        if (t.kind == TokenKind::EndOfText && m_inactiveStart >= 0) {
            if (onInactive)
                onInactive(m_inactiveStart, int(m_text.size()));
            m_inactiveStart = -1;
        }
        // The end of text is returned even from an inactive block, or the loop would never finish.
        if (t.kind == TokenKind::EndOfText || currentlyActive())
            return t;
    }
}

void TPascalLexer::expandMacro(const PascalToken &name, const QString &body)
{
    // The macro's tokens stand where its name stood; a macro used inside its
    // own text (or nested too deep) stays a plain name.
    if (m_expansionDepth > 16 || m_expansionBudget <= 0) {
        m_expansion.append(name);
        return;
    }
    // The constructor resets the reading state, so the surroundings are copied in after it. The
    // inner conditions stay empty, which means active, as the name came from active text.
    TPascalLexer inner(body);
    inner.m_defines = m_defines;
    inner.m_switches = m_switches;
    inner.m_nestedComments = m_nestedComments;
    inner.m_macros = m_macros;
    inner.m_macroLengths = m_macroLengths;
    // The macro is unknown within its own text: "A := A + 1" queues A, + and 1. With A standing
    // for B and B for A, each level removes one more name, so that ends as well.
    inner.m_macros.remove(name.text.toUpper());
    inner.m_expansionDepth = m_expansionDepth + 1;
    inner.m_expansionBudget = m_expansionBudget;
    for (PascalToken t = inner.next(); t.kind != TokenKind::EndOfText && m_expansionBudget > 0; t = inner.next()) {
        // All tokens get the place of the macro's name, so their text need not be what the source
        // holds at offset.
        t.line = name.line;
        t.column = name.column;
        t.offset = name.offset;
        m_expansion.append(t);
        --m_expansionBudget;
    }
}

PascalToken TPascalLexer::readToken()
{
    // Skip white space and comments.
    for (;;) {
        const QChar *data = m_text.constData();
        const int size = int(m_text.size());
        while (m_pos < size && data[m_pos].unicode() <= 32) {
            if (data[m_pos] == QLatin1Char('\n')) {
                ++m_line;
                m_lineStart = m_pos + 1;
            }
            ++m_pos;
        }
        const QChar c = peek();
        if (c == QLatin1Char('{')) {
            readBraceComment();
        } else if (c == QLatin1Char('(') && peek(1) == QLatin1Char('*')) {
            readParenComment();
        } else if (c == QLatin1Char('/') && peek(1) == QLatin1Char('/')) {
            readLineComment();
        } else {
            break;
        }
    }

    PascalToken t;
    t.line = m_line;
    t.column = m_pos - m_lineStart;
    t.offset = m_pos;
    if (m_pos >= m_text.size()) {
        t.kind = TokenKind::EndOfText;
        return t;
    }

    const QChar c = peek();
    const int start = m_pos;
    // To be called once m_pos stands behind the token, as the text is what lies between start and
    // m_pos.
    auto finish = [&](TokenKind kind) {
        t.kind = kind;
        t.text = m_pos - start == 1 ? oneCharText(m_text.at(start)) : m_text.mid(start, m_pos - start);
        return t;
    };

    if (isIdentStart(c) || (c == QLatin1Char('&') && isIdentStart(peek(1)))) {
        // An '&' lets a reserved word serve as a name: "&begin" is an Identifier, and its text
        // keeps the '&'.
        const bool escaped = c == QLatin1Char('&');
        // An identifier holds no line break.
        const QChar *data = m_text.constData();
        const int size = int(m_text.size());
        ++m_pos;
        while (m_pos < size && isIdentChar(data[m_pos]))
            ++m_pos;
        t.kind = TokenKind::Identifier;
        t.text = m_text.mid(start, m_pos - start);
        // Reserved words are short ASCII words: look them up in capitals
        // without making a new string for each identifier.
        const int length = m_pos - start;
        if (!escaped && length >= 2 && length <= 14) {
            // m_upper is reused from name to name. Subtracting 32 turns 'b' (98) into 'B' (66); a
            // character outside ASCII rules out a reserved word.
            m_upper.resize(length);
            QChar *upper = m_upper.data();
            bool ascii = true;
            for (int i = 0; i < length; ++i) {
                const char16_t u = data[start + i].unicode();
                ascii = ascii && u < 128;
                upper[i] = QChar(u >= 'a' && u <= 'z' ? char16_t(u - 32) : u);
            }
            if (ascii)
                t.kind = reservedWord(m_upper);
        }
        return t;
    }
    if (c.isDigit() || (c == QLatin1Char('$') && isHexDigit(peek(1)))
        || (c == QLatin1Char('%') && (peek(1) == QLatin1Char('0') || peek(1) == QLatin1Char('1')))
        || (c == QLatin1Char('&') && peek(1).isDigit())) {
        // The prefixes mark hexadecimal "$1F", binary "%101" and octal "&17"; an '&' before a
        // letter was taken as a name above.
        if (c == QLatin1Char('$')) {
            advance();
            while (isHexDigit(peek()))
                advance();
        } else if (c == QLatin1Char('%') || c == QLatin1Char('&')) {
            advance();
            while (peek().isDigit())
                advance();
        } else {
            while (peek().isDigit())
                advance();
            // The digit after the dot is required, so in "1..5" the number ends at 1 and ".." is
            // left for the next token.
            if (peek() == QLatin1Char('.') && peek(1).isDigit()) {
                advance();
                while (peek().isDigit())
                    advance();
            }
            if ((peek() == QLatin1Char('e') || peek() == QLatin1Char('E'))
                && (peek(1).isDigit()
                    || ((peek(1) == QLatin1Char('+') || peek(1) == QLatin1Char('-')) && peek(2).isDigit()))) {
                // Takes the 'e' and the character after it, a sign or the first digit; an 'e'
                // without digits is left to start a name.
                advance(2);
                while (peek().isDigit())
                    advance();
            }
        }
        return finish(TokenKind::Number);
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
        // A string: quoted parts and #nn character codes, written together.
        for (;;) {
            if (peek() == QLatin1Char('\'')) {
                advance();
                for (;;) {
                    if (m_pos >= m_text.size() || peek() == QLatin1Char('\n'))
                        break; // unterminated: ends at the line end
                    if (peek() == QLatin1Char('\'')) {
                        advance();
                        // Two quotes in a row stand for one inside the string, so 'It''s' does not
                        // end in the middle. The token keeps the text as written, quotes included.
                        if (peek() == QLatin1Char('\'')) {
                            advance();
                            continue;
                        }
                        break;
                    }
                    advance();
                }
            } else if (peek() == QLatin1Char('#')
                       && (peek(1).isDigit() || (peek(1) == QLatin1Char('$') && isHexDigit(peek(2))))) {
                advance();
                if (peek() == QLatin1Char('$')) {
                    advance();
                    while (isHexDigit(peek()))
                        advance();
                } else {
                    while (peek().isDigit())
                        advance();
                }
            } else {
                break;
            }
        }
        // A '#' without a code behind it matched nothing; one character must be consumed, or the
        // next call would find the same place again and again.
        if (m_pos == start) {
            advance();
            return finish(TokenKind::Unknown);
        }
        return finish(TokenKind::String);
    }

    // Read before advance(), so n is the character behind c. The pairs "//" and "(*" never arrive
    // here, as comments were skipped above.
    const QChar n = peek(1);
    advance();
    switch (c.unicode()) {
    case '+': if (n == QLatin1Char('=')) { advance(); return finish(TokenKind::PlusAssign); } return finish(TokenKind::Plus);
    case '-': if (n == QLatin1Char('=')) { advance(); return finish(TokenKind::MinusAssign); } return finish(TokenKind::Minus);
    case '*': if (n == QLatin1Char('=')) { advance(); return finish(TokenKind::StarAssign); } return finish(TokenKind::Star);
    case '/': if (n == QLatin1Char('=')) { advance(); return finish(TokenKind::SlashAssign); } return finish(TokenKind::Slash);
    case '=': return finish(TokenKind::Equal);
    case '<':
        if (n == QLatin1Char('=')) { advance(); return finish(TokenKind::LessEqual); }
        if (n == QLatin1Char('>')) { advance(); return finish(TokenKind::NotEqual); }
        return finish(TokenKind::Less);
    case '>': if (n == QLatin1Char('=')) { advance(); return finish(TokenKind::GreaterEqual); } return finish(TokenKind::Greater);
    case ':': if (n == QLatin1Char('=')) { advance(); return finish(TokenKind::Assign); } return finish(TokenKind::Colon);
    case ';': return finish(TokenKind::SemiColon);
    case ',': return finish(TokenKind::Comma);
    case '.':
        if (n == QLatin1Char('.')) { advance(); return finish(TokenKind::DotDot); }
        // The pairs "(." and ".)" are Pascal's other spelling of '[' and ']', so both give the
        // same kinds.
        if (n == QLatin1Char(')')) { advance(); return finish(TokenKind::RightBracket); }
        return finish(TokenKind::Dot);
    case '(':
        if (n == QLatin1Char('.')) { advance(); return finish(TokenKind::LeftBracket); }
        return finish(TokenKind::LeftParen);
    case ')': return finish(TokenKind::RightParen);
    case '[': return finish(TokenKind::LeftBracket);
    case ']': return finish(TokenKind::RightBracket);
    case '^': return finish(TokenKind::Caret);
    case '@': return finish(TokenKind::At);
    // One character has been consumed here too, so reading goes on past a sign that has no kind of
    // its own.
    default: return finish(TokenKind::Unknown);
    }
}

} // namespace velmora::codetools
