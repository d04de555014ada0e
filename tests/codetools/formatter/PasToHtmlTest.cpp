// Source-to-HTML conversion: kinds, escapes, keywords that count only inside
// a property declaration, comments over several lines and asm blocks.
#include "codetools/formatter/PasToHTMLConverter.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora::codetools;

namespace {

// The number becomes the class of the span: u4 is used for names, u5 keywords, u6 numbers, u8
// strings, u9 symbols, u1 comments, u3 directives and u0 text in asm blocks. The text goes in
// unescaped, so a caller writes "&lt;" where it expects an escaped "<".
QString span(int kind, const char *text)
{
    return QStringLiteral("<span class=\"u%1\">%2</span>").arg(kind).arg(QString::fromLatin1(text));
}

} // namespace

TEST(PasToHtml, TokenKindsAndEscapes)
{
    // The source is a QString and not a char pointer because one case carries a NUL in the middle,
    // where a C string would end.
    struct Case {
        const char *name;
        QString source;
        QString expected;
    };
    // Between tokens a blank stands outside the spans; inside a string, comment or asm block it
    // stands within one.
    const QString nb = QStringLiteral("&nbsp;");
    // Each expected text is the whole output, so a stray or missing span fails too. The bar and
    // the letters above 127 get no span at all, and a tab becomes two "&nbsp;". The source's own
    // line end is kept in front of the "<br>", whether it is CR LF or a lone CR.
    const Case cases[] = {
        {"assignment", QStringLiteral("x := 1;"),
         span(4, "x") + nb + span(9, ":=") + nb + span(6, "1") + span(9, ";")},
        {"comparison is escaped", QStringLiteral("a<b"), span(4, "a") + span(9, "&lt;") + span(4, "b")},
        {"ampersand and greater", QStringLiteral("a&>b"), span(4, "a") + span(9, "&amp;&gt;") + span(4, "b")},
        {"tab inside a string", QStringLiteral("'a\tb'"), span(8, "'a&nbsp;&nbsp;b'")},
        {"directive on one line", QStringLiteral("{$I+}"), span(3, "{$I+}")},
        {"character codes and hex", QStringLiteral("#13#10$1F"), span(8, "#13#10") + span(6, "$1F")},
        {"float number", QStringLiteral("1.5e3"), span(6, "1.5e3")},
        {"sealed and static are keywords", QStringLiteral("sealed static"),
         span(5, "sealed") + nb + span(5, "static")},
        {"write outside a property", QStringLiteral("write"), span(4, "write")},
        {"double quote and bar", QStringLiteral("\"|"), span(4, "\"") + QStringLiteral("|")},
        {"stray closing brace", QStringLiteral("a}"), span(4, "a") + span(9, "}")},
        {"line comment ends at CR", QStringLiteral("x//c\r\ny"),
         span(4, "x") + span(1, "//c") + QStringLiteral("\r\n<br>") + span(4, "y")},
        {"parenthesis comment inside a symbol run", QStringLiteral(";(*c*);"),
         span(9, ";") + span(1, "(*c*)") + span(9, ";")},
        {"unterminated string ends at the line end", QStringLiteral("'ab\rc"),
         span(8, "'ab") + QStringLiteral("\r<br>") + span(4, "c")},
        {"characters above 127 written unchanged", QStringLiteral("\u00e9t\u00e9"),
         QStringLiteral("\u00e9") + span(4, "t") + QStringLiteral("\u00e9")},
        {"NUL ends the input", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), span(4, "a")},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one failed.
    for (const Case &c : cases)
        EXPECT_EQ(PascalSourceToHtml(c.source), c.expected) << c.name;
}

TEST(PasToHtml, PropertyDeclarationsAndMultiLineComments)
{
    const QString nb = QStringLiteral("&nbsp;");
    // read is a keyword inside the property declaration only; protected ends it
    EXPECT_EQ(PascalSourceToHtml(QStringLiteral("property P read F; protected read")),
              span(5, "property") + nb + span(4, "P") + nb + span(5, "read") + nb + span(4, "F") + span(9, ";")
                  + nb + span(5, "protected") + nb + span(4, "read"));
    // A comment over three lines gives three spans: each is closed before the line end and a new
    // one of the same kind opened after the "<br>", so no span reaches across lines.
    EXPECT_EQ(PascalSourceToHtml(QStringLiteral("{ a\r\nb\r\nc }")),
              span(1, "{&nbsp;a") + QStringLiteral("\r\n<br>") + span(1, "b") + QStringLiteral("\r\n<br>")
                  + span(1, "c&nbsp;}"));
    // Directives are split in the same way and keep kind 3 on their second line.
    EXPECT_EQ(PascalSourceToHtml(QStringLiteral("{$IFDEF\r\nX}")),
              span(3, "{$IFDEF") + QStringLiteral("\r\n<br>") + span(3, "X}"));
}

TEST(PasToHtml, AsmBlocks)
{
    // Between asm and end every piece, blanks and commas included, has its own span of kind 0.
    // Only the comment keeps its usual kind, and from "end" on the normal kinds return, as the 9
    // of the semicolon shows.
    const QString html = PascalSourceToHtml(QStringLiteral("asm\r\n mov r0, r1 { c }\r\nend;"));
    EXPECT_EQ(html, span(5, "asm") + QStringLiteral("\r\n<br>") + span(0, "&nbsp;") + span(0, "mov") + span(0, "&nbsp;")
                        + span(0, "r0") + span(0, ",") + span(0, "&nbsp;") + span(0, "r1") + span(0, "&nbsp;")
                        + span(1, "{&nbsp;c&nbsp;}") + QStringLiteral("\r\n<br>") + span(5, "end") + span(9, ";"));
}

TEST(PasToHtml, ConvertWithoutInputOrOutput)
{
    // Convert refuses to run with nothing set, and also when the input is set but empty; the
    // output then stays untouched.
    TCnSourceToHtmlConversion conversion;
    QString out;
    EXPECT_FALSE(conversion.Convert());
    const QString empty;
    conversion.SetInput(&empty);
    conversion.SetOutput(&out);
    EXPECT_FALSE(conversion.Convert());
    EXPECT_TRUE(out.isEmpty());
    // Only the input is replaced here: the output set before the failed call is still in force.
    const QString text = QStringLiteral("x");
    conversion.SetInput(&text);
    EXPECT_TRUE(conversion.Convert());
    EXPECT_EQ(out, span(4, "x"));
}
