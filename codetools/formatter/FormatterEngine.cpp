/*
 * Reformats Pascal source in three stages over one linked list of tokens. LoadText or LoadLines
 * splits the source into tokens, with a line-break token ahead of each line and skipped
 * conditional branches kept as plain text. Format then walks the list once with TIndentPass, which
 * keeps a stack of open constructs and sets indents, blanks, letter case and line breaks, and
 * afterwards wraps long lines using notes the pass left on the tokens. GetText prints the list.
 * The calls must come in that order, and loading appends, so Clear has to come before a second
 * text.
 */
#include "codetools/formatter/FormatterEngine.h"
#include "pascal/PascalLexer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velmora::codetools {

namespace {

using C = TTokenClass;
using K = TFormatterKind;

// The word must be lower-case ASCII, because keywordClass compares it with a lower-cased copy of
// the source word.
struct KeywordEntry {
    const char *word;
    TTokenClass cls;
};

// Sorted for binary search.
const KeywordEntry kKeywords[] = {
    {"absolute", C::Absolute}, {"abstract", C::Directive}, {"and", C::OperatorWord},
    {"array", C::Reserved}, {"as", C::OperatorWord}, {"asm", C::Asm},
    {"assembler", C::Directive}, {"automated", C::Visibility}, {"begin", C::Begin},
    {"case", C::Case}, {"cdecl", C::Directive}, {"class", C::Class}, {"const", C::Section},
    {"constructor", C::Routine}, {"contains", C::Uses}, {"default", C::Default},
    {"destructor", C::Routine}, {"dispid", C::Directive}, {"dispinterface", C::Interface},
    {"div", C::OperatorWord}, {"do", C::Do}, {"downto", C::OperatorWord},
    {"dynamic", C::Directive}, {"else", C::Else}, {"end", C::End}, {"except", C::Handler},
    {"export", C::Directive}, {"exports", C::Uses}, {"external", C::External},
    {"far", C::Directive}, {"file", C::Reserved}, {"finalization", C::UnitPart},
    {"finally", C::Handler}, {"for", C::Loop}, {"forward", C::External},
    {"function", C::Routine}, {"goto", C::Reserved}, {"if", C::If},
    {"implementation", C::Implementation}, {"implements", C::Directive}, {"in", C::OperatorWord},
    {"index", C::Directive}, {"inherited", C::Reserved}, {"initialization", C::UnitPart},
    {"inline", C::Inline}, {"interface", C::Interface}, {"is", C::OperatorWord},
    {"label", C::Section}, {"library", C::Heading}, {"message", C::Directive},
    {"mod", C::OperatorWord}, {"name", C::Directive}, {"near", C::Directive}, {"nil", C::Reserved},
    {"nodefault", C::Directive}, {"not", C::OperatorWord}, {"object", C::Class}, {"of", C::Of},
    {"on", C::On}, {"or", C::OperatorWord}, {"out", C::Reserved}, {"overload", C::Directive},
    {"override", C::Directive}, {"packed", C::Reserved}, {"pascal", C::Directive},
    {"private", C::Visibility}, {"procedure", C::Routine}, {"program", C::Heading},
    {"property", C::Routine}, {"protected", C::Visibility}, {"public", C::Visibility},
    {"published", C::Visibility}, {"raise", C::Reserved}, {"read", C::Directive},
    {"readonly", C::Directive}, {"record", C::Record}, {"register", C::Directive},
    {"reintroduce", C::Directive}, {"repeat", C::Repeat}, {"requires", C::Uses},
    {"resident", C::Directive}, {"resourcestring", C::Section}, {"safecall", C::Directive},
    {"set", C::Reserved}, {"shl", C::OperatorWord}, {"shr", C::OperatorWord},
    {"stdcall", C::Directive}, {"stored", C::Directive}, {"string", C::Reserved},
    {"then", C::Then}, {"threadvar", C::Section}, {"to", C::OperatorWord}, {"try", C::Try},
    {"type", C::Type}, {"unit", C::Heading}, {"until", C::Until}, {"uses", C::Uses},
    {"var", C::Section}, {"virtual", C::Directive}, {"while", C::Loop}, {"with", C::Loop},
    {"write", C::Directive}, {"writeonly", C::Directive}, {"xor", C::OperatorWord},
};
// Catches an entry added or lost by accident. It does not check the order, which the binary search
// depends on.
static_assert(sizeof(kKeywords) / sizeof(kKeywords[0]) == 104, "keyword table");

// Finds the class of a word without regard to letter case; a word missing from the table is an
// identifier.
TTokenClass keywordClass(const QString &word)
{
    // The longest keywords, such as "implementation" and "resourcestring", have 14 letters, so a
    // longer word needs no search.
    if (word.size() > 14)
        return C::Identifier;
    const QByteArray lower = word.toLower().toLatin1();
    const auto *begin = std::begin(kKeywords);
    const auto *end = std::end(kKeywords);
    // strcmp orders by byte value, so the table has to be sorted the same way. The result is the
    // first entry not below the word, which may be a different word, hence the equality test that
    // follows.
    const auto *it = std::lower_bound(begin, end, lower, [](const KeywordEntry &e, const QByteArray &w) {
        return std::strcmp(e.word, w.constData()) < 0;
    });
    if (it != end && lower == it->word)
        return it->cls;
    return C::Identifier;
}

bool isKeywordClass(TTokenClass cls)
{
    // Relies on the declaration order of TTokenClass: a class placed between Reserved and Absolute
    // counts as a keyword, and spacing() then prints its tokens in lower case.
    return cls >= C::Reserved && cls <= C::Absolute;
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// "#", "$", "^", digits and letters: the character codes after a string.
bool isCodeChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('$') || c == QLatin1Char('^') || isDigit(c)
        || isAsciiLetter(c);
}

bool isWordDelimiter(QChar c)
{
    static const char delimiters[] = "+-*/=<>[].,():;{}@^ '\t";
    const char16_t u = c.unicode();
    // strchr also finds the terminating zero, so a null character is ruled out first. The limit of
    // 128 keeps the cast to char from folding a wider character onto a delimiter; non-ASCII
    // characters therefore belong to words.
    return u < 128 && u != 0 && std::strchr(delimiters, char(u)) != nullptr;
}

// Expects the one or two characters that readToken has already recognized as an operator; an empty
// string would fail at op.at(0).
TTokenClass operatorClass(const QString &op)
{
    if (op.size() == 2) {
        if (op == QLatin1String(":="))
            return C::Assignment;
        if (op == QLatin1String(".."))
            return C::Range;
        if (op == QLatin1String("(."))
            return C::OpenBracket;
        if (op == QLatin1String(".)"))
            return C::CloseBracket;
        if (op == QLatin1String("**") || op == QLatin1String("<<") || op == QLatin1String(">>"))
            return C::Multiplying; // power and the shifts
        if (op == QLatin1String("@@"))
            return C::Identifier; // the address of a procedural variable
        // ":=" was handled above, and "<=" and ">=" are excluded here, so that they reach the
        // comparison below.
        if (op.at(1) == QLatin1Char('=') && op.at(0) != QLatin1Char('<') && op.at(0) != QLatin1Char('>'))
            return C::Assignment; // += -= *= /=
        return C::Comparison; // <= >= <> ><
    }
    switch (op.at(0).unicode()) {
    case ':': return C::Colon;
    case ';': return C::Semicolon;
    case ',': return C::Comma;
    case '.': return C::Dot;
    case '(': return C::OpenParen;
    case ')': return C::CloseParen;
    case '[': return C::OpenBracket;
    case ']': return C::CloseBracket;
    case '*': case '/': return C::Multiplying;
    case '-': return C::Minus;
    case '+': return C::Plus;
    case '<': case '>': return C::Comparison;
    case '=': return C::Equals;
    default: return C::Identifier; // "@", "^", a stray "}"
    }
}

bool isCommentKind(K kind)
{
    // Skipped branches count as comments too, so the indentation pass looks past them when it
    // searches for a neighbouring token.
    return kind == K::OpenBraceComment || kind == K::OpenParenComment || kind == K::Comment
        || kind == K::OpenCommentOut || kind == K::CommentOut || kind == K::InactiveText;
}

TTokenClass classFor(K kind, const QString &text)
{
    switch (kind) {
    case K::Word:
        return keywordClass(text);
    case K::Operator:
        return operatorClass(text);
    case K::Directive: {
        // Eight characters are enough for the longest prefix tested, "{$ifndef". Since only
        // prefixes are compared, "{$elseif" is also classed as ConditionalElse.
        const QString lower = text.left(8).toLower();
        if (lower.startsWith(QLatin1String("{$ifdef")) || lower.startsWith(QLatin1String("{$ifndef")))
            return C::ConditionalStart;
        if (lower.startsWith(QLatin1String("{$else")))
            return C::ConditionalElse;
        if (lower.startsWith(QLatin1String("{$endif")))
            return C::ConditionalEnd;
        return C::Identifier;
    }
    default:
        return isCommentKind(kind) ? C::Comment : C::Identifier;
    }
}

int indexOfCaseless(const QString &line, const QString &what, int from)
{
    return line.indexOf(what, from, Qt::CaseInsensitive);
}

} // namespace

// ---------------------------------------------------------------------------

QString TExpression::outputText() const
{
    // The case is applied only when printing and text keeps the source spelling. FirstUpper turns
    // "bEGIN" into "Begin".
    switch (caseMode) {
    case TCaseMode::Lower: return text.toLower();
    case TCaseMode::Upper: return text.toUpper();
    case TCaseMode::FirstUpper: return text.left(1).toUpper() + text.mid(1).toLower();
    case TCaseMode::Unchanged: break;
    }
    return text;
}

// m_store owns the token while the prev and next links give the order. After an insertion or a
// move the two orders differ, so walk the links and not the store.
TPascalWord *TFormatterCollection::append(std::unique_ptr<TPascalWord> word)
{
    TPascalWord *w = word.get();
    m_store.push_back(std::move(word));
    w->prev = m_last;
    w->next = nullptr;
    if (m_last)
        m_last->next = w;
    else
        m_first = w;
    m_last = w;
    ++m_count;
    return w;
}

TPascalWord *TFormatterCollection::insertBefore(TPascalWord *at, std::unique_ptr<TPascalWord> word)
{
    // Without a position the token goes to the end of the list.
    if (!at)
        return append(std::move(word));
    TPascalWord *w = word.get();
    m_store.push_back(std::move(word));
    w->next = at;
    w->prev = at->prev;
    if (at->prev)
        at->prev->next = w;
    else
        m_first = w;
    at->prev = w;
    ++m_count;
    return w;
}

// Takes the token out of the list but leaves it in m_store, so pointers to it stay valid until
// clear(). Its own links become null, so a walk cannot go on from an unlinked token.
void TFormatterCollection::unlink(TPascalWord *w)
{
    if (w->prev)
        w->prev->next = w->next;
    else
        m_first = w->next;
    if (w->next)
        w->next->prev = w->prev;
    else
        m_last = w->prev;
    w->prev = w->next = nullptr;
    --m_count;
}

void TFormatterCollection::moveAfter(TPascalWord *word, TPascalWord *after)
{
    if (word == after)
        return;
    // Unlinking comes first so that after->next is read from the shortened list. With A B C,
    // moving A after C gives B C and then B C A, with A as the last token. The count that unlink
    // lowered is raised again.
    unlink(word);
    ++m_count;
    word->prev = after;
    word->next = after->next;
    if (after->next)
        after->next->prev = word;
    else
        m_last = word;
    after->next = word;
}

// Destroys the tokens, which invalidates pointers to them. Shrinking gives the memory of a large
// text back before a modest amount is reserved for the next one.
void TFormatterCollection::clear()
{
    m_store.clear();
    m_store.shrink_to_fit();
    m_store.reserve(500);
    m_first = m_last = nullptr;
    m_count = 0;
}

// ---------------------------------------------------------------------------
// Tokenizer

const QStringList &TPascalFormatter::CompilerSymbols()
{
    // The symbols a new formatter starts with. They decide which conditional branches are
    // formatted and which are kept as they stand, together with whatever define() adds.
    static const QStringList symbols = {
        QStringLiteral("FPC"),         QStringLiteral("VER3"),        QStringLiteral("VER3_2"),
        QStringLiteral("VER3_2_2"),    QStringLiteral("CPUARM"),      QStringLiteral("CPU32"),
        QStringLiteral("CPUARMV7M"),   QStringLiteral("CPUCORTEXM3"), QStringLiteral("EMBEDDED"),
        QStringLiteral("ENDIAN_LITTLE"), QStringLiteral("FPC_LITTLE_ENDIAN"),
    };
    return symbols;
}

TPascalFormatter::TPascalFormatter()
{
    for (const QString &symbol : CompilerSymbols())
        define(symbol);
}

void TPascalFormatter::define(const QString &symbol)
{
    // Stored in upper case, so different spellings of a symbol are one entry. LoadLines hands the
    // set to the lexer, so a symbol defined after loading has no effect on tokens already made.
    m_defines.insert(symbol.toUpper());
}

// Besides the tokens this resets what the tokenizer carries from line to line: an open comment, an
// asm block and an open "(.". Left in place, an unfinished comment would swallow the start of the
// next text. The defined symbols are kept.
void TPascalFormatter::Clear()
{
    m_tokens.clear();
    m_open = OpenState::None;
    m_asm = false;
    m_asmComment = 0;
    m_parenDot = false;
    m_lastError.clear();
}

void TPascalFormatter::LoadLines(const QStringList &input)
{
    // An empty list is treated as one empty line, so loading produces at least one line-break
    // token.
    QStringList lines = input.isEmpty() ? QStringList(QString()) : input;
    for (QString &line : lines) {
        for (QChar &c : line) {
            const char16_t u = c.unicode();
            // Control characters become blanks one for one, so columns do not shift. This also
            // removes a line feed inside a line, which would otherwise upset the offsets into the
            // joined text below.
            if (u < 32 && u != '\t' && u != 15 && u != 20 && u != 21)
                c = QLatin1Char(' ');
        }
    }
    // The branches the compiler skips, as the lexer of the code tools reads
    // the conditionals: their text is kept as it is.
    const QString text = lines.join(QLatin1Char('\n'));
    // Half-open offset ranges into the joined text. The walk below goes through them once and so
    // needs them in ascending order.
    std::vector<std::pair<int, int>> inactive;
    TPascalLexer lexer(text);
    for (const QString &symbol : m_defines)
        lexer.define(symbol);
    // The lexer runs only for this callback; the tokens it returns are dropped.
    lexer.onInactive = [&inactive](int start, int end) { inactive.emplace_back(start, end); };
    while (lexer.next().kind != TokenKind::EndOfText) {
    }
    std::size_t range = 0;
    int lineStart = 0;
    std::vector<std::pair<int, int>> spans;
    for (const QString &line : lines) {
        const int lineEnd = lineStart + int(line.size());
        spans.clear();
        // Ranges that end before this line are done with for good. One that reaches into later
        // lines stays current, so it can contribute a span to each of them.
        while (range < inactive.size() && inactive[range].second <= lineStart)
            ++range;
        // Cuts the ranges down to columns of this line. With lines "ab", "cd" and "ef" starting at
        // 0, 3 and 6, the range (4, 7) gives (1, 2) on the second line and (0, 1) on the third.
        for (std::size_t r = range; r < inactive.size() && inactive[r].first <= lineEnd; ++r) {
            const int from = std::max(inactive[r].first, lineStart);
            const int to = std::min(inactive[r].second, lineEnd);
            if (from < to || (line.isEmpty() && inactive[r].first <= lineStart))
                spans.emplace_back(from - lineStart, to - lineStart);
        }
        tokenizeLine(line, spans);
        // The extra one is the line feed put in by the join.
        lineStart = lineEnd + 1;
    }
}

// Accepts CR, LF and CR LF as line ends. "a", CR LF, "b", CR gives the lines "a", "b" and an empty
// one; Format later drops the line break that this last line leaves at the end.
void TPascalFormatter::LoadText(const QString &text)
{
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    lines << text.mid(start);
    LoadLines(lines);
}

// The returned pointer is a view only: the collection owns the token.
TExpression *TPascalFormatter::add(TFormatterKind kind, const QString &text)
{
    auto e = std::make_unique<TExpression>(kind, classFor(kind, text), text);
    return static_cast<TExpression *>(m_tokens.append(std::move(e)));
}

// inactive: the column ranges of the line that skipped branches hold, in
// order; an empty line inside such a branch has the range (0, 0).
void TPascalFormatter::tokenizeLine(const QString &line, const std::vector<std::pair<int, int>> &inactive)
{
    // The line break comes before the tokens of its line and carries that line's indentation, so
    // indenting a line means changing the token in front of it.
    auto *lineFeed = static_cast<TLineFeed *>(m_tokens.append(std::make_unique<TLineFeed>(0, 0)));
    int p = 0;
    for (const auto &[from, to] : inactive) {
        // The line is cut at the start of the skipped part, so that no token, such as a string or
        // a comment, can read on into it.
        if (from > p)
            tokenizeActive(line.left(from), p, lineFeed);
        // Kept whole; at the start of a line with its own indentation, which
        // the pass leaves as it is.
        QString text = line.mid(from, to - from);
        if (from > 0) {
            int lead = 0;
            while (lead < text.size() && isBlank(text.at(lead)))
                ++lead;
            text.remove(0, lead);
        }
        int n = text.size();
        while (n > 0 && isBlank(text.at(n - 1)))
            --n;
        text.truncate(n);
        // Blanks before the directive that ends the branch are that line's
        // indentation; a line the branch holds whole stays, empty or not.
        if (!text.isEmpty() || (from == 0 && to == line.size()))
            add(K::InactiveText, text);
        p = to;
    }
    // An empty line without skipped parts is passed on too: inside an open comment it has to
    // produce an empty comment token, or the pass would take it for an ordinary blank line.
    if (inactive.empty() || p < line.size())
        tokenizeActive(line, p, lineFeed);
}

void TPascalFormatter::tokenizeActive(const QString &line, int p, TLineFeed *lineFeed)
{
    const int n = line.size();
    // Only text from column 0 tells the source indentation; what follows a skipped part on the
    // same line does not.
    const bool lineBegins = p == 0;
    if (m_open != OpenState::None) {
        const int blanks = p;
        while (p < n && isBlank(line.at(p)))
            ++p;
        if (lineBegins)
            lineFeed->indent = lineFeed->sourceIndent = p - blanks;
        // A comment left open by an earlier line comes first, and only what follows its end is
        // read as code.
        p = continueOpen(line, p);
        if (p < n && isBlank(line.at(p)))
            ++p;
    }
    while (p < n) {
        if (isBlank(line.at(p))) {
            int q = p;
            while (q < n && isBlank(line.at(q)))
                ++q;
            if (lineFeed->indent == 0 && lineBegins)
                lineFeed->indent = lineFeed->sourceIndent = q - p;
            p = q;
            continue;
        }
        // readToken sets m_asm when it meets "asm", and readAsm clears it at the matching "end",
        // so the reader can change in the middle of a line.
        if (m_asm)
            p = readAsm(line, p);
        else
            p = readToken(line, p, lineFeed);
        if (p < n && isBlank(line.at(p)))
            ++p;
    }
}

// Reads on in the comment that m_open names and returns the column after it, or the line length
// when it stays open. Only the matching end mark counts: a "*)" inside a brace comment is plain
// text.
int TPascalFormatter::continueOpen(const QString &line, int p)
{
    const int n = line.size();
    int close = -1;
    int closeLength = 0;
    K closed = K::Comment;
    K open = K::OpenBraceComment;
    switch (m_open) {
    case OpenState::Brace:
        close = line.indexOf(QLatin1Char('}'), p);
        closeLength = 1;
        break;
    case OpenState::Paren:
        close = line.indexOf(QLatin1String("*)"), p);
        closeLength = 2;
        open = K::OpenParenComment;
        break;
    case OpenState::CommentOut:
        close = indexOfCaseless(line, QStringLiteral("{*)}"), p);
        closeLength = 4;
        closed = K::CommentOut;
        open = K::OpenCommentOut;
        break;
    case OpenState::None:
        return p;
    }
    // Still open: the rest of the line becomes a token, even if empty, so blank lines inside a
    // comment survive, and m_open stays set for the next line.
    if (close < 0) {
        if (p < n)
            add(open, line.mid(p));
        else
            add(open, QString());
        return n;
    }
    add(closed, line.mid(p, close + closeLength - p));
    m_open = OpenState::None;
    return close + closeLength;
}

// The text of an asm block up to its "end", stepping over comments.
int TPascalFormatter::readAsm(const QString &line, int p)
{
    const int n = line.size();
    const int start = p;
    int q = p;
    int found = -1;
    while (q < n) {
        // m_asmComment outlives the call, so a comment begun on an earlier asm line is finished
        // here before "end" is looked for again.
        if (m_asmComment == '{') {
            const int close = line.indexOf(QLatin1Char('}'), q);
            if (close < 0) {
                q = n;
                break;
            }
            q = close + 1;
            m_asmComment = 0;
            continue;
        }
        if (m_asmComment == '(') {
            const int close = line.indexOf(QLatin1String("*)"), q);
            if (close < 0) {
                q = n;
                break;
            }
            q = close + 2;
            m_asmComment = 0;
            continue;
        }
        const QChar c = line.at(q);
        if (c == QLatin1Char('{')) {
            m_asmComment = '{';
            ++q;
            continue;
        }
        if (c == QLatin1Char('(') && q + 1 < n && line.at(q + 1) == QLatin1Char('*')) {
            m_asmComment = '(';
            q += 2;
            continue;
        }
        // The rest of the line is a comment, so an "end" in it must not close the block.
        if (c == QLatin1Char('/') && q + 1 < n && line.at(q + 1) == QLatin1Char('/')) {
            q = n;
            break;
        }
        // "end" counts only as a separate word, after a blank or at the start of this piece, and
        // before a blank, a semicolon or the line end. A label like "@end" or a name like
        // "endloop" does not close the block.
        if ((q == start || isBlank(line.at(q - 1))) && q + 3 <= n
            && line.mid(q, 3).compare(QLatin1String("end"), Qt::CaseInsensitive) == 0
            && (q + 3 == n || isBlank(line.at(q + 3)) || line.at(q + 3) == QLatin1Char(';'))) {
            found = q;
            break;
        }
        ++q;
    }
    const int stop = found >= 0 ? found : n;
    int e = stop;
    while (e > start && isBlank(line.at(e - 1)))
        --e;
    if (e > start)
        add(K::AsmText, line.mid(start, e - start));
    // In "mov r0, r1 end;" the text token is "mov r0, r1" and the result is column 11, where
    // readToken takes up "end". If "end" comes at once, the result equals p, but the caller still
    // gets on because m_asm is now off.
    if (found >= 0) {
        m_asm = false;
        return found;
    }
    return n;
}

// A quoted string with its character codes and further quoted parts; start
// is where the token begins, quote the first quote.
int TPascalFormatter::readString(const QString &line, int start, int quote)
{
    const int n = line.size();
    int q = quote;
    while (true) {
        // q is at an opening quote
        ++q;
        bool closed = false;
        while (q < n) {
            // A doubled quote is part of the string. So 'it''s'#13'x' becomes one token: the loop
            // steps over the pair, closes after the s, takes #13 as a code and starts again at the
            // next quote.
            if (line.at(q) == QLatin1Char('\'')) {
                if (q + 1 < n && line.at(q + 1) == QLatin1Char('\'')) {
                    q += 2;
                    continue;
                }
                ++q;
                closed = true;
                break;
            }
            ++q;
        }
        // A string cannot run over a line end, so the rest of the line becomes an OpenString token
        // and the next line is read as ordinary code.
        if (!closed) {
            add(K::OpenString, line.mid(start));
            return n;
        }
        if (q < n && line.at(q) == QLatin1Char('\'')) // cannot happen: doubled quotes are inside
            continue;
        if (q < n && (line.at(q) == QLatin1Char('#') || line.at(q) == QLatin1Char('^'))) {
            while (q < n && isCodeChar(line.at(q)))
                ++q;
            if (q < n && line.at(q) == QLatin1Char('\''))
                continue;
        }
        add(K::String, line.mid(start, q - start));
        return q;
    }
}

// Reads one token at p, which must not be a blank, and returns the column after it. The order of
// the tests matters: comments, strings and two-character operators have to be tried before the
// single characters they begin with.
int TPascalFormatter::readToken(const QString &line, int p, TLineFeed *)
{
    const int n = line.size();
    const QChar c = line.at(p);
    const QChar c1 = p + 1 < n ? line.at(p + 1) : QChar();
    const char16_t u = c.unicode();

    if (u == '{') {
        // Tested before plain brace comments, because "{(*}" would by itself pass for a complete
        // one and the code behind it would be formatted.
        if (line.mid(p, 4).compare(QLatin1String("{(*}"), Qt::CaseInsensitive) == 0) {
            const int close = indexOfCaseless(line, QStringLiteral("{*)}"), p + 4);
            if (close >= 0) {
                add(K::CommentOut, line.mid(p, close + 4 - p));
                return close + 4;
            }
            add(K::OpenCommentOut, line.mid(p));
            m_open = OpenState::CommentOut;
            return n;
        }
        const int close = line.indexOf(QLatin1Char('}'), p + 1);
        if (close >= 0) {
            const QString text = line.mid(p, close + 1 - p);
            // Only a directive closed on its own line becomes K::Directive; one that runs on is
            // handled as an open brace comment.
            add(c1 == QLatin1Char('$') ? K::Directive : K::Comment, text);
            return close + 1;
        }
        add(K::OpenBraceComment, line.mid(p));
        m_open = OpenState::Brace;
        return n;
    }
    if (u == '(' && c1 == QLatin1Char('*')) {
        const int close = line.indexOf(QLatin1String("*)"), p + 2);
        if (close >= 0) {
            add(K::Comment, line.mid(p, close + 2 - p));
            return close + 2;
        }
        add(K::OpenParenComment, line.mid(p));
        m_open = OpenState::Paren;
        return n;
    }
    if (u == '/' && c1 == QLatin1Char('/')) {
        add(K::Comment, line.mid(p));
        return n;
    }
    if (u == '\'')
        return readString(line, p, p);
    // A caret is mostly the pointer operator. It begins a character code only before a letter that
    // is followed by "#", a quote or another caret, as in ^M'text'.
    if (u == '#' || (u == '^' && isAsciiLetter(c1) && p + 2 < n
                     && (line.at(p + 2) == QLatin1Char('#') || line.at(p + 2) == QLatin1Char('\'')
                         || line.at(p + 2) == QLatin1Char('^')))) {
        int q = p;
        while (q < n && isCodeChar(line.at(q)))
            ++q;
        // The codes lead up to a quoted part, so codes and quotes together form one string token
        // that starts at p.
        if (q < n && line.at(q) == QLatin1Char('\''))
            return readString(line, p, q);
        if (u == '#') {
            // Codes without a quoted part are scanned again with hexadecimal digits only, so a
            // letter beyond F ends the token. "#13#10" is a single number token.
            q = p + 1;
            while (q < n && (line.at(q) == QLatin1Char('#') || line.at(q) == QLatin1Char('$')
                             || line.at(q) == QLatin1Char('^') || isHexDigit(line.at(q))))
                ++q;
            add(K::Number, line.mid(p, q - p));
            return q;
        }
        // a lone "^" falls through to the operators
    }
    if (u == '$') {
        int q = p + 1;
        while (q < n && isHexDigit(line.at(q)))
            ++q;
        add(K::HexNumber, line.mid(p, q - p));
        return q;
    }
    if (isDigit(c)) {
        int q = p;
        while (q < n && isDigit(line.at(q)))
            ++q;
        while (q < n && line.at(q) == QLatin1Char('.')) {
            // In "1..5" the number ends before the two dots, which then become the range operator;
            // in "1.5" the dot belongs to the number.
            if (q + 1 < n && line.at(q + 1) == QLatin1Char('.'))
                break;
            // After "(." a ".)" closes the bracket, so in "a(.1.)" the number is just "1".
            if (m_parenDot && q + 1 < n && line.at(q + 1) == QLatin1Char(')'))
                break;
            ++q;
            while (q < n && isDigit(line.at(q)))
                ++q;
        }
        // The e is an exponent only before a sign or a digit. "2E-3" is one token, while "1end" is
        // split into "1" and "end".
        if (q + 1 < n && (line.at(q) == QLatin1Char('e') || line.at(q) == QLatin1Char('E'))) {
            const QChar s = line.at(q + 1);
            if (s == QLatin1Char('+') || s == QLatin1Char('-') || isDigit(s)) {
                q += 2;
                while (q < n && isDigit(line.at(q)))
                    ++q;
            }
        }
        add(K::Number, line.mid(p, q - p));
        return q;
    }
    // Free Pascal's "**", "><", "<<", ">>", "@@" and C-like assignments are
    // single operators too: a blank inside them would change the code.
    static const char *const twoChar[] = {"<=", ">=", "<>", ":=", "..", "(.", ".)", "**",
                                          "><", "<<", ">>", "@@", "+=", "-=", "*=", "/="};
    if (!c1.isNull()) {
        // Longer operators go first, otherwise ":=" would become a colon and an equals sign and be
        // printed with a blank between them.
        const QString two = line.mid(p, 2);
        for (const char *op : twoChar) {
            if (two == QLatin1String(op)) {
                if (two == QLatin1String("(."))
                    m_parenDot = true;
                else if (two == QLatin1String(".)"))
                    m_parenDot = false;
                add(K::Operator, two);
                return p + 2;
            }
        }
    }
    if (isWordDelimiter(c)) {
        add(K::Operator, QString(c));
        return p + 1;
    }
    int q = p;
    // Whatever is not a delimiter belongs to the word, so at least the character at p is consumed
    // and the caller's loop ends.
    while (q < n && !isWordDelimiter(line.at(q)))
        ++q;
    const QString word = line.mid(p, q - p);
    add(K::Word, word);
    if (word.compare(QLatin1String("asm"), Qt::CaseInsensitive) == 0)
        m_asm = true;
    return q;
}

// ---------------------------------------------------------------------------
// The indentation pass

namespace {

// An open construct together with the indentation level that applies again once it is closed.
struct StackEntry {
    TTokenClass cls;
    int level;
};

// Only the branches the compiler reads reach the pass (the others are kept
// as text), so the conditional directives leave its state alone.
class TIndentPass {
public:
    explicit TIndentPass(TFormatterCollection &tokens) : m_tokens(tokens) {}
    void run();

private:
    // These two give null for the other kind of token and for null, so callers can test and cast
    // in one step.
    static TExpression *expr(TPascalWord *w) { return w && !w->isLineBreak() ? static_cast<TExpression *>(w) : nullptr; }
    static TLineFeed *lf(TPascalWord *w) { return w && w->isLineBreak() ? static_cast<TLineFeed *>(w) : nullptr; }
    static bool isComment(const TPascalWord *w) { return w && w->tokenClass() == C::Comment; }
    static bool is(const TPascalWord *w, TTokenClass cls) { return w && w->tokenClass() == cls; }

    TTokenClass top() const { return m_stack.empty() ? C::None : m_stack.back().cls; }
    bool topIs(std::initializer_list<TTokenClass> classes) const
    {
        const TTokenClass t = top();
        return std::find(classes.begin(), classes.end(), t) != classes.end();
    }
    // Opens a construct: level is what pop() brings back, level + plus is what holds inside.
    // Pushing Begin with level 1 and plus 1 indents the body by 2, and the pop returns to 1.
    void push(TTokenClass cls, int level, int plus)
    {
        // Format catches this, so code nested too deeply ends as a reported error.
        if (int(m_stack.size()) >= TPascalFormatter::MaxNesting)
            throw std::runtime_error("Stack overflow");
        m_stack.push_back({cls, level});
        m_level = level + plus;
    }
    TTokenClass pop()
    {
        // Closing more than was opened is tolerated: the pass falls back to level 0 and reports
        // None.
        if (m_stack.empty()) {
            m_level = 0;
            m_routineDepth = 0;
            return C::None;
        }
        const StackEntry e = m_stack.back();
        m_stack.pop_back();
        m_level = e.level;
        if (e.cls == C::Routine && m_routineDepth > 0)
            --m_routineDepth;
        return e.cls;
    }
    // Closes constructs up to and including cls. If there is no such entry, the stack ends up
    // empty.
    void popUntil(TTokenClass cls)
    {
        while (!m_stack.empty()) {
            if (pop() == cls)
                break;
        }
    }
    // Computes the current line's indent afresh from the level, the extra step of a continuation
    // line and the depth of nested routines. Before the first line break there is nothing to set.
    void setLineIndent()
    {
        if (TLineFeed *l = lf(m_lineStart))
            l->indent = (m_level + m_lineExtra + m_routineDepth) * TPascalFormatter::IndentWidth;
    }
    // Moves the line one step left from where it stands. The result may fall below zero, which
    // GetText prints as no indentation.
    void dedentLine()
    {
        if (TLineFeed *l = lf(m_lineStart))
            l->indent -= TPascalFormatter::IndentWidth;
    }
    // Line breaks are not skipped, so a result that is a line break means that w is the last token
    // of its line apart from comments.
    static TPascalWord *nextNonComment(TPascalWord *w)
    {
        TPascalWord *n = w->next;
        while (n && isComment(n))
            n = n->next;
        return n;
    }
    static TPascalWord *previousNonComment(TPascalWord *w)
    {
        TPascalWord *p = w->prev;
        while (p && isComment(p))
            p = p->prev;
        return p;
    }
    static bool beginsLine(TPascalWord *w) { return w->prev && w->prev->isLineBreak(); }
    static bool isLineComment(TPascalWord *w)
    {
        TExpression *e = expr(w);
        return e && e->kind() == K::Comment && e->text.startsWith(QLatin1String("//"));
    }

    // Gives the new break a provisional indent. If it lies ahead of the walk, the LineBreak rule
    // sets it anew; one placed behind the walk has to be adjusted by the caller.
    TLineFeed *insertLineBreakBefore(TPascalWord *at)
    {
        auto l = std::make_unique<TLineFeed>(m_level * TPascalFormatter::IndentWidth, 0);
        return static_cast<TLineFeed *>(m_tokens.insertBefore(at, std::move(l)));
    }
    void remove(TPascalWord *w)
    {
        // The saved pointers are corrected before unlinking, because unlink clears the links that
        // previousNonComment follows.
        if (w == m_lineStart)
            m_lineStart = m_previousLineStart;
        if (w == m_previousLineStart)
            m_previousLineStart = nullptr;
        if (w == m_previous)
            m_previous = previousNonComment(w);
        m_tokens.unlink(w);
    }
    // A comment behind w stays on its line, as in "begin // start": the break goes after the
    // comment, and none is added if the line ends there anyway.
    void breakAfter(TPascalWord *w)
    {
        TPascalWord *n = nextNonComment(w);
        if (n && !n->isLineBreak())
            insertLineBreakBefore(n);
    }
    void breakBefore(TPascalWord *w)
    {
        if (w->prev && w->prev->isLineBreak())
            return;
        TLineFeed *l = insertLineBreakBefore(w);
        // The walk has already passed this place, so the LineBreak rule will not see the new break
        // and its bookkeeping is done here.
        m_previousLineStart = m_lineStart;
        m_lineStart = l;
        m_previous = l;
        m_lineExtra = 0;
    }
    bool join(TPascalWord *w);
    void demote(TPascalWord *w) { w->setTokenClass(C::Identifier); }
    // Counts the write even if the value does not change. Two tokens with equal counts therefore
    // had no write between them, which wrap() uses to predict a second run.
    void setContinues(bool continues)
    {
        m_continues = continues;
        ++m_continuesWrites;
    }
    void spacing(TPascalWord *w);
    TPascalWord *apply(TPascalWord *w);
    void routine(TPascalWord *w);

    TFormatterCollection &m_tokens;
    std::vector<StackEntry> m_stack;
    // Steps of indentation for the next line, without continuation and nested routines.
    int m_level = 0;
    int m_routineDepth = 0;
    // The line breaks that begin the current line and the one before it.
    TPascalWord *m_lineStart = nullptr;
    TPascalWord *m_previousLineStart = nullptr;
    // The last token handled that is not a comment; it may be a line break.
    TPascalWord *m_previous = nullptr;
    // True while a statement is unfinished, so that a line starting now is indented one step
    // further.
    bool m_continues = false;
    int m_continuesWrites = 0; // how often Continues was set
    int m_lineExtra = 0;
    bool m_inInterfacePart = false;
    // The state before the outermost "(", put back at its ")".
    bool m_savedContinues = false;
    int m_savedContinuesWrites = 0;
    // Source column of the first comment in a run of comment lines, or -1 outside such a run.
    int m_commentColumn = -1;
    int m_firstCommentIndent = 0;
};

// Moves w to the end of the line before. A "//" comment that ended that line
// must not swallow w: it becomes a brace comment, or, when it holds a brace,
// moves behind the joined line; when that line already ends in "//", it is
// written as (* *), and the join is given up when it also holds "*)".
bool TIndentPass::join(TPascalWord *w)
{
    // Returns false and changes nothing if w does not begin a line.
    TPascalWord *lineBreak = w->prev;
    if (!lineBreak || !lineBreak->isLineBreak())
        return false;
    TPascalWord *before = lineBreak->prev;
    if (isLineComment(before)) {
        TExpression *comment = expr(before);
        if (!comment->text.contains(QLatin1Char('{')) && !comment->text.contains(QLatin1Char('}'))) {
            // "// note" becomes "{// note}", so the code that joins the line is not commented out.
            comment->text = QLatin1Char('{') + comment->text + QLatin1Char('}');
        } else {
            TPascalWord *last = w;
            while (last->next && !last->next->isLineBreak())
                last = last->next;
            if (isLineComment(last)) {
                if (comment->text.contains(QLatin1String("*)")))
                    return false;
                comment->text = QLatin1String("(*") + comment->text.mid(2) + QLatin1String("*)");
            } else {
                // For example "if a // {x}" followed by "then b;" becomes "if a then b; // {x}".
                remove(lineBreak);
                m_tokens.moveAfter(comment, last);
                m_previous = previousNonComment(w);
                return true;
            }
        }
    }
    remove(lineBreak);
    m_lineStart = m_previousLineStart;
    m_previous = previousNonComment(w);
    return true;
}

// Sets the letter case and the blanks of w and may take back the blank after its predecessor. It
// relies on the predecessor's final class and blanks, so tokens have to be handled from left to
// right, after apply().
void TIndentPass::spacing(TPascalWord *w)
{
    TExpression *t = expr(w);
    if (!t)
        return;
    const TTokenClass cls = t->tokenClass();
    const K kind = t->kind();
    // case
    if (isKeywordClass(cls))
        t->caseMode = TCaseMode::Lower;
    else if (kind == K::Number || kind == K::HexNumber)
        t->caseMode = TCaseMode::Upper;
    else
        t->caseMode = TCaseMode::Unchanged;
    // blanks by class
    bool before = false;
    bool after = false;
    switch (cls) {
    case C::OperatorWord: case C::Multiplying: case C::Minus: case C::Plus: case C::Comparison:
    case C::Equals: case C::Assignment:
        before = after = true;
        break;
    case C::If: case C::Loop: case C::Case: case C::Until: case C::Record:
        after = true;
        break;
    case C::Do: case C::Asm: case C::Of: case C::Then: case C::Else:
        before = after = true;
        break;
    case C::End: case C::Directive:
        before = true;
        break;
    case C::Colon: case C::Semicolon: case C::Comma:
        after = true;
        break;
    default:
        break;
    }
    t->blankBefore = before;
    t->blankAfter = after;
    TPascalWord *b = w->prev;
    if (!b)
        return;
    TExpression *be = expr(b);
    const K bkind = b->kind();
    const TTokenClass bcls = b->tokenClass();
    const bool commentLike = (isCommentKind(kind) && kind != K::CommentOut && kind != K::OpenCommentOut)
        || kind == K::Directive;
    // Comments, directives and strings get a blank before them, except at the start of a line or
    // after "..", so a range such as 'a'..'z' stays together.
    if ((commentLike || kind == K::String) && !b->isLineBreak() && bcls != C::Range)
        t->blankBefore = true;
    // Tells a sign from an operator by the token before it, looking past line breaks and comments.
    // In "x := -1" that is an assignment, so no blank follows the minus; in "a - 1" it is a name
    // and the blank stays.
    if (cls == C::Minus || cls == C::Plus) {
        TPascalWord *p = w->prev;
        while (p && (p->isLineBreak() || isComment(p)))
            p = p->prev;
        if (p) {
            switch (p->tokenClass()) {
            case C::OperatorWord: case C::Of: case C::Semicolon: case C::OpenParen: case C::OpenBracket:
            case C::Multiplying: case C::Assignment: case C::Minus: case C::Plus: case C::Comparison:
            case C::Equals: case C::Default: case C::Comma:
                t->blankAfter = false;
                break;
            default:
                break;
            }
        }
    }
    // An index stays close to its name, as in "a[1]", while a set after a word operator is set
    // apart, as in "c in [1, 2]".
    if (cls == C::OpenBracket && bcls != C::Identifier && bcls != C::Reserved && bcls != C::CloseParen
        && bcls != C::CloseBracket)
        t->blankBefore = true;
    // No blank at the start of a line, where it would add to the indentation, nor directly inside
    // an opening bracket.
    if (t->blankBefore && (b->isLineBreak() || bcls == C::OpenParen || bcls == C::OpenBracket))
        t->blankBefore = false;
    // Two neighbouring words or numbers would run together without a blank, whatever their classes
    // ask for.
    if (kind == K::Word || kind == K::Number || kind == K::HexNumber) {
        const bool bCommentLike = (isCommentKind(bkind) && bkind != K::CommentOut && bkind != K::OpenCommentOut)
            || bkind == K::Directive;
        if (bkind == K::String || bkind == K::Word || bkind == K::Number || bkind == K::HexNumber
            || bCommentLike)
            t->blankBefore = true;
    }
    // One blank is enough where both sides ask for it: in "if not" the one after "if" is given up
    // for the one before "not".
    if (t->blankBefore && be)
        be->blankAfter = false;
}

// Decides whether a routine keyword begins a type, a bare heading or a routine with a body, and
// opens the matching construct. Only the last kind is pushed as Routine, which a later "begin"
// takes off the stack.
void TIndentPass::routine(TPascalWord *w)
{
    // The first method shows that the class has a body, so the header entry is exchanged for a
    // Class entry at the same level.
    if (top() == C::ClassHeader) {
        pop();
        push(C::Class, m_level, 1);
    }
    TPascalWord *p = w->prev;
    while (p && (p->isLineBreak() || isComment(p)))
        p = p->prev;
    // "OnClick: procedure" and "TProc = procedure" name a type, so no body follows.
    const bool proceduralType = is(p, C::Colon) || is(p, C::Equals);
    bool withoutBody = false;
    if (!proceduralType) {
        // Looks for the semicolon that ends the heading. In "procedure P(a: Integer; b: Byte);
        // external;" the first one is at depth 1 and is passed over; the token after the second
        // shows that there is no body.
        int depth = 0;
        TPascalWord *n = w->next;
        for (; n; n = n->next) {
            if (is(n, C::OpenParen))
                ++depth;
            else if (is(n, C::CloseParen) && depth > 0)
                --depth;
            else if (is(n, C::Semicolon) && depth == 0)
                break;
        }
        if (n) {
            n = n->next;
            while (n && (n->isLineBreak() || isComment(n)))
                n = n->next;
            withoutBody = is(n, C::External);
        }
    }
    if (proceduralType || m_inInterfacePart || top() == C::Class) {
        if (!(proceduralType || top() == C::Class)) {
            m_level = 0;
            setLineIndent();
        }
        push(C::HeadingWithoutBody, m_level, 0);
        return;
    }
    // The "begin" of a routine removes its entry, so a Routine still on the stack means that this
    // one is declared before the outer body.
    const bool nested = std::any_of(m_stack.begin(), m_stack.end(),
                                    [](const StackEntry &e) { return e.cls == C::Routine; });
    if (nested) {
        // pop() takes this step back when the entry of the nested routine goes.
        ++m_routineDepth;
        if (m_level == 0) {
            setLineIndent();
            m_level = 1;
        }
    } else {
        if (m_level > 0) {
            m_level = 0;
            setLineIndent();
        }
        m_routineDepth = 0;
        if (!withoutBody) {
            // The empty line goes before "class procedure" and "generic
            // function" as a whole.
            TPascalWord *start = w;
            const TExpression *word = expr(w->prev);
            if (is(w->prev, C::Class)
                || (word && word->kind() == K::Word && word->text.compare(QLatin1String("generic"), Qt::CaseInsensitive) == 0))
                start = w->prev;
            TPascalWord *before = start->prev;
            // With code before it on the line, the routine needs two breaks, one to end that line
            // and one for the empty line. If it already begins a line, one more break is enough,
            // and none is added at the start of the text or after an empty line.
            if (before && !before->isLineBreak()) {
                TLineFeed *empty = insertLineBreakBefore(start);
                TLineFeed *line = insertLineBreakBefore(start);
                m_previousLineStart = empty;
                m_lineStart = line;
                if (m_previous == before || !m_previous)
                    m_previous = line;
            } else if (before && before->prev && !before->prev->isLineBreak()) {
                insertLineBreakBefore(before);
            }
        }
    }
    push(C::Routine, m_level, 0);
}

// The rule of w's class; returns the token the walk continues after.
TPascalWord *TIndentPass::apply(TPascalWord *w)
{
    switch (w->tokenClass()) {
    case C::LineBreak: {
        if (m_stack.empty())
            setContinues(false);
        // Of three breaks in a row the first is removed, so a run of empty lines shrinks to one.
        if (m_previous && m_previous == m_lineStart && m_previousLineStart && w->prev
            && w->prev->prev == m_previousLineStart)
            remove(m_previousLineStart);
        TPascalWord *n = nextNonComment(w);
        // A line that begins with one of these words closes or opens a block and is not the
        // continuation of a statement.
        if (n && (is(n, C::Handler) || is(n, C::End) || is(n, C::Begin) || is(n, C::Until) || is(n, C::Else)))
            setContinues(false);
        // Uses the flag first and sets it afterwards: the break assumes that the next line
        // continues this one until a rule says otherwise. In "x := a +" no rule does, so the
        // following line is indented one step more; a semicolon would have cleared the flag.
        m_lineExtra = m_continues ? 1 : 0;
        if (!(n && n->isLineBreak()) && top() != C::OpenParen && top() != C::Uses)
            setContinues(true);
        m_previousLineStart = m_lineStart;
        m_lineStart = w;
        setLineIndent();
        break;
    }
    case C::If:
        if (top() == C::ElseBranch && beginsLine(w))
            join(w);
        if (is(m_previous, C::Else)) {
            // Replaces the entries of the "else" and of the finished "then" by one at their level,
            // so a long chain of "else if" neither grows the stack nor drifts to the right.
            pop();
            if (top() == C::Then)
                pop();
            setContinues(true);
            push(C::ElseBranch, m_level, 0);
        } else {
            push(C::If, m_level, 0);
        }
        break;
    case C::Do:
        // A "do" without a loop, "with" or "on" before it changes nothing.
        if (topIs({C::Loop, C::On})) {
            push(C::Do, m_level, 1);
            setContinues(false);
            if (beginsLine(w))
                join(w);
            breakAfter(w);
        }
        break;
    case C::Loop: case C::On: case C::OpenBracket:
        push(w->tokenClass(), m_level, 0);
        break;
    case C::Section: case C::Type:
        // In a parameter list "const" and "var" are modifiers and begin no section.
        if (topIs({C::OpenParen, C::OpenBracket}))
            break;
        setContinues(false);
        // The declarations stand at level 1 or deeper and the keyword one step to the left of
        // them. For a first section at level 0 the line goes to minus one step, which prints as
        // column 0.
        m_level = std::max(m_level, 1);
        // A new section ends the one before it at the same level, so sections do not nest.
        if (topIs({C::Section, C::Type}))
            pop();
        push(w->tokenClass(), m_level, 0);
        // In "TId = type Integer" the word belongs to the declaration and stays on its line.
        if (is(m_previous, C::Equals))
            break;
        dedentLine();
        breakAfter(w);
        break;
    case C::Routine:
        routine(w);
        break;
    case C::Asm: {
        while (topIs({C::Section, C::Type}))
            pop();
        if (top() == C::Routine)
            pop();
        dedentLine();
        push(C::Asm, m_level, 0);
        TPascalWord *n = w->next;
        TPascalWord *last = w;
        // The lines of the block keep their source indentation. The rules for statements do not
        // apply to them, so the whole block is handled here up to its "end".
        for (; n && !is(n, C::End); n = n->next) {
            if (TLineFeed *l = lf(n)) {
                l->indent = l->sourceIndent;
                m_previousLineStart = m_lineStart;
                m_lineStart = l;
            } else {
                spacing(n);
            }
            if (!isComment(n))
                m_previous = n;
            last = n;
        }
        // run() skips the blanks step for a token whose rule has moved the walk on, so "asm" gets
        // its own here.
        spacing(w);
        return last;
    }
    case C::Try: case C::Begin:
        if (topIs({C::Section, C::Type}))
            pop();
        if (topIs({C::Routine, C::Heading}))
            pop();
        if (m_stack.empty())
            m_level = 0;
        // The level was raised for a single statement. A "begin" stands under its "if" or loop
        // instead: with the "if" at 1, "then" made it 2, it goes back to 1 here, and the body gets
        // 2.
        if (topIs({C::Do, C::Then, C::ElseBranch}))
            m_level -= 1;
        breakBefore(w);
        breakAfter(w);
        push(w->tokenClass(), m_level, 1);
        if (beginsLine(w)) {
            // The level already belongs to the body, so the line of the keyword is set to it and
            // moved back one step.
            setLineIndent();
            dedentLine();
        }
        setContinues(false);
        break;
    case C::Handler:
        // Drops what is still open inside the protected part, so "except" and "finally" line up
        // with their "try".
        while (!m_stack.empty() && top() != C::Try)
            pop();
        if (!m_stack.empty())
            m_level = m_stack.back().level;
        setLineIndent();
        m_level += 1;
        setContinues(false);
        break;
    case C::End:
        setContinues(false);
        // Closes unfinished inner constructs up to the nearest one that has an "end" of its own. A
        // VariantPart is not in the list, so the "end" of the record closes both.
        while (true) {
            if (m_stack.empty()) {
                m_level = 0;
                break;
            }
            const TTokenClass popped = pop();
            if (popped == C::Asm || popped == C::Try || popped == C::Begin || popped == C::Case
                || popped == C::Class || popped == C::ClassHeader || popped == C::Record)
                break;
            if (m_stack.empty()) {
                m_level = 0;
                break;
            }
        }
        breakBefore(w);
        if (beginsLine(w))
            setLineIndent();
        // Undoes the step that "begin" took back, so that the level again fits the surrounding
        // "then", "do" or "else" until a semicolon or an "else" closes it.
        if (topIs({C::Do, C::Then, C::ElseBranch}))
            m_level += 1;
        break;
    case C::Case:
        if (topIs({C::Record, C::OpenParen})) {
            setContinues(false);
            // Case labels in a record declare fields and have no "end" of their own.
            push(C::VariantPart, m_level, 1);
        } else {
            push(C::Case, m_level, 0);
        }
        break;
    case C::Of:
        if (top() == C::Case) {
            push(C::Of, m_level, 1);
            breakAfter(w);
            setContinues(false);
        } else if (top() == C::Record) {
            setContinues(false);
        }
        break;
    case C::Colon:
        // The colon ends a case label, and the statement after it goes one step deeper until its
        // semicolon.
        if (top() == C::Of) {
            push(C::Colon, m_level, 1);
            if (is(nextNonComment(w), C::Begin))
                breakAfter(w);
            setContinues(false);
        } else if (top() == C::ClassHeader) {
            pop();
            push(C::Class, m_level, 1);
        } else if (!topIs({C::Routine, C::HeadingWithoutBody})) {
            setContinues(false);
        }
        break;
    case C::Semicolon: {
        // Inside brackets the semicolon only separates parameters or fields and ends nothing.
        if (topIs({C::OpenParen, C::OpenBracket}))
            break;
        // One semicolon ends the statement and all constructs that hold just that statement: in
        // "for i := 1 to 3 do if a then b;" both the "then" and the "do" are closed. It also ends
        // a class without a body, such as "TFoo = class;".
        while (topIs({C::Do, C::Loop, C::Colon, C::Then, C::ClassHeader, C::Heading, C::Uses,
                      C::HeadingWithoutBody, C::ElseBranch}))
            pop();
        setContinues(false);
        // Looks ahead for a directive, so "procedure P; stdcall;" stays on one line; otherwise the
        // semicolon ends the line.
        TPascalWord *n = w->next;
        while (n && n->isLineBreak())
            n = n->next;
        if (is(n, C::Absolute))
            setContinues(true);
        else if (topIs({C::Routine, C::Class, C::HeadingWithoutBody}) && (is(n, C::External) || is(n, C::Directive))
                 && m_routineDepth == 0)
            setContinues(true);
        else if (!(is(n, C::External) || is(n, C::Default) || is(n, C::Directive)))
            breakAfter(w);
        break;
    }
    case C::Then:
        if (topIs({C::If, C::ElseBranch})) {
            setContinues(false);
            // Goes back to the level of the "if" before the branch is opened one step deeper.
            pop();
            if (beginsLine(w))
                join(w);
            breakAfter(w);
            push(C::Then, m_level, 1);
        }
        break;
    case C::Class: {
        TPascalWord *n = nextNonComment(w);
        if (is(n, C::Routine) || is(n, C::Of)) {
            if (TExpression *e = expr(w))
                e->blankAfter = true;
        } else {
            setContinues(false);
            // Only a header so far: a field or a method turns it into a Class, while a semicolon
            // closes it.
            push(C::ClassHeader, m_level, 1);
        }
        break;
    }
    case C::Heading: case C::UnitPart: case C::Uses:
        if (top() == C::OpenParen)
            break;
        // Words of this class, such as "contains", may also be names of directives or members
        // here, so they become identifiers.
        if (w->tokenClass() == C::Uses && topIs({C::Routine, C::Class, C::HeadingWithoutBody})) {
            demote(w);
            break;
        }
        dedentLine();
        // These parts begin at the outermost level, so constructs left open before them are
        // dropped and cannot shift the rest of the unit.
        m_stack.clear();
        m_level = 0;
        push(w->tokenClass(), 0, 1);
        setContinues(false);
        break;
    case C::Repeat: case C::Record:
        push(w->tokenClass(), m_level, 1);
        setContinues(false);
        break;
    case C::Until:
        // Statements left open by a missing semicolon before "until" are closed along with the
        // loop.
        popUntil(C::Repeat);
        setLineIndent();
        break;
    case C::Visibility:
        if (topIs({C::Class, C::ClassHeader})) {
            if (is(m_previous, C::LineBreak)) {
                dedentLine();
                setContinues(false);
            }
        } else {
            // Outside a class the word is an ordinary name and keeps its spelling.
            demote(w);
        }
        break;
    case C::Else: {
        TTokenClass lastPopped = C::None;
        // Looks for the construct that this "else" can belong to: an "if", a "case" or an
        // exception block.
        while (!m_stack.empty() && !topIs({C::Try, C::Of, C::Then}))
            lastPopped = pop();
        // The nearest "if" already has its "else", so this one belongs further out. In "if a then
        // if b then x else y else z" the second "else" finds the branch of b closed, removes the
        // "then" of b and ends at the "then" of a. An inner "else" met on the way asks for one
        // more "then".
        if (lastPopped == C::ElseBranch) {
            int thensNeeded = 1;
            while (thensNeeded > 0 && !m_stack.empty()) {
                const TTokenClass popped = pop();
                if (popped == C::Then)
                    --thensNeeded;
                else if (popped == C::ElseBranch)
                    ++thensNeeded;
            }
        }
        // Only the else's own line: "end else" keeps the end where it stood.
        if (beginsLine(w))
            setLineIndent();
        breakBefore(w);
        if (!is(nextNonComment(w), C::If))
            breakAfter(w);
        if (!m_stack.empty())
            m_level = m_stack.back().level;
        if (beginsLine(w))
            setLineIndent();
        // Only the "else" of an "if" becomes an ElseBranch, which a semicolon closes. After a
        // "case" or "try" it can hold several statements and stays open until the "end".
        push(top() == C::Then ? C::ElseBranch : C::Else, m_level, 1);
        setContinues(false);
        break;
    }
    case C::Interface: {
        // An interface type may stand on the line after its "=".
        TPascalWord *p = w->prev;
        while (p && (p->isLineBreak() || isComment(p)))
            p = p->prev;
        if (is(p, C::Equals)) {
            push(C::ClassHeader, m_level, 1);
        } else {
            // Until "implementation" routine() takes routines as headings without a body.
            m_inInterfacePart = true;
            dedentLine();
        }
        setContinues(false);
        break;
    }
    case C::Implementation:
        m_stack.clear();
        m_level = 0;
        m_inInterfacePart = false;
        setContinues(false);
        setLineIndent();
        break;
    case C::OpenParen:
        // Nested parentheses add no indentation; only the outermost pair moves its continuation
        // lines in by one step.
        if (top() == C::OpenParen) {
            push(C::OpenParen, m_level, 0);
        } else {
            m_savedContinues = m_continues;
            m_savedContinuesWrites = m_continuesWrites;
            int plus = 1;
            // Steps back over a possibly dotted name to the routine keyword. The parameter list of
            // a nested routine gets no further step, since m_routineDepth already moves its lines
            // in.
            if (top() == C::Routine && m_routineDepth > 0) {
                TPascalWord *p = w->prev;
                while (p && (p->isLineBreak() || isComment(p) || is(p, C::Dot)
                             || (is(p, C::Identifier) && p->kind() == K::Word)))
                    p = p->prev;
                if (is(p, C::Routine))
                    plus = 0;
            }
            push(C::OpenParen, m_level, plus);
            setContinues(false);
        }
        break;
    case C::CloseParen:
        popUntil(C::OpenParen);
        // The saved state belongs to the outermost pair and is put back only when that pair
        // closes.
        if (top() != C::OpenParen) {
            // Continues is again what it was before the "(": what the
            // parentheses set in between no longer counts.
            m_continues = m_savedContinues;
            m_continuesWrites = m_savedContinuesWrites;
        }
        break;
    case C::CloseBracket:
        popUntil(C::OpenBracket);
        if (top() == C::ClassHeader)
            setContinues(false);
        break;
    case C::External:
        // "forward" and "external" show that no body follows. Without this pop the next routine
        // would be taken for one nested in this one.
        if (topIs({C::Routine, C::HeadingWithoutBody}))
            pop();
        else
            demote(w);
        break;
    case C::Default: case C::Directive:
        // Many directives may also serve as names. "Index: Integer" declares a field, and a word
        // right after "procedure" or a dot is a routine name, so both become identifiers and keep
        // their spelling.
        if (is(nextNonComment(w), C::Colon)) {
            demote(w);
        } else if (topIs({C::Routine, C::Class, C::HeadingWithoutBody})) {
            if (is(m_previous, C::Routine) || is(m_previous, C::Dot))
                demote(w);
        } else {
            demote(w);
        }
        break;
    case C::Absolute:
        if (topIs({C::Section, C::Type})) {
            if (is(nextNonComment(w), C::Colon)) {
                dedentLine();
                demote(w);
            }
        } else {
            demote(w);
        }
        break;
    case C::Comment: {
        setContinues(false);
        if (m_stack.empty() && m_level > 0) {
            m_level = 0;
            setLineIndent();
        }
        TLineFeed *l = lf(w->prev);
        if (l) {
            if (w->kind() == K::CommentOut || w->kind() == K::OpenCommentOut || w->kind() == K::InactiveText) {
                // Disabled and skipped code keeps the column it had in the source.
                l->indent = l->sourceIndent;
            } else if (m_commentColumn < 0) {
                m_commentColumn = l->sourceIndent;
                m_firstCommentIndent = l->indent;
            } else {
                // Later comments of a run keep their offset from the first. If that stood at
                // source column 4 and now has indent 2, one from column 7 gets 2 + 7 - 4 = 5.
                l->indent = m_firstCommentIndent + l->sourceIndent - m_commentColumn;
            }
        }
        break;
    }
    default:
        break;
    }
    return w;
}

void TIndentPass::run()
{
    // The next token is read only after the rule has run, so breaks inserted behind w are visited
    // and indented as well.
    for (TPascalWord *w = m_tokens.first(); w; w = w->next) {
        switch (w->tokenClass()) {
        case C::If: case C::Loop: case C::Section: case C::Type: case C::Try: case C::End: case C::Begin:
        case C::Then: case C::Heading: case C::Repeat: case C::Visibility: case C::Else: case C::External:
        case C::Default: case C::Uses: case C::Directive: case C::Absolute:
            // After a dot a keyword is a member name, as in "Range.End", and must not open or
            // close anything.
            if (is(m_previous, C::Dot))
                demote(w);
            break;
        default:
            break;
        }
        if (TExpression *e = expr(w)) {
            // What the line-break rule would give a line that began here:
            // the wrap breaks lines where a second run indents them alike.
            // Outside any construct the rule knows no continuation: -1.
            bool continues = m_continues;
            const bool ends = is(w, C::Handler) || is(w, C::End) || is(w, C::Begin) || is(w, C::Until)
                || is(w, C::Else);
            if (ends)
                continues = false;
            const int base = m_level + m_routineDepth;
            e->lineIndent = m_stack.empty() ? -1 : (base + (continues ? 1 : 0)) * TPascalFormatter::IndentWidth;
            // The same when a line break before this token follows another
            // one on its line with no change of Continues between them:
            // that break sets it, unless inside parentheses or a uses list.
            e->lineIndentContinued = m_stack.empty() ? -1 : (base + (ends ? 0 : 1)) * TPascalFormatter::IndentWidth;
            e->continuesWrites = m_continuesWrites;
            e->breakSetsContinues = top() != C::OpenParen && top() != C::Uses;
        }
        TPascalWord *resume = apply(w);
        if (resume != w) {
            // an asm block: its tokens were spaced already
            m_commentColumn = -1;
            m_previous = resume;
            w = resume;
            continue;
        }
        // Comes after the rule, because a keyword demoted to an identifier is spaced and spelled
        // differently.
        spacing(w);
        if (!w->isLineBreak() && !isComment(w))
            m_commentColumn = -1;
        if (w->kind() == K::Directive) {
            setContinues(false);
            if (is(m_previous, C::LineBreak)) {
                // Cancels the level, so a directive that begins a line goes to the left margin,
                // apart from the steps of nested routines.
                m_lineExtra = -m_level;
                setLineIndent();
            }
            TExpression *e = expr(w);
            int end = 2;
            while (end < e->text.size() && !isBlank(e->text.at(end)))
                ++end;
            // Only the name of the directive is raised: "{$ifdef Debug}" becomes "{$IFDEF Debug}".
            e->text = e->text.left(2) + e->text.mid(2, end - 2).toUpper() + e->text.mid(end);
        }
        if (!isComment(w))
            m_previous = w;
    }
}

} // namespace

// ---------------------------------------------------------------------------

bool TPascalFormatter::Format()
{
    // Returns false if the pass throws. The list may be half changed by then, so it is emptied and
    // GetText gives an empty string; the message stays in m_lastError.
    m_lastError.clear();
    try {
        TIndentPass pass(m_tokens);
        pass.run();
    } catch (const std::exception &e) {
        m_lastError = QString::fromLatin1(e.what());
        m_tokens.clear();
        return false;
    }
    // Drops empty lines at the end of the text but leaves at least one token.
    while (m_tokens.count() > 1 && m_tokens.last()->isLineBreak())
        m_tokens.unlink(m_tokens.last());
    // Needs the blanks and line indents that the pass has just set, so it has to come last.
    wrap();
    return true;
}

// Adds up the printed width of each line and breaks it where it passes WrapColumn. A break becomes
// the start of a new line and counting resumes there, so one long line can be broken several
// times.
void TPascalFormatter::wrap()
{
    TLineFeed *lineStart = nullptr;
    int column = 0;
    int position = 0;
    // Tokens are counted from 1 within the line. Positions below floor were already searched
    // without result and are not tried again.
    int floor = 1;
    // The token the last wrap of this line put first, and its line break.
    const TExpression *wrapStart = nullptr;
    const TPascalWord *wrapBreak = nullptr;
    // How a second run indents a line that begins at x.
    auto indentOf = [&wrapStart](const TExpression *x) {
        // With no write of the flag since the last wrap, the next run's break rule would itself
        // have set it at that wrap, so the continued indent applies.
        if (wrapStart && wrapStart->breakSetsContinues && x->continuesWrites == wrapStart->continuesWrites)
            return x->lineIndentContinued;
        return x->lineIndent;
    };
    for (TPascalWord *w = m_tokens.first(); w;) {
        if (w->isLineBreak()) {
            // A break from the source ends the influence of an earlier wrap; the one just inserted
            // must not.
            if (w != wrapBreak)
                wrapStart = nullptr;
            lineStart = static_cast<TLineFeed *>(w);
            column = std::max(0, lineStart->indent + (lineStart->wrapped ? IndentWidth : 0));
            position = 0;
            floor = 1;
            w = w->next;
            continue;
        }
        auto *e = static_cast<TExpression *>(w);
        ++position;
        // A blank after the line's last token is never printed.
        const bool lastOnLine = !w->next || w->next->isLineBreak();
        column += (e->blankBefore ? 1 : 0) + e->text.size() + (e->blankAfter && !lastOnLine ? 1 : 0);
        // A line is not broken before its fourth token has been reached, however long it is.
        if (column > WrapColumn && position > 3 && lineStart) {
            // A break point where a second run would indent the new line as
            // the wrap does is taken first; without one, any break point,
            // the new line indented as a second run would indent it. So
            // formatting the result again changes nothing.
            const int wrappedIndent = lineStart->indent + IndentWidth;
            TPascalWord *target = nullptr;
            for (int pass = 0; pass < 2 && !target; ++pass) {
                auto fits = [&](TPascalWord *p) {
                    return pass == 1 || indentOf(static_cast<TExpression *>(p)) == wrappedIndent;
                };
                // the rightmost then, do or else (not before if) before w
                int pos = position - 1;
                for (TPascalWord *p = w->prev; p && !p->isLineBreak() && pos >= floor; p = p->prev, --pos) {
                    const TTokenClass cls = p->tokenClass();
                    // The new line begins behind the keyword, so a statement moves down whole
                    // before an expression is split. "else" is passed over before "if", since the
                    // two belong on one line.
                    if ((cls == C::Then || cls == C::Do
                         || (cls == C::Else && !(p->next && p->next->tokenClass() == C::If)))
                        && fits(p->next)) {
                        target = p->next;
                        break;
                    }
                }
                if (target)
                    break;
                pos = position;
                // The first token is no break point: that would leave an empty line and repeat the
                // same wrap without end. Only places where a blank is printed qualify, so "a.b"
                // stays in one piece.
                for (TPascalWord *p = w; p && !p->isLineBreak() && pos >= std::max(2, floor); p = p->prev, --pos) {
                    auto *pe = static_cast<TExpression *>(p);
                    const TExpression *before = p->prev && !p->prev->isLineBreak()
                        ? static_cast<TExpression *>(p->prev) : nullptr;
                    // A comment or directive is no break point: on the next run
                    // it would begin its line and lose the wrap's indentation;
                    // nor a then, a do or the if of an else if, which the next
                    // run joins to the line before.
                    const TTokenClass cls = p->tokenClass();
                    const bool joined = cls == C::Then || cls == C::Do
                        || (cls == C::If && before && before->tokenClass() == C::Else);
                    if (cls != C::Comment && p->kind() != K::Directive && !joined
                        && (pe->blankBefore || (before && before->blankAfter)) && fits(p)) {
                        target = p;
                        break;
                    }
                }
            }
            if (target) {
                auto l = std::make_unique<TLineFeed>(lineStart->indent, lineStart->sourceIndent);
                l->wrapped = true;
                const int known = indentOf(static_cast<TExpression *>(target));
                // Takes the indent of a second run when it is known and differs. Otherwise the
                // wrapped mark adds one step when the line is measured and printed.
                if (known >= 0 && known != wrappedIndent) {
                    l->indent = known;
                    l->wrapped = false;
                }
                TPascalWord *inserted = m_tokens.insertBefore(target, std::move(l));
                static_cast<TExpression *>(target)->blankBefore = false;
                wrapStart = static_cast<TExpression *>(target);
                wrapBreak = inserted;
                w = inserted;
                continue;
            }
            // Nothing fits up to here, so the line stays too long until a later token offers a
            // break point.
            floor = position;
        }
        w = w->next;
    }
}

QString TPascalFormatter::GetText() const
{
    QString out;
    out.reserve(65535);
    // True while a line has been begun but not ended, so the break at the very start prints no
    // empty line.
    bool open = false;
    auto finish = [&out]() {
        // Removes trailing blanks of the line, including those at the end of a comment. The search
        // stops at the line feed of the line before, so earlier lines are not touched.
        int n = out.size();
        while (n > 0 && (out.at(n - 1) == QLatin1Char(' ') || out.at(n - 1) == QLatin1Char('\t')))
            --n;
        out.truncate(n);
        out += QLatin1String("\r\n");
    };
    for (const TPascalWord *w = m_tokens.first(); w; w = w->next) {
        if (w->isLineBreak()) {
            if (open)
                finish();
            open = true;
            const auto *l = static_cast<const TLineFeed *>(w);
            const int indent = l->indent + (l->wrapped ? IndentWidth : 0);
            // The indent can be negative after dedentLine and then prints nothing.
            if (indent > 0)
                out += QString(indent, QLatin1Char(' '));
            continue;
        }
        if (out.capacity() - out.size() < 1024)
            out.reserve(out.capacity() + 65535);
        const auto *e = static_cast<const TExpression *>(w);
        if (e->blankBefore)
            out += QLatin1Char(' ');
        out += e->outputText();
        if (e->blankAfter)
            out += QLatin1Char(' ');
        open = true;
    }
    // The last line also gets its line end; an empty list gives an empty string.
    if (open)
        finish();
    return out;
}

} // namespace velmora::codetools
