#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace velmora::codetools {

// What the tokenizer recognised.
enum class TFormatterKind {
    LineBreak,
    OpenBraceComment,  // "{" without its "}" on this line
    OpenParenComment,  // "(*" without its "*)" on this line
    OpenCommentOut,    // "{(*}" without "{*)}" on this line
    Comment,           // complete brace, parenthesis-star or "//" comment
    CommentOut,        // "{(*}" ... "{*)}" on one line
    String,
    OpenString,
    Operator,
    Word,
    Number,
    HexNumber,
    AsmText,
    Directive,         // "{$...}"
    InactiveText,      // the text of a conditional branch that is not compiled
};

// What the indentation pass and the spacing rules react to. The last four
// are stack markers only; no token has them.
enum class TTokenClass {
    Identifier,
    // keyword classes (from the keyword table)
    Reserved, OperatorWord, Inline, If, Do, Loop, On, Section, Type, Routine, Asm, Try,
    Handler, End, Begin, Case, Of, Then, Class, Heading, Repeat, Until, Record, Visibility,
    Else, Interface, Implementation, External, Default, UnitPart, Uses, Directive, Absolute,
    // others
    LineBreak, Colon, Semicolon, Comma, Dot, Range, OpenParen, CloseParen, OpenBracket,
    CloseBracket, Multiplying, Minus, Plus, Comparison, Equals, Assignment, Comment,
    ConditionalStart, ConditionalElse, ConditionalEnd,
    // stack markers
    ClassHeader, ElseBranch, HeadingWithoutBody, VariantPart,
    None,
};

enum class TCaseMode { Lower, Upper, FirstUpper, Unchanged };

class TPascalWord {
public:
    TPascalWord(TFormatterKind kind, TTokenClass cls) : m_kind(kind), m_class(cls) {}
    virtual ~TPascalWord() = default;
    TPascalWord(const TPascalWord &) = delete;
    TPascalWord &operator=(const TPascalWord &) = delete;

    TFormatterKind kind() const { return m_kind; }
    TTokenClass tokenClass() const { return m_class; }
    void setTokenClass(TTokenClass cls) { m_class = cls; }
    bool isLineBreak() const { return m_kind == TFormatterKind::LineBreak; }

    TPascalWord *prev = nullptr;
    TPascalWord *next = nullptr;

private:
    TFormatterKind m_kind;
    TTokenClass m_class;
};

class TExpression : public TPascalWord {
public:
    TExpression(TFormatterKind kind, TTokenClass cls, const QString &text)
        : TPascalWord(kind, cls), text(text) {}
    // The text as it is printed, in its case mode.
    QString outputText() const;

    QString text;
    TCaseMode caseMode = TCaseMode::Unchanged;
    bool blankBefore = false;
    bool blankAfter = false;
    // The indentation the indentation pass gives a line that begins with
    // this token (-1 before the pass).
    int lineIndent = -1;
    // The same for a line that the wrap begins here after an earlier wrap of
    // its line, when nothing between them set Continues (what the pass knew here:
    // how often it had set Continues, and whether a line break before this
    // token would set it).
    int lineIndentContinued = -1;
    int continuesWrites = 0;
    bool breakSetsContinues = false;
};

// The start of a line.
class TLineFeed : public TPascalWord {
public:
    TLineFeed(int indent, int sourceIndent)
        : TPascalWord(TFormatterKind::LineBreak, TTokenClass::LineBreak), indent(indent),
          sourceIndent(sourceIndent) {}
    int indent;        // in blanks
    int sourceIndent;  // leading blanks and tabs of the source line
    bool wrapped = false; // printed with one more indent width
};

// The owning list of tokens in text order. Removed tokens stay owned until
// the list is cleared, so no pointer into the list ever dangles.
class TFormatterCollection {
public:
    TFormatterCollection() { m_store.reserve(500); }
    TPascalWord *first() const { return m_first; }
    TPascalWord *last() const { return m_last; }
    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    TPascalWord *append(std::unique_ptr<TPascalWord> word);
    TPascalWord *insertBefore(TPascalWord *at, std::unique_ptr<TPascalWord> word);
    void moveAfter(TPascalWord *word, TPascalWord *after);
    void unlink(TPascalWord *word);
    void clear();

private:
    std::vector<std::unique_ptr<TPascalWord>> m_store;
    TPascalWord *m_first = nullptr;
    TPascalWord *m_last = nullptr;
    int m_count = 0;
};

class TPascalFormatter {
public:
    static constexpr int IndentWidth = 2;
    static constexpr int WrapColumn = 81;
    static constexpr int MaxNesting = 151;

    // Defines CompilerSymbols().
    TPascalFormatter();
    // What the ARM cross compiler defines for every program of these devices.
    static const QStringList &CompilerSymbols();
    // Conditional symbols (case aside): a branch of {$IFDEF}, {$IF}, ...
    // that is not compiled under them is kept as it was written.
    void define(const QString &symbol);
    void Clear();
    void LoadLines(const QStringList &lines);
    void LoadText(const QString &text);
    // Re-indents, breaks and wraps; false (and an empty token list) when the
    // text nests too deeply or the pass fails otherwise.
    bool Format();
    // Lines ended by CR LF.
    QString GetText() const;

    const TFormatterCollection &tokens() const { return m_tokens; }
    QString lastError() const { return m_lastError; }

private:
    enum class OpenState { None, Brace, Paren, CommentOut };
    void tokenizeLine(const QString &line, const std::vector<std::pair<int, int>> &inactive);
    void tokenizeActive(const QString &line, int p, TLineFeed *lineFeed);
    int readToken(const QString &line, int p, TLineFeed *lineFeed);
    int readString(const QString &line, int start, int quote);
    int readAsm(const QString &line, int p);
    int continueOpen(const QString &line, int p);
    TExpression *add(TFormatterKind kind, const QString &text);
    void wrap();

    TFormatterCollection m_tokens;
    OpenState m_open = OpenState::None;
    bool m_asm = false;
    char m_asmComment = 0; // '{' or '(' while an asm comment spans lines
    bool m_parenDot = false;
    QString m_lastError;
    QSet<QString> m_defines; // in upper case
};

} // namespace velmora::codetools
