#pragma once

#include "pascal/PascalLexer.h"
#include "core/base/Exceptions.h"

#include <QSet>
#include <functional>

namespace velmora::codetools {

// Raised when the text ends where the grammar still expects a token.
class EPascalParserEnd : public core::EVelmoraException
{
public:
    using core::EVelmoraException::EVelmoraException;
};

// A recursive-descent parser of the Pascal the system's sources use: programs,
// units, libraries and bare include texts; uses clauses; label, const,
// resourcestring, type, var and threadvar sections; routines with their
// headings, parameters, directives, nested routines and bodies; records,
// classes, objects and interfaces with their members; statements only as far as
// needed to find where a body ends.
//
// Each grammar rule is a virtual member. A derived parser overrides the rules it
// is interested in; the override does its own work first (the parser then
// stands on the first token of the rule, for a name rule on the name itself)
// and then calls the base rule, which parses it. Grammar errors are reported
// through `onMessage` (when set) and parsing goes on; running out of text where
// a token is expected raises EPascalParserEnd.
class TPascalParser
{
public:
    using MessageHandler = std::function<void(const QString &message, int line, int column)>;

    TPascalParser();
    virtual ~TPascalParser();

    // The text is parsed as given followed by a line break.
    void parse(const QString &text);

    // Conditional symbols for {$IFDEF} and friends (case-insensitive).
    void define(const QString &symbol) { m_lexer.define(symbol); }

    MessageHandler onMessage;
    TPascalLexer::CommentHandler onComment;

    const PascalToken &token() const { return m_token; }
    TokenKind tokenKind() const { return m_token.kind; }
    const QString &tokenText() const { return m_token.text; }
    int tokenLine() const { return m_token.line; }
    // The qualified name of the routine whose heading is being read
    // ("TFoo.Bar" for a method); the name rule stands on its last part.
    const QString &routineQualifiedName() const { return m_routineName; }
    // True while the declarations of a unit's interface section are read.
    bool inInterfaceSection() const { return m_inInterface; }
    // True while a type's member headings (methods) are read.
    bool inTypeDeclaration() const { return m_typeDepth > 0; }
    // True when the directives of the last routine heading held "forward":
    // its body comes later.
    bool forwardHeading() const { return m_forwardHeading; }

protected:
    // Files
    virtual void ProgramFile();
    virtual void UnitFile();
    virtual void LibraryFile();
    virtual void IncludeFile();
    virtual void ProgramBlock();
    virtual void InterfaceSection();
    virtual void ImplementationSection();
    virtual void InitializationSection();
    virtual void FinalizationSection();

    // Uses clauses
    virtual void ProgramUsesClause();
    virtual void UsesClause();
    virtual void UsedUnitName();

    // Declaration sections
    virtual void DeclarationSections();
    virtual void LabelDeclarationSection();
    virtual void ConstSection();          // const or resourcestring
    virtual void ConstantDeclaration();
    virtual void ConstantName();
    virtual void ConstantValue();         // after "=" of an untyped constant
    virtual void ResourceDeclaration();
    virtual void TypeSection();
    virtual void TypeDeclaration();
    virtual void TypeName();
    virtual void VarSection();            // var or threadvar
    virtual void VarDeclaration();
    virtual void VarName();
    virtual void VarType();               // after ":", on the type's first token

    // Routines
    virtual void ProcedureDeclarationSection();
    virtual void FunctionProcedureName();
    virtual void FormalParameterList();
    virtual void FormalParameterSection();
    virtual void ConstParameter();
    virtual void VarParameter();
    virtual void OutParameter();
    virtual void ParameterName();
    virtual void ParameterType();
    // The parameter's type: the "new" rule stands on "array" or on the type
    // name, the "old" rule on the named type ("byte", also after "array of",
    // and "const" of "array of const").
    virtual void NewFormalParameterType();
    virtual void OldFormalParameterType();
    virtual void ReturnType();
    virtual void RoutineDirectivesEnd();  // after the heading's directives, body or not
    virtual void RoutineHeadingEnd();     // after the heading's directives, no body follows
    virtual void RoutineBody();
    virtual void RoutineBodyEnd();

    // Types
    virtual void TypeDefinition();
    virtual void EnumeratedType();
    virtual void EnumeratedTypeItem();
    virtual void EndEnumeratedType();     // after the closing parenthesis
    virtual void RecordType();
    virtual void ClassType();             // class, object, interface or helper with members
    virtual void FieldDeclaration();
    virtual void FieldName();
    virtual void PropertyDeclaration();

    // Statements
    virtual void CompoundStatement();     // begin ... end
    virtual void AsmStatement();          // asm ... end

    // Building blocks for derived rules
    void nextToken();
    PascalToken peekToken();
    PascalToken peekAt(int ahead);        // 0 is the token after the current one
    void expected(TokenKind kind);
    bool accept(TokenKind kind);
    void syntaxError(const QString &message);
    void ensureNotEnd();
    bool isIdentifierLike() const;
    bool atGenericRoutine();              // "generic" before a routine heading
    bool tokenIs(const char *upperWord) const;
    void skipTo(std::initializer_list<TokenKind> stops);
    void skipExpression(std::initializer_list<TokenKind> stops);
    bool atHintDirective() const;        // platform, deprecated, experimental, unimplemented, library
    void skipHintDirectives();
    void skipHintDirectivesAfterSemicolon();
    void skipCallingConventions();
    void skipCallingConventionWords();   // the same without ';'
    void variableModifiers();
    void splitGreaterEqual();
    bool routineDirectives();             // true when the routine has no body here
    void qualifiedIdentifier();
    void skipGenericArguments();
    void genericParameters();             // "<T: class; U>" of a generic declaration
    void statementsUntil(TokenKind closer);

private:
    void classMembers(TokenKind closer);
    void resynchronise();
    bool atParameterListEnd() const;
    // Counts the routine bodies being read.
    struct TBodyDepth {
        explicit TBodyDepth(int &depth) : m_depth(depth) { ++m_depth; }
        ~TBodyDepth() { --m_depth; }
        int &m_depth;
    };
    int m_bodyDepth = 0;
    void skipAsmBody();
    bool atHelper();
    bool atTypeHelper(); // on "helper" of "type helper for"
    bool atModeKeywordName();
    bool nextIsOneOf(std::initializer_list<TokenKind> kinds);
    void classMembersOfHelper();
    void proceduralTypeEnd();
    void propertyRest();
    void variantPart();
    // Counts a level of nesting of types, members and routines; a text
    // nested deeper than any source is read as one that ends there.
    struct TNesting {
        explicit TNesting(TPascalParser &parser);
        ~TNesting() { --m_parser.m_nesting; }
        TPascalParser &m_parser;
    };
    int m_nesting = 0;

    TPascalLexer m_lexer;
    PascalToken m_token;
    QVector<PascalToken> m_lookahead;
    QString m_routineName;
    bool m_inInterface = false;
    bool m_forwardHeading = false;
    int m_typeDepth = 0;
};

} // namespace velmora::codetools
