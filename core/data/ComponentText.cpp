/*
 * Turns component text into a tree and feeds the tree to binders. Lexer cuts the text into tokens
 * and counts lines; Parser reads them by recursive descent and builds TComponentObject values;
 * bindComponentObject() then walks the tree and hands names, properties and children to an
 * IComponentBinder. TPropertyBinder is a binder driven by a table of setters that write straight
 * into the caller's variables. Binding works on a finished tree, so a syntax error touches no
 * target, while a binding error leaves the values set before it in place.
 */
#include "core/data/ComponentText.h"

#include <limits>

namespace velmora::core {

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int MaxDepth = 64;

// One lexical unit; type tells which value field is filled. A default Token is End, which next()
// returns at the end of the text and again on each later call.
struct Token {
    enum Type { End, Ident, Integer, Float, String, Binary, Symbol };
    Type type = End;
    int line = 1;
    QString text;      // Ident, String
    qint64 integer = 0;
    double real = 0;
    QByteArray binary;
    QChar symbol;
};

// Compares plain ASCII ranges; QChar::isLetter() would also accept letters of other alphabets.
bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

bool isIdentChar(QChar c)
{
    const ushort u = c.unicode();
    return isIdentStart(c) || (u >= '0' && u <= '9');
}

// Limited to ASCII, because readString() takes a digit's value as its code minus '0', which would
// be wrong for the other Unicode digits that QChar::isDigit() accepts.
bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The -1 for a character that is no digit serves the reading loops as their end test.
int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

class Lexer
{
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    // The first character decides the kind of token, except that '-' starts a number only when a
    // digit or '$' follows directly: "-5" is a number, while "- 5" is refused as an invalid
    // character.
    Token next()
    {
        skipBlanks();
        Token t;
        // Taken before the token is read, since binary data can span lines and move m_line on.
        t.line = m_line;
        if (m_pos >= m_text.size())
            return t;
        const QChar c = m_text[m_pos];
        if (isIdentStart(c)) {
            const int start = m_pos;
            while (m_pos < m_text.size() && isIdentChar(m_text[m_pos]))
                ++m_pos;
            t.type = Token::Ident;
            t.text = m_text.mid(start, m_pos - start);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('#')) {
            t.type = Token::String;
            t.text = readString();
        } else if (isDigit(c) || c == QLatin1Char('$')
                   || (c == QLatin1Char('-') && m_pos + 1 < m_text.size()
                       && (isDigit(m_text[m_pos + 1]) || m_text[m_pos + 1] == QLatin1Char('$')))) {
            readNumber(t);
        } else if (c == QLatin1Char('{')) {
            t.type = Token::Binary;
            t.binary = readBinary();
        } else if (QStringLiteral("=:[](),<>+.").contains(c)) {
            ++m_pos;
            t.type = Token::Symbol;
            t.symbol = c;
        } else {
            fail(QStringLiteral("invalid character \"%1\"").arg(c));
        }
        return t;
    }

    // Reports the line the lexer has reached; for unterminated binary data that is where the text
    // ran out, not where the brace stands.
    [[noreturn]] void fail(const QString &what) const { throw EComponentTextError(m_line, what); }

private:
    void newLine(int &pos)
    {
        // CR LF, CR and LF each end one line.
        if (m_text[pos] == QLatin1Char('\r') && pos + 1 < m_text.size() && m_text[pos + 1] == QLatin1Char('\n'))
            ++pos;
        ++pos;
        ++m_line;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            // Line ends must be tested first: they also lie below the space character, and the
            // next branch would skip them without counting the line.
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                newLine(m_pos);
            else if (c.unicode() <= ' ')
                ++m_pos;
            else
                break;
        }
    }

    // Reads quoted parts and # codes that touch each other as one string: 'a'#13#10'b' gives a,
    // CR, LF, b. A blank ends the run; parseValue() joins further pieces at a "+".
    QString readString()
    {
        QString s;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('\'')) {
                ++m_pos;
                for (;;) {
                    if (m_pos >= m_text.size() || m_text[m_pos] == QLatin1Char('\r') || m_text[m_pos] == QLatin1Char('\n'))
                        fail(QStringLiteral("unterminated string"));
                    const QChar d = m_text[m_pos++];
                    if (d == QLatin1Char('\'')) {
                        // Two quotes in a row stand for one quote in the text: 'It''s' gives It's.
                        // A single quote closes the part.
                        if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                            s.append(d);
                            ++m_pos;
                            continue;
                        }
                        break;
                    }
                    s.append(d);
                }
            } else if (c == QLatin1Char('#')) {
                ++m_pos;
                qint64 code = 0;
                int digits = 0;
                if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('$')) {
                    ++m_pos;
                    // Reading stops once the code has passed 0xFFFF, so a long row of digits
                    // cannot overflow it, and the range test below still sees a value that is too
                    // large.
                    while (m_pos < m_text.size() && hexValue(m_text[m_pos]) >= 0 && code <= 0xFFFF) {
                        code = code * 16 + hexValue(m_text[m_pos++]);
                        ++digits;
                    }
                } else {
                    while (m_pos < m_text.size() && isDigit(m_text[m_pos]) && code <= 0xFFFF) {
                        code = code * 10 + (m_text[m_pos++].unicode() - '0');
                        ++digits;
                    }
                }
                if (digits == 0)
                    fail(QStringLiteral("character code expected after \"#\""));
                if (code > 0xFFFF)
                    fail(QStringLiteral("character code out of range"));
                // Each code is one UTF-16 unit, so a character beyond 0xFFFF has to be written as
                // two codes, its surrogate pair.
                s.append(QChar(ushort(code)));
            } else {
                break;
            }
        }
        return s;
    }

    // Must be called on a digit, a '$', or a '-' with one of these right after it, as next()
    // ensures; the first characters are read here without a bounds check.
    void readNumber(Token &t)
    {
        const int start = m_pos;
        bool negative = false;
        if (m_text[m_pos] == QLatin1Char('-')) {
            negative = true;
            ++m_pos;
        }
        if (m_text[m_pos] == QLatin1Char('$')) {
            ++m_pos;
            quint64 v = 0;
            int digits = 0;
            while (m_pos < m_text.size() && hexValue(m_text[m_pos]) >= 0) {
                // Sixteen hexadecimal digits fill 64 bits. Leading zeros count towards the limit
                // too.
                if (++digits > 16)
                    fail(QStringLiteral("number out of range"));
                v = v * 16 + quint64(hexValue(m_text[m_pos++]));
            }
            if (digits == 0)
                fail(QStringLiteral("hexadecimal digit expected"));
            t.type = Token::Integer;
            // The digits give a bit pattern, so with the top bit set the result is negative:
            // $FFFFFFFFFFFFFFFF becomes -1.
            t.integer = negative ? -qint64(v) : qint64(v);
            return;
        }
        while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
            ++m_pos;
        bool isFloat = false;
        // A point belongs to the number only when a digit follows: "1.5" is a float, but "1."
        // gives the integer 1 and then the symbol ".".
        if (m_pos + 1 < m_text.size() && m_text[m_pos] == QLatin1Char('.') && isDigit(m_text[m_pos + 1])) {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                ++m_pos;
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == QLatin1Char('e') || m_text[m_pos] == QLatin1Char('E'))) {
            // p looks ahead, and m_pos moves only when the exponent has a digit. "1e5" is a float,
            // while "1ex" gives the integer 1 and then the identifier "ex".
            int p = m_pos + 1;
            if (p < m_text.size() && (m_text[p] == QLatin1Char('+') || m_text[p] == QLatin1Char('-')))
                ++p;
            if (p < m_text.size() && isDigit(m_text[p])) {
                isFloat = true;
                m_pos = p;
                while (m_pos < m_text.size() && isDigit(m_text[m_pos]))
                    ++m_pos;
            }
        }
        const QString number = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (isFloat) {
            t.type = Token::Float;
            t.real = number.toDouble(&ok);
        } else {
            t.type = Token::Integer;
            // The sign is part of the converted text, so -9223372036854775808 is accepted although
            // the same number without its sign does not fit.
            t.integer = number.toLongLong(&ok);
        }
        if (!ok)
            fail(QStringLiteral("number out of range"));
    }

    QByteArray readBinary()
    {
        ++m_pos; // '{'
        QByteArray data;
        // The first digit of a byte waits here until its partner arrives; -1 means none is
        // waiting. For "1B", high becomes 1 and the byte is 1 * 16 + 11 = 27.
        int high = -1;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(QStringLiteral("unterminated binary data"));
            const QChar c = m_text[m_pos];
            if (c == QLatin1Char('}')) {
                ++m_pos;
                break;
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                newLine(m_pos);
                continue;
            }
            ++m_pos;
            // Blanks and line ends may stand anywhere, even between the two digits of a byte,
            // since high is kept across them.
            if (c.unicode() <= ' ')
                continue;
            const int v = hexValue(c);
            if (v < 0)
                fail(QStringLiteral("invalid binary data"));
            if (high < 0) {
                high = v;
            } else {
                data.append(char(high * 16 + v));
                high = -1;
            }
        }
        // An odd number of digits leaves half a byte over.
        if (high >= 0)
            fail(QStringLiteral("invalid binary data"));
        return data;
    }

    // Only a reference: the text must outlive the lexer and any parser built on it.
    const QString &m_text;
    int m_pos = 0;
    int m_line = 1;
};

// Keeps one token of lookahead: m_tok is the first token not yet consumed. Each parse method
// starts with m_tok on its first token and leaves it on the one after its last, so a new method
// must keep to this as well.
class Parser
{
public:
    explicit Parser(const QString &text) : m_lexer(text) { advance(); }

    TComponentObject parseRoot() { return parseObject(0); }

private:
    void advance() { m_tok = m_lexer.next(); }

    // Names the line where the current token starts, which the lexer may already have left behind.
    [[noreturn]] void fail(const QString &what) const { throw EComponentTextError(m_tok.line, what); }

    bool isSymbol(char c) const { return m_tok.type == Token::Symbol && m_tok.symbol == QLatin1Char(c); }

    bool isKeyword(const char *word) const
    {
        return m_tok.type == Token::Ident && m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    bool isObjectKeyword() const { return isKeyword("object") || isKeyword("inherited") || isKeyword("inline"); }

    QString describe() const
    {
        switch (m_tok.type) {
        case Token::End: return QStringLiteral("the end of the text");
        case Token::Ident: return QStringLiteral("\"%1\"").arg(m_tok.text);
        case Token::Symbol: return QStringLiteral("\"%1\"").arg(m_tok.symbol);
        case Token::String: return QStringLiteral("a string");
        case Token::Binary: return QStringLiteral("binary data");
        default: return QStringLiteral("a number");
        }
    }

    [[noreturn]] void expected(const QString &what) const
    {
        // One arg() call fills both places in a single pass, so a "%2" in the text described is
        // left alone.
        fail(QStringLiteral("%1 expected but %2 found").arg(what, describe()));
    }

    void checkDepth(int depth) const
    {
        // Objects and values share this count because both recurse. The root object has depth 0;
        // depth 64 still passes and 65 is refused.
        if (depth > MaxDepth)
            fail(QStringLiteral("nesting too deep"));
    }

    QString parseIdent()
    {
        if (m_tok.type != Token::Ident)
            expected(QStringLiteral("identifier"));
        const QString s = m_tok.text;
        advance();
        return s;
    }

    QString parseDottedName()
    {
        QString name = parseIdent();
        while (isSymbol('.')) {
            advance();
            name += QLatin1Char('.') + parseIdent();
        }
        return name;
    }

    void skipOrder()
    {
        // An optional "[n]" after a header or an "item".
        if (!isSymbol('['))
            return;
        advance();
        // The number is only checked for being an integer and then dropped; it does not change the
        // order of anything.
        if (m_tok.type != Token::Integer)
            expected(QStringLiteral("integer"));
        advance();
        if (!isSymbol(']'))
            expected(QStringLiteral("\"]\""));
        advance();
    }

    TComponentObject parseObject(int depth)
    {
        checkDepth(depth);
        TComponentObject obj;
        obj.line = m_tok.line;
        if (!isObjectKeyword())
            expected(QStringLiteral("\"object\""));
        obj.keyword = m_tok.text;
        advance();
        obj.className = parseIdent();
        // The first identifier is the class unless a colon follows: "object Foo: TBar" has the
        // name Foo, while "object TBar" has an empty name.
        if (isSymbol(':')) {
            advance();
            obj.name = obj.className;
            obj.className = parseIdent();
        }
        skipOrder();
        // Properties have to come before nested objects. Once the first child was read, another
        // property ends in the "end" expected error below.
        while (m_tok.type == Token::Ident && !isKeyword("end") && !isObjectKeyword())
            obj.properties.push_back(parseProperty(depth));
        while (isObjectKeyword())
            obj.children.push_back(parseObject(depth + 1));
        if (!isKeyword("end"))
            expected(QStringLiteral("\"end\""));
        advance();
        return obj;
    }

    TComponentProperty parseProperty(int depth)
    {
        TComponentProperty p;
        p.line = m_tok.line;
        p.name = parseDottedName();
        if (!isSymbol('='))
            expected(QStringLiteral("\"=\""));
        advance();
        // A value lies one level below its owner, so a property of the root object has its value
        // at depth 1.
        p.value = parseValue(depth + 1);
        return p;
    }

    TComponentValue parseValue(int depth)
    {
        checkDepth(depth);
        TComponentValue v;
        v.line = m_tok.line;
        switch (m_tok.type) {
        case Token::Integer:
            v.kind = TComponentValue::Kind::Integer;
            v.integer = m_tok.integer;
            advance();
            return v;
        case Token::Float:
            v.kind = TComponentValue::Kind::Float;
            v.real = m_tok.real;
            advance();
            return v;
        case Token::String:
            v.kind = TComponentValue::Kind::String;
            v.text = m_tok.text;
            advance();
            // Each "+" must be followed by another string token; it may stand at the end of a
            // line, which is how a long string is continued.
            while (isSymbol('+')) {
                advance();
                if (m_tok.type != Token::String)
                    expected(QStringLiteral("string"));
                v.text += m_tok.text;
                advance();
            }
            return v;
        case Token::Ident:
            // A block keyword here means the value was left out.
            if (isKeyword("end") || isObjectKeyword())
                expected(QStringLiteral("value"));
            v.kind = TComponentValue::Kind::Identifier;
            v.text = parseDottedName();
            return v;
        case Token::Binary:
            v.kind = TComponentValue::Kind::Binary;
            v.binary = m_tok.binary;
            advance();
            return v;
        case Token::Symbol:
            break;
        case Token::End:
            // Does not return, so only a symbol reaches the tests below.
            expected(QStringLiteral("value"));
        }
        if (isSymbol('[')) {
            v.kind = TComponentValue::Kind::Set;
            advance();
            // "[]" is an empty set. After a comma another identifier is required, so "[fsBold,]"
            // is refused.
            if (!isSymbol(']')) {
                for (;;) {
                    v.set.append(parseIdent());
                    if (isSymbol(']'))
                        break;
                    if (!isSymbol(','))
                        expected(QStringLiteral("\",\" or \"]\""));
                    advance();
                }
            }
            advance();
            return v;
        }
        if (isSymbol('(')) {
            v.kind = TComponentValue::Kind::List;
            advance();
            // Elements follow each other without commas. At the end of the text parseValue()
            // raises, which keeps an unclosed list from looping forever.
            while (!isSymbol(')'))
                v.list.push_back(parseValue(depth + 1));
            advance();
            return v;
        }
        if (isSymbol('<')) {
            v.kind = TComponentValue::Kind::Collection;
            advance();
            while (!isSymbol('>')) {
                if (!isKeyword("item"))
                    expected(QStringLiteral("\"item\""));
                TComponentItem item;
                item.line = m_tok.line;
                advance();
                skipOrder();
                while (!isKeyword("end")) {
                    // Also ends the loop when the text stops inside an item. Nested object blocks
                    // are not handled apart here: their keyword would be read as a property name.
                    if (m_tok.type != Token::Ident)
                        expected(QStringLiteral("\"end\""));
                    // Both this call and parseProperty() add a level, so a collection at depth 1
                    // has the values of its items at depth 3.
                    item.properties.push_back(parseProperty(depth + 1));
                }
                advance();
                v.items.push_back(std::move(item));
            }
            advance();
            return v;
        }
        expected(QStringLiteral("value"));
    }

    Lexer m_lexer;
    Token m_tok;
};

[[noreturn]] void wrongKind(const TComponentValue &v, const char *wanted)
{
    throw EComponentValueError(QStringLiteral("%1 expected but %2 found")
                                   .arg(QLatin1String(wanted), TComponentValue::kindName(v.kind)));
}

// Gives the key form of a property name; entries are stored and looked up through it, which makes
// names match in any case.
QString lower(const QString &s)
{
    return s.toLower();
}

// "Name.Strings = (...)" for a string list property.
class StringsBinder : public IComponentBinder
{
public:
    explicit StringsBinder(QStringList &target) : m_target(target) {}
    bool setProperty(const QString &name, const TComponentValue &value) override
    {
        if (name.compare(QLatin1String("Strings"), Qt::CaseInsensitive) != 0)
            return false;
        m_target = value.toStringList();
        return true;
    }

private:
    // The caller's list, not a copy; it must live as long as this binder is used.
    QStringList &m_target;
};

} // namespace

// The line is filled in first because arg() scans its result again on the next call: a "%1" inside
// what, which can quote the text being read, is then no longer replaced.
EComponentTextError::EComponentTextError(int line, const QString &what)
    : EVelmoraException(QStringLiteral("Error in component text at line %1: %2.").arg(line).arg(what)),
      m_line(line), m_what(what)
{
}

QString TComponentValue::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Integer: return QStringLiteral("an integer");
    case Kind::Float: return QStringLiteral("a float");
    case Kind::String: return QStringLiteral("a string");
    case Kind::Identifier: return QStringLiteral("an identifier");
    case Kind::Set: return QStringLiteral("a set");
    case Kind::List: return QStringLiteral("a list");
    case Kind::Collection: return QStringLiteral("a collection");
    case Kind::Binary: return QStringLiteral("binary data");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString TComponentValue::toString() const
{
    if (kind != Kind::String)
        wrongKind(*this, "a string");
    return text;
}

qint64 TComponentValue::toInt64() const
{
    if (kind != Kind::Integer)
        wrongKind(*this, "an integer");
    return integer;
}

qint32 TComponentValue::toInt32() const
{
    const qint64 v = toInt64();
    // The test is on the signed value: $FFFFFFFF was read as 4294967295 and is refused, not turned
    // into -1.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw EComponentValueError(QStringLiteral("integer out of range"));
    return qint32(v);
}

double TComponentValue::toDouble() const
{
    // A whole number written without a point, such as "2", is read as Integer, so a floating-point
    // property has to take that kind too.
    if (kind == Kind::Integer)
        return double(integer);
    if (kind != Kind::Float)
        wrongKind(*this, "a number");
    return real;
}

bool TComponentValue::toBool() const
{
    if (kind == Kind::Identifier) {
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Taken both by other kinds of value and by identifiers that are neither word; the integers 0
    // and 1 are not accepted.
    throw EComponentValueError(QStringLiteral("True or False expected"));
}

QString TComponentValue::toIdentifier() const
{
    if (kind != Kind::Identifier)
        wrongKind(*this, "an identifier");
    return text;
}

QStringList TComponentValue::toStringList() const
{
    // A single string outside parentheses is not taken as a list of one. An element that is no
    // string raises from its own toString().
    if (kind != Kind::List)
        wrongKind(*this, "a list of strings");
    QStringList result;
    result.reserve(int(list.size()));
    for (const TComponentValue &item : list)
        result.append(item.toString());
    return result;
}

QStringList TComponentValue::toSet() const
{
    if (kind != Kind::Set)
        wrongKind(*this, "a set");
    return set;
}

QByteArray TComponentValue::toBinary() const
{
    if (kind != Kind::Binary)
        wrongKind(*this, "binary data");
    return binary;
}

const TComponentProperty *TComponentObject::property(const QString &name) const
{
    // Searched from the back so that a repeated property yields its last value, the same one that
    // remains when bindComponentProperties() sets them in order.
    for (auto it = properties.rbegin(); it != properties.rend(); ++it)
        if (it->name.compare(name, Qt::CaseInsensitive) == 0)
            return &*it;
    return nullptr;
}

TComponentObject TComponentTextReader::parse(const QString &text)
{
    Parser parser(text);
    return parser.parseRoot();
}

// Walks a dotted name through sub-binders and sets the value on the last one: for "A.B.C" it asks
// the binder for A, that one for B, and calls setProperty("C") there. Properties are set in the
// order of the text.
void bindComponentProperties(const std::vector<TComponentProperty> &properties, IComponentBinder &binder)
{
    for (const TComponentProperty &p : properties) {
        const QStringList parts = p.name.split(QLatin1Char('.'));
        IComponentBinder *target = &binder;
        // Stops at the first part without a binder; target is then null and the property is
        // reported as unknown.
        for (int i = 0; target && i + 1 < parts.size(); ++i)
            target = target->propertyBinder(parts[i]);
        bool known = false;
        if (target) {
            try {
                known = target->setProperty(parts.last(), p.value);
            } catch (const EConvertError &e) {
                throw EComponentTextError(p.line, QStringLiteral("invalid value for property \"%1\" (%2)")
                                                      .arg(p.name, e.message()));
            }
        }
        if (!known)
            throw EComponentTextError(p.line, QStringLiteral("property \"%1\" does not exist").arg(p.name));
    }
}

// The order is name, properties, children, finished(). A factory called for a child can therefore
// rely on the parent's properties being set, and a child's finished() runs before its parent's.
void bindComponentObject(const TComponentObject &object, IComponentBinder &binder)
{
    binder.setName(object.name);
    bindComponentProperties(object.properties, binder);
    for (const TComponentObject &child : object.children) {
        // The pointer is not deleted here; it stays with whoever created it and must be valid
        // until the recursive call returns.
        IComponentBinder *c = binder.createChild(child.className, child.name);
        if (!c)
            throw EComponentTextError(child.line, QStringLiteral("class \"%1\" not found").arg(child.className));
        bindComponentObject(child, *c);
    }
    binder.finished();
}

TPropertyBinder::TPropertyBinder() = default;
TPropertyBinder::~TPropertyBinder() = default;

// Creates the entry when the name is new. Binding a name again keeps the other half of its entry,
// so one name can have both a setter and a sub-binder.
TPropertyBinder::Entry &TPropertyBinder::entry(const QString &name)
{
    return m_entries[lower(name)];
}

TPropertyBinder &TPropertyBinder::bind(const QString &name, QString &target)
{
    // The setter holds a reference, so target must outlive the use of this binder. The conversion
    // comes before the assignment; when it raises, target keeps its value.
    entry(name).setter = [&target](const TComponentValue &v) { target = v.toString(); };
    return *this;
}

TPropertyBinder &TPropertyBinder::bind(const QString &name, qint32 &target)
{
    entry(name).setter = [&target](const TComponentValue &v) { target = v.toInt32(); };
    return *this;
}

TPropertyBinder &TPropertyBinder::bind(const QString &name, bool &target)
{
    entry(name).setter = [&target](const TComponentValue &v) { target = v.toBool(); };
    return *this;
}

TPropertyBinder &TPropertyBinder::bind(const QString &name, double &target)
{
    entry(name).setter = [&target](const TComponentValue &v) { target = v.toDouble(); };
    return *this;
}

TPropertyBinder &TPropertyBinder::bind(const QString &name, QStringList &target)
{
    Entry &e = entry(name);
    e.setter = [&target](const TComponentValue &v) { target = v.toStringList(); };
    // The list is reachable in two ways: the setter takes "Name = (...)" and this sub-binder takes
    // "Name.Strings = (...)". It lives on the heap, so e.sub stays valid when m_owned grows.
    m_owned.push_back(std::make_unique<StringsBinder>(target));
    e.sub = m_owned.back().get();
    return *this;
}

// Stores the position of the match: with the names "A", "B" and "C", the text "b" gives 1. The
// names are copied into the setter, but target is a reference. When nothing matches, target is
// left as it was.
TPropertyBinder &TPropertyBinder::bindEnum(const QString &name, int &target, const QStringList &names)
{
    entry(name).setter = [&target, names](const TComponentValue &v) {
        const QString id = v.toIdentifier();
        for (int i = 0; i < names.size(); ++i) {
            if (names[i].compare(id, Qt::CaseInsensitive) == 0) {
                target = i;
                return;
            }
        }
        throw EComponentValueError(QStringLiteral("\"%1\" is not one of %2").arg(id, names.join(QLatin1String(", "))));
    };
    return *this;
}

TPropertyBinder &TPropertyBinder::bind(const QString &name, Setter setter)
{
    // Replaces the setter bound earlier under the same name.
    entry(name).setter = std::move(setter);
    return *this;
}

TPropertyBinder &TPropertyBinder::ignore(const QString &name)
{
    // An empty function still counts as a setter, so setProperty() reports the property as known.
    // Dotted names below it stay unknown, as no sub-binder is set.
    entry(name).setter = [](const TComponentValue &) {};
    return *this;
}

TPropertyBinder &TPropertyBinder::bindObject(const QString &name, IComponentBinder &sub)
{
    // Sets no setter, so only dotted names reach the sub-object; a plain "Name = ..." is reported
    // as unknown unless a setter is bound as well.
    entry(name).sub = &sub;
    return *this;
}

TPropertyBinder &TPropertyBinder::bindCollection(const QString &name, ItemFactory addItem)
{
    entry(name).setter = [addItem = std::move(addItem)](const TComponentValue &v) {
        if (v.kind != TComponentValue::Kind::Collection)
            wrongKind(v, "a collection");
        for (const TComponentItem &item : v.items) {
            // Each item is bound completely before addItem runs for the next one. References to an
            // element of a growing vector are thus no longer used when the next insertion moves
            // it. An empty collection calls addItem not once, and nothing here clears earlier
            // items.
            TPropertyBinder itemBinder;
            addItem(itemBinder);
            bindComponentProperties(item.properties, itemBinder);
            itemBinder.finished();
        }
    };
    return *this;
}

TPropertyBinder &TPropertyBinder::onChild(ChildFactory factory)
{
    // There is one factory for all child classes; a second call replaces the first. It returns
    // nullptr for a class it does not know.
    m_childFactory = std::move(factory);
    return *this;
}

TPropertyBinder &TPropertyBinder::bindName(QString &target)
{
    m_name = &target;
    return *this;
}

void TPropertyBinder::setName(const QString &name)
{
    // Without bindName() the name from the header is dropped. An unnamed object sets the target to
    // an empty string.
    if (m_name)
        *m_name = name;
}

bool TPropertyBinder::setProperty(const QString &name, const TComponentValue &value)
{
    auto it = m_entries.find(lower(name));
    // An entry without a setter, as bindObject() alone leaves it, counts as an unknown property
    // here.
    if (it == m_entries.end() || !it->second.setter)
        return false;
    it->second.setter(value);
    return true;
}

IComponentBinder *TPropertyBinder::propertyBinder(const QString &name)
{
    auto it = m_entries.find(lower(name));
    // Uses find(), so asking for an unknown name adds no entry. A known name without a sub-binder
    // gives nullptr too.
    return it == m_entries.end() ? nullptr : it->second.sub;
}

IComponentBinder *TPropertyBinder::createChild(const QString &className, const QString &name)
{
    // Without a factory every nested object is refused, which bindComponentObject() reports as a
    // class not found.
    return m_childFactory ? m_childFactory(className, name) : nullptr;
}

} // namespace velmora::core
