/*
 * Turns Pascal text into the five-category outline by listening to a parser. The parser subclass
 * runs a callback at each grammar point of interest and then continues with the inherited rule.
 * Build sets these callbacks as lambdas that share the outline, a stack of open routines and the
 * engine's section flags, so entries are added in reading order while the parse runs. The order of
 * the callbacks matters: a routine's keyword is noted before its name, and its name is pushed
 * before its sections and its end are seen.
 */
#include "codetools/explorer/PascalCodeExplorer.h"

#include "core/settings/CodeAssistSettings.h"
#include "core/project/ProjectDefinitionUnit.h"

namespace velmora::codetools {

// ---------------------------------------------------------------- parser

#define VELMORA_HOOK(rule, callback)                                                                   \
    void TPascalCodeExplorerParser::rule()                                                             \
    {                                                                                                  \
        if (callback)                                                                                  \
            callback();                                                                                \
        TPascalParser::rule();                                                                         \
    }

// The callback runs before the inherited rule, so it can read the current token before the rule
// moves on. ConstSection and VarSection share one callback because both only need to settle who
// owns the names that follow.
VELMORA_HOOK(ProgramBlock, onProgramBlock)
VELMORA_HOOK(InterfaceSection, onInterfaceSection)
VELMORA_HOOK(ImplementationSection, onImplementationSection)
VELMORA_HOOK(UsedUnitName, onUsedUnitName)
VELMORA_HOOK(ProcedureDeclarationSection, onProcedureDeclarationSection)
VELMORA_HOOK(FunctionProcedureName, onFunctionProcedureName)
VELMORA_HOOK(RoutineBodyEnd, onRoutineEnd)
VELMORA_HOOK(ConstSection, onLocalSection)
VELMORA_HOOK(VarSection, onLocalSection)
VELMORA_HOOK(VarName, onVarName)
VELMORA_HOOK(ConstantName, onConstantName)

#undef VELMORA_HOOK

void TPascalCodeExplorerParser::RoutineHeadingEnd()
{
    if (onHeadingEnd)
        onHeadingEnd();
    // The heading callback must come first: it looks at the routine on top of the stack, which
    // this one pops.
    if (onRoutineEnd)
        onRoutineEnd();
    TPascalParser::RoutineHeadingEnd();
}

namespace {
// Counts nested types, and the destructor also restores the depth when a parse error is thrown
// through the rule.
struct TTypeDepth {
    int &depth;
    explicit TTypeDepth(int &d) : depth(d) { ++depth; }
    ~TTypeDepth() { --depth; }
};
} // namespace

void TPascalCodeExplorerParser::ClassType()
{
    const TTypeDepth inside(TypeDepth);
    TPascalParser::ClassType();
}

void TPascalCodeExplorerParser::RecordType()
{
    const TTypeDepth inside(TypeDepth);
    TPascalParser::RecordType();
}

// ---------------------------------------------------------------- engine

const QStringList &TPascalCodeExplorerEngine::CategoryTexts()
{
    static const QStringList texts = {QStringLiteral("Uses"), QStringLiteral("Procedures"),
                                      QStringLiteral("Functions"), QStringLiteral("Global Vars"),
                                      QStringLiteral("Global Consts")};
    return texts;
}

TCodeOutline TPascalCodeExplorerEngine::Build(const QString &text, const QStringList &symbols)
{
    static const int categoryPictures[ecCategoryCount] = {0, 0, 0, 1, 2};
    TCodeOutline outline;
    // Created before the empty-text return, so callers can index all five categories by
    // TExplorerCategory whatever the input.
    for (int i = 0; i < ecCategoryCount; ++i)
        outline.Categories.append({CategoryTexts().at(i), categoryPictures[i], 0, {}});
    if (text.isEmpty())
        return outline;

    InProgramBlock = false;
    TPascalCodeExplorerParser parser;
    for (const QString &s : symbols)
        parser.define(s);
    // The routines being read, innermost last: the category and index of
    // their entry (-1 when the routine has none).
    struct TOpenRoutine {
        int Category;
        // An index rather than a pointer, because appending a later routine may move the entries
        // of the list.
        int Index;
    };
    QList<TOpenRoutine> open;
    bool localSection = false;
    auto entry = [&](const QString &caption, int picture) {
        return TExplorerEntry{caption, picture, parser.tokenLine() + 1, {}};
    };
    auto declared = [&](const QString &word, int globalCategory, int globalPicture) {
        const QString caption = word + parser.tokenText();
        // A name goes under the innermost open routine only when that routine has an entry;
        // otherwise it is listed as global.
        if (localSection && !open.isEmpty() && open.last().Index >= 0) {
            TExplorerEntry &owner = outline.Categories[open.last().Category].Children[open.last().Index];
            owner.Children.append(entry(caption, 4));
        } else {
            outline.Categories[globalCategory].Children.append(entry(caption, globalPicture));
        }
    };

    parser.onProgramBlock = [&] { InProgramBlock = true; };
    parser.onInterfaceSection = [&] { InImplementation = false; };
    parser.onImplementationSection = [&] { InImplementation = true; };
    parser.onUsedUnitName = [&] { outline.Categories[ecUses].Children.append(entry(parser.tokenText(), 3)); };
    parser.onProcedureDeclarationSection = [&] { RoutineKeyword = parser.tokenText(); };
    parser.onFunctionProcedureName = [&] {
        // Pushed even when the routine is not listed, such as a method heading inside a class, so
        // that its end pops its own record and not an outer one.
        TOpenRoutine routine{ecProcedures, -1};
        if ((InImplementation || InProgramBlock) && parser.TypeDepth == 0) {
            // Any keyword other than "procedure", in whatever case, lands under Functions.
            routine.Category = RoutineKeyword.toUpper() == QLatin1String("PROCEDURE") ? ecProcedures : ecFunctions;
            QList<TExplorerEntry> &list = outline.Categories[routine.Category].Children;
            list.append(entry(RoutineKeyword + QLatin1Char(' ') + parser.tokenText(), 0));
            routine.Index = int(list.size()) - 1;
        }
        open.append(routine);
    };
    // A forward heading is listed by its body, which follows.
    parser.onHeadingEnd = [&] {
        if (!parser.forwardHeading() || open.isEmpty() || open.last().Index < 0)
            return;
        QList<TExplorerEntry> &list = outline.Categories[open.last().Category].Children;
        // With two procedures listed, a forward heading becomes index 2 and is removed here; its
        // body later takes index 2 again.
        if (open.last().Index == list.size() - 1)
            list.removeLast();
        open.last().Index = -1;
    };
    parser.onRoutineEnd = [&] {
        if (!open.isEmpty())
            open.removeLast();
        localSection = false;
    };
    // Recomputed at each section, since a routine's end clears the flag. For A with var x, nested
    // B with var y, then var z in A: B's end pops B, the next section finds A on top, and z joins
    // x under A.
    parser.onLocalSection = [&] { localSection = !open.isEmpty() && open.last().Index >= 0; };
    parser.onVarName = [&] { declared(QStringLiteral("var "), ecGlobalVars, 1); };
    parser.onConstantName = [&] { declared(QStringLiteral("const "), ecGlobalConsts, 2); };
    try {
        // Entries go straight into the outline, so those added before an exception are still
        // returned.
        parser.parse(text);
    } catch (const std::exception &) {
    }
    return outline;
}

QStringList ProjectSymbols()
{
    // Stays empty without a current project; an empty device or directive is left out.
    QStringList symbols;
    if (const core::TIDEProject *project = core::CurrentProject()) {
        if (!project->Device().isEmpty())
            symbols << project->Device();
        for (const QString &s : core::CommaTextToList(project->CompilerDirectives()))
            if (!s.isEmpty())
                symbols << s;
    }
    return symbols;
}

TPascalCodeExplorerEngine *CodeExplorerEngine()
{
    // Created on the first call and shared by all callers, who must not delete it. Build changes
    // its fields, so builds on it must not overlap.
    static TPascalCodeExplorerEngine engine;
    return &engine;
}

} // namespace velmora::codetools
