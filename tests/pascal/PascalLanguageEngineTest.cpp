/*
 * Checks the Pascal code tools from the bottom up: the lexer with its comments, conditional
 * directives and switch tests, then the parser, then the engines built for uses clauses, headings
 * and comment lines. Input is inline text, or small source trees written to a temporary folder
 * when files have to be followed. Results arrive through callbacks and overridden parser hooks,
 * which record tokens, routines and messages while the parse runs, so they are set before it
 * starts. The expected lists fix the order, the repeats and the zero-based line numbers as well as
 * the names.
 */
#include "pascal/PascalLanguageEngine.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

// Gathers the unit names of one text in source order. The callback carries no argument, so the
// name has to be taken from the parser's current token while the callback runs.
QStringList usedUnitsOf(const QString &text)
{
    QStringList units;
    TPascalUsesClauseParser parser;
    parser.onUsedUnitName = [&] { units << parser.tokenText(); };
    parser.parse(text);
    return units;
}

} // namespace

TEST(PascalLexer, TokensPositionsCommentsAndStrings)
{
    TPascalLexer lexer(QStringLiteral("unit A; { one\n two }\n// tail\nconst S = 'it''s'#13#10; X = $1F;"));
    QList<std::tuple<QString, int, int>> comments;
    // Comments come through this callback with their first and last line and do not appear in the
    // token stream.
    lexer.onComment = [&](const QString &t, int f, int l) { comments.append({t, f, l}); };
    QStringList texts;
    QList<int> lines;
    for (PascalToken t = lexer.next(); t.kind != TokenKind::EndOfText; t = lexer.next()) {
        texts << t.text;
        lines << t.line;
    }
    // A quoted string with a doubled quote and the character codes joined to it form one token,
    // kept as written in the source.
    EXPECT_EQ(texts, QStringList({"unit", "A", ";", "const", "S", "=", "'it''s'#13#10", ";", "X", "=", "$1F", ";"}));
    EXPECT_EQ(lines.first(), 0);
    EXPECT_EQ(lines.at(3), 3);
    ASSERT_EQ(comments.size(), 2);
    // A brace comment keeps its delimiters, while the line comment below arrives without its two
    // slashes but with its leading space.
    EXPECT_EQ(comments[0], std::make_tuple(QStringLiteral("{ one\n two }"), 0, 1));
    EXPECT_EQ(comments[1], std::make_tuple(QStringLiteral(" tail"), 2, 2));
}

TEST(PascalLexer, ConditionalDirectivesUseTheGivenSymbols)
{
    // With only LPC1768 defined, the first line yields a, the second nothing, and the OR on the
    // third yields d. On the fourth, the inner test is true but sits in an inactive branch, so f
    // stays out and the outer ELSE gives g.
    const QString text = QStringLiteral(
        "{$IFDEF LPC1768} a {$ELSE} b {$ENDIF}"
        "{$IFNDEF LPC1768} c {$ENDIF}"
        "{$IF DEFINED(X) OR DEFINED(lpc1768)} d {$ELSEIF DEFINED(Y)} e {$ENDIF}"
        "{$IFDEF NOPE} {$IFDEF LPC1768} f {$ENDIF} {$ELSE} g {$ENDIF}"
        "{$DEFINE NEW} {$IFDEF new} h {$ENDIF}");
    TPascalLexer lexer(text);
    // The symbol has to be defined before the first call of next(), because directives are
    // evaluated as the tokens are read. Lower case here against upper case in the text shows that
    // symbols ignore case.
    lexer.define(QStringLiteral("lpc1768"));
    QStringList words;
    for (PascalToken t = lexer.next(); t.kind != TokenKind::EndOfText; t = lexer.next())
        words << t.text;
    EXPECT_EQ(words, QStringList({"a", "d", "g", "h"}));
}

TEST(PascalUsesClause, ProgramAndUnitListsWithInClauses)
{
    // The path after "in" is not reported, only the unit name before it.
    EXPECT_EQ(usedUnitsOf(QStringLiteral("program P;\nuses A in 'src\\a.tps', B;\nbegin end.")),
              QStringList({"A", "B"}));
    EXPECT_EQ(usedUnitsOf(QStringLiteral(
                  "unit U;\ninterface\nuses C, D;\nimplementation\nuses E;\nend.")),
              QStringList({"C", "D", "E"}));
    // Units in an inactive branch are not seen.
    EXPECT_EQ(usedUnitsOf(QStringLiteral("program P; uses {$IFDEF X} F, {$ENDIF} G; begin end.")),
              QStringList({"G"}));
}

TEST(PascalUsesClause, RecursiveCollectionFollowsEveryFolderAndReadsEachFileOnce)
{
    // Two folders hold a unit A, and A and B form a cycle, so the run ends only if files already
    // read are skipped.
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("proj"));
    const QString libs = dir.filePath(QStringLiteral("libs"));
    test::writeFile(project + "/main.tps", "program Main;\nuses A, B;\nbegin\nend.\n");
    // A and B use each other; A also lives in the library folder as .pas.
    test::writeFile(project + "/a.tps", "unit A;\ninterface\nuses B;\nimplementation\nend.\n");
    test::writeFile(project + "/B.tps", "unit B;\ninterface\nuses A, C;\nimplementation\nend.\n");
    test::writeFile(libs + "/A.pas", "unit A;\ninterface\nuses D;\nimplementation\nend.\n");
    // A unit that ends too early: its file gives false, the others go on.
    test::writeFile(libs + "/C.pp", "unit C;\ninterface\nuses Broken\n");

    // Recursive and SearchPaths steer the collection and are set before CollectUses is called.
    TPascalUsesClauseEngine engine;
    engine.Recursive = true;
    engine.SearchPaths = QStringList({project, libs});
    QStringList result;
    // The result is true although C.pp ends too early: it speaks for the file asked for, not for
    // the units followed from it.
    EXPECT_TRUE(engine.CollectUses(project + "/main.tps", result));
    // Names are listed per clause and repeats are kept: main.tps gives A and B, a.tps gives B,
    // B.tps gives A and C, and libs/A.pas gives D. A file read twice would add its names again.
    // The lower-case a.tps is found for unit A.
    EXPECT_EQ(result, QStringList({"A", "B", "B", "A", "C", "D"}));

    QStringList again;
    // Asked for directly, the same cut file does give false. Its text stops right after "Broken",
    // before a comma or semicolon, and the name is not listed.
    EXPECT_FALSE(engine.CollectUses(libs + "/C.pp", again));
    EXPECT_TRUE(again.isEmpty());
    // A start file that does not exist raises an exception, unlike one that merely ends too early,
    // which returns false.
    EXPECT_THROW(engine.CollectUses(project + "/missing.tps", again), core::EFileError);
}

TEST(PascalUsesClause, EachCollectionReadsTheFilesAsTheyAreNow)
{
    // The same files collected again after edits: a unit that names other
    // units, a mode and an early end come and go.
    QTemporaryDir dir;
    const QString folder = dir.path();
    test::writeFile(folder + "/Main.tps", "program Main;\nuses A;\nbegin\nend.\n");
    // The list for each text starts with A from Main.tps, followed by what A.pas names. Units B to
    // E have no file in the folder, yet they are listed.
    const struct {
        const char *unitA;
        QStringList used;
        QStringList modes;
    } cases[] = {
        {"unit A;\ninterface\nuses B;\nimplementation\nend.\n", {"A", "B"}, {}},
        {"unit A;\n{$mode objfpc}\ninterface\nuses C, D;\nimplementation\nend.\n", {"A", "C", "D"}, {"objfpc"}},
        {"unit A;\ninterface\nuses B;\nimplementation\nuses E;\nprocedure P;\nbegin\n", {"A", "B", "E"}, {}},
        {"unit A;\ninterface\nuses B;\nimplementation\nend.\n", {"A", "B"}, {}},
    };
    for (const auto &c : cases) {
        test::writeFile(folder + "/A.pas", c.unitA);
        // A new engine for each text means that anything carried over from the previous round
        // would have to be kept outside the engine. The last text equals the first, so a leftover
        // mode or unit would show there.
        TPascalUsesClauseEngine engine;
        engine.Recursive = true;
        engine.SearchPaths = QStringList({folder});
        QStringList result;
        // True also for the third text, where A.pas stops inside a procedure, because Main.tps
        // itself parses to its end.
        EXPECT_TRUE(engine.CollectUses(folder + "/Main.tps", result)) << c.unitA;
        EXPECT_EQ(result, c.used) << c.unitA;
        EXPECT_EQ(engine.Modes, c.modes) << c.unitA;
    }
}

TEST(PascalUsesClause, ClausesBeforeAnEarlyEndOfTextStillCount)
{
    // A program whose last "end;" is missing runs out of text in its body:
    // its file gives false, yet its units are listed and followed, so the
    // build still unpacks the libraries it names.
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Two "begin" meet a single "end", which closes the inner block, so the program body is still
    // open when the text stops.
    test::writeFile(folder + "/Blink.tps", "program Blink;\r\nuses GPIO, Helper;\r\nbegin\r\n"
                                           "  while True do\r\n  begin\r\n    Toggle;\r\nend.\r\n");
    test::writeFile(folder + "/Helper.pas", "unit Helper;\ninterface\nuses UART;\nimplementation\nend.\n");
    TPascalUsesClauseEngine engine;
    engine.Recursive = true;
    engine.SearchPaths = QStringList({folder});
    QStringList result;
    EXPECT_FALSE(engine.CollectUses(folder + "/Blink.tps", result));
    // UART is named only in Helper.pas, so its presence proves that units are still followed after
    // the start file has failed.
    EXPECT_EQ(result, QStringList({"GPIO", "Helper", "UART"}));

    // A unit cut inside its implementation keeps both of its clauses.
    test::writeFile(folder + "/Cut.pas", "unit Cut;\ninterface\nuses A;\nimplementation\nuses B;\n"
                                         "procedure P;\nbegin\n  if X then\n");
    QStringList cut;
    EXPECT_FALSE(engine.CollectUses(folder + "/Cut.pas", cut));
    // The clause of the implementation section counts too, since it was complete before the text
    // ran out.
    EXPECT_EQ(cut, QStringList({"A", "B"}));
}

TEST(PascalUsesClause, LanguageModesOfEveryFileReadAreNamed)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    test::writeFile(folder + "/P.tps", "program P;\r\n{$MODE ObjFPC}{$H+}\r\nuses U;\r\nbegin\r\nend.\r\n");
    // Covers both comment forms of a directive, a mode switch, and a mode that P.tps has already
    // named.
    test::writeFile(folder + "/U.pas", "unit U;\n(*$mode macpas*)\n{$modeswitch unicodestrings+}\n{$mode objfpc}\n"
                                       "interface\nimplementation\nend.\n");
    TPascalUsesClauseEngine engine;
    engine.Recursive = true;
    engine.SearchPaths = QStringList({folder});
    QStringList result;
    EXPECT_TRUE(engine.CollectUses(folder + "/P.tps", result));
    // Names are put in lower case, a mode switch gets the prefix "switch:" and loses its plus
    // sign, and a repeated mode is listed once, at its first place. {$H+} is no mode and is left
    // out.
    EXPECT_EQ(engine.Modes, QStringList({"objfpc", "macpas", "switch:unicodestrings"}));
    // A new run starts afresh.
    EXPECT_TRUE(engine.CollectUses(folder + "/U.pas", result));
    // The same three names in a different order: objfpc now comes last because U.pas is the first
    // file read and names it last.
    EXPECT_EQ(engine.Modes, QStringList({"macpas", "switch:unicodestrings", "objfpc"}));
}

TEST(PascalUsesClause, GenericDeclarationsDoNotHideTheImplementationClause)
{
    // X2 is found only if the parser keeps its place through all the generic declarations before
    // "implementation"; losing it there would hide the second clause.
    const QString text = QStringLiteral(
        "unit G;\n"
        "{$mode objfpc}\n"
        "interface\n"
        "uses X1;\n"
        "type\n"
        "  generic TR<T> = record\n"
        "  public type TSelf = specialize TR<T>;\n"
        "  private FValue: T;\n"
        "  public\n"
        "    class operator := (a: T): TSelf;\n"
        "    class function Empty: TSelf; static;\n"
        "    generic class function Cast<U>(const V: U): T; static;\n"
        "  end;\n"
        "  generic TList<T: class; U> = class(TObject)\n"
        "    procedure Add(const Item: T);\n"
        "  end;\n"
        "  generic TArr<T> = array of T;\n"
        "  generic TProc<T> = procedure(const A: T);\n"
        "  TInts = specialize TList<TObject, Integer>;\n"
        "  TMap<K, V> = class\n"
        "    function Get(const Key: K): V;\n"
        "  end;\n"
        "var\n"
        "  Ints: specialize TR<Integer>;\n"
        "generic procedure Swap<T>(var A, B: T);\n"
        "implementation\n"
        "uses X2;\n"
        "procedure TList.Add(const Item: T);\nbegin\nend;\n"
        "function TMap<K, V>.Get(const Key: K): V;\nbegin\n  Result := Default(V);\nend;\n"
        "generic class function TR.Cast<U>(const V: U): T;\nbegin\nend;\n"
        "generic procedure Swap<T>(var A, B: T);\nvar C: T;\nbegin\n  C := A; A := B; B := C;\nend;\n"
        "end.\n");
    struct Probe : TPascalUsesClauseParser {
        QStringList routines;
        void FunctionProcedureName() override
        {
            // The line is read before the base method runs, while the current token is still the
            // routine's name.
            routines << routineQualifiedName() + QLatin1Char('@') + QString::number(tokenLine());
            TPascalUsesClauseParser::FunctionProcedureName();
        }
    } probe;
    QStringList units;
    QStringList errors;
    probe.onUsedUnitName = [&] { units << probe.tokenText(); };
    // Messages are kept as text with their line, so a failing comparison with the empty list shows
    // what went wrong and where.
    probe.onMessage = [&](const QString &m, int line, int) { errors << QString::number(line) + ": " + m; };
    probe.parse(text);
    EXPECT_EQ(units, QStringList({"X1", "X2"}));
    EXPECT_EQ(errors, QStringList());
    // Lines count from 0. Type parameters are dropped, so TMap<K, V>.Get becomes TMap.Get. Methods
    // declared inside a class carry no class name, and the procedural type TProc is not reported
    // as a routine.
    EXPECT_EQ(probe.routines, QStringList({":=@9", "Empty@10", "Cast@11", "Add@14", "Get@20", "Swap@24",
                                           "TList.Add@27", "TMap.Get@30", "TR.Cast@34", "Swap@37"}));
}

TEST(PascalLexer, OptionTestsFollowTheSwitchesTheTextSets)
{
    TPascalLexer lexer(QStringLiteral(
        "{$IFOPT R+} a {$ENDIF}"
        "{$R+,q-} {$IFOPT R+} b {$ENDIF} {$IFOPT R-} c {$ENDIF} {$IFOPT Q-} d {$ENDIF} {$IFOPT S-} e {$ENDIF}"
        "{$RANGECHECKS OFF} {$IFOPT R-} f {$ELSE} g {$ENDIF}"
        "{$IFDEF NOPE} {$R+} {$ENDIF} {$IFOPT R+} h {$ENDIF}"
        "{$I inc.inc} {$R res.res} {$IFOPT I+} i {$ENDIF}"));
    QStringList words;
    for (PascalToken t = lexer.next(); t.kind != TokenKind::EndOfText; t = lexer.next())
        words << t.text;
    EXPECT_EQ(words, QStringList({"b", "d", "f"}));
}

TEST(PascalSourceEngine, ProgramUnitAndOtherHeadings)
{
    // A library, or a text without a heading, sets neither flag.
    struct Case { const char *text; bool program; bool unit; };
    const Case cases[] = {
        {"program Blink;\nbegin\nend.", true, false},
        {"{ header }\nunit Leds;\ninterface\nimplementation\nend.", false, true},
        {"library L;\nbegin\nend.", false, false},
        {"procedure X;\nbegin\nend;", false, false},
        {"unit Cut;\ninterface\nprocedure", false, true}, // ends early: flags stay
    };
    for (const Case &c : cases) {
        TPascalSourceParserEngine engine;
        // Parse has to return normally for the cut unit as well, because an exception escaping
        // here would fail the test.
        engine.Parse(QString::fromLatin1(c.text));
        EXPECT_EQ(engine.IsProgram, c.program) << c.text;
        EXPECT_EQ(engine.IsUnit, c.unit) << c.text;
    }
}

TEST(PascalCommentEngine, NoCodeLines)
{
    const QString text = QStringLiteral(
        "unit U;\n"                       // 0
        "interface\n"                     // 1
        "procedure P;\n"                  // 2
        "implementation\n"                // 3
        "procedure P;\n"                  // 4
        "begin\n"                         // 5
        "  X := 1; // set\n"              // 6
        "  // only a comment\n"           // 7
        "  { brace }\n"                   // 8
        "  {a} {b}\n"                     // 9
        "\n"                              // 10
        "  (* first\n"                    // 11
        "     inside\n"                   // 12
        "     last *) Y := 2;\n"          // 13
        "end;\n"                          // 14
        "end.\n");
    TPascalCommentParserEngine engine;
    engine.Parse(text);
    // This is the line of the word "implementation" itself, counted from 0.
    EXPECT_EQ(engine.InterfaceEndLine, 3);
    const QStringList lines = text.split('\n');
    struct Case { int line; bool noCode; };
    // Lines up to the end of the interface count as having no code, even though 0 and 3 hold
    // keywords. After that, a line qualifies when it is one whole comment (7, 8) or lies inside a
    // longer one (11, 12). Code beside a comment (6, 13), two comments on one line (9) and an
    // empty line (10) do not qualify.
    const Case cases[] = {{0, true}, {3, true}, {5, false}, {6, false}, {7, true}, {8, true},
                          {9, false}, {10, false}, {11, true}, {12, true}, {13, false}, {14, false}};
    // The engine is given both the line number and the text of that same line, so the split has to
    // count lines as the parse did.
    for (const Case &c : cases)
        EXPECT_EQ(engine.IsNoCodeLine(c.line, lines.at(c.line)), c.noCode) << "line " << c.line;
}

TEST(PascalParser, StructureHooksSurviveRealisticUnits)
{
    // Routines, nested routines, methods, records with variants, typed constants,
    // procedural types and class declarations all parse to the end.
    const QString text = QStringLiteral(
        "unit Big;\n"
        "interface\n"
        "type\n"
        "  TProc = procedure(a: Integer); cdecl;\n"
        "  TRec = packed record\n"
        "    case Kind: Byte of\n"
        "      0: (A: LongWord);\n"
        "      1: (B, C: Word);\n"
        "  end;\n"
        "  TFoo = class(TObject)\n"
        "  private\n"
        "    FX: Integer;\n"
        "  public\n"
        "    constructor Create;\n"
        "    class function Make(const S: string; var N: Integer): TFoo; virtual;\n"
        "    property X: Integer read FX write FX; default;\n"
        "  end;\n"
        "const\n"
        "  Table: array[0..1] of record a, b: Byte; end = ((a: 1; b: 2), (a: 3; b: 4));\n"
        "function Twice(X: Integer): Integer; inline;\n"
        "implementation\n"
        "constructor TFoo.Create;\nbegin\nend;\n"
        "class function TFoo.Make(const S: string; var N: Integer): TFoo;\n"
        "  procedure Inner;\n  begin\n    case N of 1: ; else ; end;\n  end;\n"
        "begin\n  try\n    repeat Inner until True;\n  finally\n  end;\n  Result := nil;\nend;\n"
        "function Twice(X: Integer): Integer;\nbegin\n  Result := X * 2;\nend;\n"
        "procedure Ext; external name 'ext';\n"
        "initialization\n  X := 1;\nfinalization\nend.\n");

    // Records what the hooks report; the overrides for names and for the implementation section
    // then call the base method so that the normal parse continues.
    struct Probe : TPascalParser {
        QStringList routines;
        QStringList ends;
        int errors = 0;
        bool reachedImplementation = false;
        void FunctionProcedureName() override
        {
            routines << routineQualifiedName() + QLatin1Char('@') + QString::number(tokenLine());
            TPascalParser::FunctionProcedureName();
        }
        void RoutineBodyEnd() override { ends << QStringLiteral("body"); }
        void ImplementationSection() override
        {
            reachedImplementation = true;
            TPascalParser::ImplementationSection();
        }
    } probe;
    probe.onMessage = [&](const QString &, int, int) { ++probe.errors; };
    probe.parse(text);
    EXPECT_EQ(probe.errors, 0);
    EXPECT_TRUE(probe.reachedImplementation);
    // Inner appears without the name of the routine around it, and Ext is listed although it has
    // no body. TProc is a type, so it is absent.
    EXPECT_EQ(probe.routines, QStringList({"Create@13", "Make@14", "Twice@19", "TFoo.Create@21",
                                           "TFoo.Make@24", "Inner@25", "Twice@36", "Ext@40"}));
    // The four bodies are those of TFoo.Create, Inner, TFoo.Make and the implementation of Twice.
    // Interface headings, the external Ext and the initialization part add none.
    EXPECT_EQ(probe.ends.size(), 4);
}

TEST(PascalParser, ErrorsGoOnAndEndOfTextRaises)
{
    struct Probe : TPascalParser {
    } probe;
    int errors = 0;
    probe.onMessage = [&](const QString &, int, int) { ++errors; };
    // The missing variable name is reported as a message and the parse carries on to the final
    // "end.", so nothing is thrown.
    EXPECT_NO_THROW(probe.parse(QStringLiteral("program P; var : Integer; begin end.")));
    EXPECT_GT(errors, 0);
    // Running out of text is different: with no token left to go on from, the parser throws. The
    // same parser object is used again on the next line, after this exception.
    EXPECT_THROW(probe.parse(QStringLiteral("program P; begin")), EPascalParserEnd);
    EXPECT_THROW(probe.parse(QStringLiteral("unit U; interface type T = record a: Byte;")), EPascalParserEnd);
}
