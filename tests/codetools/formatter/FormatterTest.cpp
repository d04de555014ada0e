// The source formatter: spacing, case, blocks, comments, asm, wrapping and
// the nesting limit on small sources whose results were worked out from the
// rules by hand, and golden files under tests/data/formatter.
#include "codetools/formatter/FormatterEngine.h"
#include "tests/codetools/formatter/FormatterTokens.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;
using namespace velmora::test;

namespace {

// Lines joined by LF, as the tests write them; the formatter ends lines in CR LF.
QString formatted(const QString &source, bool *ok = nullptr)
{
    TPascalFormatter formatter;
    formatter.Clear();
    formatter.LoadText(source);
    const bool done = formatter.Format();
    if (ok)
        *ok = done;
    QString text = formatter.GetText();
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

struct Case {
    const char *name;
    const char *source;
    const char *expected;
};

const Case kCases[] = {
    {"block in capitals on one line", "BEGIN X:=1; END;\n", "begin\n  X := 1;\nend;\n"},
    {"signs and subtraction", "x:=-1;\ny:=a-b;\nf(-1,-c);\n", "x := -1;\ny := a - b;\nf(-1, -c);\n"},
    {"hex, exponent and identifier case", "X:=$ff+1e5*Abc;\n", "X := $FF + 1E5 * Abc;\n"},
    {"Free Pascal operators stay whole", "x:=a**b;\nx+=1;\n", "x := a ** b;\nx += 1;\n"},
    {"conditional directive name in upper case", "{$ifdef debug}\nx;\n{$endif}\n",
     "{$IFDEF debug}\nx;\n{$ENDIF}\n"},
    {"comment-out block kept as written", "begin\n{(*}\n   x :=  1;\n {*)}\nend;\n",
     "begin\n{(*}\n   x :=  1;\n {*)}\nend;\n"},
    {"asm lines keep their indentation",
     "procedure p; assembler;\nasm\n    mov r0, r1\n  nop\nend;\n",
     "procedure p; assembler;\nasm\n    mov r0, r1\n  nop\nend;\n"},
    {"repeated empty lines collapse", "a;\n\n\n\nb;\n", "a;\n\nb;\n"},
    {"continuation line", "begin\nx := a +\nb;\ny := 1;\nend;\n",
     "begin\n  x := a +\n    b;\n  y := 1;\nend;\n"},
    {"then and do move to the line before",
     "if a\nthen b;\nwhile c\ndo d;\n", "if a then\n  b;\nwhile c do\n  d;\n"},
    {"else if stays together, chain stays flat",
     "if a then\nx\nelse\nif b then\ny\nelse\nz;\n",
     "if a then\n  x\nelse if b then\n  y\nelse\n  z;\n"},
    {"end else keeps the end under its begin",
     "if a then begin\nx;\nend else\ny;\n",
     "if a then\nbegin\n  x;\nend\nelse\n  y;\n"},
    {"line comment before a joined then becomes a brace comment",
     "if a // note\nthen b;\n", "if a {// note} then\n  b;\n"},
    {"line comment holding a brace moves behind the joined line",
     "if a // {x}\nthen b;\n", "if a then\n  b; // {x}\n"},
    {"line comment holding a brace before a line ending in //",
     "if a // {x}\nthen b; // tail\n", "if a (* {x}*) then\n  b; // tail\n"},
    {"line comment holding a brace and *) is not joined",
     "if a // {x} *)\nthen b; // tail\n", "if a // {x} *)\nthen\n  b; // tail\n"},
    {"directive words as field names keep their case",
     "type\nTR = record\nName: string;\nIndex: integer;\nend;\n",
     "type\n  TR = record\n    Name: string;\n    Index: integer;\n  end;\n"},
    {"both branches of a conditional start alike",
     "{$IFDEF A}\nbegin\n{$ELSE}\nbegin\n{$ENDIF}\nx;\nend;\n",
     "{$IFDEF A}\nbegin\n{$ELSE}\nbegin\n{$ENDIF}\n  x;\nend;\n"},
    {"directive in a routine starts at the margin",
     "procedure p;\nbegin\n  {$I-}\n  x;\nend;\n", "procedure p;\nbegin\n{$I-}\n  x;\nend;\n"},
    {"forward heading gets no empty line, the body does",
     "x;\nprocedure p; forward;\nprocedure p;\nbegin\nend;\n",
     "x;\nprocedure p; forward;\n\nprocedure p;\nbegin\nend;\n"},
    {"case statement", "case k of\n1: a;\n2: begin b; end;\nelse c;\nend;\n",
     "case k of\n  1: a;\n  2:\n    begin\n      b;\n    end;\nelse\n  c;\nend;\n"},
    {"a branch the compiler skips stays as written",
     "{$IFDEF NEVER}\n#include <x.h>\n#endif\n  if a then   b;\n\n\n{$ENDIF}\ny:=2;\n",
     "{$IFDEF NEVER}\n#include <x.h>\n#endif\n  if a then   b;\n\n\n{$ENDIF}\ny := 2;\n"},
    {"the compiled branch is formatted, the other kept",
     "begin\n{$IFDEF CPUARM}\nx:=1;\n{$ELSE}\n   x:=2;\n{$ENDIF}\nend;\n",
     "begin\n{$IFDEF CPUARM}\n  x := 1;\n{$ELSE}\n   x:=2;\n{$ENDIF}\nend;\n"},
    {"skipped branch inside a heading's line",
     "procedure p; {$IFDEF WINDOWS}stdcall;{$ELSE}cdecl;{$ENDIF}\n",
     "procedure p;\n{$IFDEF WINDOWS} stdcall; {$ELSE} cdecl;\n{$ENDIF}\n"},
    {"the state after a conditional is the compiled branch's",
     "{$IFDEF FPC}\nbegin\n{$ELSE}\nx;\n{$ENDIF}\ny;\nend;\n",
     "{$IFDEF FPC}\nbegin\n{$ELSE}\nx;\n{$ENDIF}\n  y;\nend;\n"},
};

// Free Pascal reads each of these as one token: a blank inside one would be
// a syntax error or another operator.
const struct {
    const char *source;
    const char *expected;
} kOperators[] = {
    {"a:=b<<2;", "a := b << 2;"},  {"a:=b>>2;", "a := b >> 2;"},    {"a:=b**2;", "a := b ** 2;"},
    {"s:=s1><s2;", "s := s1 >< s2;"}, {"a+=1;", "a += 1;"},         {"a-=1;", "a -= 1;"},
    {"a*=2;", "a *= 2;"},          {"a/=2;", "a /= 2;"},            {"f:=a<=b;", "f := a <= b;"},
    {"f:=a>=b;", "f := a >= b;"},  {"f:=a<>b;", "f := a <> b;"},    {"r:=[1..9];", "r := [1..9];"},
    {"p:=@@q;", "p := @@q;"},      {"a:=b<<-c>>d;", "a := b << -c >> d;"},
};

} // namespace

TEST(Formatter, RulesOnSmallSources)
{
    for (const Case &c : kCases) {
        bool ok = false;
        const QString out = formatted(QString::fromLatin1(c.source), &ok);
        EXPECT_TRUE(ok) << c.name;
        EXPECT_EQ(out, QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(Formatter, OperatorsOfOneTokenStayWhole)
{
    for (const auto &c : kOperators) {
        SCOPED_TRACE(c.source);
        const QString source = QString::fromLatin1(c.source);
        const QString once = formatted(source);
        EXPECT_EQ(once, QString::fromLatin1(c.expected) + QLatin1Char('\n'));
        EXPECT_EQ(compiledTokens(once), compiledTokens(source));
        EXPECT_EQ(formatted(once), once);
    }
}

// Every Pascal source the installation holds or builds from (libraries,
// example, device units, start-up configuration units, start-up templates):
// the compiled tokens and the skipped branches stay, a second run changes
// nothing.
TEST(Formatter, KeepsEveryShippedSource)
{
    const QString root = QDir(dataPath(QStringLiteral("../.."))).canonicalPath();
    QStringList sources;
    const struct {
        const char *folder;
        QStringList patterns;
    } places[] = {
        {"data/libraries", {QStringLiteral("*.pas")}},
        {"data/Examples", {QStringLiteral("*.tps"), QStringLiteral("*.pas")}},
        {"toolchain/fpc", {QStringLiteral("*.pas"), QStringLiteral("*.pp")}},
        {"data/resources/text", {QStringLiteral("STARTUP_*")}},
    };
    for (const auto &place : places) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(place.folder), place.patterns, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            sources << it.next();
    }
    ASSERT_GE(sources.size(), 25);
    for (const QString &path : sources) {
        SCOPED_TRACE(path.toStdString());
        const QString original = QString::fromUtf8(readFile(path));
        bool ok = false;
        const QString once = formatted(original, &ok);
        ASSERT_TRUE(ok);
        QStringList skippedBefore, skippedAfter;
        EXPECT_EQ(compiledTokens(once, &skippedAfter), compiledTokens(original, &skippedBefore));
        EXPECT_EQ(skippedAfter, skippedBefore);
        EXPECT_EQ(formatted(once), once);
    }
}

TEST(Formatter, LinesEndInCrLfAndEmptyInputIsOneLine)
{
    TPascalFormatter formatter;
    formatter.LoadText(QString());
    ASSERT_TRUE(formatter.Format());
    EXPECT_EQ(formatter.GetText(), QStringLiteral("\r\n"));

    formatter.Clear();
    formatter.LoadLines({QStringLiteral("BEGIN"), QStringLiteral("END.")});
    ASSERT_TRUE(formatter.Format());
    EXPECT_EQ(formatter.GetText(), QStringLiteral("begin\r\nend.\r\n"));
}

// 151 open constructs fit, the 152nd fails the format and empties the list.
TEST(Formatter, NestingLimit)
{
    auto nested = [](int depth) {
        return QString(QStringLiteral("begin\n")).repeated(depth) + QString(QStringLiteral("end;\n")).repeated(depth);
    };
    bool ok = false;
    formatted(nested(151), &ok);
    EXPECT_TRUE(ok);

    TPascalFormatter formatter;
    formatter.LoadText(nested(200));
    EXPECT_FALSE(formatter.Format());
    EXPECT_EQ(formatter.lastError(), QStringLiteral("Stack overflow"));
    EXPECT_TRUE(formatter.tokens().isEmpty());
    formatted(nested(152), &ok);
    EXPECT_FALSE(ok);
}

// Past column 81 a line breaks at the last blank before the overflow and the
// rest is indented two more blanks; a long line of one token stays whole.
TEST(Formatter, WrapsLongLines)
{
    const QString source = QStringLiteral(
        "Result := FirstValue + SecondValue + ThirdValue + FourthValue + FifthValue + SixthValue;\n");
    // "Result := FirstValue + SecondValue + ThirdValue + FourthValue + FifthValue +"
    // is 77 columns; " SixthValue" takes it to 88 at SixthValue, which has the blank.
    EXPECT_EQ(formatted(source),
              QStringLiteral("Result := FirstValue + SecondValue + ThirdValue + FourthValue + FifthValue +\n"
                             "  SixthValue;\n"));
    const QString longName = QString(5000, QLatin1Char('a'));
    EXPECT_EQ(formatted(longName + QStringLiteral(";\n")), longName + QStringLiteral(";\n"));
}

// A line the wrap breaks is indented as a second run indents it, so that
// formatting the result again changes nothing: a break inside parentheses
// nested in a continued line, after a field's ':', before a directive that
// follows a heading's ';'.
TEST(Formatter, WrappedTextFormatsToItself)
{
    const char *const sources[] = {
        "procedure P;\nbegin\n  case DataSize of\n"
        "    1: Result := PShortInt(Pointer(Instance) + PtrUInt(PropInfo^.GetProc) + PtrUInt(Another))^;\n"
        "  end;\nend;\n",
        "procedure P;\nbegin\n  if (p <> nil) and\n"
        "    (ptruint(p) <= ptruint(pp) + sizeof(theap_mem_info) + extra_info_size + pp^.size + more) then\n"
        "    x := 1;\nend;\n",
        "type\n  TList = class\n    FCapacity: Integer; { list has room for capacity+1 items, contains room }\n"
        "    property KeyData[const AKey: TKey]: TData read GetKeyData write PutKeyData; default;\n  end;\n",
        "interface\nfunction GetNumericValue(const AString: UnicodeString; AIndex: Integer): Double; overload;\n",
        // The wrapped heading then ends at column 81 exactly: its last blank
        // is not printed and does not count.
        "type\n  TStrings = class\n"
        "    procedure AddStrings(const TheStrings: array of string; ClearFirst: Boolean); overload;\n  end;\n",
    };
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        const QString once = formatted(QString::fromLatin1(source));
        EXPECT_EQ(formatted(once), once);
    }
}

TEST(Formatter, GoldenFiles)
{
    const QDir dir(dataPath(QStringLiteral("formatter")));
    const QStringList inputs = dir.entryList({QStringLiteral("*.pas")}, QDir::Files);
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString &name : inputs) {
        const QString source = QString::fromLatin1(readFile(dir.filePath(name)));
        QString expected = QString::fromLatin1(readFile(dir.filePath(name.chopped(4) + QStringLiteral(".expected"))));
        expected.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        bool ok = false;
        EXPECT_EQ(formatted(source, &ok), expected) << name.toStdString();
        EXPECT_TRUE(ok) << name.toStdString();
    }
}

// Binary bytes, huge lines and unbalanced text end in a result, never a hang.
TEST(Formatter, HostileText)
{
    QString binary;
    for (int i = 0; i < 4096; ++i)
        binary += QChar(char16_t((i * 37) % 256));
    bool ok = false;
    formatted(binary, &ok);
    formatted(QStringLiteral("end end end ) ) ] else until except {$else} {$endif} {(* '"), &ok);
    EXPECT_TRUE(ok);
    formatted(QStringLiteral("asm\n{ open\n end\n}\nend;\nx;"), &ok);
    EXPECT_TRUE(ok);
}
