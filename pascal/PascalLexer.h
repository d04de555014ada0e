#pragma once

#include <QBitArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace velmora::codetools {

// Token kinds of the Pascal lexer. Reserved words get their own kind so the
// parser can switch on them; directives (dotted names such as `forward`,
// `overload`) are plain identifiers.
enum class TokenKind {
    EndOfText,
    Identifier,
    Number,
    String,
    // reserved words
    And, Array, As, Asm, Begin, Case, Class, Const, Constructor, Destructor,
    DispInterface, Div, Do, DownTo, Else, End, Except, Exports, File, Finalization,
    Finally, For, Function, Goto, If, Implementation, In, Inherited, Initialization,
    Inline, Interface, Is, Label, Library, Mod, Nil, Not, Object, Of, Operator, Or,
    Out, Packed, Procedure, Program, Property, Raise, Record, Repeat, ResourceString,
    Set, Shl, Shr, String_, Then, ThreadVar, To, Try, Type, Unit, Until, Uses, Var,
    While, With, Xor,
    // symbols
    Plus, Minus, Star, Slash, Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
    Assign, Colon, SemiColon, Comma, Dot, DotDot, LeftParen, RightParen,
    LeftBracket, RightBracket, Caret, At, PlusAssign, MinusAssign, StarAssign, SlashAssign,
    Unknown
};

struct PascalToken {
    TokenKind kind = TokenKind::EndOfText;
    QString text;   // as written in the source
    int line = 0;   // 0-based
    int column = 0; // 0-based
    int offset = 0; // index into the text
};

// Splits Pascal text into tokens. Comments and compiler directives never
// reach the token stream: each is reported through `onComment` with its text
// (delimiters included for brace and parenthesis-star comments; the text after
// "//" for a line comment) and its first and last 0-based line. Conditional
// directives ({$IFDEF}, {$IFNDEF}, {$IFOPT}, {$IF DEFINED(..)}, {$ELSE},
// {$ELSEIF}, {$ENDIF}, {$IFEND}, {$DEFINE}, {$UNDEF}) are evaluated against the
// symbols given with `define`; tokens of an inactive branch are skipped.
// {$IFOPT X+} is true for a local switch the text itself set so ({$X+},
// {$X+,Y-}, or a long form such as {$RANGECHECKS ON}); any other is false.
// Comments nest as the compiler nests them: `{ a { b } c }` is one comment in
// modes fpc and objfpc (the mode of a text without {$mode}), not in delphi, tp
// or macpas. A macro ({$define NAME:=text}) stands for its text's tokens.
class TPascalLexer
{
public:
    using CommentHandler = std::function<void(const QString &text, int firstLine, int lastLine)>;
    // A stretch of text that an inactive conditional branch holds, as
    // offsets: from the end of the directive that left the active code up to
    // the start of the directive that enters it again (or the end of the text).
    using InactiveHandler = std::function<void(int start, int end)>;

    explicit TPascalLexer(const QString &text = QString());

    void setText(const QString &text);
    const QString &text() const { return m_text; }

    // Conditional symbols are compared without regard to case.
    void define(const QString &symbol);
    void undefine(const QString &symbol);
    bool isDefined(const QString &symbol) const;

    CommentHandler onComment;
    InactiveHandler onInactive;

    // The next token of the active code (EndOfText at the end, repeatedly).
    PascalToken next();

    // True while {$mode} (or no mode at all) lets comments nest.
    bool nestedComments() const { return m_nestedComments; }

    static TokenKind reservedWord(const QString &upperName);
    static QString kindName(TokenKind kind);

private:
    struct Condition {
        bool active;       // this branch's tokens are taken
        bool parentActive; // the enclosing branch is active
        bool taken;        // some branch of this if-chain was active
    };

    QChar peek(int ahead = 0) const;
    void advance(int count = 1);
    bool currentlyActive() const;
    int closingOf(const QString &opener, const QString &closer) const;
    void readBraceComment();
    void readParenComment();
    void readLineComment();
    void handleDirective(const QString &body);
    void directive(const QString &body, int start);
    bool evaluateCondition(const QString &kind, const QString &argument) const;
    PascalToken readToken();
    PascalToken readActiveToken();
    void expandMacro(const PascalToken &name, const QString &body);

    QString m_text;
    int m_pos = 0;
    int m_line = 0;
    int m_lineStart = 0;
    QSet<QString> m_defines;
    QVector<Condition> m_conditions;
    // Local switches the text set ({$R+}, {$RANGECHECKS OFF}), by letter.
    QHash<QChar, bool> m_switches;
    QString m_upper; // scratch for reserved-word look-ups
    bool m_nestedComments = true;
    int m_inactiveStart = -1; // where the inactive stretch being read began
    // Macros by name in capitals, and the tokens of an expansion not yet read.
    QHash<QString, QString> m_macros;
    QBitArray m_macroLengths; // the lengths of their names
    QVector<PascalToken> m_expansion;
    int m_expansionDepth = 0;
    qint64 m_expansionBudget = 0;
};

} // namespace velmora::codetools
