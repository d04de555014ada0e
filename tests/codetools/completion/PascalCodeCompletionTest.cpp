/*
 * Feeds short Pascal texts to the completion engine's collecting passes and to its static line
 * scanners, and compares the results with literal lists. The parameter and proposition cases go
 * through two helpers that build a new engine for each call, so no list carries over from one case
 * to the next. The used-units test instead runs several texts through one engine and reads its
 * public fields after each pass, so the order of the calls matters there. The last test runs the
 * collectors and then both Execute calls over cut-off, binary and very deeply nested texts, where
 * coming to an end at all is part of the result.
 */
#include "codetools/completion/PascalCodeCompletion.h"
#include "core/base/Prompter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace velmora::codetools {
// Entries read as NAME=value in failure messages.
inline void PrintTo(const TNameValue &entry, std::ostream *os)
{
    *os << entry.Name.toStdString() << '=' << entry.Value.toStdString();
}
} // namespace velmora::codetools

namespace {

// The markup between an item's kind word and its name: colour back to 0, a column mark, bold on. E
// below turns the bold off, so an expected item reads colour and kind word, B, name, E, then the
// parameters or type.
const QString B = QStringLiteral("\\color{0} \\column{}\\style{+B}");
const QString E = QStringLiteral("\\style{-B}");

// Returns the list in text order. Names come out in upper case, and a name stays in the list as
// often as it is declared, which is how overloads keep an entry each. The list is returned by
// value because the engine ends with the call.
TNameValueList parametersOf(const QString &text, bool plainRoutinesOnly = false)
{
    TCodeCompletionEngine engine;
    engine.CollectParameters(text, plainRoutinesOnly);
    return engine.Parameters;
}

TNameValueList propositionsOf(const QString &text, const QString &prefix)
{
    TCodeCompletionEngine engine;
    // The prefix has to be set before the pass, since the list it leaves behind already holds just
    // the names that match.
    engine.Prefix = prefix;
    engine.CollectCodePropositions(text);
    return engine.Propositions;
}

} // namespace

// A value is a single string: each parameter in quotes, commas between the quotes, and the
// semicolon inside the quotes of every parameter but the last. A group is split and its type
// repeated, so "a, b: integer" becomes "a: integer;" and "b: integer".
TEST(CompletionCollectors, ParameterItems)
{
    struct Case {
        const char *text;
        TNameValueList expected;
    } cases[] = {
        {"unit U; interface procedure Init; implementation end.",
         {{"INIT", "\"* No Parameters *\""}}},
        {"unit U; interface function Add(a, b: integer): integer; implementation end.",
         {{"ADD", "\"a: integer;\",\"b: integer\""}}},
        {"unit U; interface procedure P(const s: string; var x: byte; y: array of byte); implementation end.",
         {{"P", "\"const s: string;\",\"var x: byte;\",\"y: array of byte\""}}},
        // An untyped group ends at its own end: no type, no modifier leaking on.
        {"unit U; interface procedure FillChar(var x; count: SizeInt; Value: Byte); implementation end.",
         {{"FILLCHAR", "\"var x;\",\"count: SizeInt;\",\"Value: Byte\""}}},
        {"unit U; interface function Format(const Fmt: string; const Args: array of const): string; implementation end.",
         {{"FORMAT", "\"const Fmt: string;\",\"const Args: array of const\""}}},
        // Methods and class methods, overloads repeat the name.
        {"program P; type T = class procedure Go(n: word); class function Make: T; end;\n"
         "procedure T.Go(n: word); begin end;\n"
         "procedure Put(c: char); overload; begin end; procedure Put(s: string); overload; begin end;\n"
         "begin end.",
         {{"GO", "\"n: word\""}, {"MAKE", "\"* No Parameters *\""}, {"GO", "\"n: word\""},
          {"PUT", "\"c: char\""}, {"PUT", "\"s: string\""}}},
        // A procedural type's parameters belong to no routine.
        {"program P; procedure A(x: byte); var cb: procedure(y: word); begin end; begin end.",
         {{"A", "\"x: byte\""}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parametersOf(QString::fromUtf8(c.text)), c.expected) << c.text;
}

// The plain routines alone: the methods of classes, objects, records and
// interfaces, their bodies and what those declare stay out.
TEST(CompletionCollectors, PlainRoutinesLeaveTheMethodsOut)
{
    const QString text = QStringLiteral(
        "unit U; interface\n"
        "type TList = class procedure Put(Index: Integer; Item: Pointer); function Get(i: Integer): Pointer; end;\n"
        "  TObj = object procedure Add(x: byte); end;\n"
        "  TRec = record class function Make: TRec; static; procedure Insert(i: Integer); end;\n"
        "  IThing = interface procedure Put(const S: string); end;\n"
        "procedure Put(c: char);\n"
        "function Get: byte;\n"
        "implementation\n"
        "procedure TList.Put(Index: Integer; Item: Pointer); procedure Inner(q: word); begin end; begin end;\n"
        "procedure Put(c: char); begin end;\n"
        "end.");
    // PUT comes twice, once for the heading in the interface and once for the body in the
    // implementation. Inner is missing although it is a plain procedure by its form, because it is
    // declared inside the method TList.Put.
    EXPECT_EQ(parametersOf(text, true), (TNameValueList{{"PUT", "\"c: char\""}, {"GET", "\"* No Parameters *\""},
                                                        {"PUT", "\"c: char\""}}));
    // The count without the filter: six methods in the type section (Put, Get, Add, Make, Insert,
    // Put), the plain Put and Get, then TList.Put, Inner and Put in the implementation, 6 + 2 + 3
    // = 11.
    EXPECT_EQ(parametersOf(text).size(), 11); // each heading and body
}

TEST(CompletionCollectors, PropositionMarkup)
{
    // The colour goes with the kind of declaration. Constructors and class functions share the
    // teal of procedures, and enumeration values are listed as constants with their enumeration as
    // the type.
    const QString fn = QStringLiteral("\\color{clBlue}function ");
    const QString pr = QStringLiteral("\\color{clTeal}procedure ");
    const QString cn = QStringLiteral("\\color{clGreen}constant ");
    const QString vr = QStringLiteral("\\color{clRed}var ");
    struct Case {
        const char *text;
        // Matched without regard to case: "init" finds Init and InitDone. An empty prefix gives an
        // empty list, not every name.
        const char *prefix;
        // The names keep the spelling of the source here, unlike the upper-case names of the
        // parameter list. An untyped constant gets its type from the value: $FF fits a byte, 300
        // needs a Word, and 70000 is above 65535 and so becomes a DWord.
        TNameValueList expected;
    } cases[] = {
        {"program P; function Add(a, b: integer): integer; begin end; begin end.", "Ad",
         {{"Add", fn + B + "Add" + E + "(a: integer; b: integer): integer;"}}},
        {"unit U; interface procedure Init(x: byte); function Now: dword; implementation end.", "",
         {}},
        {"unit U; interface procedure Init(x: byte); function InitDone: boolean; implementation end.", "init",
         {{"Init", pr + B + "Init" + E + "(x: byte);"}, {"InitDone", fn + B + "InitDone" + E + ": boolean;"}}},
        {"unit U; interface procedure Fill(var x; n: byte; const a: array of byte); constructor Fa; implementation end.", "f",
         {{"Fill", pr + B + "Fill" + E + "(var x; n: byte; const a: array);"},
          {"Fa", "\\color{clTeal}constructor " + B + "Fa" + E}}},
        {"program P; const CW = 300; CS = 'abc'; CH = $FF; CN = -1; CD = 70000; CT: byte = 3; begin end.", "C",
         {{"CW", cn + B + "CW" + E + ": Word;"}, {"CS", cn + B + "CS" + E + ": string;"},
          {"CH", cn + B + "CH" + E + ": byte;"}, {"CN", cn + B + "CN" + E + ": ;"},
          {"CD", cn + B + "CD" + E + ": DWord;"}, {"CT", cn + B + "CT" + E}}},
        {"program P; var vA, vB: integer; other: byte; vC: array[0..3] of byte; begin end.", "v",
         {{"vA", vr + B + "vA" + E + ": integer;"}, {"vB", vr + B + "vB" + E + ": integer;"},
          {"vC", vr + B + "vC" + E + ": array;"}}},
        {"program P; type TMode = (mdOff, mdOn, other); TRec = record m: byte; end; begin end.", "md",
         {{"mdOff", cn + B + "mdOff" + E + ": TMode;"}, {"mdOn", cn + B + "mdOn" + E + ": TMode;"}}},
        // A method written with its class before a dot is not proposed; the
        // class function of the declaration is.
        {"program P; type T = class class function GoNow: T; end;\n"
         "class function T.GoNow: T; begin end; procedure GoHome; begin end; begin end.", "go",
         {{"GoNow", "\\color{clTeal}class " + B + "GoNow" + E + ": T;"},
          {"GoHome", pr + B + "GoHome" + E}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(propositionsOf(QString::fromUtf8(c.text), QString::fromUtf8(c.prefix)), c.expected) << c.text;
}

TEST(CompletionCollectors, UsedUnitsInterfaceAndDeclarationsText)
{
    core::RecordingPrompter prompter;
    TCodeCompletionEngine engine;
    EXPECT_TRUE(engine.CollectUsedUnits(QStringLiteral(
        "unit U;\ninterface\nuses b, A, GPIO;\nimplementation\nuses a, Zed;\nend.")));
    // The uses clauses of interface and implementation are merged. Sorting ignores case, or b
    // would come after Zed, and the second "a" is dropped as a duplicate of A, whose first
    // spelling stays.
    EXPECT_EQ(engine.UsedUnits, QStringList({"A", "b", "GPIO", "Zed"}));

    const QString unit = QStringLiteral("unit U;\ninterface\nprocedure X;\n\nimplementation\nprocedure X; begin end;\nend.");
    EXPECT_TRUE(engine.ParseInterface(unit));
    EXPECT_FALSE(engine.IsProgramText);
    // Counted from 0: "implementation" is the fifth line. Without a limit the declarations are the
    // lines before it, and the blank fourth line leaves the newline at the end of the expected
    // text.
    EXPECT_EQ(engine.ImplementationLine, 4);
    EXPECT_EQ(engine.DeclarationsText(unit, std::nullopt), QStringLiteral("unit U;\ninterface\nprocedure X;\n"));
    EXPECT_EQ(engine.DeclarationsText(unit, 3), QStringLiteral("unit U;\ninterface"));

    // The text has CR LF line ends, but the declarations come back with plain newlines. A program
    // has no implementation line to stop at, so without a limit the result is empty.
    const QString program = QStringLiteral("program P;\r\nvar a: byte;\r\nbegin\r\nend.");
    EXPECT_TRUE(engine.ParseInterface(program));
    EXPECT_TRUE(engine.IsProgramText);
    EXPECT_EQ(engine.DeclarationsText(program, std::nullopt), QString());
    EXPECT_EQ(engine.DeclarationsText(program, 3), QStringLiteral("program P;\nvar a: byte;"));
    EXPECT_TRUE(prompter.questions().isEmpty());

    // A text that ends too early.
    EXPECT_FALSE(engine.ParseInterface(QStringLiteral("unit U;\ninterface\nprocedure X(")));
    EXPECT_EQ(engine.DeclarationsText(QStringLiteral("unit U;\ninterface\nprocedure X("), 2), QString());
    EXPECT_TRUE(prompter.texts().isEmpty()); // typing goes on undisturbed
}

TEST(CompletionCollectors, CallScanAndWords)
{
    // The index counts the commas at the call's own level from 0. Those inside a[1, 2] or a
    // finished Inner(2, 3) do not count, while an Inner still open at the caret becomes the call
    // itself.
    struct Case {
        const char *line;
        // The number of characters before the caret. In "  Add(1, 2)" column 8 cuts after the
        // first comma, which gives parameter 1.
        int column; // -1: the line's end
        const char *name;
        int index;
    } cases[] = {
        {"  x := Add(", -1, "Add", 0},
        {"  x := Add(1, 2", -1, "Add", 1},
        {"  x := Add(a[1, 2], ", -1, "Add", 1},
        {"  Outer(1, Inner(2, 3), ", -1, "Outer", 2},
        {"  Outer(1, Inner(2, ", -1, "Inner", 1},
        {"  Add  (", -1, "Add", 0},
        {"  x := 3", -1, "", 0},
        // The name is the identifier run before the parenthesis, past blanks and symbols.
        {"  x := (1 + ", -1, "x", 0},
        {"  Caf\u00e9(1,", -1, "Caf\u00e9", 1},
        {"  Add(1, 2)", 8, "Add", 1},
    };
    for (const Case &c : cases) {
        const QString line = QString::fromUtf8(c.line);
        // Starts at -1, which no case expects, so an index that is left unset shows up as a
        // failure.
        int n = -1;
        EXPECT_EQ(TCodeCompletionEngine::CallAtCaret(line, c.column < 0 ? int(line.size()) : c.column, &n),
                  QString::fromUtf8(c.name))
            << c.line;
        // Without a call there is no index to compare; the 0 in that case is just a filler.
        if (*c.name) {
            EXPECT_EQ(n, c.index) << c.line;
        }
    }
    EXPECT_EQ(TCodeCompletionEngine::WordAtCaret(QStringLiteral("  GPIO_Se"), 9), QStringLiteral("GPIO_Se"));
    // The caret stands between A and b, and the word is taken on both sides of it. The next check
    // starts behind ":=" and goes back over blanks and symbols to the word before them.
    EXPECT_EQ(TCodeCompletionEngine::WordAtCaret(QStringLiteral("  Ab cd"), 3), QStringLiteral("Ab"));
    EXPECT_EQ(TCodeCompletionEngine::WordAtCaret(QStringLiteral("  Ab := "), 8), QStringLiteral("Ab"));
    EXPECT_EQ(TCodeCompletionEngine::WordAtCaret(QStringLiteral("   "), 2), QString());
    // Takes apart the strings the parameter pass builds: the quotes and the commas between them
    // go, the semicolon inside stays.
    EXPECT_EQ(TCodeCompletionEngine::ItemParameters(QStringLiteral("\"a: byte;\",\"b: word\"")),
              QStringList({"a: byte;", "b: word"}));
    const QString markup = "\\color{clBlue}function " + B + "Add" + E + "(a: integer): integer;";
    EXPECT_EQ(TCodeCompletionEngine::MarkupText(markup), QStringLiteral("function Add(a: integer): integer;"));
    // The markup holds two colours, clBlue and then 0; the first one, that of the kind word, is
    // the answer.
    EXPECT_EQ(TCodeCompletionEngine::MarkupColour(markup), QStringLiteral("clBlue"));
}

TEST(CompletionCollectors, BadInputEndsWithoutAProposal)
{
    core::RecordingPrompter prompter;
    // Fixed noise, the same on each run. As 7919 is odd, every stretch of 256 bytes holds each
    // byte value once, and the largest product, 4095 * 7919, still fits an int.
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 7919) % 256);
    // Length and depth are tried apart: thousands of routines in a row, then records, array types
    // and parentheses nested up to 100000 deep. A parser that recursed without a bound would run
    // out of stack on these.
    const QString texts[] = {
        QStringLiteral("program P;\nprocedure A(x: by"),
        QString::fromLatin1(binary),
        QStringLiteral("program P;\n") + QStringLiteral("procedure A;\n").repeated(5000)
            + QStringLiteral("begin end;\n").repeated(5000) + QStringLiteral("begin\n  A\nend."),
        QStringLiteral("program P;\ntype T = ") + QStringLiteral("record a: ").repeated(5000)
            + QStringLiteral("byte;") + QStringLiteral("end;").repeated(5000) + QStringLiteral("\nbegin\n  A\nend."),
        QStringLiteral("program P;\nvar x: ") + QStringLiteral("array of ").repeated(20000)
            + QStringLiteral("byte;\nbegin\n  A\nend."),
        QStringLiteral("program P;\nconst C = ") + QStringLiteral("(").repeated(100000) + QStringLiteral("1")
            + QStringLiteral(")").repeated(100000) + QStringLiteral(";\nbegin\n  A\nend."),
    };
    for (const QString &text : texts) {
        TCodeCompletionEngine engine;
        engine.CollectUsedUnits(text);
        engine.CollectParameters(text);
        engine.Prefix = QStringLiteral("A");
        engine.CollectCodePropositions(text);
        // Where a text closes with "end." and no newline, the number of newlines is the 1-based
        // number of the line before it, the one holding A. With three newlines there are four
        // lines, and the caret is on the third.
        const int last = int(text.count(QLatin1Char('\n')));
        engine.SetCaretLine(last);
        const bool code = engine.ExecuteCode(text, QStringLiteral("  A"), 3, last).Show;
        const bool hint = engine.ExecuteParameters(text, QStringLiteral("  A("), 4).Show;
        // Bytes may well spell declarations; the Pascal texts declare no A.
        if (text.startsWith(QLatin1String("program"))) {
            EXPECT_FALSE(code) << text.left(40).toStdString();
            EXPECT_FALSE(hint) << text.left(40).toStdString();
        }
    }
}
