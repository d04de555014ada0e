#pragma once

#include "pascal/PascalParser.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

namespace velmora::codetools {

// Parser that reports every unit name of every uses list, and the end of
// each uses clause that was read up to its ';' (or past it, after an error).
class TPascalUsesClauseParser : public TPascalParser
{
public:
    std::function<void()> onUsedUnitName;
    std::function<void()> onProgramUsesClause;
    std::function<void()> onUsesClauseEnd;

protected:
    void UsedUnitName() override;
    void ProgramUsesClause() override;
    void UsesClause() override;
};

// Parser that reports the program and unit headings.
class TPascalSourceParser : public TPascalParser
{
public:
    std::function<void()> onProgramFile;
    std::function<void()> onUnitFile;

protected:
    void ProgramFile() override;
    void UnitFile() override;
};

// Parser that reports the unit heading and the interface and implementation
// sections (comments come through onComment).
class TPascalCommentParser : public TPascalParser
{
public:
    std::function<void()> onUnitFile;
    std::function<void()> onInterfaceSection;
    std::function<void()> onImplementationSection;

protected:
    void UnitFile() override;
    void InterfaceSection() override;
    void ImplementationSection() override;
};

// Collects the units a source uses, optionally following them through folders.
class TPascalUsesClauseEngine
{
public:
    QStringList SearchPaths;
    QStringList UsedUnits;
    bool Recursive = false;
    // The language modes ({$MODE OBJFPC}: "objfpc") and mode switches
    // ({$MODESWITCH UNICODESTRINGS}: "switch:unicodestrings") written in
    // any file of the last collection run, lower case, each once.
    QStringList Modes;

    // Parses the file and appends its used units to `result`; follows them
    // through SearchPaths when Recursive is set. False when the file itself
    // did not parse to its end; the names of the uses clauses read before the
    // text ran out are still appended and followed (a program whose body is
    // cut still names its units). A file that cannot be read raises
    // EFileError.
    bool CollectUses(const QString &fileName, QStringList &result);

private:
    bool collect(const QString &fileName, QStringList &result);
    QSet<QString> m_visited;
    int m_level = 0;
};

// Tells whether a text is a program or a unit.
class TPascalSourceParserEngine
{
public:
    bool IsProgram = false;
    bool IsUnit = false;

    void Parse(const QString &text);
};

// One comment of a text, with its 0-based first and last line.
struct TCommentObject {
    int FirstLine = 0;
    int LastLine = 0;
    QStringList Lines;
};

// Records the comments of a text and answers whether a line holds no code.
class TPascalCommentParserEngine
{
public:
    QList<TCommentObject> Comments;
    int InterfaceEndLine = -1;

    void Parse(const QString &text);
    bool IsNoCodeLine(int line, const QString &lineText) const;
};

// The 1-based line of the heading of the routine `name` whose body the text
// holds: "Caller", "TPort.Open", also with the unit's or program's name in
// front ("BLINK.CALLER", "HELPER.TPORT.OPEN"), compared ignoring case;
// "main" is the program's main block (the line of its "begin"). 0 when the
// text has no such body.
int RoutineHeadingLine(const QString &text, const QString &name);

// Reads a source file as text: UTF-8 when its bytes are valid UTF-8, else
// Latin-1. Raises EFileError when it cannot be read.
QString readSourceText(const QString &fileName);

} // namespace velmora::codetools
