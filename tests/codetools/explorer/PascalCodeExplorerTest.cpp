#include "codetools/explorer/PascalCodeExplorer.h"

#include <gtest/gtest.h>

using namespace velmora::codetools;

namespace {

// The outline as lines "category/entry@line#picture", children indented.
QStringList flatten(const TCodeOutline &outline)
{
    QStringList out;
    std::function<void(const TExplorerEntry &, const QString &)> walk = [&](const TExplorerEntry &e,
                                                                           const QString &indent) {
        out << QStringLiteral("%1%2@%3#%4").arg(indent, e.Text).arg(e.Line).arg(e.Picture);
        for (const TExplorerEntry &c : e.Children)
            walk(c, indent + QStringLiteral("  "));
    };
    for (const TExplorerEntry &c : outline.Categories)
        walk(c, QString());
    return out;
}

} // namespace

TEST(CodeExplorer, OutlineOfUnitsAndPrograms)
{
    struct Case {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"unit U;\n"                              // 1
         "interface\n"
         "uses A, B;\n"
         "procedure Hidden(x: byte);\n"
         "var G: byte;\n"                         // 5
         "implementation\n"
         "uses C;\n"
         "const K = 1;\n"
         "procedure TMotor.Start;\n"
         "var i: byte; const Z = 2;\n"            // 10
         "begin end;\n"
         "class function TMotor.Make: TMotor;\n"
         "begin end;\n"
         "resourcestring S = 'x';\n"
         "end.",
         {"Uses@0#0", "  A@3#3", "  B@3#3", "  C@7#3", "Procedures@0#0", "  procedure Start@9#0",
          "    var i@10#4", "    const Z@10#4", "Functions@0#0", "  class Make@12#0", "Global Vars@0#1",
          "  var G@5#1", "Global Consts@0#2", "  const K@8#2"}},
        // Programs list nested routines; a section after a nested body belongs
        // to the outer routine; after a forward heading no routine is open,
        // and the routine is listed once, at its body.
        {"program P;\n"                           // 1
         "uses SysInit;\n"
         "Function Outer: byte;\n"
         "  procedure Inner;\n"
         "  var a: byte;\n"                       // 5
         "  begin end;\n"
         "var b: byte;\n"
         "begin end;\n"
         "procedure Later; forward;\n"
         "var c: byte;\n"                         // 10
         "procedure Later; begin end;\n"
         "begin end.",
         {"Uses@0#0", "  SysInit@2#3", "Procedures@0#0", "  procedure Inner@4#0", "    var a@5#4",
          "  procedure Later@11#0", "Functions@0#0", "  Function Outer@3#0",
          "    var b@7#4", "Global Vars@0#1", "  var c@10#1", "Global Consts@0#2"}},
        // A forward function is listed at its body; an external routine, which
        // has none, at its heading.
        {"program P;\n"                           // 1
         "function Twice(a: byte;\n  b: byte): byte; FORWARD;\n"
         "procedure Ext(c: char); external 'lib';\n"
         "procedure Uses2; begin Twice(1, 2); end;\n"  // 5
         "function Twice(a: byte; b: byte): byte;\nbegin Twice := a; end;\n"
         "begin end.",
         {"Uses@0#0", "Procedures@0#0", "  procedure Ext@4#0", "  procedure Uses2@5#0", "Functions@0#0",
          "  function Twice@6#0", "Global Vars@0#1", "Global Consts@0#2"}},
        // Conditional code by the given symbols; a text cut short keeps what was read.
        {"program P;\n{$IFDEF LPC1768}\nvar x: byte;\n{$ENDIF}\n{$IFDEF OTHER}\nvar y: byte;\n{$ENDIF}\n"
         "procedure Cut(",
         {"Uses@0#0", "Procedures@0#0", "  procedure Cut@8#0", "Functions@0#0", "Global Vars@0#1", "  var x@3#1",
          "Global Consts@0#2"}},
        {"", {"Uses@0#0", "Procedures@0#0", "Functions@0#0", "Global Vars@0#1", "Global Consts@0#2"}},
        // The method headings of a program's types give no entries: their
        // bodies do; the routine after a type is still read.
        {"program P;\n"                           // 1
         "type\n"
         "  TMotor = class\n"
         "    procedure Run;\n"
         "    function Speed: byte;\n"            // 5
         "  end;\n"
         "  TPoint = record\n"
         "    X: byte;\n"
         "    procedure Go;\n"
         "  end;\n"                               // 10
         "procedure TMotor.Run; begin end;\n"
         "function TMotor.Speed: byte; begin end;\n"
         "procedure TPoint.Go; begin end;\n"
         "procedure Plain; begin end;\n"
         "begin end.",
         {"Uses@0#0", "Procedures@0#0", "  procedure Run@11#0", "  procedure Go@13#0", "  procedure Plain@14#0",
          "Functions@0#0", "  function Speed@12#0", "Global Vars@0#1", "Global Consts@0#2"}},
        // Helpers of every kind: each routine once, from its body.
        {"program P;\n"                           // 1
         "{$mode objfpc}{$modeswitch typehelpers}\n"
         "type\n"
         "  TByteHelper = type helper for Byte\n"
         "    function Twice: Byte;\n"            // 5
         "  end;\n"
         "  TObjectHelper = class helper for TObject\n"
         "    procedure Hello;\n"
         "  end;\n"
         "  TPointHelper = record helper(TBase) for TPoint\n" // 10
         "    function Norm: Byte;\n"
         "  end;\n"
         "function TByteHelper.Twice: Byte; begin end;\n"
         "procedure TObjectHelper.Hello; begin end;\n"
         "function TPointHelper.Norm: Byte; begin end;\n" // 15
         "begin end.",
         {"Uses@0#0", "Procedures@0#0", "  procedure Hello@14#0", "Functions@0#0", "  function Twice@13#0",
          "  function Norm@15#0", "Global Vars@0#1", "Global Consts@0#2"}},
    };
    for (const Case &c : cases) {
        TPascalCodeExplorerEngine engine;
        EXPECT_EQ(flatten(engine.Build(QString::fromUtf8(c.text), {QStringLiteral("lpc1768")})), c.expected)
            << c.text;
    }
}
