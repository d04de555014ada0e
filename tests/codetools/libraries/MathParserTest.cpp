/*
 * Runs expressions through the parser and compares the outcome with tables of expected values and
 * error codes. Parse turns the text into a postfix token list and Evaluate works that list out, so
 * Parse has to come first. A fault in the text or in the arithmetic leaves a number in ErrorCode,
 * while some failures during evaluation throw EMathParserError instead. The table tests reuse one
 * parser object for their rows, so state left over from one expression would show up in the next.
 */
#include "codetools/libraries/MathParser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::codetools;

namespace {

struct ValueCase {
    const char *text;
    long double value;
};

struct ErrorCase {
    const char *text;
    int code;
};

// Parse and evaluate; the error code, 0 when the value is good.
int Calc(TMathParser &p, const char *text)
{
    p.Parse(QString::fromUtf8(text));
    // The result is dropped because ErrorCode covers both stages; an exception from Evaluate
    // passes on to the caller.
    p.Evaluate();
    return p.ErrorCode();
}

} // namespace

TEST(MathParser, OperationTable)
{
    TMathParser p;
    EXPECT_EQ(TMathParser::OperationCount, 40);
    // Entry 0 is a blank, so real operations count from 1 and a failed index lookup gives -1, not
    // 0.
    const TOperationInfo empty = p.Operation(0);
    EXPECT_TRUE(empty.Name.isEmpty());
    EXPECT_EQ(empty.Code, 0);
    EXPECT_EQ(p.OperationIndex(QStringLiteral("^")), 1);
    EXPECT_EQ(p.OperationIndex(QStringLiteral("NEG")), 7);
    EXPECT_EQ(p.OperationIndex(QStringLiteral("div")), 39);
    EXPECT_EQ(p.OperationIndex(QStringLiteral("nothing")), -1);
    const TOperationInfo bin16 = p.FindOperation(QStringLiteral("Bin16"));
    EXPECT_EQ(bin16.ArgCount, 16);
    // Code and index are separate numberings: index 39 is div, while Code 39 belongs to bin16.
    EXPECT_EQ(bin16.Code, 39);
    EXPECT_EQ(bin16.Priority, 0);
    // -1 stands for any number of arguments.
    EXPECT_EQ(p.FindOperation(QStringLiteral("max")).ArgCount, -1);
    EXPECT_EQ(p.FindOperation(QStringLiteral("shl")).Priority, 1);
    EXPECT_EQ(p.FindOperation(QStringLiteral("?")).Code, 0);
}

TEST(MathParser, Values)
{
    // Operators of one level go left to right, so 2^3^2 is (2^3)^2 = 8^2 = 64, and 1 + 12 shr 2 is
    // 13 shr 2 = 3. Integer division cuts toward zero: -17 div 5 gives -3. bin8 returns its bits
    // as decimal digits, so 0,0,0,0,1,1,1,1 gives 1111, which bintodec reads as 15.
    static const ValueCase cases[] = {
        // precedence and normalising
        {"", 0},
        {"1+2*3", 7},
        {"2(3+4)", 14},
        {"(1+1)(2+1)", 6},
        {"[1+2]*{3}", 9},
        {"--5", 5},
        {"---5", -5},
        {"+5", 5},
        {"3--2", 5},
        {"3-+2", 1},
        {"2*-3", -6},
        {"-2^2", 4},          // neg above ^
        {"2^3^2", 64},        // ^ to the left
        {"2^-1", 0.5},
        {"2+10 div 2", 6},    // div as low as +
        {"1 + 12 shr 2", 3},
        {"1 shl 4 + 1", 17},   // (1 shl 4) + 1
        {"12 and 10", 8},
        {"12 OR 3", 15},
        {"17 div 5", 3},
        {"0-17 div 5", -3},
        {"7%3", 1},
        {"0-7%3", -1},
        {"10-4-3", 3},
        {"12/3/2", 2},
        {"3e2", 300},
        {"2e 3", 2000},
        // functions
        {"max(3,9,4)", 9},
        {"min(3,9,4)", 3},
        {"sum(1,2,3,4)", 10},
        {"max(1,min(5,2),sum(1,1))", 2},
        {"max(7)", 7},
        {"sqrt(16)", 4},
        {"sqr(3)", 9},
        {"abs(0-3)", 3},
        {"int(0-7/2)", -3},
        {"frac(7/2)", 0.5},
        {"ceil(7/2)", 4},
        {"floor(0-7/2)", -4},
        {"sign(0-8)+sign(0)+sign(3)", 0},
        {"ldexp(3,4)", 48},
        {"log(1000)", 3},
        {"ln(1)", 0},
        {"logn(2,8)", 3},
        {"exp(0)", 1},
        {"cos(0)+sin(0)+tan(0)+atan(0)+asin(0)", 1},
        {"acos(1)", 0},
        {"lnxp1(0)", 0},
        {"roundto(1234,2)", 1200},
        {"roundto(1250,2)", 1200},  // halves to even
        {"roundto(1350,2)", 1400},
        {"bintodec(1011)", 11},
        {"bin8(1,0,1,1,0,0,0,1)", 10110001},
        {"bintodec(bin8(0,0,0,0,1,1,1,1))", 15},
        {"bin16(1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1)", 1000000000000001.0L},
    };
    TMathParser p;
    for (const ValueCase &c : cases) {
        EXPECT_EQ(Calc(p, c.text), 0) << c.text;
        // Doubles near 1e15 lie 0.125 apart, so for the bin16 row this tolerance demands an exact
        // match.
        EXPECT_NEAR(double(p.Value()), double(c.value), 1e-9) << c.text;
    }
}

TEST(MathParser, ErrorCodes)
{
    // Where two faults meet, the code is fixed: 2*( reports the open bracket (10), not the lacking
    // operand (14). The integer operators work within 64 bits: -2^63 div -1 would be 2^63, one
    // above the signed maximum, hence 100.
    static const ErrorCase cases[] = {
        {"2,3", 1},
        {"1.5", 2},
        {"2#3", 2},
        {"2x", 3},
        {"foo+1", 3},
        {"*2", 5},
        {"2+*3", 5},
        {"(*2)", 5},
        {"sin 2", 6},
        {"sin x", 6},
        {"sin", 6},
        {"sin,2", 6},
        {"max()", 7},
        {"max(1,,2)", 8},
        {"max(1,", 8},
        {"2)", 9},
        {"(2))", 9},
        {"sin(2", 10},
        {"2*(", 10},
        {"((2)", 10},
        {"(2+)", 12},
        {"(2,)", 12},
        {"sin()", 7},
        {",2", 13},
        {"(,2)", 13},
        {"2+,3", 13},
        {"2+", 14},
        {"-", 14},
        {"2++", 14},
        {"sqrt(0-4)", 103},
        {"log(0)", 103},
        {"ln(0-1)", 103},
        {"asin(2)", 103},
        {"acos(0-2)", 103},
        {"lnxp1(0-1)", 103},
        {"logn(1,5)", 103},
        {"logn(2,0)", 103},
        {"1/0", 101},
        {"5%0", 101},
        {"(0-8)^(1/2)", 102},
        {"exp(100000)", 100},
        {"0^(0-1)", 100},
        {"1 shl 64", 100},
        {"1 shr (0-1)", 100},
        {"2^80 and 1", 100},
        {"2^80 div 3", 100},
        {"(0-2^63) div (0-1)", 100},
        {"bintodec(2^70)", 100},
    };
    TMathParser p;
    for (const ErrorCase &c : cases) {
        EXPECT_EQ(Calc(p, c.text), c.code) << c.text;
        // A second Evaluate still fails, so the call does not clear the recorded error.
        EXPECT_FALSE(p.Evaluate()) << c.text;
    }
    // A digit run beyond the float range does not convert.
    const std::string huge(5000, '9');
    // 5000 nines is about 1e5000, above the limit near 1.19e4932 of an 80-bit long double; the
    // 4000 nines below fit.
    EXPECT_EQ(Calc(p, huge.c_str()), 4);
    const std::string large(4000, '9');
    EXPECT_EQ(Calc(p, large.c_str()), 0);
}

TEST(MathParser, ParseErrorStopsEvaluationAndParseResets)
{
    TMathParser p;
    p.Parse(QStringLiteral("sin(2"));
    EXPECT_EQ(p.ParseError(), 10);
    EXPECT_FALSE(p.Evaluate());
    EXPECT_EQ(p.Value(), 0);
    p.Parse(QStringLiteral("6*7"));
    // Parse drops the code 10 left by the previous text.
    EXPECT_EQ(p.ErrorCode(), 0);
    EXPECT_TRUE(p.Evaluate());
    EXPECT_EQ(p.Value(), 42);
    p.Parse(QString());
    // Empty text is no error: it gives no tokens and a value of 0.
    EXPECT_EQ(p.Postfix().Count(), 0);
    EXPECT_TRUE(p.Evaluate());
    EXPECT_EQ(p.Value(), 0);
}

TEST(MathParser, VariablesAreLookedUpCaseInsensitively)
{
    TMathParser p;
    // Names and Values are matched by position, so pclk is 72000000 and x_1 is 3.
    p.Variables.Names << QStringLiteral("pclk") << QStringLiteral("x_1");
    p.Variables.Values = {72000000.0L, 3.0L};
    EXPECT_EQ(p.Variables.IndexOf(QStringLiteral("PCLK")), 0);
    EXPECT_EQ(p.Variables.IndexOf(QStringLiteral("y")), -1);
    EXPECT_EQ(Calc(p, "PCLK/(16*115200)"), 0);
    EXPECT_NEAR(double(p.Value()), 72000000.0 / (16 * 115200), 1e-9);
    EXPECT_EQ(Calc(p, "2x_1"), 0); // implicit *
    EXPECT_EQ(p.Value(), 6);
    EXPECT_EQ(Calc(p, "x_1 x_1"), 0);
    EXPECT_EQ(p.Value(), 9);
    EXPECT_EQ(Calc(p, "x_2"), 3);
}

TEST(MathParser, RunTimeFailuresRaise)
{
    // The function editor catches these and leaves its field unchanged.
    TMathParser p;
    // 5 div (1/4) fails because the divisor becomes an integer first and 0.25 turns into 0. By
    // contrast 1/0 reports code 101 without throwing.
    for (const char *text : {"5 div 0", "5 div (1/4)", "bintodec(0-1)", "bin8(1,0,0,0,0,0,0,0-1)",
                             "bin16(0-1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0)"}) {
        p.Parse(QString::fromUtf8(text));
        // A code of 0 here shows that the text is well formed and that the failure belongs to
        // Evaluate.
        EXPECT_EQ(p.ErrorCode(), 0) << text;
        EXPECT_THROW(p.Evaluate(), EMathParserError) << text;
    }
}

TEST(MathParser, NormalisingRewritesTheTokens)
{
    // The postfix list shows the implicit "*", the "neg" and the counted
    // arguments of an any-count function.
    TMathParser p;
    // Reads as 2 * neg 3 * max(1,2,3) with both multiplications filled in: 2 * -3 = -6, then -6 *
    // 3 = -18.
    p.Parse(QStringLiteral("2(-3)max(1,2,3)"));
    ASSERT_EQ(p.ErrorCode(), 0);
    QStringList names;
    int maxArgs = 0;
    for (int i = 0; i < p.Postfix().Count(); ++i) {
        const TStackInfo &t = p.Postfix().Get(i);
        names << t.Name;
        if (t.Name == QLatin1String("max"))
            maxArgs = t.ArgCount;
    }
    EXPECT_EQ(names, (QStringList{"2", "3", "neg", "*", "1", "2", "3", "max", "*"}));
    EXPECT_EQ(maxArgs, 3);
    EXPECT_TRUE(p.Evaluate());
    EXPECT_EQ(p.Value(), -18);
}
