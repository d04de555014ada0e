// After a grammar error the parser goes on from the next declaration, so the
// outline and the identifier list still hold what follows; while a routine is
// being typed (a block without its "end" yet, a statement half written),
// completion still offers the identifiers declared above the caret.
#include "codetools/completion/PascalCodeCompletion.h"
#include "codetools/explorer/PascalCodeExplorer.h"
#include "core/base/Prompter.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

QStringList entries(const TCodeOutline &outline, TExplorerCategory category)
{
    QStringList out;
    for (const TExplorerEntry &e : outline.Categories.at(category).Children) {
        out << QStringLiteral("%1@%2").arg(e.Text).arg(e.Line);
        for (const TExplorerEntry &c : e.Children)
            out << QStringLiteral("  %1@%2").arg(c.Text).arg(c.Line);
    }
    return out;
}

} // namespace

TEST(PascalRecovery, TheOutlineHoldsWhatFollowsAnError)
{
    struct Case {
        const char *name;
        const char *text;
        QStringList procedures;
        QStringList vars;
    } cases[] = {
        {"a stray word between routines",
         "program P;\n"                                  // 1
         "procedure A;\nbegin\nend;\n"                   // 2-4
         "garbage here;\n"                               // 5
         "var G: Byte;\n"                                // 6
         "procedure B;\nbegin\nend;\n"                   // 7-9
         "begin\nend.\n",
         {"procedure A@2", "procedure B@7"}, {"var G@6"}},
        {"a stray end between routines",
         "unit U;\ninterface\nimplementation\n"          // 1-3
         "procedure A;\nbegin\nend;\n"                   // 4-6
         "end;\n"                                        // 7
         "procedure B;\nvar L: Byte;\nbegin\nend;\n"     // 8-11
         "end.\n",
         {"procedure A@4", "procedure B@8", "  var L@9"}, {}},
        {"a heading typed half",
         // A has no body yet: what follows is read as its body, B nested.
         "program P;\n"
         "procedure A(x: Byte;\n"                        // 2
         "procedure B;\nbegin\nend;\n"                   // 3-5
         "var G: Byte;\n"                                // 6
         "begin\nend.\n",
         {"procedure A@2", "  var G@6", "procedure B@3"}, {}},
        {"a statement among the declarations of a routine",
         "program P;\n"
         "procedure A;\n"                                // 2
         "var L: Byte;\n"                                // 3
         "  L := 1;\n"                                   // 4
         "const K = 2;\n"                                // 5
         "begin\nend;\n"
         "var G: Byte;\n"                                // 8
         "begin\nend.\n",
         {"procedure A@2", "  var L@3", "  const K@5"}, {"var G@8"}},
        {"an unknown word in the interface",
         "unit U;\ninterface\n"
         "procedure A;\n"
         "junk;\n"                                       // 4
         "var G: Byte;\n"                                // 5
         "implementation\n"
         "procedure A;\nbegin\nend;\n"                   // 7
         "end.\n",
         {"procedure A@7"}, {"var G@5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TPascalCodeExplorerEngine explorer;
        const TCodeOutline outline = explorer.Build(QString::fromLatin1(c.text), {});
        EXPECT_EQ(entries(outline, ecProcedures), c.procedures);
        EXPECT_EQ(entries(outline, ecGlobalVars), c.vars);
    }
}

TEST(PascalRecovery, TheIdentifierListHoldsWhatFollowsAnError)
{
    // A used unit's interface with an error: the declarations after it are
    // still proposed.
    TCodeCompletionEngine engine;
    engine.Prefix = QStringLiteral("Motor");
    engine.CollectCodePropositions(QStringLiteral(
        "unit Motors;\ninterface\n"
        "procedure MotorStart(Speed: Byte);\n"
        "MotorBroken(;\n"
        "const MotorMax = 200;\n"
        "function MotorSpeed: Byte;\n"
        "implementation\nend.\n"));
    QStringList names;
    for (const TNameValue &p : engine.Propositions)
        names << p.Name;
    EXPECT_EQ(names, QStringList({"MotorStart", "MotorMax", "MotorSpeed"}));
}

TEST(PascalRecovery, CompletionWhileARoutineIsTypedLineByLine)
{
    // The routine "Work" is typed into a program one line at a time; after
    // each line the user starts a new line with "T" and asks for the list.
    core::RecordingPrompter prompter;
    const QString head = QStringLiteral(
        "program P;\n"
        "var\n"
        "  Total: Integer;\n"
        "procedure Tick;\nbegin\nend;\n");
    const QString tail = QStringLiteral("\nbegin\n  Tick;\nend.\n");
    const QStringList typed = {
        "procedure Work(Times: Integer);",
        "var",
        "  Temp: Integer;",
        "begin",
        "  Temp := Times;",
        "  if Temp > 0 then",
        "  begin",
        "    Total := Total +",
        "  end;",
        "end;",
    };
    QString body;
    for (int i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(typed.at(i).toStdString());
        body += typed.at(i) + QLatin1Char('\n');
        const QString text = head + body + QStringLiteral("  T") + tail;
        const int caretLine = int(head.count(QLatin1Char('\n')) + body.count(QLatin1Char('\n'))) + 1;
        TCodeCompletionEngine engine;
        engine.SetCaretLine(caretLine);
        const TCodeProposal list = engine.ExecuteCode(text, QStringLiteral("  T"), 3, caretLine);
        QStringList expected = {"Total", "Tick"};
        if (i >= 2)
            expected << "Temp"; // the local variable, once declared
        EXPECT_TRUE(list.Show);
        EXPECT_EQ(list.InsertList, expected);
    }
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('\n').toStdString();
}
