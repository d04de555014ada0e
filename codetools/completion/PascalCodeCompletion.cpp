/*
 * Builds the completion list and the parameter hint for Pascal source. ExecuteCode() and
 * ExecuteParameters() hold the edited text for one call, give nothing while the caret is in a
 * unit's interface, and then run parser subclasses over the declarations above the caret and over
 * the used units. Those subclasses override grammar rules and fill the name and value lists
 * Propositions and Parameters as names and types go by. A parameter search also leaves the call
 * name, library unit and editor name behind, which LaunchFunctionEditor() needs, so it must come
 * after a successful hint.
 */
#include "codetools/completion/PascalCodeCompletion.h"

#include "core/settings/CodeAssistSettings.h"
#include "core/library/EmbeddedLibraryUnit.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/ResourceLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace velmora::codetools {

namespace {

// Stands in for a type not read yet: in "a, b: Byte" both names come before it, and each carries
// the mark until the type replaces them all at once.
const QString ParamTypeMark = QStringLiteral("|%PARAMTYPE%|");
// Quoted like a real parameter, so ItemParameters() returns it as one entry.
const QString NoParameters = QStringLiteral("\"* No Parameters *\"");

// Plain pointers that nothing here deletes: whoever sets them keeps the object alive or sets null
// again.
IFunctionEditorFactory *g_functionEditors = nullptr;
TCodeCompletionEngine *g_engine = nullptr;

QStringList splitLines(const QString &text)
{
    QString t = text;
    // CR LF must be replaced first, or its CR would become a second line break and shift every
    // later line number.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

// The uses clauses come before every other declaration of their section: once
// the declarations of a program's block or of a unit's implementation begin,
// no unit name follows.
struct TUsesDone {
};
class TPascalUsesOnlyParser : public TPascalUsesClauseParser
{
protected:
    void ProgramBlock() override
    {
        m_last = true;
        TPascalUsesClauseParser::ProgramBlock();
    }
    void ImplementationSection() override
    {
        m_last = true;
        TPascalUsesClauseParser::ImplementationSection();
    }
    void DeclarationSections() override
    {
        // The interface's declarations pass, because the implementation may still bring a uses
        // clause of its own. The throw leaves the whole parse at once, and CollectUsedUnits()
        // takes it as success.
        if (m_last)
            throw TUsesDone();
        TPascalUsesClauseParser::DeclarationSections();
    }

private:
    bool m_last = false;
};

// The parameter-hint items of every routine of a text.
class TPascalParametersParser : public TPascalParser
{
public:
    // Must be set before parse(), since the overrides use it without a test.
    TNameValueList *parameters = nullptr;
    bool plainRoutinesOnly = false; // no methods of the types

protected:
    void ProcedureDeclarationSection() override
    {
        m_modifier.clear();
        m_item.clear();
        m_type.clear();
        // A routine declared inside another one enters this method again, so the outer values are
        // kept on the stack and put back afterwards.
        const bool outer = m_inHeading;
        m_inHeading = true;
        // The list size before the routine: cutting back to it removes a method together with the
        // routines nested in its body.
        const qsizetype before = parameters->size();
        const bool outerMethod = m_method;
        m_method = false;
        TPascalParser::ProcedureDeclarationSection();
        // A method (its heading in its type, or its body "T.Name") and what
        // its body declares.
        if (m_method && plainRoutinesOnly)
            parameters->resize(before);
        m_method = outerMethod;
        m_inHeading = outer;
    }
    void FunctionProcedureName() override
    {
        m_method = inTypeDeclaration() || routineQualifiedName().contains(QLatin1Char('.'));
        // Upper case, because lookups compare exactly with an upper-case name. The entry starts
        // without parameters and its value is replaced once a group has been read.
        parameters->append({tokenText().toUpper(), NoParameters});
        m_item.clear();
        TPascalParser::FunctionProcedureName();
    }
    void ConstParameter() override
    {
        if (m_inHeading)
            m_modifier += tokenText().toLower() + QLatin1Char(' ');
        TPascalParser::ConstParameter();
    }
    void VarParameter() override
    {
        if (m_inHeading)
            m_modifier += tokenText().toLower() + QLatin1Char(' ');
        TPascalParser::VarParameter();
    }
    void ParameterName() override
    {
        if (m_inHeading) {
            const QString part = m_modifier + tokenText() + QStringLiteral(": ") + ParamTypeMark;
            if (m_item.isEmpty()) {
                m_item = QLatin1Char('"') + part + QLatin1Char('"');
            } else {
                // The closing quote is taken off and the list goes on: a and b of type Byte end up
                // as "a: Byte;","b: Byte", which ItemParameters() splits at the quotes.
                m_item.chop(1);
                m_item += QStringLiteral(";\",\"") + part + QLatin1Char('"');
            }
        }
        TPascalParser::ParameterName();
    }
    void NewFormalParameterType() override
    {
        if (m_inHeading) {
            m_modifier.clear();
            m_type = tokenText().trimmed();
            // The element type is still to come, so the text is left open for
            // OldFormalParameterType() to complete.
            if (m_type.toUpper() == QLatin1String("ARRAY"))
                m_type = QStringLiteral("array of ");
        }
        TPascalParser::NewFormalParameterType();
    }
    void OldFormalParameterType() override
    {
        if (m_inHeading) {
            // For a plain type the token may already be stored and must not be doubled; after
            // "array of " the token Byte differs and gives "array of Byte".
            if (m_type != tokenText())
                m_type += tokenText();
            m_item.replace(ParamTypeMark, m_type);
            // The last entry is the routine being read; each finished group writes the longer item
            // over the former one.
            if (!parameters->isEmpty())
                parameters->last().Value = m_item;
            m_type.clear();
        }
        TPascalParser::OldFormalParameterType();
    }
    void FormalParameterSection() override
    {
        TPascalParser::FormalParameterSection();
        // An untyped group ("var x"): it ends here, without a type.
        if (m_inHeading && m_item.contains(ParamTypeMark)) {
            // "var x" would otherwise show the mark, so the colon goes with it.
            m_item.replace(QStringLiteral(": ") + ParamTypeMark, QString());
            if (!parameters->isEmpty())
                parameters->last().Value = m_item;
            m_modifier.clear();
        }
    }
    void RoutineDirectivesEnd() override
    {
        // The heading ends here, so parameters met later in the routine's own declarations do not
        // change its item.
        m_inHeading = false;
        TPascalParser::RoutineDirectivesEnd();
    }

private:
    QString m_modifier;
    QString m_item;
    QString m_type;
    bool m_inHeading = false;
    bool m_method = false; // the routine being read is a method
};

// The declarations of a text whose names begin with a prefix, as markup.
class TPascalCodePropositionParser : public TPascalParser
{
public:
    TNameValueList *propositions = nullptr;
    QString prefix;

protected:
    bool matches(const QString &name) const
    {
        // An empty prefix matches nothing, so a caret with no word before it does not list every
        // declaration.
        return !prefix.isEmpty() && name.startsWith(prefix, Qt::CaseInsensitive);
    }
    void setLast()
    {
        // The entry is added as soon as its name is read and rewritten as the markup grows, so a
        // heading cut short by a parse error still leaves the text reached so far.
        if (!propositions->isEmpty())
            propositions->last().Value = m_markup;
    }
    static QString nameMarkup(const QString &name)
    {
        return QStringLiteral("\\color{0} \\column{}\\style{+B}") + name + QStringLiteral("\\style{-B}");
    }

    void ProcedureDeclarationSection() override
    {
        m_recording = false;
        m_hasParameters = false;
        m_modifier.clear();
        m_entryName.clear();
        const QString keyword = tokenText().toLower();
        // Remembered for ReturnType(), which handles the closing bracket differently for a
        // function.
        m_isFunction = keyword == QLatin1String("function");
        m_markup = QStringLiteral("\\color{") + (m_isFunction ? QStringLiteral("clBlue") : QStringLiteral("clTeal"))
            + QStringLiteral("}") + keyword + QLatin1Char(' ');
        TPascalParser::ProcedureDeclarationSection();
    }
    void FunctionProcedureName() override
    {
        // A method written with its class name before a dot is not proposed.
        const bool skip = routineQualifiedName().contains(QLatin1Char('.'));
        // Nothing is recorded for a name that does not match, and the later parameter overrides
        // test m_recording for that reason.
        if (matches(tokenText()) && !skip) {
            m_recording = true;
            m_entryName = tokenText();
            m_markup += nameMarkup(tokenText());
            propositions->append({m_entryName, m_markup});
        }
        TPascalParser::FunctionProcedureName();
    }
    void ConstParameter() override
    {
        if (m_recording)
            m_modifier += tokenText().toLower() + QLatin1Char(' ');
        TPascalParser::ConstParameter();
    }
    void VarParameter() override
    {
        if (m_recording)
            m_modifier += tokenText().toLower() + QLatin1Char(' ');
        TPascalParser::VarParameter();
    }
    void ParameterName() override
    {
        if (m_recording) {
            if (m_hasParameters) {
                // Each parameter closes the list with ");" and the next one takes these two
                // characters off again: "(a: Byte);" becomes "(a: Byte; b: Byte);".
                m_markup.chop(2);
                m_markup += QStringLiteral("; ");
            } else {
                m_markup += QLatin1Char('(');
                m_hasParameters = true;
            }
            m_markup += m_modifier + tokenText() + QStringLiteral(": ") + ParamTypeMark + QStringLiteral(");");
        }
        TPascalParser::ParameterName();
    }
    void NewFormalParameterType() override
    {
        if (m_recording) {
            m_modifier.clear();
            // Replaces the mark of every name in the group, as they share this type.
            m_markup.replace(ParamTypeMark, tokenText());
            setLast();
        }
        TPascalParser::NewFormalParameterType();
    }
    void FormalParameterSection() override
    {
        TPascalParser::FormalParameterSection();
        if (m_recording && m_markup.contains(ParamTypeMark)) {
            // The mark is left only when the group had no type, so the name is shown alone.
            m_markup.replace(QStringLiteral(": ") + ParamTypeMark, QString());
            m_modifier.clear();
            setLast();
        }
    }
    void ReturnType() override
    {
        if (m_recording) {
            if (m_hasParameters && m_isFunction) {
                // The result type goes between the bracket and the semicolon: "(a: Byte);" loses
                // two characters, gets ")" back and ends as "(a: Byte): Word;". Without parameters
                // there is nothing to take off.
                m_markup.chop(2);
                m_markup += QLatin1Char(')');
            }
            m_markup += QStringLiteral(": ") + tokenText() + QLatin1Char(';');
            setLast();
        }
        TPascalParser::ReturnType();
    }
    void RoutineDirectivesEnd() override
    {
        // Stops recording before the body, so parameters found there are not added to this
        // heading.
        if (m_recording) {
            setLast();
            m_markup.clear();
            m_entryName.clear();
            m_modifier.clear();
            m_hasParameters = false;
            m_recording = false;
        }
        TPascalParser::RoutineDirectivesEnd();
    }
    void ConstantName() override
    {
        // Dropped for every new constant, so a value is not written to the entry of an earlier
        // name.
        m_constantPending = false;
        if (matches(tokenText())) {
            m_constantPending = true;
            m_markup = QStringLiteral("\\color{clGreen}constant ") + nameMarkup(tokenText());
            propositions->append({tokenText(), m_markup});
        }
        TPascalParser::ConstantName();
    }
    void ConstantValue() override
    {
        if (m_constantPending) {
            const QString token = tokenText();
            qint64 value = -1;
            bool ok = false;
            // Pascal writes hexadecimal with a dollar sign: $1F4 is 500, which is above 255 and so
            // shown as Word.
            if (token.startsWith(QLatin1Char('$')))
                value = token.mid(1).toLongLong(&ok, 16);
            else
                value = token.toLongLong(&ok, 10);
            // One marker, -1, covers text that is not a number, an overflow and a negative number,
            // so the range tests below see only values from 0 up.
            if (!ok || value < 0)
                value = -1;
            QString type;
            if (value < 0)
                type = token.startsWith(QLatin1Char('\'')) ? QStringLiteral("string") : QString();
            else if (value <= 255)
                type = QStringLiteral("byte");
            else if (value <= 65535)
                type = QStringLiteral("Word");
            else
                type = QStringLiteral("DWord");
            m_markup += QStringLiteral(": ") + type + QLatin1Char(';');
            setLast();
            m_constantPending = false;
        }
        TPascalParser::ConstantValue();
    }
    void VarName() override
    {
        // The type follows the names, so matching ones wait here and VarType() adds them together:
        // "Va, Vb: Byte" gives two entries of type Byte.
        if (matches(tokenText()))
            m_pendingVars.append({tokenText(), QStringLiteral("\\color{clRed}var ") + nameMarkup(tokenText())});
        TPascalParser::VarName();
    }
    void VarType() override
    {
        if (!m_pendingVars.isEmpty()) {
            for (const TNameValue &v : std::as_const(m_pendingVars))
                propositions->append({v.Name, v.Value + QStringLiteral(": ") + tokenText() + QLatin1Char(';')});
            // Emptied so that the next declaration's type is not given to these names again.
            m_pendingVars.clear();
        }
        TPascalParser::VarType();
    }
    void TypeName() override
    {
        m_typeName = tokenText();
        TPascalParser::TypeName();
    }
    void TypeDeclaration() override
    {
        TPascalParser::TypeDeclaration();
        // Cleared only after the base rule has read the whole type, since the enumeration items
        // inside it need the name. An enumeration outside a type declaration then has no name and
        // its items are not proposed.
        m_typeName.clear();
    }
    void EnumeratedTypeItem() override
    {
        if (!m_typeName.isEmpty() && matches(tokenText())) {
            // The markup is already complete with its type; the flag only tells
            // EndEnumeratedType() to finish, and must be cleared there or a later constant value
            // would add to it.
            m_constantPending = true;
            m_markup = QStringLiteral("\\color{clGreen}constant ") + nameMarkup(tokenText()) + QStringLiteral(": ")
                + m_typeName + QLatin1Char(';');
            propositions->append({tokenText(), m_markup});
        }
        TPascalParser::EnumeratedTypeItem();
    }
    void EndEnumeratedType() override
    {
        if (m_constantPending) {
            setLast();
            m_constantPending = false;
            m_typeName.clear();
        }
        TPascalParser::EndEnumeratedType();
    }

private:
    QString m_markup;
    QString m_entryName;
    QString m_modifier;
    QString m_typeName;
    TNameValueList m_pendingVars;
    bool m_recording = false;
    bool m_hasParameters = false;
    bool m_isFunction = false;
    bool m_constantPending = false;
};

} // namespace

// ---------------------------------------------------------------- globals

IFunctionEditorFactory *FunctionEditorFactory() { return g_functionEditors; }
void setFunctionEditorFactory(IFunctionEditorFactory *factory) { g_functionEditors = factory; }
TCodeCompletionEngine *CodeCompletionEngine() { return g_engine; }
void setCodeCompletionEngine(TCodeCompletionEngine *engine) { g_engine = engine; }

// ---------------------------------------------------------------- parsers

void TPascalInterfaceParser::ImplementationSection()
{
    // Called before the base rule, while the current token is still the keyword, so the handler
    // can read its line. The token test skips calls of this rule where no such keyword stands.
    if (onImplementationSection && tokenKind() == TokenKind::Implementation)
        onImplementationSection();
    TPascalParser::ImplementationSection();
}

void TPascalInterfaceParser::ProgramFile()
{
    if (onProgramFile)
        onProgramFile();
    TPascalParser::ProgramFile();
}

// ---------------------------------------------------------------- collectors

void TCodeCompletionEngine::defineProjectSymbols(TPascalParser &parser) const
{
    // Without an open project no symbols are defined and the text is parsed as it stands.
    const core::TIDEProject *project = core::CurrentProject();
    if (!project)
        return;
    if (!project->Device().isEmpty())
        parser.define(project->Device());
    for (const QString &symbol : core::CommaTextToList(project->CompilerDirectives()))
        if (!symbol.isEmpty())
            parser.define(symbol);
}

bool TCodeCompletionEngine::CollectUsedUnits(const QString &text)
{
    UsedUnits.clear();
    TPascalUsesOnlyParser parser;
    parser.onUsedUnitName = [&] { UsedUnits.append(parser.tokenText()); };
    bool ok = true;
    try {
        parser.parse(text);
    } catch (const TUsesDone &) {
    } catch (const std::exception &) {
        // The names read before the error stay in UsedUnits and are still sorted and used.
        ok = false;
    }
    // Sorting puts spellings such as "Utils" and "UTILS" side by side, so the loop below need only
    // compare with the last name kept. Later lookups therefore go through the units
    // alphabetically, not in the order of the uses clause.
    std::sort(UsedUnits.begin(), UsedUnits.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList unique;
    for (const QString &name : std::as_const(UsedUnits))
        if (unique.isEmpty() || unique.last().compare(name, Qt::CaseInsensitive) != 0)
            unique.append(name);
    UsedUnits = unique;
    return ok;
}

// Compares the size first, then the buffer address, which is equal for shared copies of a QString,
// and the characters only as a last resort.
bool TCodeCompletionEngine::ParseInterface(const QString &text)
{
    // One opening parses its edited text once.
    if (m_interface.Valid && text.size() == m_interface.Text.size()
        && (text.constData() == m_interface.Text.constData() || text == m_interface.Text)) {
        // A hit must leave the same members behind as a real parse. The line is restored only when
        // an implementation was found, because a parse without one does not touch it either.
        IsProgramText = m_interface.IsProgram;
        if (m_interface.ImplementationLine >= 0)
            ImplementationLine = m_interface.ImplementationLine;
        return m_interface.Ok;
    }
    const bool ok = parseInterface(text);
    return ok;
}

bool TCodeCompletionEngine::parseInterface(const QString &text)
{
    IsProgramText = false;
    TPascalInterfaceParser parser;
    parser.onProgramFile = [&] { IsProgramText = true; };
    // ImplementationLine can still hold the value of an earlier text; this local tells whether the
    // present text has the section.
    int found = -1;
    parser.onImplementationSection = [&] {
        ImplementationLine = found = parser.tokenLine();
        IsProgramText = false;
    };
    bool ok = true;
    try {
        parser.parse(text);
    } catch (const EPascalParserEnd &) {
        // A text that ends inside an unfinished block (a routine being
        // typed): the proposals still stand on what came before, once the
        // program heading or the unit's implementation has been read. (A
        // text nested too deep ends elsewhere and stays refused.)
        ok = parser.tokenKind() == TokenKind::EndOfText && (IsProgramText || found >= 0);
    } catch (const std::exception &) {
        ok = false;
    }
    // Only caretInEditedInterface() sets m_remember, so parsing the source of a used unit does not
    // push out the result for the edited text.
    if (m_remember)
        m_interface = {true, text, ok, IsProgramText, found};
    return ok;
}

QString TCodeCompletionEngine::DeclarationsText(const QString &text, std::optional<int> caretLine)
{
    // This runs while the user types: a text that does not parse yet gives
    // no declarations, never a box in the middle of a word.
    if (!ParseInterface(text))
        return QString();
    const QStringList lines = splitLines(text);
    int count = 0;
    if (caretLine)
        count = *caretLine - 1;
    else if (!IsProgramText)
        count = ImplementationLine;
    // Covers a caret line of 0 or one beyond the end of the text.
    count = std::clamp(count, 0, int(lines.size()));
    return lines.mid(0, count).join(QLatin1Char('\n'));
}

bool TCodeCompletionEngine::CollectParameters(const QString &text, bool plainRoutinesOnly)
{
    // Cleared on every call, so the list describes one text only. On a parse error the routines
    // read so far remain, and FindParameters() looks for the name in them whatever the result.
    Parameters.clear();
    TPascalParametersParser parser;
    parser.parameters = &Parameters;
    parser.plainRoutinesOnly = plainRoutinesOnly;
    defineProjectSymbols(parser);
    try {
        parser.parse(text);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

bool TCodeCompletionEngine::CollectCodePropositions(const QString &text)
{
    TPascalCodePropositionParser parser;
    // Not cleared here: the edited text and each used unit add to the same list, which
    // ExecuteCode() empties once. Prefix must be set before.
    parser.propositions = &Propositions;
    parser.prefix = Prefix;
    defineProjectSymbols(parser);
    try {
        parser.parse(text);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- state

void TCodeCompletionEngine::SetEditor(const void *editor)
{
    LastEditor = editor;
}

// Drops the remembered parse as well, so a result from an earlier call cannot answer for this
// text. The destructor undoes both on whichever path the caller leaves.
TCodeCompletionEngine::TEditedText::TEditedText(TCodeCompletionEngine &engine, const QString &text) : Engine(engine)
{
    Engine.SourceText = text;
    Engine.m_interface = {};
}

TCodeCompletionEngine::TEditedText::~TEditedText()
{
    Engine.SourceText.clear();
    Engine.m_interface = {};
}

void TCodeCompletionEngine::SetCaretLine(int line)
{
    // Must be set before ExecuteCode() or ExecuteParameters(), as their interface test reads it;
    // the caretLine argument of ExecuteCode() only limits the declarations collected.
    if (line != CaretLine)
        CaretLine = line;
}

void TCodeCompletionEngine::CancelProposals()
{
    ClearParameterState();
}

void TCodeCompletionEngine::ClearParameterState()
{
    // Clearing ParametersShown makes the next ExecuteParameters() search again, and clearing
    // ShownRoutine makes it rebuild the items. The Parameters list itself stays until the next
    // collection.
    ParameterItems.clear();
    ShownRoutine.clear();
    EditorAvailable = false;
    ParametersShown = false;
    CallName.clear();
    FunctionEditorName.clear();
    LibraryUnit.clear();
}

bool TCodeCompletionEngine::caretInEditedInterface()
{
    // The edited text's parse serves the opening's other questions on it.
    m_remember = true;
    const bool inside = CaretInInterface();
    m_remember = false;
    return inside;
}

bool TCodeCompletionEngine::CaretInInterface()
{
    // A text that does not parse counts as inside the interface, which keeps both boxes closed.
    if (!ParseInterface(SourceText))
        return true;
    return !IsProgramText && CaretLine < ImplementationLine + 1;
}

// ---------------------------------------------------------------- helpers

bool TCodeCompletionEngine::IsIdentifierChar(QChar c)
{
    // The range from 0xC0 to 0xFF keeps words with accented Latin-1 letters whole. Characters
    // above 0xFF end a word.
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || u == 0xA8
        || u == 0xB8 || (u >= 0xC0 && u <= 0xFF);
}

QString TCodeCompletionEngine::WordAtCaret(const QString &lineText, int column)
{
    // The word is taken on both sides of the caret: in "Foo.Bar" with column 5, the result is
    // "Bar", not just "B".
    column = std::clamp(column, 0, int(lineText.size()));
    int start = column;
    int end = column;
    while (start > 0 && IsIdentifierChar(lineText.at(start - 1)))
        --start;
    while (end < lineText.size() && IsIdentifierChar(lineText.at(end)))
        ++end;
    if (end > start)
        return lineText.mid(start, end - start);
    // The word before the caret.
    int i = column;
    while (i > 0 && !IsIdentifierChar(lineText.at(i - 1)))
        --i;
    end = i;
    while (i > 0 && IsIdentifierChar(lineText.at(i - 1)))
        --i;
    return lineText.mid(i, end - i);
}

QString TCodeCompletionEngine::CallAtCaret(const QString &lineText, int column, int *parameterIndex)
{
    // Reads leftwards from the caret, counting commas at the call's own level. For "Foo(a, Bar(1,
    // 2), " the last comma gives 1, the bracketed group is skipped, the next comma gives 2, and
    // the open bracket yields "Foo" with index 2.
    int n = 0;
    int i = std::min(column, int(lineText.size())) - 1;
    while (i >= 0) {
        const QChar c = lineText.at(i);
        if (c == QLatin1Char(',')) {
            // Commas within a set such as [1, 2] separate elements, not parameters. Whichever
            // square bracket comes first on the left decides: an opening one means the comma is
            // inside.
            bool inBracket = false;
            for (int j = i - 1; j >= 0; --j) {
                if (lineText.at(j) == QLatin1Char(']'))
                    break;
                if (lineText.at(j) == QLatin1Char('[')) {
                    inBracket = true;
                    break;
                }
            }
            if (!inBracket)
                ++n;
            --i;
        } else if (c == QLatin1Char(')')) {
            // Nested groups are skipped as one. If no matching bracket exists on the line, i runs
            // below zero and the outer loop ends with no call found.
            int depth = 0;
            for (; i >= 0; --i) {
                if (lineText.at(i) == QLatin1Char(')'))
                    ++depth;
                else if (lineText.at(i) == QLatin1Char('(') && --depth == 0)
                    break;
            }
            --i; // the character before the group's opening parenthesis
        } else if (c == QLatin1Char('(')) {
            int j = i - 1;
            // Allows spaces between the routine's name and its bracket.
            while (j >= 0 && !IsIdentifierChar(lineText.at(j)))
                --j;
            const int end = j + 1;
            while (j >= 0 && IsIdentifierChar(lineText.at(j)))
                --j;
            if (parameterIndex)
                *parameterIndex = n;
            return lineText.mid(j + 1, end - j - 1);
        } else {
            --i;
        }
    }
    // No open call on this line: the name is empty, though the count is still handed back.
    if (parameterIndex)
        *parameterIndex = n;
    return QString();
}

QStringList TCodeCompletionEngine::ItemParameters(const QString &item)
{
    QStringList result;
    int i = 0;
    while (i < item.size()) {
        const int open = item.indexOf(QLatin1Char('"'), i);
        if (open < 0)
            break;
        const int close = item.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0) {
            // A missing closing quote makes the rest of the item the last parameter.
            result.append(item.mid(open + 1));
            break;
        }
        result.append(item.mid(open + 1, close - open - 1));
        i = close + 1;
    }
    return result;
}

QString TCodeCompletionEngine::MarkupText(const QString &markup)
{
    QString out;
    for (int i = 0; i < markup.size(); ++i) {
        if (markup.at(i) == QLatin1Char('\\')) {
            const int open = markup.indexOf(QLatin1Char('{'), i);
            const int close = open < 0 ? -1 : markup.indexOf(QLatin1Char('}'), open);
            // Skips from the backslash to the closing brace, so "\color{clRed}" vanishes. A
            // backslash with no braces after it is kept as text.
            if (close > i) {
                i = close;
                continue;
            }
        }
        out += markup.at(i);
    }
    // Removing the tags leaves double spaces, as in "var  Speed", which are reduced to one.
    return out.simplified();
}

QString TCodeCompletionEngine::MarkupColour(const QString &markup)
{
    static const QString head = QStringLiteral("\\color{");
    // Only a colour at the very start counts, which is where the proposal markup puts the kind of
    // declaration; later colour tags are ignored.
    if (!markup.startsWith(head))
        return QString();
    const int close = markup.indexOf(QLatin1Char('}'));
    return close < 0 ? QString() : markup.mid(head.size(), close - head.size());
}

// ---------------------------------------------------------------- lookups

bool TCodeCompletionEngine::hasParameters(const QString &upperName) const
{
    // An exact comparison, so the caller must pass the name in upper case, as it is stored.
    for (const TNameValue &p : Parameters)
        if (p.Name == upperName)
            return true;
    return false;
}

bool TCodeCompletionEngine::LoadRuntimeFunctions(const QString &upperName)
{
    Parameters.clear();
    std::optional<QString> text;
    try {
        text = core::ReadResourceText(QStringLiteral("PASCALFUNCTIONS"));
    } catch (const std::exception &) {
        return false;
    }
    if (!text)
        return false;
    // A line "[Name]" is followed by that routine's item line. A name that occurs several times
    // adds one entry for each, and a header on the last line gets an empty item.
    const QStringList lines = splitLines(*text);
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).startsWith(QLatin1Char('[')))
            continue;
        QString name = lines.at(i);
        name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        if (name.toUpper() == upperName)
            Parameters.append({upperName, i + 1 < lines.size() ? lines.at(i + 1) : QString()});
    }
    return !Parameters.isEmpty();
}

QString TCodeCompletionEngine::findUnitSource(const QString &unitName) const
{
    const core::TIDEProject *project = core::CurrentProject();
    if (!project)
        return QString();
    const QString projectDir = project->GetProjectDir();
    QStringList folders;
    // Put first so that a unit in the project folder wins over one of the same name in a search
    // folder.
    if (!projectDir.isEmpty())
        folders.append(projectDir);
    for (const QString &path : project->SearchPaths()) {
        QString p = path;
        // Paths written with backslashes would not be split into folders outside Windows.
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (p.isEmpty())
            continue;
        // A relative path is taken from the project folder; QDir leaves an absolute one as it is.
        folders.append(QDir(projectDir).filePath(p));
    }
    // The project folder, else the first search folder that holds the unit.
    for (const QString &folder : std::as_const(folders)) {
        // On a case-sensitive file system "Utils" may be stored as "utils.tps", so the name as
        // written is tried first and then in lower case.
        for (const QString &candidate : {unitName, unitName.toLower()}) {
            const QString path = QDir(folder).filePath(candidate + QStringLiteral(".tps"));
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return QString();
}

TCodeCompletionEngine::TUnitText TCodeCompletionEngine::unitText(const QString &unitName)
{
    TUnitText result;
    const core::TIDEProject *project = core::CurrentProject();
    if (!project)
        return result;
    try {
        // A device library comes before a source file of the same name. If its file is missing the
        // search goes on to the sources, but an exception while loading ends it with nothing
        // found.
        if (core::IsDeviceLibrary(project->Device(), unitName)) {
            const QString fileName = core::GetLibraryFileName(unitName);
            if (!fileName.isEmpty() && QFileInfo(fileName).isFile()) {
                core::TEmbeddedLibrary library;
                library.LoadFromFile(fileName);
                result.Found = true;
                result.IsLibrary = true;
                result.Text = library.InterfaceSection.join(QLatin1Char('\n'));
                result.LibraryFileName = fileName;
                return result;
            }
        }
    } catch (const std::exception &) {
        return result;
    }
    const QString source = findUnitSource(unitName);
    if (source.isEmpty())
        return result;
    try {
        // This parses the unit and overwrites IsProgramText and ImplementationLine with its
        // values, so the caret must be tested against the edited text before any unit is read. A
        // unit that does not parse counts as found, with an empty text.
        result.Text = DeclarationsText(readSourceText(source), std::nullopt);
        result.Found = true;
    } catch (const std::exception &) {
    }
    return result;
}

bool TCodeCompletionEngine::FindParameters(const QString &upperName)
{
    // 1. The editor of the routine shown already.
    if (EditorAvailable && !FunctionEditorName.isEmpty() && CallName.toUpper() == upperName)
        return true;
    // 2. The edited text above the caret.
    const QString declarations = DeclarationsText(SourceText, CaretLine);
    CollectUsedUnits(SourceText);
    // The text stops above the caret, so "end." is added to give the parser a regular end.
    CollectParameters(declarations + QStringLiteral("\nend."));
    if (hasParameters(upperName))
        return true;
    // 3. The used units: their routines hide the run-time library's, as
    // they do for the compiler.
    const QStringList units = UsedUnits;
    for (const QString &unit : units) {
        if (unit.toUpper() == QLatin1String("SYSINIT"))
            continue;
        const TUnitText source = unitText(unit);
        if (!source.Found)
            continue;
        // Replaces the list of the unit before, so on a hit Parameters holds only the routines of
        // the unit that declares the name.
        CollectParameters(source.Text);
        if (!hasParameters(upperName))
            continue;
        if (source.IsLibrary) {
            // The library is read again for the editor's name only; a failure here costs the
            // editor button, not the hint.
            try {
                core::TEmbeddedLibrary library;
                library.LoadFromFile(source.LibraryFileName);
                const core::TIDEProject *project = core::CurrentProject();
                if (const core::TElements *elements = library.FindTargetElements(project->Device())) {
                    for (const core::TElement &element : *elements) {
                        if (element.Name.toUpper() == upperName) {
                            FunctionEditorName = element.EditorName;
                            LibraryUnit = library.UnitName;
                            break;
                        }
                    }
                }
            } catch (const std::exception &) {
            }
        }
        return true;
    }
    // 4. The run-time routines.
    return LoadRuntimeFunctions(upperName);
}

TParameterHint TCodeCompletionEngine::ExecuteParameters(const QString &text, const QString &lineText, int column)
{
    TParameterHint hint;
    const TEditedText edited(*this, text);
    if (caretInEditedInterface())
        return hint;
    int n = 0;
    const QString call = CallAtCaret(lineText, column, &n);
    const QString name = call.toUpper();
    // Set before FindParameters(), whose first step compares it with the name, and kept for
    // LaunchFunctionEditor().
    if (!call.isEmpty())
        CallName = call;
    bool found = false;
    if (name.isEmpty()) {
        found = false;
    } else if (!ParametersShown) {
        // A name after a dot is a member of something and is not looked up. The whole line is
        // tested, not just the call at the caret.
        if (lineText.contains(QLatin1Char('.') + name, Qt::CaseInsensitive))
            found = false;
        else
            found = FindParameters(name);
    } else {
        // While the hint is open, typing does not repeat the search. If the caret has moved to a
        // call missing from Parameters, the next test clears the state and the following request
        // searches afresh.
        found = true;
    }
    if (!found || !hasParameters(name)) {
        ClearParameterState();
        return hint;
    }
    ParametersShown = true;
    // The items are rebuilt only when the routine changes; several entries with one name give
    // several items.
    if (ShownRoutine != name) {
        ParameterItems.clear();
        EditorAvailable = !FunctionEditorName.isEmpty();
        for (const TNameValue &p : std::as_const(Parameters))
            if (p.Name == name)
                ParameterItems.append(p.Value);
        ShownRoutine = name;
    }
    hint.Show = true;
    hint.Items = ParameterItems;
    hint.CurrentParameter = n;
    // A routine may name an editor while no factory is set, and then none is offered.
    hint.EditorAvailable = EditorAvailable && FunctionEditorFactory();
    return hint;
}

bool TCodeCompletionEngine::CollectPropositions(const QString &prefix, int caretLine)
{
    // CollectCodePropositions() reads the prefix from this member, not from an argument.
    Prefix = prefix;
    CollectUsedUnits(SourceText);
    // The result is ignored, since what was found before a parse error is still worth proposing.
    CollectCodePropositions(DeclarationsText(SourceText, caretLine) + QStringLiteral("\nend."));
    const QStringList units = UsedUnits;
    for (const QString &unit : units) {
        if (unit.toUpper() == QLatin1String("SYSINIT"))
            continue;
        const TUnitText source = unitText(unit);
        // Every used unit is read even after a match, so the list holds the edited text's own
        // declarations first and the units' after them.
        if (source.Found)
            CollectCodePropositions(source.Text);
    }
    return !Propositions.isEmpty();
}

TCodeProposal TCodeCompletionEngine::ExecuteCode(const QString &text, const QString &lineText, int column,
                                                 int caretLine)
{
    TCodeProposal proposal;
    const TEditedText edited(*this, text);
    if (caretInEditedInterface())
        return proposal;
    // The collectors only append, so proposals of the previous call would otherwise stay.
    Propositions.clear();
    Prefix = WordAtCaret(lineText, column);
    proposal.Prefix = Prefix;
    if (!CollectPropositions(Prefix, caretLine))
        return proposal;
    for (const TNameValue &p : std::as_const(Propositions)) {
        // The two lists run in parallel: the markup shown at an index belongs to the bare name
        // inserted from the same index.
        proposal.Items.append(p.Value);
        proposal.InsertList.append(p.Name);
    }
    proposal.Show = true;
    return proposal;
}

QString TCodeCompletionEngine::LaunchFunctionEditor()
{
    IFunctionEditorFactory *factory = FunctionEditorFactory();
    const core::TIDEProject *project = core::CurrentProject();
    // LibraryUnit is filled only when a hint was found in a device library, so for other routines
    // there is nothing to launch.
    if (!factory || !project || LibraryUnit.isEmpty())
        return QString();
    TFunctionEditorRequest request;
    try {
        request.LibraryFileName = core::GetLibraryFileName(LibraryUnit);
        if (request.LibraryFileName.isEmpty() || !QFileInfo(request.LibraryFileName).isFile())
            return QString();
        core::TEmbeddedLibrary library;
        library.LoadFromFile(request.LibraryFileName);
        request.CallName = CallName;
        request.LibraryUnit = LibraryUnit;
        request.DeviceName = project->Device();
        for (const core::TTargetItem &target : library.Targets) {
            // The device name is compared without regard to case, and only the first matching
            // target is searched for the section of the called routine.
            if (target.Name.toUpper() != project->Device().toUpper())
                continue;
            for (const core::TElement &element : target.Elements) {
                if (element.Name.toUpper() == CallName.toUpper()) {
                    request.SectionName = element.SectionName;
                    break;
                }
            }
            break;
        }
        for (const core::TFunctionEditor &editor : library.FunctionEditors) {
            // An exact match with the name stored by FindParameters(); if none is found, the
            // editor is still opened with the description left unset.
            if (editor.Name == FunctionEditorName) {
                request.Description = editor.Content;
                break;
            }
        }
    } catch (const std::exception &) {
        return QString();
    }
    request.SubCaption = QStringLiteral("Function :  ") + CallName;
    const std::optional<QString> arguments = factory->Edit(request);
    // An editor that gives nothing inserts nothing (not a bare ");").
    if (!arguments || arguments->isEmpty())
        return QString();
    // The opening bracket is already in the source, so arguments "1, 2" are returned as "1, 2);"
    // to complete the statement.
    return *arguments + QStringLiteral(");");
}

} // namespace velmora::codetools
