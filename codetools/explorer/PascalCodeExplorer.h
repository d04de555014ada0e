#pragma once

// The code explorer's outline of a Pascal text, without a window: the units
// it uses, its procedures and functions with their local variables and
// constants, and its global variables and constants, each entry with the
// 1-based line of its name and the number of its picture:
//   0 routine (and the three routine categories), 1 global variable (and its
//   category), 2 global constant (and its category), 3 used unit, 4 local
//   variable or constant.
// In a unit only the routines of the implementation are listed; in a program
// every routine, nested ones included. A local section belongs to the routine
// whose body is being read: routines nest, so after a nested routine's body
// its outer routine owns the next section again, and a heading without a body
// here (forward, external, a method heading) owns none. Parse errors are
// silent; a text that ends too early gives what was read up to there.

#include "pascal/PascalParser.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::codetools {

struct TExplorerEntry {
    QString Text;
    int Picture = 0;
    int Line = 0; // 1-based; 0 for a category
    QList<TExplorerEntry> Children;
};

enum TExplorerCategory { ecUses, ecProcedures, ecFunctions, ecGlobalVars, ecGlobalConsts, ecCategoryCount };

// The five categories in order, each with its entries.
struct TCodeOutline {
    QList<TExplorerEntry> Categories;
};

// The parser of the outline: its grammar points as callbacks.
class TPascalCodeExplorerParser : public TPascalParser
{
public:
    std::function<void()> onProgramBlock;
    std::function<void()> onInterfaceSection;
    std::function<void()> onImplementationSection;
    std::function<void()> onUsedUnitName;
    std::function<void()> onProcedureDeclarationSection;
    std::function<void()> onFunctionProcedureName;
    std::function<void()> onRoutineEnd; // a body's end or a heading without body
    std::function<void()> onHeadingEnd; // a heading without body, before onRoutineEnd
    std::function<void()> onLocalSection; // var, threadvar, const, resourcestring
    std::function<void()> onVarName;
    std::function<void()> onConstantName;

    // Inside a class, object, interface or record type: its method headings
    // declare no routine of the outline.
    int TypeDepth = 0;

protected:
    void ClassType() override;
    void RecordType() override;
    void ProgramBlock() override;
    void InterfaceSection() override;
    void ImplementationSection() override;
    void UsedUnitName() override;
    void ProcedureDeclarationSection() override;
    void FunctionProcedureName() override;
    void RoutineBodyEnd() override;
    void RoutineHeadingEnd() override;
    void ConstSection() override;
    void VarSection() override;
    void VarName() override;
    void ConstantName() override;
};

class TPascalCodeExplorerEngine
{
public:
    // The outline of the text; `symbols` are the conditional symbols (the
    // project's device and compiler directives).
    TCodeOutline Build(const QString &text, const QStringList &symbols = QStringList());
    // The category captions in order.
    static const QStringList &CategoryTexts();

    QString RoutineKeyword;
    bool InProgramBlock = false;
    bool InImplementation = false;
};

// The symbols of the current project: its device and compiler directives.
QStringList ProjectSymbols();

TPascalCodeExplorerEngine *CodeExplorerEngine();

} // namespace velmora::codetools
