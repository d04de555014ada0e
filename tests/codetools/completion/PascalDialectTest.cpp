// The Free Pascal 3.2.2 forms real units use, in modes fpc, objfpc and
// delphi: each parses without a grammar message, and what follows it (a
// routine "After") still reaches the hooks.
#include "codetools/completion/PascalCodeCompletion.h"
#include "codetools/explorer/PascalCodeExplorer.h"
#include "pascal/PascalParser.h"

#include <gtest/gtest.h>

using namespace velmora::codetools;

namespace {

// A parser that keeps what it reports: the routine names in the order met and the grammar messages
// as text. The handler set in the constructor captures this object's address, so a probe must stay
// where it was built and not be copied.
struct TProbe : TPascalParser {
    QStringList routines;
    QStringList messages;
    TProbe()
    {
        onMessage = [this](const QString &m, int line, int column) {
            messages << QStringLiteral("%1:%2: %3").arg(line + 1).arg(column + 1).arg(m);
        };
    }
    void FunctionProcedureName() override
    {
        // The name is taken before the call is passed on. The parser's own handling has to run as
        // well, since this override stands in its place.
        routines << routineQualifiedName();
        TPascalParser::FunctionProcedureName();
    }
};

// A unit of the given mode whose interface holds the declarations and whose
// implementation holds the bodies, ending with a routine "After".
QString unitWith(const char *mode, const char *interfacePart, const char *implementationPart = "")
{
    // All three parts are filled in by one call, so text inside a part is not searched for place
    // markers again. A null implementation part, as several cases pass, counts as empty. The mode
    // directive stands before the interface part, so a further directive at the start of that part
    // adds to the mode.
    return QStringLiteral("unit U;\n{$mode %1}\ninterface\n%2\nprocedure After;\nimplementation\n%3\n"
                          "procedure After;\nbegin\nend;\nend.\n")
        .arg(QLatin1String(mode), QLatin1String(interfacePart), QLatin1String(implementationPart));
}

} // namespace

// Two checks work together on each case. The list of messages shows a form the grammar rejects;
// the count of After shows a form that was passed over quietly but took the following declarations
// with it.
TEST(PascalDialect, FreePascalFormsParseAndKeepWhatFollows)
{
    struct Case {
        const char *name;
        const char *mode;
        // Complete declarations or sections, ending in a newline. The heading of After follows
        // directly, so a section left open in here would change how that heading is read.
        const char *interfacePart;
        // The bodies for the interface part, or forms that belong in an implementation, such as
        // asm blocks. Null where the case has nothing to add.
        const char *implementationPart;
    } cases[] = {
        {"helpers", "objfpc",
         "type\n"
         "  TH = class helper for TObject\n    procedure Hi;\n  end;\n"
         "  TH2 = class helper(TH) for TObject\n  end;\n"
         "  TBH = type helper for Byte\n    function Twice: Byte;\n  end;\n"
         "  TSH = record helper for AnsiString\n  public\n    function Len: Integer; inline;\n  end;\n",
         "procedure TH.Hi;\nbegin\nend;\nfunction TBH.Twice: Byte;\nbegin\n  Result := Self * 2;\nend;\n"},
        {"hints with messages", "objfpc",
         "type\n"
         "  TOld = Integer deprecated 'use TNew';\n"
         "  TProc = procedure(Sender: TObject); deprecated;\n"
         "  TC = class\n"
         "  private\n    FX: Integer;\n    platform: Byte;\n"
         "  public\n"
         "    property X: Integer read FX; deprecated 'use Y';\n"
         "    property Y: Integer read FX; deprecated;\n"
         "    property Z: Integer index 1 read FX; platform;\n"
         "    property W: Integer read FX; experimental; unimplemented;\n"
         "    procedure Old; deprecated 'use New';\n"
         "  end deprecated;\n"
         "const\n  C = 1 platform;\n  C2 = 2 deprecated 'gone';\n"
         "var\n  V: Integer experimental;\n"
         "procedure Old2; deprecated 'x'; experimental;\n",
         "procedure TC.Old;\nbegin\nend;\nprocedure Old2;\nbegin\nend;\n"},
        {"nested sections in visibility sections", "objfpc",
         "type\n"
         "  TC = class\n"
         "  protected type\n    TInner = Integer;\n    TPair = record a, b: TInner; end;\n"
         "  protected const\n    K = 1;\n    KT: Integer = 2;\n"
         "  protected var\n    F: TInner;\n"
         "  strict private class var\n    G: Integer;\n"
         "  public\n    procedure M;\n"
         "  public type\n    TY = Byte;\n"
         "  private type\n    TX = (xa, xb);\n"
         "  var\n    H: TX;\n"
         "  end;\n"
         "  {$modeswitch advancedrecords}\n"
         "  TR = record\n  public type TE = (e1, e2);\n  public const Z = 0;\n  private var FE: TE;\n"
         "  public class var Count: Integer;\n  end;\n",
         "procedure TC.M;\nbegin\nend;\n"},
        {"nested types of specializations", "delphi",
         "uses Generics.Collections;\n"
         "type\n"
         "  TE = TDictionary<Integer, Byte>.TKeyEnumerator;\n"
         "  TK = class\n"
         "    function Props: TArray<Integer>; virtual;\n"
         "    function Map: TDictionary<string, TList<Integer>>.TValueCollection; virtual; abstract;\n"
         "  end;\n"
         "var\n  N: TAVLTreeMap<string, string>.PNode;\n",
         "function TK.Props: TArray<Integer>;\nbegin\n  Result := nil;\nend;\n"},
        {"specialize as result type", "objfpc",
         "type\n"
         "  TK = class\n"
         "    function GetProperties: specialize TArray<TObject>; virtual;\n"
         "    function Nested: specialize TMap<Integer, Byte>.TEnumerator; virtual;\n"
         "  end;\n"
         "  generic TLess<T>=class\n    class function c(a, b: T): Boolean; inline;\n  end;\n",
         "function TK.GetProperties: specialize TArray<TObject>;\nbegin\n"
         "  Result := specialize TArray<TObject>.Create;\nend;\n"},
        {"indexed properties", "objfpc",
         "type\n"
         "  TB = class\n"
         "    function GetBits(X: Word; Y: Word): Boolean;\n"
         "    property Bits[X: Word; Y: Word]: Boolean read GetBits; default;\n"
         "    property Cells[const Col, Row: Integer; Sheet: Byte]: string read GetCell write SetCell;\n"
         "    property Flag: Boolean index 3 read GetFlag write SetFlag stored False default True;\n"
         "    property Count: Integer read FCount nodefault;\n"
         "  end;\n",
         nullptr},
        {"external and public forms", "fpc",
         "procedure E1; external 'libc' name 'e1';\n"
         "procedure E2; cdecl; external name 'e2';\n"
         "var\n  CV: LongInt; cvar; external;\n  Colors: LongInt cvar; external;\n"
         // the modifiers before the ";", as the compiler also reads them
         "  apr_bucket_type_flush: apr_bucket_type_t external LibAPRUtil;\n"
         "  Named: LongInt external 'lib' name 'named';\n  Shared: LongInt public name 'shared';\n"
         "  Plain: Byte;\n"
         "const\n  Signature: LongWord = 1; public name '__signature';\n",
         "procedure fpc_rangeerror; [external name 'FPC_RANGEERROR'];\n"
         "procedure fpc_halt; [public, alias: 'FPC_HALT'];\nbegin\nend;\n"
         "procedure P3; public name 'p3';\nbegin\nend;\n"
         "function inport(x: Integer): Byte; inline($5a/$eb/$00/$ec);\n"},
        {"operators, generics with constraints, class constructors", "objfpc",
         "type\n"
         "  TVec = record x, y: Single; end;\n"
         "  generic TList<T: class; U: record> = class(TObject)\n"
         "    class constructor Init;\n    class destructor Done;\n"
         "  end;\n"
         "  generic TBox<T: constructor> = record\n    Value: T;\n  end;\n"
         "operator + (const a, b: TVec): TVec;\n"
         "operator := (x: Integer) r: TVec;\n"
         "operator ** (a, b: TVec): Single;\n",
         "class constructor TList.Init;\nbegin\nend;\n"
         "class destructor TList.Done;\nbegin\nend;\n"
         "operator + (const a, b: TVec): TVec;\nbegin\n  Result.x := a.x + b.x;\nend;\n"},
        {"advanced records and delphi operators", "delphi",
         "{$modeswitch advancedrecords}\n"
         "type\n"
         "  TR = record\n"
         "  private\n    F: Integer;\n"
         "  public\n"
         "    constructor Create(a: Integer);\n"
         "    class operator Equal(const a, b: TR): Boolean;\n"
         "    class operator Implicit(a: Integer): TR;\n"
         "    property P: Integer read F;\n"
         "  end;\n",
         "constructor TR.Create(a: Integer);\nbegin\n  F := a;\nend;\n"
         "class operator TR.Equal(const a, b: TR): Boolean;\nbegin\n  Result := a.F = b.F;\nend;\n"},
        {"variant records, mode fpc field names", "fpc",
         "type\n"
         "  TV = packed record\n"
         "    case Integer of\n"
         "      0: (A: LongWord);\n"
         "      1: (B: array[0..3] of Byte;\n          case Byte of\n            0: (C: Word);\n            1: (D: Byte));\n"
         "  end;\n"
         "  TRegs = record\n    IS: LongWord;\n    AS, Other: Word;\n    Table: array[1..61] of Byte; static;\n  end;\n"
         "  PF = ^File;\n"
         "  TNested = procedure(Sender: TObject) is nested;\n"
         "  TCFunction = function: LongInt cdecl;\n",
         nullptr},
        {"inline asm", "objfpc",
         "procedure A;\n",
         "procedure A; assembler; nostackframe;\nasm\n  cmp r0, r1\n  beq @End\n  mov r0, #0\n@End:\n  bx lr\nend;\n"
         "procedure B;\nbegin\n  asm\n    nop\n  @@end:\n  end ['r0'];\n  if True then\n    asm\n      nop\n    end;\nend;\n"},
        {"macros", "objfpc",
         "{$macro on}\n{$define maybe_packed := packed}\n{$define extdecl := cdecl}\n"
         "type\n  TP = maybe_packed record a: Byte; end;\n"
         "procedure Ext(x: Integer); extdecl; external 'lib';\n",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new probe for each case, so that neither messages nor names carry over, and a macro or
        // mode switch set by one text cannot reach the next.
        TProbe probe;
        const QString text = unitWith(c.mode, c.interfacePart, c.implementationPart);
        // An exception ends the whole test here, because the probe's lists would say little after
        // a parse that broke off. The two checks below let the remaining cases run.
        ASSERT_NO_THROW(probe.parse(text)) << text.toStdString();
        EXPECT_EQ(probe.messages, QStringList()) << text.toStdString();
        // Two because unitWith writes After twice, as a heading in the interface and with its body
        // in the implementation. A parser that lost its way in the interface part and recovered
        // later would give 1.
        EXPECT_EQ(probe.routines.count(QStringLiteral("After")), 2) << probe.routines.join(' ').toStdString();
    }
}

TEST(PascalDialect, CommentsNestInTheModesTheCompilerNestsThem)
{
    // Free Pascal 3.2.2 reads "{ a { b } c }" as one comment in modes fpc and
    // objfpc (and without {$mode}); in delphi and tp the first "}" ends it.
    // Parenthesis-star comments nest the same way; each kind counts its own
    // opening only.
    struct Case {
        // The directives stand in the same text directly before the comment, so a mode has to take
        // effect at once, for the very next character. The first case has no directive and shows
        // the default.
        const char *text;
        // What is left outside the comments. In mode delphi "{ a { b } c } x" ends its comment
        // after b, so c, a lone "}" and x come out. In mode tp the leftover "*)" comes out as two
        // tokens, "*" and ")".
        QStringList tokens;
    } cases[] = {
        {"{ a { b } c } x", {"x"}},
        {"{$mode objfpc}{ a { b } c } x", {"x"}},
        {"{$mode fpc}(* a (* b *) c *) x", {"x"}},
        {"{$mode objfpc}{ a (* b } x", {"x"}},
        {"{$mode delphi}{ a { b } c } x", {"c", "}", "x"}},
        {"{$mode tp}(* a (* b *) c *) x", {"c", "*", ")", "x"}},
        {"{$mode delphi}{$modeswitch nestedcomments}{ a { b } c } x", {"x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TPascalLexer lexer(QString::fromLatin1(c.text));
        QStringList tokens;
        // The lexer deals with comments and directives inside next(), so neither shows up as a
        // token. A stray closing brace is handed out like other symbols and does not end the loop.
        for (PascalToken t = lexer.next(); t.kind != TokenKind::EndOfText; t = lexer.next())
            tokens << t.text;
        EXPECT_EQ(tokens, c.tokens);
    }
}

TEST(PascalDialect, MacrosStandForTheirTokens)
{
    // The value of "none" is just an empty comment, so the macro stands for no token at all and
    // leaves no trace in the list.
    TPascalLexer lexer(QStringLiteral("{$macro on}{$define two := 1 + 1}{$define none := (**)}\n"
                                      "x := two none;\n{$undef two}two"));
    QStringList tokens;
    for (PascalToken t = lexer.next(); t.kind != TokenKind::EndOfText; t = lexer.next())
        tokens << QStringLiteral("%1@%2").arg(t.text).arg(t.line);
    // Lines count from 0. The tokens of a macro carry the line of its use, 1, and not that of its
    // definition, 0, so positions taken from them point to where the user wrote the name. After
    // {$undef} the name is an ordinary identifier again, hence two@2.
    EXPECT_EQ(tokens, QStringList({"x@1", ":=@1", "1@1", "+@1", "1@1", ";@1", "two@2"}));

    // Macros that double at each level, a macro that uses itself: the
    // expansion stays within a bound of the text's size.
    QString doubling = QStringLiteral("{$macro on}");
    // Each macro stands for two of the next, from m0 up to m39, which ends in the undefined name
    // m40. Expanded in full, m0 alone would give 2 to the power of 40 tokens, far more than could
    // be read in a test.
    for (int i = 0; i < 40; ++i)
        doubling += QStringLiteral("{$define m%1 := m%2 m%2}").arg(i).arg(i + 1);
    // The text ends by using both: m0, which grows without ever repeating a name inside itself,
    // and self, which contains its own name. A guard against self-reference would stop the second
    // but not the first.
    doubling += QStringLiteral("{$define self := self x}m0 self");
    TPascalLexer big(doubling);
    qint64 count = 0;
    for (PascalToken t = big.next(); t.kind != TokenKind::EndOfText; t = big.next())
        ++count;
    // The lower bound shows that expansion does take place and is cut off late, not refused at the
    // outset.
    EXPECT_GT(count, 1000);
    // The bound grows with the text and has a fixed allowance on top. This text has 974
    // characters, so at most 4 * 974 + 65536 + 2 = 69434 tokens may come out.
    EXPECT_LE(count, 4 * qint64(doubling.size()) + 65536 + 2);
}

TEST(PascalDialect, TheCodeToolsSeeDeclarationsAfterAHelper)
{
    // A program holding a type helper: the identifier list and the outline
    // still hold what is declared after it.
    const QString text = QStringLiteral(
        "program P;\n"
        "{$mode objfpc}{$modeswitch typehelpers}\n"
        "type\n"
        "  TBH = type helper for Byte\n"
        "    function Twice: Byte;\n"
        "  end;\n"
        "var\n"
        "  Counter: Byte;\n"
        "function TBH.Twice: Byte;\nbegin\n  Result := Self * 2;\nend;\n"
        "procedure CountUp;\nbegin\n  Inc(Counter);\nend;\n"
        "begin\n"
        "  Co\n"
        "end.\n");
    TCodeCompletionEngine engine;
    const QStringList lines = text.split('\n');
    const int caretLine = int(lines.indexOf(QStringLiteral("  Co"))) + 1;
    engine.SetCaretLine(caretLine);
    // Column 4 puts the caret right behind "Co": two blanks and two letters.
    const TCodeProposal proposal = engine.ExecuteCode(text, QStringLiteral("  Co"), 4, caretLine);
    EXPECT_TRUE(proposal.Show);
    // In text order, the variable before the procedure. Both are declared after the helper, so
    // either one missing means the pass did not get past it.
    EXPECT_EQ(proposal.InsertList, QStringList({"Counter", "CountUp"}));

    TPascalCodeExplorerEngine explorer;
    const TCodeOutline outline = explorer.Build(text, {});
    QStringList procedures;
    // The category's constant serves as the index into the outline's list, so the two have to keep
    // the same order.
    for (const TExplorerEntry &e : outline.Categories.at(ecProcedures).Children)
        procedures << e.Text;
    // An entry's text includes the kind word. TBH.Twice has its body just before CountUp but is
    // not listed among these entries.
    EXPECT_EQ(procedures, QStringList({"procedure CountUp"}));
}
