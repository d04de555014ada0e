#pragma once

// Code completion for the source editor, without a window: the engine reads
// declarations out of Pascal texts (the edited text above the caret, the
// interface parts of the units it uses, the run-time routine list of the
// resource library) and answers what the editor's two proposals show:
//
//  - the parameter hint of the call the caret stands in (ExecuteParameters):
//    the parameter items of the routine, the current parameter, and whether a
//    library function editor can fill the call's arguments;
//  - the identifier list of the word at the caret (ExecuteCode): one display
//    markup and one name to insert per declaration whose name begins with it.
//
// Texts the collectors produce:
//  - a parameter item: the parameters as double-quoted strings joined by
//    commas, each "[const |var ]name: type", every one but the last ending
//    with ';' inside its quotes; "\"* No Parameters *\"" for none;
//  - a display markup: "\color{<kind colour>}<kind> \color{0} \column{}"
//    "\style{+B}<name>\style{-B}<details>".
//
// Every parse runs a fresh parser; nothing is cached between openings but the
// parameter hint of the call being typed (ParametersShown). A text that does
// not parse to its end gives no proposal while it is the edited text. The
// editor side is a thin adaptor (shell/codetools/CodeCompletionAdaptor.h).

#include "pascal/PascalLanguageEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora::codetools {

// One entry of a name=value list (names repeat for overloads).
struct TNameValue {
    QString Name;
    QString Value;
    bool operator==(const TNameValue &o) const { return Name == o.Name && Value == o.Value; }
};
using TNameValueList = QList<TNameValue>;

// The parser classes of the collectors. Each reports its grammar points
// through callbacks set by the engine.
class TPascalInterfaceParser : public TPascalParser
{
public:
    std::function<void()> onImplementationSection;
    std::function<void()> onProgramFile;

protected:
    void ImplementationSection() override;
    void ProgramFile() override;
};

// What a function editor is asked to edit, and what it gives back.
struct TFunctionEditorRequest {
    QString CallName;        // the routine as written in the call
    QString LibraryUnit;     // the library's unit name
    QString LibraryFileName; // its ".lib" file
    QString DeviceName;      // the project's device
    QString SectionName;     // of the routine's element for that device
    QStringList Description; // the function editor's Content
    QString SubCaption;      // "Function :  " + CallName
};

// The library function editors (their window comes with the libraries).
class IFunctionEditorFactory
{
public:
    virtual ~IFunctionEditorFactory() = default;
    // Shows the editor modally; the argument text on OK, nullopt otherwise.
    virtual std::optional<QString> Edit(const TFunctionEditorRequest &request) = 0;
};
IFunctionEditorFactory *FunctionEditorFactory();
void setFunctionEditorFactory(IFunctionEditorFactory *factory);

// What the parameter hint shows.
struct TParameterHint {
    bool Show = false;
    QStringList Items;          // one parameter item per overload
    int CurrentParameter = 0;   // 0-based, highlighted
    bool EditorAvailable = false;
};

// What the identifier list shows.
struct TCodeProposal {
    bool Show = false;
    QStringList Items;       // display markup
    QStringList InsertList;  // the names to insert, one per item
    QString Prefix;
};

class TCodeCompletionEngine
{
public:
    TCodeCompletionEngine() = default;

    // ---- State (names of the fields the proposals work on)
    const void *LastEditor = nullptr;
    // The edited text while a proposal is made: the caller's, given with the
    // call and let go when the answer is made (the editor holds the text).
    QString SourceText;
    int CaretLine = 0;                  // 1-based
    bool IsProgramText = false;
    int ImplementationLine = 0;         // 0-based line of "implementation"
    QStringList UsedUnits;
    TNameValueList Parameters;          // ROUTINE NAME = item
    bool ParametersShown = false;
    QString CallName;
    QString FunctionEditorName;
    QString LibraryUnit;
    QString Prefix;
    TNameValueList Propositions;        // name = markup
    // The parameter proposal's own lists.
    QStringList ParameterItems;
    bool EditorAvailable = false;
    QString ShownRoutine;               // the routine whose items are shown

    // ---- Called by the editor and the document manager
    // The editor the proposals are for; its text comes with each proposal.
    void SetEditor(const void *editor);
    void SetCaretLine(int line);
    void CancelProposals();
    void ClearParameterState();

    // ---- The proposals
    bool CaretInInterface();
    // The parameter hint for the caret at the 0-based column of its line.
    TParameterHint ExecuteParameters(const QString &text, const QString &lineText, int column);
    // The identifier list for the caret at the 0-based column of the 1-based
    // caret line.
    TCodeProposal ExecuteCode(const QString &text, const QString &lineText, int column, int caretLine);
    // Opens the function editor of the shown routine; the text to insert at
    // the caret ('' for nothing).
    QString LaunchFunctionEditor();

    bool FindParameters(const QString &upperName);
    bool LoadRuntimeFunctions(const QString &upperName);
    bool CollectPropositions(const QString &prefix, int caretLine);

    // ---- Collectors
    bool CollectUsedUnits(const QString &text);
    bool ParseInterface(const QString &text);
    // The lines above the 1-based caret line; without one, a unit's lines
    // above "implementation" (nothing for a program). '' with the message
    // "Params parsing error." when the text does not parse.
    QString DeclarationsText(const QString &text, std::optional<int> caretLine);
    // The routines of the text with their parameter items; with
    // `plainRoutinesOnly` the methods of its types stay out.
    bool CollectParameters(const QString &text, bool plainRoutinesOnly = false);
    bool CollectCodePropositions(const QString &text);

    // ---- Helpers the adaptor shares
    static bool IsIdentifierChar(QChar c);
    // The word at the column, else the word before it; '' when none.
    static QString WordAtCaret(const QString &lineText, int column);
    // The routine name of the call around the column and its parameter
    // index; an empty name when the line has none.
    static QString CallAtCaret(const QString &lineText, int column, int *parameterIndex);
    // The parameters of an item as shown: its quoted strings.
    static QStringList ItemParameters(const QString &item);
    // A markup as plain text, and its kind word's colour name ("clBlue").
    static QString MarkupText(const QString &markup);
    static QString MarkupColour(const QString &markup);

private:
    // The unit's text to read declarations from: a device library's
    // interface section, or the unit's source above its implementation.
    struct TUnitText {
        bool Found = false;
        bool IsLibrary = false;
        QString Text;
        QString LibraryFileName;
    };
    TUnitText unitText(const QString &unitName);
    QString findUnitSource(const QString &unitName) const;
    void defineProjectSymbols(TPascalParser &parser) const;
    bool hasParameters(const QString &upperName) const;
    bool parseInterface(const QString &text);
    bool caretInEditedInterface();
    // Takes the edited text for one proposal; what it returns lets it go.
    struct TEditedText {
        TCodeCompletionEngine &Engine;
        TEditedText(TCodeCompletionEngine &engine, const QString &text);
        ~TEditedText();
    };

    // The edited text's interface parse of the current opening.
    struct TInterfaceParse {
        bool Valid = false;
        QString Text;
        bool Ok = false;
        bool IsProgram = false;
        int ImplementationLine = -1;
    } m_interface;
    bool m_remember = false;
};

// The program's engine (nullptr while there is none).
TCodeCompletionEngine *CodeCompletionEngine();
void setCodeCompletionEngine(TCodeCompletionEngine *engine);

} // namespace velmora::codetools
