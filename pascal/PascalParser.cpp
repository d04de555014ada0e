/*
 * Follows Pascal source by recursive descent without building a tree: parse() gives the text to
 * m_lexer, puts the first token in m_token and picks a rule by its kind. A rule starts on the
 * first token of its construct and leaves the token behind it current for its caller. nextToken()
 * empties m_lookahead before it asks the lexer, so the peek methods can look further without
 * losing tokens. Declarations are followed in detail, expressions and statements only as far as
 * their ends. Mismatches go to onMessage and parsing goes on, while running out of text inside a
 * construct or nesting too deep throws EPascalParserEnd out of parse(). The members m_inInterface,
 * m_typeDepth and m_bodyDepth tell the shared routine and declaration rules where they are being
 * used.
 */
#include "pascal/PascalParser.h"

namespace velmora::codetools {

namespace {

// Directives that may follow a routine heading (each followed by ';', some with
// an argument). "forward" and "external" mean that no body follows.
bool isRoutineDirective(const QString &upper)
{
    static const QSet<QString> words = {
        QStringLiteral("ABSTRACT"), QStringLiteral("ALIAS"), QStringLiteral("ASSEMBLER"),
        QStringLiteral("CDECL"), QStringLiteral("COMPILERPROC"), QStringLiteral("DEPRECATED"),
        QStringLiteral("DYNAMIC"), QStringLiteral("EXPERIMENTAL"), QStringLiteral("EXPORT"),
        QStringLiteral("EXTERNAL"), QStringLiteral("FAR"), QStringLiteral("FORWARD"),
        QStringLiteral("INLINE"), QStringLiteral("INTERRUPT"), QStringLiteral("IOCHECK"),
        QStringLiteral("LOCAL"), QStringLiteral("MESSAGE"), QStringLiteral("NEAR"),
        QStringLiteral("NORETURN"), QStringLiteral("NOSTACKFRAME"), QStringLiteral("OVERLOAD"),
        QStringLiteral("OVERRIDE"), QStringLiteral("PASCAL"), QStringLiteral("PLATFORM"),
        QStringLiteral("PUBLIC"), QStringLiteral("REGISTER"), QStringLiteral("REINTRODUCE"),
        QStringLiteral("SAFECALL"), QStringLiteral("SOFTFLOAT"), QStringLiteral("STATIC"),
        QStringLiteral("STDCALL"), QStringLiteral("UNIMPLEMENTED"), QStringLiteral("VARARGS"),
        QStringLiteral("VIRTUAL"), QStringLiteral("WEAKEXTERNAL"), QStringLiteral("FINAL"),
        QStringLiteral("RTLPROC"), QStringLiteral("INTERNPROC"), QStringLiteral("INTERNCONST"),
        QStringLiteral("NOINLINE"), QStringLiteral("MWPASCAL"), QStringLiteral("SYSCALL"),
    };
    // The look-up is case-sensitive and the words are in capitals, so callers pass
    // tokenText().toUpper(). PUBLIC is in this set and also a visibility word; routineDirectives()
    // settles which one is meant by m_typeDepth.
    return words.contains(upper);
}

// The words that may also follow a type, variable or field, not only a routine heading. As with
// isRoutineDirective(), the argument must already be in capitals.
bool isCallingConvention(const QString &upper)
{
    static const QSet<QString> words = {
        QStringLiteral("CDECL"), QStringLiteral("STDCALL"), QStringLiteral("PASCAL"),
        QStringLiteral("REGISTER"), QStringLiteral("SAFECALL"), QStringLiteral("SOFTFLOAT"),
        QStringLiteral("VARARGS"), QStringLiteral("MWPASCAL"), QStringLiteral("FAR"),
        QStringLiteral("NEAR"), QStringLiteral("HUGE"), QStringLiteral("SYSCALL"),
    };
    return words.contains(upper);
}

bool isVisibility(const QString &upper)
{
    // STRICT counts on its own because "strict private" arrives as two identifiers; classMembers()
    // passes over them in two rounds of its loop.
    return upper == QLatin1String("PRIVATE") || upper == QLatin1String("PROTECTED")
        || upper == QLatin1String("PUBLIC") || upper == QLatin1String("PUBLISHED")
        || upper == QLatin1String("STRICT") || upper == QLatin1String("AUTOMATED");
}

// "class" is left out because it starts a routine only when one of these follows it; callers test
// that with peekToken().
bool isRoutineKeyword(TokenKind k)
{
    return k == TokenKind::Procedure || k == TokenKind::Function || k == TokenKind::Constructor
        || k == TokenKind::Destructor || k == TokenKind::Operator;
}

} // namespace

TPascalParser::TPascalParser() = default;

// Counts one level of recursion and bounds it, so that deeply nested input ends in an exception
// and not in an exhausted call stack. Level 400 still passes and level 401 throws. A record inside
// a record costs two levels, one in TypeDefinition() and one in classMembers().
TPascalParser::TNesting::TNesting(TPascalParser &parser) : m_parser(parser)
{
    if (++m_parser.m_nesting > 400) {
        // The destructor of an object whose constructor throws does not run, so the count has to
        // be taken back here before the throw.
        --m_parser.m_nesting;
        throw EPascalParserEnd(QStringLiteral("Nesting too deep"));
    }
}
TPascalParser::~TPascalParser() = default;

void TPascalParser::parse(const QString &text)
{
    // The added line break comes after the last character, so the offsets, lines and columns of
    // the caller's text stay as they are.
    m_lexer.setText(text + QLatin1Char('\n'));
    // The handler is looked up at each call, so onComment may be set or replaced at any time. The
    // lexer reports a comment when it reads past it; after a peek that can be before the parser
    // has consumed the tokens in front of the comment.
    m_lexer.onComment = [this](const QString &t, int first, int last) {
        if (onComment)
            onComment(t, first, last);
    };
    // An earlier parse() may have been left by an exception, with tokens still queued,
    // m_inInterface still true or m_typeDepth still raised. Everything that steers the rules is
    // therefore reset before the first token is read.
    m_lookahead.clear();
    m_inInterface = false;
    m_typeDepth = 0;
    m_nesting = 0;
    m_bodyDepth = 0;
    // Loads the first token; the switch below and every rule assume that m_token is already
    // filled.
    nextToken();
    switch (tokenKind()) {
    case TokenKind::Program:
        ProgramFile();
        break;
    case TokenKind::Unit:
        UnitFile();
        break;
    case TokenKind::Library:
        LibraryFile();
        break;
    case TokenKind::EndOfText:
        break;
    default:
        IncludeFile();
        break;
    }
}

// ---------------------------------------------------------------- tokens

void TPascalParser::nextToken()
{
    // Peeked tokens come before anything the lexer still holds. Calling m_lexer.next() directly
    // while the queue has entries would put tokens out of order.
    if (!m_lookahead.isEmpty())
        m_token = m_lookahead.takeFirst();
    else
        m_token = m_lexer.next();
}

// The token after m_token, left in the queue for nextToken(). m_token itself does not change.
PascalToken TPascalParser::peekToken()
{
    if (m_lookahead.isEmpty())
        m_lookahead.append(m_lexer.next());
    return m_lookahead.first();
}

// Counts from the token after m_token: peekAt(0) equals peekToken() and peekAt(1) is the one
// behind it. The queue grows as far as needed; past the end of the text the lexer keeps returning
// EndOfText, so the loop finishes for whatever distance is asked.
PascalToken TPascalParser::peekAt(int ahead)
{
    while (m_lookahead.size() <= ahead)
        m_lookahead.append(m_lexer.next());
    return m_lookahead.at(ahead);
}

// The guard that ends the scanning loops on unfinished input. Nothing in these rules catches the
// exception, so it leaves parse() and the caller has to handle it.
void TPascalParser::ensureNotEnd()
{
    if (tokenKind() == TokenKind::EndOfText)
        throw EPascalParserEnd(QStringLiteral("Unexpected end of file"));
}

// Reports at the current token, with its 0-based line and column, and returns normally. The rule
// that calls it must find its own way on.
void TPascalParser::syntaxError(const QString &message)
{
    if (onMessage)
        onMessage(message, m_token.line, m_token.column);
}

// Consumes the token only when it fits. On a mismatch it reports and stays where it is, so a loop
// that relies on this call needs another step that moves forward. At the end of the text it throws
// and reports nothing.
void TPascalParser::expected(TokenKind kind)
{
    ensureNotEnd();
    if (tokenKind() == kind) {
        nextToken();
        return;
    }
    // Both arguments go through one arg() call, which fills the places in a single pass: a "%1"
    // inside the token's text is not replaced again.
    syntaxError(QStringLiteral("%1 expected but %2 found")
                    .arg(TPascalLexer::kindName(kind), tokenText()));
}

// For optional tokens: a mismatch is neither reported nor consumed, and the end of the text does
// not throw.
bool TPascalParser::accept(TokenKind kind)
{
    if (tokenKind() != kind)
        return false;
    nextToken();
    return true;
}

bool TPascalParser::isIdentifierLike() const
{
    // Words that are reserved only in some positions are still names here.
    switch (tokenKind()) {
    case TokenKind::Identifier:
    case TokenKind::String_:
    case TokenKind::Object:
    case TokenKind::Out:
    // "operator" passes as a name here although it also starts a routine. The loops over
    // declarations therefore exclude TokenKind::Operator themselves before they take a token for a
    // name.
    case TokenKind::Operator:
    case TokenKind::Inline:
        return true;
    default:
        return false;
    }
}

// Matches words that the lexer delivers as plain identifiers, in whatever case they are written. A
// word with a token kind of its own, such as "library" or "inline", never matches and has to be
// tested by kind.
bool TPascalParser::tokenIs(const char *upperWord) const
{
    return tokenKind() == TokenKind::Identifier
        && tokenText().compare(QLatin1String(upperWord), Qt::CaseInsensitive) == 0;
}

// Stops on the first of the given tokens and leaves it current; callers that want to be past it
// add a nextToken(). Brackets are not counted, so a stop token inside nested brackets ends the
// search too.
void TPascalParser::skipTo(std::initializer_list<TokenKind> stops)
{
    for (;;) {
        ensureNotEnd();
        for (TokenKind k : stops)
            if (tokenKind() == k)
                return;
        nextToken();
    }
}

// Passes over an expression without analysing it. At depth 0 it stops on a given token, on ';', on
// "end" or on a closing bracket that it did not open; inside brackets only the matching closer
// counts. With Comma as the stop, "(1, 2), 3" goes to depth 1 at '(', passes the first comma,
// returns to 0 at ')' and stops on the second comma. The token it stops on is not consumed.
void TPascalParser::skipExpression(std::initializer_list<TokenKind> stops)
{
    int depth = 0;
    for (;;) {
        ensureNotEnd();
        const TokenKind k = tokenKind();
        if (depth == 0) {
            for (TokenKind s : stops)
                if (k == s)
                    return;
            if (k == TokenKind::SemiColon || k == TokenKind::End)
                return;
        }
        if (k == TokenKind::LeftParen || k == TokenKind::LeftBracket)
            ++depth;
        else if (k == TokenKind::RightParen || k == TokenKind::RightBracket) {
            // This bracket belongs to the caller, as the ')' behind the last parameter's default
            // value or the last item of an enumeration does.
            if (depth == 0)
                return;
            --depth;
        }
        nextToken();
    }
}

// "generic" is an ordinary identifier, so only the token behind it decides: "generic procedure"
// and "generic class function" start a routine, "generic TList<T> =" a type. The const, type and
// var loops use this to end their section before such a routine.
bool TPascalParser::atGenericRoutine()
{
    if (!tokenIs("GENERIC"))
        return false;
    const TokenKind next = peekToken().kind;
    return isRoutineKeyword(next) || next == TokenKind::Class;
}

// "library" is a reserved word with its own kind, so it is tested apart from the others. The
// answer looks at the word alone; where a member could have the same name, the caller also checks
// the token that follows.
bool TPascalParser::atHintDirective() const
{
    if (tokenKind() == TokenKind::Library)
        return true;
    if (tokenKind() != TokenKind::Identifier)
        return false;
    return tokenIs("PLATFORM") || tokenIs("DEPRECATED") || tokenIs("EXPERIMENTAL")
        || tokenIs("UNIMPLEMENTED");
}

void TPascalParser::skipHintDirectives()
{
    // Several hints may follow each other, as in "deprecated 'use Y' platform", and each may carry
    // a message string. The ';' behind them is left to the caller.
    while (atHintDirective()) {
        nextToken();
        if (tokenKind() == TokenKind::String)
            nextToken();
    }
}

void TPascalParser::skipHintDirectivesAfterSemicolon()
{
    // "property X: Integer read FX; deprecated 'use Y';": a hint after the
    // declaration's ';', itself ended by ';'. A member named like a hint
    // ("platform: Byte;") is followed by ':' or ','.
    while (atHintDirective()) {
        const TokenKind after = peekToken().kind;
        if (after != TokenKind::SemiColon && after != TokenKind::String)
            return;
        skipHintDirectives();
        accept(TokenKind::SemiColon);
    }
}

// Consumes a whole name, with dotted parts and generic arguments after each part. If no name is
// there, expected() reports it and that token stays current.
void TPascalParser::qualifiedIdentifier()
{
    ensureNotEnd();
    // "specialize TArray<Integer>", "TDictionary<Integer, Byte>.TKeyEnumerator"
    if (tokenIs("SPECIALIZE") && peekToken().kind == TokenKind::Identifier)
        nextToken();
    if (isIdentifierLike())
        nextToken();
    else
        expected(TokenKind::Identifier);
    skipGenericArguments();
    while (tokenKind() == TokenKind::Dot) {
        nextToken();
        ensureNotEnd();
        if (isIdentifierLike())
            nextToken();
        else
            break;
        skipGenericArguments();
    }
}

// Passes over "<...>" in a use of a generic type by counting depth: "TMap<A, TList<B> >" runs
// through 1, 2, 1, 0 and ends behind the last '>'. A ';' also ends it, so that a '<' that opens no
// list cannot swallow the declarations that follow.
void TPascalParser::skipGenericArguments()
{
    if (tokenKind() != TokenKind::Less)
        return;
    int depth = 0;
    do {
        ensureNotEnd();
        if (tokenKind() == TokenKind::Less)
            ++depth;
        else if (tokenKind() == TokenKind::Greater)
            --depth;
        else if (tokenKind() == TokenKind::GreaterEqual && depth == 1) {
            splitGreaterEqual(); // "T = specialize TList<Byte>=..." never, but "<T>=" of a heading
            return;
        } else if (tokenKind() == TokenKind::SemiColon)
            return;
        nextToken();
    } while (depth > 0);
}

void TPascalParser::splitGreaterEqual()
{
    // ">=" that closes a generic list and starts "= definition": the parser
    // goes on from the "=".
    m_token.kind = TokenKind::Equal;
    m_token.text = QStringLiteral("=");
    ++m_token.column;
    ++m_token.offset;
}

void TPascalParser::genericParameters()
{
    // The parameter list of a generic declaration: constraint groups are
    // separated by ';', so it ends only at its matching '>'.
    if (tokenKind() != TokenKind::Less)
        return;
    int depth = 0;
    do {
        ensureNotEnd();
        if (tokenKind() == TokenKind::Less)
            ++depth;
        else if (tokenKind() == TokenKind::Greater)
            --depth;
        else if (tokenKind() == TokenKind::GreaterEqual && depth == 1) {
            splitGreaterEqual(); // "generic TLess<T>=class"
            return;
        } else if (tokenKind() == TokenKind::Equal || tokenKind() == TokenKind::LeftParen)
            return; // not a parameter list after all
        nextToken();
    } while (depth > 0);
}

// ---------------------------------------------------------------- files

void TPascalParser::ProgramFile()
{
    expected(TokenKind::Program);
    qualifiedIdentifier();
    // The parameters of "program Foo(input, output);" have no rule of their own. skipTo() stops on
    // the ')', so one more step is needed to get behind it.
    if (tokenKind() == TokenKind::LeftParen) {
        skipTo({TokenKind::RightParen});
        nextToken();
    }
    expected(TokenKind::SemiColon);
    if (tokenKind() == TokenKind::Uses)
        ProgramUsesClause();
    ProgramBlock();
}

// The part of a program behind its uses clause. DeclarationSections() returns on "begin" or "asm"
// without consuming it, which selects the kind of main block.
void TPascalParser::ProgramBlock()
{
    DeclarationSections();
    ensureNotEnd();
    if (tokenKind() == TokenKind::Begin)
        CompoundStatement();
    else if (tokenKind() == TokenKind::Asm)
        AsmStatement();
    else
        expected(TokenKind::Begin);
    expected(TokenKind::Dot);
}

void TPascalParser::LibraryFile()
{
    expected(TokenKind::Library);
    qualifiedIdentifier();
    expected(TokenKind::SemiColon);
    if (tokenKind() == TokenKind::Uses)
        ProgramUsesClause();
    DeclarationSections();
    // A library may have no main block and close with a bare "end.". DeclarationSections() returns
    // on that "end" because a '.' and not a ';' follows it.
    if (tokenKind() == TokenKind::Begin)
        CompoundStatement();
    else
        expected(TokenKind::End);
    expected(TokenKind::Dot);
}

void TPascalParser::IncludeFile()
{
    // A text without heading (an include file): declarations, then maybe
    // statements, up to the end of the text.
    while (tokenKind() != TokenKind::EndOfText) {
        // A uses clause may come up at any point in such a text; DeclarationSections() returns
        // when it meets one, and the next round of this loop takes it.
        if (tokenKind() == TokenKind::Uses) {
            UsesClause();
            continue;
        }
        DeclarationSections();
        if (tokenKind() == TokenKind::Begin) {
            CompoundStatement();
            // The block may be a fragment closed by "end;" or a main block closed by "end.", so
            // both endings are optional.
            accept(TokenKind::SemiColon);
            accept(TokenKind::Dot);
        } else if (tokenKind() != TokenKind::EndOfText && tokenKind() != TokenKind::Uses) {
            syntaxError(QStringLiteral("Unexpected %1").arg(tokenText()));
            // DeclarationSections() has refused this token, so stepping over it is what keeps the
            // loop from standing still.
            nextToken();
        }
    }
}

void TPascalParser::UnitFile()
{
    expected(TokenKind::Unit);
    qualifiedIdentifier();
    // Takes hints in the heading, as in "unit Foo deprecated 'use Bar';".
    skipHintDirectives();
    expected(TokenKind::SemiColon);
    ensureNotEnd();
    if (tokenKind() == TokenKind::Interface)
        InterfaceSection();
    else
        expected(TokenKind::Interface);
    ensureNotEnd();
    if (tokenKind() != TokenKind::Implementation) {
        // Declarations the parser did not follow: go on from the
        // implementation, whose uses clause still counts.
        expected(TokenKind::Implementation);
        // Stops at the end of the text as well; the ensureNotEnd() behind it then throws.
        while (tokenKind() != TokenKind::Implementation && tokenKind() != TokenKind::EndOfText)
            nextToken();
    }
    ensureNotEnd();
    ImplementationSection();
    ensureNotEnd();
    // A unit may open its start-up code with "begin" in place of "initialization".
    // InitializationSection() handles both and leaves the closing "end" for the code below.
    if (tokenKind() == TokenKind::Initialization || tokenKind() == TokenKind::Begin)
        InitializationSection();
    if (tokenKind() == TokenKind::Finalization)
        FinalizationSection();
    expected(TokenKind::End);
    expected(TokenKind::Dot);
}

// While m_inInterface is set, ProcedureDeclarationSection() stops after each heading and expects
// no body. The flag must be cleared before the implementation is read, or the bodies there would
// be taken for new declarations.
void TPascalParser::InterfaceSection()
{
    expected(TokenKind::Interface);
    m_inInterface = true;
    if (tokenKind() == TokenKind::Uses)
        UsesClause();
    DeclarationSections();
    m_inInterface = false;
}

void TPascalParser::ImplementationSection()
{
    expected(TokenKind::Implementation);
    m_inInterface = false;
    if (tokenKind() == TokenKind::Uses)
        UsesClause();
    DeclarationSections();
}

void TPascalParser::InitializationSection()
{
    // "initialization ... [finalization ...] end" or "begin ... end"
    const TokenKind opener = tokenKind();
    nextToken();
    // On the "begin" form only "end" is left to find, and UnitFile() consumes it together with the
    // dot.
    if (opener == TokenKind::Begin) {
        statementsUntil(TokenKind::End);
        return;
    }
    for (;;) {
        ensureNotEnd();
        if (tokenKind() == TokenKind::End || tokenKind() == TokenKind::Finalization)
            return;
        statementsUntil(TokenKind::End);
    }
}

void TPascalParser::FinalizationSection()
{
    expected(TokenKind::Finalization);
    statementsUntil(TokenKind::End);
}

// ---------------------------------------------------------------- uses

void TPascalParser::ProgramUsesClause()
{
    // Programs and libraries enter through this method, units and include files call UsesClause()
    // directly; the syntax followed is the same.
    UsesClause();
}

void TPascalParser::UsesClause()
{
    expected(TokenKind::Uses);
    for (;;) {
        ensureNotEnd();
        if (isIdentifierLike()) {
            UsedUnitName();
        } else {
            syntaxError(QStringLiteral("Unit name expected"));
            // Goes on at the next separator so that the remaining units still reach
            // UsedUnitName(). In "uses A, 5, B;" the 5 is reported and B is read as usual.
            skipTo({TokenKind::Comma, TokenKind::SemiColon});
        }
        // The file name of "Foo in 'foo.pas'" is passed over; it is accepted in every uses clause,
        // also in that of a unit.
        if (tokenKind() == TokenKind::In) {
            nextToken();
            ensureNotEnd();
            if (tokenKind() == TokenKind::String)
                nextToken();
            else
                expected(TokenKind::String);
        }
        if (tokenKind() == TokenKind::Comma) {
            nextToken();
            continue;
        }
        break;
    }
    expected(TokenKind::SemiColon);
}

// Starts on the first part of the name and consumes a dotted name such as "System.Classes" as one
// unit.
void TPascalParser::UsedUnitName()
{
    qualifiedIdentifier();
}

// ---------------------------------------------------------------- declarations

void TPascalParser::DeclarationSections()
{
    // Takes sections in any order and number until a token belongs to the caller, such as "begin"
    // or "implementation", and leaves that token current. Units, programs, libraries, include
    // files and routine bodies share this loop. A body calls it again for its local declarations,
    // so nested routines recurse through it.
    for (;;) {
        ensureNotEnd();
        switch (tokenKind()) {
        case TokenKind::Label:
            LabelDeclarationSection();
            break;
        case TokenKind::Const:
        case TokenKind::ResourceString:
            ConstSection();
            break;
        case TokenKind::Type:
            TypeSection();
            break;
        case TokenKind::Var:
        case TokenKind::ThreadVar:
            VarSection();
            break;
        case TokenKind::Procedure:
        case TokenKind::Function:
        case TokenKind::Constructor:
        case TokenKind::Destructor:
        case TokenKind::Operator:
            ProcedureDeclarationSection();
            break;
        case TokenKind::Class:
            // "class" starts a declaration at this level only as part of a method, as in "class
            // function TFoo.Create: TFoo;".
            if (isRoutineKeyword(peekToken().kind)) {
                ProcedureDeclarationSection();
                break;
            }
            resynchronise();
            break;
        case TokenKind::Exports:
            skipTo({TokenKind::SemiColon});
            nextToken();
            break;
        case TokenKind::SemiColon:
            nextToken();
            break;
        case TokenKind::Property:
            // Unit-level properties: "property Zero: T read GetZero;"
            nextToken();
            // One "property" keyword may be followed by several declarations; each round of
            // propertyRest() consumes at least the name.
            while (isIdentifierLike() && tokenKind() != TokenKind::Operator && !atGenericRoutine())
                propertyRest();
            break;
        case TokenKind::Begin:
        case TokenKind::Asm:
        case TokenKind::Implementation:
        case TokenKind::Initialization:
        case TokenKind::Finalization:
        case TokenKind::Uses:
        case TokenKind::Dot:
        case TokenKind::EndOfText:
            return;
        case TokenKind::End:
            // A stray "end;" between the routines of a unit or program (never
            // inside a routine's declarations, whose missing "begin" it is).
            if (m_bodyDepth == 0 && peekToken().kind == TokenKind::SemiColon) {
                resynchronise();
                break;
            }
            return;
        default:
            // "generic procedure X<T>", "generic class function T.X<U>"
            if (atGenericRoutine()) {
                // Drops "generic"; the next round then sees the routine keyword or "class" and
                // follows the usual path.
                nextToken();
                break;
            }
            resynchronise();
            break;
        }
    }
}

void TPascalParser::resynchronise()
{
    // A token no declaration starts with: report it and go on from the next
    // declaration (or the block that ends them), so that what follows still
    // reaches the rules.
    syntaxError(QStringLiteral("Unexpected %1").arg(tokenText()));
    // Steps past the offending token before looking for a new start, so the caller's loop moves
    // forward each time this runs.
    nextToken();
    for (;;) {
        switch (tokenKind()) {
        case TokenKind::Label:
        case TokenKind::Const:
        case TokenKind::ResourceString:
        case TokenKind::Type:
        case TokenKind::Var:
        case TokenKind::ThreadVar:
        case TokenKind::Procedure:
        case TokenKind::Function:
        case TokenKind::Constructor:
        case TokenKind::Destructor:
        case TokenKind::Operator:
        case TokenKind::Exports:
        case TokenKind::Begin:
        case TokenKind::Asm:
        case TokenKind::Implementation:
        case TokenKind::Initialization:
        case TokenKind::Finalization:
        case TokenKind::Uses:
        case TokenKind::EndOfText:
            return;
        case TokenKind::Class:
            if (isRoutineKeyword(peekToken().kind))
                return;
            break;
        case TokenKind::End:
            // Only "end." closes the whole text. Any other "end" most likely belongs to the
            // construct that was not understood and is passed over.
            if (peekToken().kind == TokenKind::Dot)
                return;
            break;
        default:
            if (atGenericRoutine())
                return;
            break;
        }
        nextToken();
    }
}

void TPascalParser::LabelDeclarationSection()
{
    expected(TokenKind::Label);
    skipTo({TokenKind::SemiColon});
    nextToken();
}

void TPascalParser::ConstSection()
{
    const bool resources = tokenKind() == TokenKind::ResourceString;
    nextToken();
    // A name must be followed by '=' or ':' to be a constant. A half-typed line or a statement
    // therefore ends the section here and is dealt with by DeclarationSections(), not taken apart
    // as a declaration.
    while (isIdentifierLike() && tokenKind() != TokenKind::Operator && !atGenericRoutine()
           && nextIsOneOf({TokenKind::Equal, TokenKind::Colon})) {
        if (resources)
            ResourceDeclaration();
        else
            ConstantDeclaration();
    }
}

// "A = 1" passes its value through ConstantValue(), while the value of a typed constant such as
// "B: Byte = 2" is passed over here. The type stops at '=' because TypeDefinition() treats '=' as
// an end.
void TPascalParser::ConstantDeclaration()
{
    ConstantName();
    bool typed = false;
    if (tokenKind() == TokenKind::Colon) {
        nextToken();
        TypeDefinition();
        typed = true;
    }
    if (tokenKind() == TokenKind::Equal) {
        nextToken();
        // A structured value such as "(X: 1; Y: 2)" has ';' inside its parentheses;
        // skipExpression() ignores those and stops at the one that ends the declaration.
        if (typed)
            skipExpression({});
        else
            ConstantValue();
    } else {
        expected(TokenKind::Equal);
    }
    skipHintDirectives();
    // Passes over whatever is left after a value or hint that was not understood, so that the next
    // declaration starts clean behind the ';'.
    if (tokenKind() != TokenKind::SemiColon)
        skipExpression({});
    expected(TokenKind::SemiColon);
    variableModifiers(); // "Signature: DWord = 1; public name '__abox__';"
}

// Runs with the name as the current token and must consume exactly that token, since
// ConstantDeclaration() looks at the following ':' or '=' straight away. TypeName(), VarName(),
// FieldName(), ParameterName() and EnumeratedTypeItem() follow the same rule.
void TPascalParser::ConstantName()
{
    nextToken();
}

void TPascalParser::ConstantValue()
{
    skipExpression({});
}

void TPascalParser::ResourceDeclaration()
{
    nextToken(); // the name
    expected(TokenKind::Equal);
    skipExpression({});
    skipHintDirectives();
    expected(TokenKind::SemiColon);
}

void TPascalParser::TypeSection()
{
    expected(TokenKind::Type);
    // "TFoo =" and "TFoo<T>" are recognised by the token behind the name. In "generic TFoo<T>"
    // that token is another name, so the second alternative lets it in, while "generic procedure"
    // ends the section.
    while ((isIdentifierLike() && tokenKind() != TokenKind::Operator && !atGenericRoutine()
            && nextIsOneOf({TokenKind::Equal, TokenKind::Less, TokenKind::GreaterEqual}))
           || (tokenIs("GENERIC") && !atGenericRoutine()))
        TypeDeclaration();
}

void TPascalParser::TypeDeclaration()
{
    // "generic TList<T: class; U> = class ... end;" (objfpc) or
    // "TList<T> = class ... end;" (delphi)
    if (tokenIs("GENERIC")) {
        const PascalToken next = peekToken();
        // Without a name behind it, "generic" is the type's own name, as in "generic = Byte;", and
        // must not be dropped.
        if (next.kind == TokenKind::Identifier || next.kind == TokenKind::String_)
            nextToken();
    }
    TypeName();
    genericParameters();
    expected(TokenKind::Equal);
    if (tokenKind() == TokenKind::Type)
        nextToken(); // "type X = type Integer"
    TypeDefinition();
    skipHintDirectives();
    expected(TokenKind::SemiColon);
    // The words after the ';' still belong to this type. Left in place, "cdecl" in "TProc =
    // procedure; cdecl;" would end the type section and be reported as unexpected.
    skipCallingConventions();
    skipHintDirectivesAfterSemicolon(); // "TProc = procedure(x: Byte); deprecated;"
}

void TPascalParser::skipCallingConventions()
{
    // "TProc = procedure(x: Integer); cdecl;", also "PChar = ^Char; far;"
    while (tokenKind() == TokenKind::Identifier && isCallingConvention(tokenText().toUpper())) {
        nextToken();
        accept(TokenKind::SemiColon);
    }
}

// The form without semicolons, for words written before the declaration's ';' as in "procedure(x:
// Byte) stdcall;". skipCallingConventions() takes those that follow it.
void TPascalParser::skipCallingConventionWords()
{
    while (tokenKind() == TokenKind::Identifier && isCallingConvention(tokenText().toUpper()))
        nextToken();
}

void TPascalParser::TypeName()
{
    nextToken();
}

void TPascalParser::VarSection()
{
    nextToken();
    // Only a name followed by ':' or ',' declares: anything else (a statement
    // typed here) ends the section.
    while ((isIdentifierLike() && tokenKind() != TokenKind::Operator && !atGenericRoutine()
            && nextIsOneOf({TokenKind::Colon, TokenKind::Comma}))
           || atModeKeywordName())
        VarDeclaration();
}

void TPascalParser::VarDeclaration()
{
    // Reads the names of "A, B, C: Byte"; VarName() runs once for each, before the shared type is
    // read.
    for (;;) {
        ensureNotEnd();
        if (isIdentifierLike() || atModeKeywordName())
            VarName();
        else
            expected(TokenKind::Identifier);
        if (tokenKind() == TokenKind::Comma) {
            nextToken();
            continue;
        }
        break;
    }
    expected(TokenKind::Colon);
    VarType();
    if (tokenIs("CVAR")) // "Colors: cint cvar; external;"
        nextToken();
    if (tokenIs("EXTERNAL") || tokenIs("WEAKEXTERNAL") || tokenIs("EXPORT") || tokenIs("PUBLIC")) {
        // The compiler takes the modifiers before the ";" too:
        // "flush: apr_bucket_type_t external LibAPRUtil;"
        skipTo({TokenKind::SemiColon});
        // skipTo() has stopped on the ';' that ends the declaration. Further modifiers may still
        // follow it, so variableModifiers() runs here too before the early return.
        nextToken();
        variableModifiers();
        return;
    }
    if (tokenIs("ABSOLUTE")) {
        nextToken();
        // Passes over the target of "B: Byte absolute A", be it a name or an address, up to '=' 's
        // usual successor, the ';'.
        skipExpression({});
    }
    skipHintDirectives(); // "NoErrMsg: Boolean platform = False;"
    if (tokenKind() == TokenKind::Equal) {
        nextToken();
        skipExpression({});
    }
    skipHintDirectives();
    expected(TokenKind::SemiColon);
    skipCallingConventions();
    variableModifiers();
}

void TPascalParser::variableModifiers()
{
    // "cvar; external; public name 'x';" (a variable named so is followed by
    // ':' or ',')
    while (tokenIs("CVAR") || tokenIs("EXTERNAL") || tokenIs("EXPORT") || tokenIs("PUBLIC")) {
        const PascalToken after = peekToken();
        if (after.kind == TokenKind::Colon || after.kind == TokenKind::Comma)
            return;
        // In a class "public" opens a section; as a modifier it gives a name.
        if (tokenIs("PUBLIC") && after.text.compare(QLatin1String("name"), Qt::CaseInsensitive) != 0
            && after.kind != TokenKind::SemiColon)
            return;
        // Each modifier is taken together with its arguments, so "external 'lib' name 'x';" goes
        // in one step.
        skipTo({TokenKind::SemiColon});
        nextToken();
    }
}

void TPascalParser::VarName()
{
    nextToken();
}

void TPascalParser::VarType()
{
    TypeDefinition();
}

// ---------------------------------------------------------------- routines

void TPascalParser::ProcedureDeclarationSection()
{
    // Reads one routine in a fixed order: name, generic parameters, parameters, result, directives
    // and then, where one is due, the body. Local routines come back here through RoutineBody()
    // and DeclarationSections(), which is why the depth is counted.
    const TNesting nesting(*this);
    if (tokenKind() == TokenKind::Class)
        nextToken();
    const TokenKind keyword = tokenKind();
    nextToken();
    ensureNotEnd();

    // Name, maybe qualified by class names: TFoo.TBar.Method
    m_routineName.clear();
    if (keyword == TokenKind::Operator && !isIdentifierLike()) {
        // operator symbol
        m_routineName = tokenText();
        // Has to be remembered before FunctionProcedureName() consumes the token. If "**" arrives
        // as two stars, the second is added and m_routineName becomes "**".
        const bool star = tokenKind() == TokenKind::Star;
        FunctionProcedureName();
        if (star && tokenKind() == TokenKind::Star) { // "operator **"
            m_routineName += tokenText();
            nextToken();
        }
    } else if (isIdentifierLike()) {
        // "TFoo.TBar.Method", also with generic parameters on any part
        // ("TList<T>.Add", "TConv.From<T>"): the name rule stands on the
        // last part.
        QString qualified = tokenText();
        // Each round stands on one part of the name and looks ahead for a dot, past a generic list
        // if there is one. Nothing is consumed until the dot is certain, because on the last part
        // m_token must still be the name and its "<T>" must remain for genericParameters().
        for (;;) {
            int ahead = 0;
            if (peekAt(0).kind == TokenKind::Less) {
                int depth = 0;
                for (;; ++ahead) {
                    const TokenKind k = peekAt(ahead).kind;
                    // None of these can be inside the list being scanned here. The scan stops on
                    // it, it is not a dot, and so the current part counts as the last.
                    if (k == TokenKind::EndOfText || k == TokenKind::SemiColon || k == TokenKind::LeftParen)
                        break;
                    if (k == TokenKind::Less)
                        ++depth;
                    else if (k == TokenKind::Greater && --depth == 0) {
                        ++ahead;
                        break;
                    }
                }
            }
            if (peekAt(ahead).kind != TokenKind::Dot)
                break;
            // Moves to the next part. For "TList<T>.Add" the queue holds '<', 'T', '>', '.' and
            // "Add", so ahead is 3 and five steps lead to "Add"; for "TFoo.Bar" ahead is 0 and two
            // steps suffice. The name collected is "TList.Add", without the generic part.
            for (int i = 0; i <= ahead + 1; ++i)
                nextToken(); // past the parameters and the dot
            ensureNotEnd();
            qualified += QLatin1Char('.') + tokenText();
        }
        // Set before the call, so that FunctionProcedureName() runs with the full name in
        // m_routineName and the last part as the current token.
        m_routineName = qualified;
        FunctionProcedureName();
    } else {
        expected(TokenKind::Identifier);
    }
    genericParameters();

    if (tokenKind() == TokenKind::LeftParen)
        FormalParameterList();
    if (tokenKind() == TokenKind::Colon) {
        nextToken();
        ReturnType();
    } else if (isIdentifierLike() && keyword == TokenKind::Operator) {
        // operator result name: "operator + (a, b: T) r: T;"
        nextToken();
        if (accept(TokenKind::Colon))
            ReturnType();
    }
    if (tokenKind() == TokenKind::Of) { // procedural "of object" never here, but be safe
        nextToken();
        nextToken();
    }
    if (tokenKind() == TokenKind::Equal) { // "function X: T = nil" in interfaces
        skipTo({TokenKind::SemiColon});
    }
    // Optional, because directives may stand directly behind the heading without a ';' between
    // them.
    accept(TokenKind::SemiColon);
    const bool noBody = routineDirectives();
    RoutineDirectivesEnd();
    // No body follows a heading with a directive such as "forward" or "external", a heading in the
    // interface section, or a method heading inside a type. Looking for one there would take the
    // next declarations for the routine's own.
    if (noBody || m_inInterface || m_typeDepth > 0) {
        RoutineHeadingEnd();
        return;
    }
    RoutineBody();
}

void TPascalParser::FunctionProcedureName()
{
    nextToken();
}

// Consumes the directives behind a heading and returns true when one of them means that no body
// follows. "forward" is also recorded in m_forwardHeading, which tells it apart from "external"
// and "abstract"; the flag is cleared for each heading.
bool TPascalParser::routineDirectives()
{
    bool noBody = false;
    m_forwardHeading = false;
    for (;;) {
        ensureNotEnd();
        // "inline" has a token kind of its own and so never reaches the identifier test below. As
        // a plain directive it leaves the body expected; with a parenthesis it is the body.
        if (tokenKind() == TokenKind::Inline) {
            nextToken();
            if (tokenKind() == TokenKind::LeftParen) {
                // machine code: "function inport(x: Integer): Byte; inline($5a/$ec);"
                skipExpression({});
                noBody = true;
            }
            accept(TokenKind::SemiColon);
            continue;
        }
        if (tokenKind() == TokenKind::LeftBracket) {
            // [public, alias: 'x'], the old "[external name 'x']" (no body)
            while (tokenKind() != TokenKind::RightBracket) {
                ensureNotEnd();
                if (tokenIs("EXTERNAL"))
                    noBody = true;
                nextToken();
            }
            nextToken();
            accept(TokenKind::SemiColon);
            continue;
        }
        if (tokenKind() != TokenKind::Identifier)
            break;
        const QString upper = tokenText().toUpper();
        if (!isRoutineDirective(upper))
            break;
        // Inside a type "public" opens a visibility section.
        if (m_typeDepth > 0 && isVisibility(upper))
            break;
        if (upper == QLatin1String("FORWARD") || upper == QLatin1String("EXTERNAL")
            || upper == QLatin1String("WEAKEXTERNAL") || upper == QLatin1String("ABSTRACT"))
            noBody = true;
        if (upper == QLatin1String("FORWARD"))
            m_forwardHeading = true;
        nextToken();
        // Arguments: external 'lib' name 'x'; alias: 'x'; message 12; public name 'x'
        while (tokenKind() != TokenKind::SemiColon && tokenKind() != TokenKind::EndOfText
               && tokenKind() != TokenKind::Begin && tokenKind() != TokenKind::Var
               && tokenKind() != TokenKind::Const && tokenKind() != TokenKind::Type
               && !isRoutineKeyword(tokenKind())) {
            if (tokenKind() == TokenKind::Identifier && isRoutineDirective(tokenText().toUpper())
                && tokenText().compare(QLatin1String("name"), Qt::CaseInsensitive) != 0)
                break;
            nextToken();
        }
        accept(TokenKind::SemiColon);
    }
    return noBody;
}

void TPascalParser::FormalParameterList()
{
    expected(TokenKind::LeftParen);
    while (tokenKind() != TokenKind::RightParen) {
        ensureNotEnd();
        if (atParameterListEnd()) {
            // A heading typed half: the next declaration is not a parameter.
            syntaxError(QStringLiteral("')' expected but %1 found").arg(tokenText()));
            return;
        }
        // FormalParameterSection() may report a problem without consuming anything. In "(5; A:
        // Byte)" the offset is still that of the 5 afterwards, so the code below steps over it,
        // stops at the ';' and goes on with A.
        const int before = m_token.offset;
        FormalParameterSection();
        if (tokenKind() == TokenKind::SemiColon) {
            nextToken();
        } else if (tokenKind() != TokenKind::RightParen) {
            syntaxError(QStringLiteral("';' or ')' expected"));
            if (m_token.offset == before)
                nextToken();
            while (tokenKind() != TokenKind::SemiColon && tokenKind() != TokenKind::RightParen && !atParameterListEnd()) {
                ensureNotEnd();
                nextToken();
            }
            accept(TokenKind::SemiColon);
        }
    }
    expected(TokenKind::RightParen);
}

// Tokens that show the ')' is missing. "var", "const" and "out" are not among them, since they
// start ordinary parameters.
bool TPascalParser::atParameterListEnd() const
{
    switch (tokenKind()) {
    case TokenKind::Procedure:
    case TokenKind::Function:
    case TokenKind::Constructor:
    case TokenKind::Destructor:
    case TokenKind::Begin:
    case TokenKind::End:
    case TokenKind::Type:
    case TokenKind::Implementation:
    case TokenKind::Property:
    case TokenKind::EndOfText:
        return true;
    default:
        return false;
    }
}

void TPascalParser::FormalParameterSection()
{
    switch (tokenKind()) {
    case TokenKind::Const:
        ConstParameter();
        break;
    case TokenKind::Var:
        VarParameter();
        break;
    // Must be tested before the names are read: "out" counts as identifier-like and would
    // otherwise be taken for the parameter's name.
    case TokenKind::Out:
        OutParameter();
        break;
    default:
        break;
    }
    if (tokenIs("CONSTREF"))
        nextToken();
    for (;;) {
        ensureNotEnd();
        if (isIdentifierLike())
            ParameterName();
        else {
            expected(TokenKind::Identifier);
            return;
        }
        if (tokenKind() == TokenKind::Comma) {
            nextToken();
            continue;
        }
        break;
    }
    // The type is optional, because "var Buf" and "const Data" declare untyped parameters.
    if (tokenKind() == TokenKind::Colon) {
        nextToken();
        ParameterType();
    }
    if (tokenKind() == TokenKind::Equal) {
        nextToken();
        skipExpression({TokenKind::RightParen});
    }
}

// Consumes only the modifier, as VarParameter() and OutParameter() do; the names and the type are
// left to FormalParameterSection().
void TPascalParser::ConstParameter()
{
    nextToken();
}

void TPascalParser::VarParameter()
{
    nextToken();
}

void TPascalParser::OutParameter()
{
    nextToken();
}

void TPascalParser::ParameterName()
{
    nextToken();
}

void TPascalParser::ParameterType()
{
    ensureNotEnd();
    NewFormalParameterType();
}

void TPascalParser::NewFormalParameterType()
{
    // Open arrays only, "array of Byte" or "array of const"; the element goes through
    // OldFormalParameterType().
    if (tokenKind() == TokenKind::Array) {
        nextToken();
        expected(TokenKind::Of);
        ensureNotEnd();
    }
    OldFormalParameterType();
}

void TPascalParser::OldFormalParameterType()
{
    // "const" is accepted here as the element of "array of const". "file" is not identifier-like
    // either, so without this case qualifiedIdentifier() would report both.
    if (tokenKind() == TokenKind::Const || tokenKind() == TokenKind::String_
        || tokenKind() == TokenKind::File) {
        nextToken();
        return;
    }
    qualifiedIdentifier();
}

void TPascalParser::ReturnType()
{
    ensureNotEnd();
    if (tokenKind() == TokenKind::String_)
        nextToken();
    else
        qualifiedIdentifier();
}

// Runs after the directives of each heading that was read to its end, whether or not a body
// follows. It does nothing here.
void TPascalParser::RoutineDirectivesEnd()
{
}

// Runs only for headings without a body and is the last step for them. It does nothing here.
void TPascalParser::RoutineHeadingEnd()
{
}

// Reads local declarations and then the block. DeclarationSections() tests m_bodyDepth to tell a
// stray "end;" between routines from a body whose "begin" is missing.
void TPascalParser::RoutineBody()
{
    const TBodyDepth depth(m_bodyDepth);
    DeclarationSections();
    ensureNotEnd();
    if (tokenKind() == TokenKind::Asm)
        AsmStatement();
    else if (tokenKind() == TokenKind::Begin)
        CompoundStatement();
    else
        expected(TokenKind::Begin);
    // Runs when the block's "end" has been consumed but the ';' behind it has not.
    RoutineBodyEnd();
    accept(TokenKind::SemiColon);
}

void TPascalParser::RoutineBodyEnd()
{
}

// ---------------------------------------------------------------- types

void TPascalParser::TypeDefinition()
{
    // Types contain types, as in "array of array of Byte" or records in records, so each level is
    // counted.
    const TNesting nesting(*this);
    ensureNotEnd();
    if (tokenKind() == TokenKind::Packed || tokenIs("BITPACKED"))
        nextToken();
    ensureNotEnd();
    switch (tokenKind()) {
    case TokenKind::Record:
        // A record helper starts like a record but names a type after "for", so it has to be told
        // apart before RecordType() consumes the keyword.
        if (atHelper()) {
            ClassType();
            return;
        }
        RecordType();
        return;
    case TokenKind::Class:
        if (peekToken().kind == TokenKind::Of) {
            nextToken();
            nextToken();
            qualifiedIdentifier();
            return;
        }
        ClassType();
        return;
    case TokenKind::Object:
    case TokenKind::Interface:
    case TokenKind::DispInterface:
        ClassType();
        return;
    case TokenKind::Array:
        nextToken();
        // The bounds are optional, since a dynamic array has none. The element type is read by the
        // same method again.
        if (tokenKind() == TokenKind::LeftBracket) {
            skipTo({TokenKind::RightBracket});
            nextToken();
        }
        expected(TokenKind::Of);
        if (tokenKind() == TokenKind::Const)
            nextToken();
        else
            TypeDefinition();
        return;
    case TokenKind::Set:
    case TokenKind::File:
        nextToken();
        // "file" may stand alone as an untyped file, so "of" and the element type are optional.
        if (accept(TokenKind::Of))
            TypeDefinition();
        return;
    case TokenKind::Caret:
        nextToken();
        // "file" is a reserved word that qualifiedIdentifier() would refuse, so it is taken
        // directly.
        if (tokenKind() == TokenKind::File || tokenKind() == TokenKind::String_)
            nextToken(); // "^File"
        else
            qualifiedIdentifier();
        return;
    case TokenKind::LeftParen:
        EnumeratedType();
        return;
    case TokenKind::String_:
        nextToken();
        if (tokenKind() == TokenKind::LeftBracket) {
            skipTo({TokenKind::RightBracket});
            nextToken();
        }
        return;
    case TokenKind::Procedure:
    case TokenKind::Function: {
        const bool isFunction = tokenKind() == TokenKind::Function;
        nextToken();
        if (tokenKind() == TokenKind::LeftParen)
            FormalParameterList();
        // The colon is looked at only for a function, so a ':' after a procedure type remains for
        // the caller.
        if (isFunction && accept(TokenKind::Colon))
            ReturnType();
        skipCallingConventionWords();
        proceduralTypeEnd();
        // calling convention after ';' is left to the caller's directives
        return;
    }
    default:
        break;
    }
    // "type helper for Byte" (after "type" of "X = type ..."): a type with
    // members, as a class or record helper is.
    if (atTypeHelper()) {
        ClassType();
        return;
    }
    if (tokenIs("SPECIALIZE"))
        nextToken();
    // A type name, maybe qualified, or a subrange "low..high".
    if (isIdentifierLike() && peekToken().kind != TokenKind::DotDot) {
        const PascalToken next = peekToken();
        // These tokens show that the name is the whole type. Identifier is among them for words
        // behind the type, as in "Byte absolute A" or "Byte platform". Anything else, as the '('
        // in "Succ(Lo)..Hi", means that the name starts an expression.
        if (next.kind == TokenKind::Dot || next.kind == TokenKind::SemiColon
            || next.kind == TokenKind::Equal || next.kind == TokenKind::RightParen
            || next.kind == TokenKind::Less || next.kind == TokenKind::End
            || next.kind == TokenKind::Identifier || next.kind == TokenKind::Comma
            || next.kind == TokenKind::RightBracket) {
            qualifiedIdentifier();
            return;
        }
    }
    // For "0..9 = 5" the first call stops at "..", the second at '=', which ConstantDeclaration()
    // or VarDeclaration() needs to find the value.
    skipExpression({TokenKind::DotDot, TokenKind::Equal});
    if (accept(TokenKind::DotDot))
        skipExpression({TokenKind::Equal});
}

void TPascalParser::proceduralTypeEnd()
{
    // "procedure(x: Byte) of object", "... is nested", maybe after a
    // calling convention: "function: Byte; cdecl of object" is not Pascal.
    if (tokenKind() == TokenKind::Of && peekToken().kind == TokenKind::Object) {
        nextToken();
        nextToken();
    } else if (tokenKind() == TokenKind::Is && peekToken().kind == TokenKind::Identifier
               && peekToken().text.compare(QLatin1String("nested"), Qt::CaseInsensitive) == 0) {
        nextToken();
        nextToken();
    }
}

bool TPascalParser::atHelper()
{
    // "class helper for", "record helper(TParent) for": the token after the
    // keyword is "helper", then "for" or the parent in parentheses.
    const PascalToken word = peekAt(0);
    // A member that is merely named so, as in "record helper: Byte; end", has ':' or ',' behind it
    // and fails the second test. The keyword itself is still the current token here;
    // atTypeHelper() makes the same check with "helper" as the current token.
    if (word.kind != TokenKind::Identifier || word.text.compare(QLatin1String("helper"), Qt::CaseInsensitive) != 0)
        return false;
    const TokenKind after = peekAt(1).kind;
    return after == TokenKind::For || after == TokenKind::LeftParen;
}

void TPascalParser::classMembersOfHelper()
{
    // On "helper": "helper [(Parent)] for Type members end"
    nextToken();
    if (tokenKind() == TokenKind::LeftParen) {
        skipTo({TokenKind::RightParen});
        nextToken();
    }
    expected(TokenKind::For);
    qualifiedIdentifier();
    classMembers(TokenKind::End);
    expected(TokenKind::End);
}

void TPascalParser::EnumeratedType()
{
    expected(TokenKind::LeftParen);
    for (;;) {
        ensureNotEnd();
        if (isIdentifierLike())
            EnumeratedTypeItem();
        else {
            expected(TokenKind::Identifier);
            // Goes on at the next separator, so one faulty item does not hide those after it.
            skipTo({TokenKind::Comma, TokenKind::RightParen});
        }
        if (tokenKind() == TokenKind::Equal || tokenKind() == TokenKind::Assign) {
            nextToken();
            // The comma ends a value, and the ')' behind the last one ends it too, as a bracket
            // the expression did not open. Commas inside a call or parentheses are passed over.
            skipExpression({TokenKind::Comma});
        }
        if (tokenKind() == TokenKind::Comma) {
            nextToken();
            continue;
        }
        break;
    }
    expected(TokenKind::RightParen);
    EndEnumeratedType();
}

void TPascalParser::EnumeratedTypeItem()
{
    nextToken();
}

// Runs behind the closing ')' of an enumeration and does nothing here.
void TPascalParser::EndEnumeratedType()
{
}

void TPascalParser::RecordType()
{
    expected(TokenKind::Record);
    classMembers(TokenKind::End);
    expected(TokenKind::End);
}

bool TPascalParser::atTypeHelper()
{
    return tokenIs("HELPER") && (peekToken().kind == TokenKind::For || peekToken().kind == TokenKind::LeftParen);
}

// Reads classes, objects, interfaces and all three kinds of helper. It is entered on "helper" for
// a type helper and on the keyword for the others; a record comes here only as a helper.
void TPascalParser::ClassType()
{
    if (atTypeHelper()) {
        classMembersOfHelper();
        return;
    }
    if (tokenKind() == TokenKind::Class || tokenKind() == TokenKind::Record) {
        if (atHelper()) {
            nextToken(); // class or record
            classMembersOfHelper();
            return;
        }
    }
    nextToken(); // class, object, interface or dispinterface
    if (tokenIs("ABSTRACT") || tokenIs("SEALED"))
        nextToken();
    if (tokenKind() == TokenKind::LeftParen) {
        skipTo({TokenKind::RightParen});
        nextToken();
    }
    // "TFoo = class;" and "TFoo = class(TBase);" have no members and no "end". The ';' is left for
    // the declaration that called.
    if (tokenKind() == TokenKind::SemiColon)
        return; // forward declaration
    if (tokenKind() == TokenKind::LeftBracket) { // interface GUID
        skipTo({TokenKind::RightBracket});
        nextToken();
    }
    classMembers(TokenKind::End);
    expected(TokenKind::End);
}

// Reads members up to the closer and leaves it for the caller to check. The closer is "end" for a
// type and ')' for the fields of a variant, and a ')' ends the list in either case.
void TPascalParser::classMembers(TokenKind closer)
{
    const TNesting nesting(*this);
    for (;;) {
        ensureNotEnd();
        const TokenKind k = tokenKind();
        if (k == closer || k == TokenKind::RightParen)
            return;
        // A type never holds these: the type's end is missing, so let the
        // enclosing rules go on from here.
        if (k == TokenKind::Implementation || k == TokenKind::Initialization || k == TokenKind::Finalization
            || k == TokenKind::Uses || k == TokenKind::Begin)
            return;
        if (atGenericRoutine()) {
            nextToken(); // "generic class function X<T>(...)"
            continue;
        }
        if (k == TokenKind::Identifier && isVisibility(tokenText().toUpper())) {
            nextToken();
            continue;
        }
        if (k == TokenKind::Case) {
            variantPart();
            continue;
        }
        if (k == TokenKind::Property) {
            PropertyDeclaration();
            continue;
        }
        if (k == TokenKind::Var || k == TokenKind::Const || k == TokenKind::Type
            || k == TokenKind::ThreadVar) {
            // nested sections in classes: "var", "const", "type", "class var"
            if (k == TokenKind::Const) {
                nextToken();
                // Visibility words are plain identifiers, so without this test "private" after the
                // constants would be read as the next constant's name. The type section below
                // needs the same test.
                while (isIdentifierLike() && !isVisibility(tokenText().toUpper()))
                    ConstantDeclaration();
            } else if (k == TokenKind::Type) {
                nextToken();
                while (isIdentifierLike() && !isVisibility(tokenText().toUpper()))
                    TypeDeclaration();
            } else {
                // Only the keyword is dropped; the variables behind it are read as fields in the
                // following rounds.
                nextToken();
            }
            continue;
        }
        if (k == TokenKind::Class) {
            const TokenKind after = peekToken().kind;
            if (after == TokenKind::Var || after == TokenKind::Property) {
                // Drops "class" from "class var" and "class property"; the next round handles what
                // remains.
                nextToken();
                continue;
            }
        }
        if (isRoutineKeyword(k) || k == TokenKind::Class) {
            // A method heading: no body inside a type.
            ++m_typeDepth;
            ProcedureDeclarationSection();
            --m_typeDepth;
            continue;
        }
        if (isIdentifierLike() || atModeKeywordName()) {
            FieldDeclaration();
            continue;
        }
        if (k == TokenKind::SemiColon) {
            nextToken();
            continue;
        }
        syntaxError(QStringLiteral("Unexpected %1 in type").arg(tokenText()));
        // The step that moves the loop on past a token no branch accepts.
        nextToken();
    }
}

void TPascalParser::variantPart()
{
    expected(TokenKind::Case);
    // case [tag:] Type of
    skipTo({TokenKind::Of});
    nextToken();
    for (;;) {
        ensureNotEnd();
        // The variant part comes last in its record or group, so the closing token is left for the
        // classMembers() call that led here.
        if (tokenKind() == TokenKind::End || tokenKind() == TokenKind::RightParen)
            return;
        // label list ':' '(' fields ')'
        skipTo({TokenKind::Colon});
        nextToken();
        expected(TokenKind::LeftParen);
        // For "1: (B, C: Byte);" the label is behind us and the fields are read like those of a
        // record, up to ')'. A variant inside a variant recurses through the same pair of methods.
        classMembers(TokenKind::RightParen);
        expected(TokenKind::RightParen);
        accept(TokenKind::SemiColon);
    }
}

bool TPascalParser::nextIsOneOf(std::initializer_list<TokenKind> kinds)
{
    const TokenKind next = peekToken().kind;
    for (TokenKind k : kinds)
        if (next == k)
            return true;
    return false;
}

bool TPascalParser::atModeKeywordName()
{
    // "is" and "as" are reserved only in modes objfpc and delphi: in mode fpc
    // a record may have a field "IS: longword;".
    return (tokenKind() == TokenKind::Is || tokenKind() == TokenKind::As)
        && (peekToken().kind == TokenKind::Colon || peekToken().kind == TokenKind::Comma);
}

void TPascalParser::FieldDeclaration()
{
    for (;;) {
        ensureNotEnd();
        if (isIdentifierLike() || atModeKeywordName())
            FieldName();
        else
            expected(TokenKind::Identifier);
        if (tokenKind() == TokenKind::Comma) {
            nextToken();
            continue;
        }
        break;
    }
    expected(TokenKind::Colon);
    TypeDefinition();
    skipHintDirectives();
    // The last field may stand without ';' before "end" or the ')' of a variant. In every other
    // place the ';' is required, and only behind it can the conventions, "static" and hints
    // follow.
    if (tokenKind() != TokenKind::End && tokenKind() != TokenKind::RightParen) {
        expected(TokenKind::SemiColon);
        skipCallingConventions(); // "f: procedure(x: Byte); cdecl;"
        // "Table: array [1..61] of THeader; static;"
        while (tokenIs("STATIC") && peekToken().kind == TokenKind::SemiColon) {
            nextToken();
            nextToken();
        }
        skipHintDirectivesAfterSemicolon();
    }
}

void TPascalParser::FieldName()
{
    nextToken();
}

void TPascalParser::PropertyDeclaration()
{
    expected(TokenKind::Property);
    propertyRest();
}

void TPascalParser::propertyRest()
{
    // name ["[" index parameters "]"] [":" type] specifiers ";"
    // [default ";"] [hints ";"]; the index parameters hold ';' of their own.
    skipExpression({});
    accept(TokenKind::SemiColon);
    for (;;) {
        if (tokenIs("DEFAULT") || tokenIs("NODEFAULT")) {
            const TokenKind after = peekToken().kind;
            // A following member may itself be named "default", as in "Default: Byte;". Only with
            // ';' behind it does the word belong to the property before it.
            if (after != TokenKind::SemiColon)
                return;
            nextToken();
            nextToken();
            continue;
        }
        if (atHintDirective()) {
            const TokenKind after = peekToken().kind;
            if (after != TokenKind::SemiColon && after != TokenKind::String)
                return;
            skipHintDirectives();
            accept(TokenKind::SemiColon);
            continue;
        }
        return;
    }
}

// ---------------------------------------------------------------- statements

void TPascalParser::statementsUntil(TokenKind closer)
{
    // Statements are followed only far enough to find the matching closer:
    // begin/case/try/asm/record open a level that "end" closes, repeat one
    // that "until" closes.
    QVector<TokenKind> stack;
    for (;;) {
        // In "x; begin y; end; end" the inner "begin" puts End on the stack, the first "end"
        // removes it, and the second meets an empty stack, is the closer and stays current for the
        // caller.
        ensureNotEnd();
        const TokenKind k = tokenKind();
        // At the outer level "finalization" also ends the search for "end";
        // InitializationSection() depends on this to hand over to FinalizationSection().
        if (stack.isEmpty() && (k == closer || (closer == TokenKind::End && k == TokenKind::Finalization)))
            return;
        switch (k) {
        case TokenKind::Asm:
            // Its own words ("@End:", "mov end, eax") close nothing.
            skipAsmBody();
            if (tokenKind() == TokenKind::End)
                nextToken();
            // The assembler block and its "end" are already consumed, so the nextToken() at the
            // bottom of the loop must not run, or it would lose the token behind them.
            continue;
        case TokenKind::Begin:
        case TokenKind::Case:
        case TokenKind::Try:
        case TokenKind::Record:
            stack.append(TokenKind::End);
            break;
        case TokenKind::Repeat:
            stack.append(TokenKind::Until);
            break;
        case TokenKind::End:
        case TokenKind::Until:
            // An "end" or "until" that does not fit the innermost opener removes it all the same,
            // so one missing closer does not leave the stack too deep for good.
            if (!stack.isEmpty() && stack.last() == k)
                stack.removeLast();
            else if (!stack.isEmpty())
                stack.removeLast(); // unbalanced: recover
            else
                return;
            break;
        default:
            break;
        }
        nextToken();
    }
}

void TPascalParser::CompoundStatement()
{
    expected(TokenKind::Begin);
    statementsUntil(TokenKind::End);
    expected(TokenKind::End);
}

// Leaves the closing "end" current. At '@' it takes the sign, a second '@' if there is one, and
// then the word behind them whatever its kind, so the End token of "@End:" is passed as a label.
void TPascalParser::skipAsmBody()
{
    // On "asm": up to its "end"; a label "@End:" or "@@end" closes nothing.
    nextToken();
    while (tokenKind() != TokenKind::End) {
        ensureNotEnd();
        if (tokenKind() == TokenKind::At) {
            nextToken();
            accept(TokenKind::At);
            ensureNotEnd();
        }
        nextToken();
    }
}

void TPascalParser::AsmStatement()
{
    ensureNotEnd();
    skipAsmBody();
    expected(TokenKind::End);
    // Free Pascal allows a list of changed registers behind the block, as in "end ['eax',
    // 'edx'];".
    if (tokenKind() == TokenKind::LeftBracket) { // register list
        skipTo({TokenKind::RightBracket});
        nextToken();
    }
}

} // namespace velmora::codetools
