/*
 * Computes arithmetic text in long double. Parse splits the text into tokens, checks and completes
 * them, and reorders them into postfix form; Evaluate runs that form on a stack of values, and
 * Value reads the result. The passes share FErrorCode, where the first error stops the work; Parse
 * saves its error in FParseError, so Evaluate can run again with changed variables without another
 * Parse. Some integer functions raise EMathParserError instead of setting a code, so a caller has
 * to handle both.
 */
#include "codetools/libraries/MathParser.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace velmora::codetools {

namespace {

// One operator or function. Priority 0 marks a function; among operators the higher number binds
// tighter. ArgCount -1 means that the arguments are counted in the text. Code selects the branch
// in Compute. The word operators share priority 1 with "+", so "1+6 div 2" is (1+6) div 2 = 3.
struct TEntry {
    const char *Name;
    std::uint8_t Priority;
    std::int32_t ArgCount;
    std::uint8_t Code;
};

// Entries 1 to 39; entry 0 (empty) is what a failed look-up returns.
constexpr TEntry kOperations[] = {
    {"^", 3, 2, 1},        {"*", 2, 2, 2},        {"/", 2, 2, 3},       {"+", 1, 2, 4},
    {"-", 1, 2, 5},        {"%", 2, 2, 6},        {"neg", 4, 1, 7},     {"cos", 0, 1, 13},
    {"sin", 0, 1, 14},     {"tan", 0, 1, 15},     {"log", 0, 1, 16},    {"ln", 0, 1, 17},
    {"asin", 0, 1, 18},    {"acos", 0, 1, 19},    {"atan", 0, 1, 20},   {"exp", 0, 1, 21},
    {"sqrt", 0, 1, 22},    {"sqr", 0, 1, 23},     {"logn", 0, 2, 24},   {"int", 0, 1, 25},
    {"frac", 0, 1, 26},    {"abs", 0, 1, 27},     {"ceil", 0, 1, 28},   {"floor", 0, 1, 29},
    {"ldexp", 0, 2, 30},   {"lnxp1", 0, 1, 31},   {"max", 0, -1, 32},   {"min", 0, -1, 33},
    {"roundto", 0, 2, 34}, {"sign", 0, 1, 35},    {"sum", 0, -1, 36},   {"and", 1, 2, 9},
    {"or", 1, 2, 10},      {"shl", 1, 2, 11},     {"shr", 1, 2, 12},    {"bintodec", 0, 1, 37},
    {"bin8", 0, 8, 38},    {"bin16", 0, 16, 39},  {"div", 1, 2, 8},
};

// ErrorText and its callers see these as plain numbers, and its cases repeat them as literals, so
// both places must change together. Codes from 100 up come from Compute.
enum : int {
    errManyValues = 1,
    errCharacter = 2,
    errVariable = 3,
    errNumber = 4,
    errOperator = 5,
    errFunction = 6,
    errFewValues = 7,
    errCommaEnd = 8,
    errClosing = 9,
    errOpening = 10,
    errClosingAfter = 12,
    errCommaStart = 13,
    errOperatorEnd = 14,
    errInvalidOp = 100,
    errDivByZero = 101,
    errNegativeBase = 102,
    errDomain = 103,
};

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Capitals need no test because Tokenise lowers the whole text first.
bool IsLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}

// Round to the nearest integer, halves to even, into 64 bits; false when the
// value does not fit.
bool RoundToInt64(long double x, std::int64_t &out)
{
    if (!std::isfinite(x))
        return false;
    const long double r = std::nearbyint(x); // default mode: to nearest, halves to even
    // The lower limit fits into 64 bits and the upper one is one past the largest value, hence >=
    // on one side and < on the other.
    constexpr long double lo = -9223372036854775808.0L;
    constexpr long double hi = 9223372036854775808.0L;
    if (!(r >= lo && r < hi))
        return false;
    out = static_cast<std::int64_t>(r);
    return true;
}

} // namespace

// ---- TStack ----------------------------------------------------------------

void TStack::Insert(int index, const TStackInfo &item)
{
    FItems.insert(FItems.begin() + index, item);
}

void TStack::Delete(int index)
{
    FItems.erase(FItems.begin() + index);
}

// The stack must not be empty: back() is undefined then. The callers check IsEmpty or Count first.
TStackInfo TStack::Pop()
{
    TStackInfo item = FItems.back();
    FItems.pop_back();
    return item;
}

// ---- TVariables ------------------------------------------------------------

int TVariables::IndexOf(const QString &name) const
{
    // Only the name asked for is lowered, so an entry of Names with capitals is not found.
    return Names.indexOf(name.toLower());
}

bool TVariables::Value(const QString &name, long double &value) const
{
    const int i = IndexOf(name);
    // The second test covers a name that was added without its value; it counts as unknown and the
    // output stays untouched.
    if (i < 0 || std::size_t(i) >= Values.size())
        return false;
    value = Values[std::size_t(i)];
    return true;
}

// ---- TMathParser -----------------------------------------------------------

TMathParser::TMathParser()
{
    FOperations.reserve(OperationCount);
    // The blank entry takes index 0, which shifts the table to start at 1 and gives the look-ups
    // something to return when they find nothing.
    FOperations.push_back(TOperationInfo{});
    for (const TEntry &e : kOperations)
        FOperations.push_back(TOperationInfo{e.Priority, e.ArgCount, QString::fromLatin1(e.Name), e.Code});
}

QString TMathParser::ErrorText(int code)
{
    switch (code) {
    case 0: return QString();
    case 1: return QStringLiteral("More than one value left after evaluation");
    case 2: return QStringLiteral("Character outside the accepted set");
    case 3: return QStringLiteral("Unknown variable");
    case 4: return QStringLiteral("Number that does not convert");
    case 5: return QStringLiteral("Operator where an operand must start");
    case 6: return QStringLiteral("Function name not followed by its bracketed arguments");
    case 7: return QStringLiteral("Too few values for an operator or function");
    case 8: return QStringLiteral("Comma at the end or after a comma");
    case 9: return QStringLiteral("Closing bracket without an opening one");
    case 10: return QStringLiteral("Opening bracket at the end or not closed");
    case 12: return QStringLiteral("Closing bracket after an operator, a function name or a comma");
    case 13: return QStringLiteral("Comma at the start or after an operator or opening bracket");
    case 14: return QStringLiteral("Operator at the end");
    case 100: return QStringLiteral("Invalid floating-point operation");
    case 101: return QStringLiteral("Division by zero");
    case 102: return QStringLiteral("Negative base with a non-integer exponent");
    case 103: return QStringLiteral("Argument outside the function's domain");
    default: return QStringLiteral("Evaluation error %1").arg(code);
    }
}

// Gives -1 for an unknown name. Index 0 is the blank entry and no operation, which is why Tokenise
// tests for an index above 0.
int TMathParser::OperationIndex(const QString &name) const
{
    const QString lower = name.toLower();
    for (std::size_t i = 0; i < FOperations.size(); ++i) {
        if (FOperations[i].Name == lower)
            return int(i);
    }
    return -1;
}

TOperationInfo TMathParser::FindOperation(const QString &name) const
{
    const int i = OperationIndex(name);
    return i < 0 ? FOperations[0] : FOperations[std::size_t(i)];
}

const TOperationInfo &TMathParser::OperationByCode(std::uint8_t code) const
{
    for (const TOperationInfo &op : FOperations) {
        if (op.Code == code)
            return op;
    }
    return FOperations[0];
}

// Makes a token for a name of the table. Besides the signs in the text it serves those the parser
// adds itself: "*", "^" and "neg".
TStackInfo TMathParser::OperatorToken(const QString &name) const
{
    const TOperationInfo op = FindOperation(name);
    TStackInfo t;
    t.Kind = skOperator;
    t.Code = op.Code;
    t.Name = op.Name;
    return t;
}

void TMathParser::Parse(const QString &expression)
{
    FExpression = expression;
    FPostfix.Clear();
    FValues.Clear();
    FParseError = 0;
    FErrorCode = 0;
    // Empty text is no error: the postfix list stays empty, Evaluate succeeds and Value gives 0.
    // Text of blanks alone ends the same way.
    if (expression.isEmpty())
        return;
    TStack tokens;
    Tokenise(tokens);
    if (FErrorCode == 0)
        CheckAndNormalise(tokens);
    if (FErrorCode == 0)
        ToPostfix(tokens);
    FParseError = FErrorCode;
}

void TMathParser::Tokenise(TStack &tokens)
{
    const QString text = FExpression.toLower();
    const int n = int(text.size());
    int i = 0;
    while (i < n && FErrorCode == 0) {
        const QChar c = text.at(i);
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        switch (c.unicode()) {
        case '%': case '*': case '+': case '-': case '/': case '^':
            tokens.Append(OperatorToken(QString(c)));
            ++i;
            continue;
        // The three bracket shapes become the same kind, and the later passes look at the kind
        // alone.
        case '(': case '[': case '{': {
            TStackInfo t;
            t.Kind = skOpenBracket;
            t.Name = QString(c);
            tokens.Append(t);
            ++i;
            continue;
        }
        case ')': case ']': case '}': {
            TStackInfo t;
            t.Kind = skCloseBracket;
            t.Name = QString(c);
            tokens.Append(t);
            ++i;
            continue;
        }
        case ',': {
            TStackInfo t;
            t.Kind = skComma;
            t.Name = QString(c);
            tokens.Append(t);
            ++i;
            continue;
        }
        default:
            break;
        }
        // A number is a run of digits; the decimal point is not among the accepted characters, so
        // fractions have to be written as divisions.
        if (IsDigit(c)) {
            int j = i;
            while (j < n && IsDigit(text.at(j)))
                ++j;
            const QString digits = text.mid(i, j - i);
            const std::string s = digits.toStdString();
            const long double v = std::strtold(s.c_str(), nullptr);
            // A run of digits too long for a long double converts to infinity and is refused here.
            if (!std::isfinite(v)) {
                FErrorCode = errNumber;
                return;
            }
            TStackInfo t;
            t.Kind = skNumber;
            t.Value = v;
            t.Name = digits;
            tokens.Append(t);
            i = j;
            continue;
        }
        if (IsLetter(c)) {
            // "e" followed by a digit or a blank is the exponent: 3e5 = 3*10^5.
            if (c == QLatin1Char('e') && i + 1 < n && (IsDigit(text.at(i + 1)) || IsBlank(text.at(i + 1)))) {
                // Appends "*", 10 and "^" and steps over the "e" alone, so the digits are read
                // next as the exponent. As "^" binds tighter than "*", 3e5 gives 3*(10^5) =
                // 300000. A name such as "exp" does not come here, since its "e" is followed by a
                // letter.
                tokens.Append(OperatorToken(QStringLiteral("*")));
                TStackInfo ten;
                ten.Kind = skNumber;
                ten.Value = 10;
                ten.Name = QStringLiteral("10");
                tokens.Append(ten);
                tokens.Append(OperatorToken(QStringLiteral("^")));
                ++i;
                continue;
            }
            int j = i;
            while (j < n && (IsLetter(text.at(j)) || IsDigit(text.at(j))))
                ++j;
            const QString name = text.mid(i, j - i);
            const int index = OperationIndex(name);
            TStackInfo t;
            t.Name = name;
            // A name outside the table is taken as a variable without complaint; whether it exists
            // is settled in Evaluate.
            if (index > 0) {
                const TOperationInfo &op = FOperations[std::size_t(index)];
                t.Kind = op.Priority != 0 ? skOperator : skFunction;
                t.Code = op.Code;
            } else {
                t.Kind = skVariable;
            }
            tokens.Append(t);
            i = j;
            continue;
        }
        FErrorCode = errCharacter;
        return;
    }
}

// Checks each token against the one before it, adds implied multiplications, resolves signs and
// then counts the arguments of functions with a free number of them. ToPostfix relies on this: it
// does no checks of its own.
void TMathParser::CheckAndNormalise(TStack &tokens)
{
    // The checked list is built as the walk goes: its last element is the
    // "previous" token, an implicit "*" is appended before the current one,
    // and a removed token is simply not copied.
    TStack out;
    int openings = 0;
    int closings = 0;
    const int n = tokens.Count();
    const auto isKind = [&out](std::initializer_list<std::uint8_t> kinds) {
        if (out.IsEmpty())
            return false;
        for (std::uint8_t k : kinds) {
            if (out.Peek().Kind == k)
                return true;
        }
        return false;
    };
    // Two operands side by side multiply: "2(3+4)" becomes 2*(3+4) = 14. The added "*" ranks like
    // a written one, so "1/2(4)" is (1/2)*4 = 2. A function name is not in the list, as the
    // bracket after it holds its arguments.
    const auto implicitTimes = [&] {
        if (isKind({skNumber, skCloseBracket, skVariable}))
            out.Append(OperatorToken(QStringLiteral("*")));
    };
    for (int i = 0; i < n && FErrorCode == 0; ++i) {
        TStackInfo t = tokens.Get(i);
        const bool last = i == n - 1;
        switch (t.Kind) {
        case skNumber:
        case skVariable:
            implicitTimes();
            if (isKind({skFunction}))
                FErrorCode = errFunction;
            else
                out.Append(t);
            break;
        case skFunction:
            implicitTimes();
            if (last)
                FErrorCode = errFunction;
            else
                out.Append(t);
            break;
        case skOpenBracket:
            implicitTimes();
            if (last) {
                FErrorCode = errOpening;
            } else {
                ++openings;
                out.Append(t);
            }
            break;
        case skOperator:
            if (last) {
                FErrorCode = errOperatorEnd;
            } else if (out.IsEmpty() || isKind({skOperator, skOpenBracket, skComma})) {
                // In this position no left operand exists, so the "+" is a sign without effect.
                if (t.Code == 4) // "+": dropped
                    break;
                if (t.Code == 5) {
                    // Only a sign cancels, not a subtraction. In "2---3" the first "-" is binary,
                    // the second becomes "neg" and the third removes that again, leaving 2-3 = -1.
                    if (!out.IsEmpty() && out.Peek().Code == 7 && out.Peek().Kind == skOperator) {
                        out.Pop(); // "- -" cancels
                        break;
                    }
                    t = OperatorToken(QStringLiteral("neg"));
                    out.Append(t);
                } else {
                    FErrorCode = errOperator;
                }
            } else if (isKind({skFunction})) {
                FErrorCode = errFunction;
            } else {
                out.Append(t);
            }
            break;
        case skCloseBracket:
            // An empty pair of brackets passes here; "sin()" fails later in Evaluate with
            // errFewValues.
            if (isKind({skOperator, skFunction, skComma})) {
                FErrorCode = errClosingAfter;
            } else {
                ++closings;
                // Tested at each closing bracket and not just at the end, so ")(" is caught
                // although its counts are equal.
                if (closings > openings)
                    FErrorCode = errClosing;
                else
                    out.Append(t);
            }
            break;
        case skComma:
            if (out.IsEmpty())
                FErrorCode = errCommaStart;
            else if (last)
                FErrorCode = errCommaEnd;
            else if (isKind({skOperator, skOpenBracket}))
                FErrorCode = errCommaStart;
            else if (isKind({skFunction}))
                FErrorCode = errFunction;
            else if (isKind({skComma}))
                FErrorCode = errCommaEnd;
            else
                out.Append(t);
            break;
        default:
            break;
        }
    }
    if (FErrorCode != 0)
        return;
    const int m = out.Count();
    for (int i = 0; i < m; ++i) {
        TStackInfo &f = out.Get(i);
        if (f.Kind != skFunction || OperationByCode(f.Code).ArgCount != -1)
            continue;
        // Counting starts behind the opening bracket with one argument and adds one per comma at
        // depth 1. In "max(1,min(2,3),4)" the inner comma lies at depth 2, so max gets 3 and min,
        // in its own turn, 2.
        int count = 1;
        int depth = 1;
        for (int j = i + 2; j < m && depth > 0; ++j) {
            const std::uint8_t k = out.Get(j).Kind;
            if (k == skOpenBracket)
                ++depth;
            else if (k == skCloseBracket)
                --depth;
            else if (k == skComma && depth == 1)
                ++count;
        }
        f.ArgCount = count;
    }
    if (openings > closings)
        FErrorCode = errOpening;
    else if (closings > openings)
        FErrorCode = errClosing;
    tokens = out;
}

// Operands go straight to the output while operators wait on a stack until one that binds no
// tighter arrives: "2+3*4" becomes 2 3 4 * +.
void TMathParser::ToPostfix(const TStack &tokens)
{
    TStack stack;
    const auto popTo = [&] { FPostfix.Append(stack.Pop()); };
    for (int i = 0; i < tokens.Count(); ++i) {
        const TStackInfo &t = tokens.Get(i);
        switch (t.Kind) {
        case skNumber:
        case skVariable:
            FPostfix.Append(t);
            break;
        case skOperator: {
            const int priority = OperationByCode(t.Code).Priority;
            // Equal priorities leave the stack too, which groups from the left: "8-3-2" is 3 and
            // "2^3^2" is (2^3)^2 = 64. "neg" ranks highest, so it does not push out an operator
            // still waiting for its right operand, and "-2^2" is (-2)^2 = 4.
            while (!stack.IsEmpty() && stack.Peek().Kind == skOperator
                   && OperationByCode(stack.Peek().Code).Priority >= priority)
                popTo();
            stack.Append(t);
            break;
        }
        case skFunction:
        case skOpenBracket:
            stack.Append(t);
            break;
        case skCloseBracket:
            while (!stack.IsEmpty() && stack.Peek().Kind != skOpenBracket)
                popTo();
            if (!stack.IsEmpty())
                stack.Pop();
            // The function waited below its bracket; it follows now, when its arguments are
            // already in the output.
            if (!stack.IsEmpty() && stack.Peek().Kind == skFunction)
                popTo();
            break;
        case skComma:
            // Finishes the argument before the comma but leaves the bracket for the next one:
            // "max(1+2,3)" becomes 1 2 + 3 max. A comma outside brackets just separates two
            // values, so "1,2" ends in errManyValues.
            while (!stack.IsEmpty() && stack.Peek().Kind != skOpenBracket)
                popTo();
            break;
        default:
            break;
        }
    }
    while (!stack.IsEmpty())
        popTo();
}

// Leaves the postfix list unchanged and looks variables up at this point. An exception from
// Compute passes through with FErrorCode still 0.
bool TMathParser::Evaluate()
{
    // A failed Parse thus fails again here, and the loop does not start.
    FErrorCode = FParseError;
    FValues.Clear();
    std::vector<long double> args;
    for (int i = 0; i < FPostfix.Count() && FErrorCode == 0; ++i) {
        const TStackInfo &t = FPostfix.Get(i);
        switch (t.Kind) {
        case skNumber: {
            TStackInfo v;
            v.Kind = skNumber;
            v.Value = t.Value;
            FValues.Append(v);
            break;
        }
        case skVariable: {
            TStackInfo v;
            v.Kind = skNumber;
            if (!Variables.Value(t.Name, v.Value))
                FErrorCode = errVariable;
            else
                FValues.Append(v);
            break;
        }
        case skOperator:
        case skFunction: {
            int count = OperationByCode(t.Code).ArgCount;
            if (count < 0)
                count = t.ArgCount;
            // Tested before popping, as Pop needs a filled stack.
            if (count < 0 || FValues.Count() < count) {
                FErrorCode = errFewValues;
                break;
            }
            args.assign(std::size_t(count), 0);
            // The last argument lies on top, so the list is filled from the back: for "8-3"
            // args[0] is 8 and args[1] is 3.
            for (int k = count - 1; k >= 0; --k)
                args[std::size_t(k)] = FValues.Pop().Value;
            TStackInfo v;
            v.Kind = skNumber;
            if (Compute(t.Code, args, v.Value))
                FValues.Append(v);
            break;
        }
        default:
            break; // brackets and commas
        }
    }
    if (FErrorCode == 0 && FValues.Count() > 1)
        FErrorCode = errManyValues;
    return FErrorCode == 0;
}

// Gives 0 without a value. Check the error code first: after a failure an operand may be left
// over, as in "5+1/0", where the 5 remains.
long double TMathParser::Value() const
{
    return FValues.IsEmpty() ? 0.0L : FValues.Get(0).Value;
}

// Writes the result only on success; on failure it sets FErrorCode, which ends the loop in
// Evaluate. The caller has already matched the number of arguments to the code.
bool TMathParser::Compute(std::uint8_t code, const std::vector<long double> &args, long double &result)
{
    const auto fail = [this](int error) {
        FErrorCode = error;
        return false;
    };
    const long double x = args.empty() ? 0.0L : args[0];
    const long double y = args.size() > 1 ? args[1] : 0.0L;
    std::int64_t ix = 0;
    std::int64_t iy = 0;
    // The integer operators round their operands, halves to even, and do not cut them off: "15/2
    // div 2" takes 7.5 as 8 and gives 4.
    const auto bothInts = [&] { return RoundToInt64(x, ix) && RoundToInt64(y, iy); };
    long double r = 0;
    switch (code) {
    case 1: // ^
        // pow would give NaN here; testing first yields a more exact error than the general check
        // at the end.
        if (x < 0 && y != std::trunc(y))
            return fail(errNegativeBase);
        r = std::pow(x, y);
        break;
    case 2: r = x * y; break;
    case 3:
        if (y == 0)
            return fail(errDivByZero);
        r = x / y;
        break;
    case 4: r = x + y; break;
    case 5: r = x - y; break;
    case 6:
        if (y == 0)
            return fail(errDivByZero);
        // The remainder takes the sign of the left operand: "-7%3" is -7-3*(-2) = -1.
        r = x - y * std::trunc(x / y);
        break;
    case 7: r = -x; break;
    case 8: // div
        if (!bothInts())
            return fail(errInvalidOp);
        // Unlike "/" and "%", which set a code, this one raises.
        if (iy == 0)
            throw EMathParserError(QStringLiteral("Division by zero"));
        // The quotient would be 2^63, one more than 64 bits hold, and the division itself would be
        // undefined.
        if (ix == std::numeric_limits<std::int64_t>::min() && iy == -1)
            return fail(errInvalidOp);
        r = static_cast<long double>(ix / iy);
        break;
    case 9:
    case 10:
        if (!bothInts())
            return fail(errInvalidOp);
        r = static_cast<long double>(code == 9 ? (ix & iy) : (ix | iy));
        break;
    case 11:
    case 12: {
        // Shifting a 64-bit value by a negative count or by more than 63 is undefined in C++.
        if (!bothInts() || iy < 0 || iy > 63)
            return fail(errInvalidOp);
        // Going through unsigned makes "shr" fill with zeros even for negative numbers: "-1 shr
        // 60" is 15.
        const auto u = static_cast<std::uint64_t>(ix);
        r = static_cast<long double>(static_cast<std::int64_t>(code == 11 ? u << iy : u >> iy));
        break;
    }
    case 13: r = std::cos(x); break;
    case 14: r = std::sin(x); break;
    case 15: r = std::tan(x); break;
    case 16:
        // Put as a negated comparison, so that NaN fails it as well.
        if (!(x > 0))
            return fail(errDomain);
        r = std::log10(x);
        break;
    case 17:
        if (!(x > 0))
            return fail(errDomain);
        r = std::log(x);
        break;
    case 18:
    case 19:
        if (!(x >= -1 && x <= 1))
            return fail(errDomain);
        r = code == 18 ? std::asin(x) : std::acos(x);
        break;
    case 20: r = std::atan(x); break;
    case 21: r = std::exp(x); break;
    case 22:
        if (!(x >= 0))
            return fail(errDomain);
        r = std::sqrt(x);
        break;
    case 23: r = x * x; break;
    case 24: // logn(base, value)
        // Base 1 is excluded because its logarithm is 0 and would be the divisor. logn(2,8) gives
        // 3.
        if (!(x > 0 && y > 0 && x != 1))
            return fail(errDomain);
        r = std::log(y) / std::log(x);
        break;
    case 25: r = std::trunc(x); break;
    case 26: r = x - std::trunc(x); break;
    case 27: r = std::fabs(x); break;
    case 28: r = std::ceil(x); break;
    case 29: r = std::floor(x); break;
    case 30: { // ldexp
        if (!RoundToInt64(y, iy))
            return fail(errInvalidOp);
        // Beyond +-100000 every finite x over- or underflows anyway.
        const int e = int(iy > 100000 ? 100000 : (iy < -100000 ? -100000 : iy));
        r = std::ldexp(x, e);
        break;
    }
    case 31:
        if (!(x > -1))
            return fail(errDomain);
        r = std::log1p(x);
        break;
    case 32:
    case 33:
    case 36:
        r = args.empty() ? 0.0L : args[0];
        for (std::size_t k = 1; k < args.size(); ++k) {
            if (code == 32)
                r = args[k] > r ? args[k] : r;
            else if (code == 33)
                r = args[k] < r ? args[k] : r;
            else
                r += args[k];
        }
        break;
    case 34: { // roundto
        // The second argument is a power of ten, not a number of decimals: roundto(1234,2) is
        // 1200, and roundto(10/3,-2) about 3.33. Halves go to even, so roundto(25,1) is 20.
        if (!RoundToInt64(y, iy) || iy > 4932 || iy < -4932)
            return fail(errInvalidOp);
        const long double f = std::pow(10.0L, static_cast<long double>(iy));
        r = std::nearbyint(x / f) * f;
        break;
    }
    case 35: r = x > 0 ? 1 : (x < 0 ? -1 : 0); break;
    case 37: { // bintodec
        if (!RoundToInt64(x, ix))
            return fail(errInvalidOp);
        // Must come before the loop, which would take the minus sign for a digit.
        if (ix < 0)
            throw EMathParserError(QStringLiteral("Invalid argument to bintodec"));
        // Reads the decimal digits as binary ones: for 101 the value goes 1, 2, 5.
        for (const QChar d : QString::number(ix))
            r = 2 * r + (d.unicode() - '0');
        break;
    }
    case 38:
    case 39: { // bin8, bin16
        std::string digits;
        for (const long double a : args) {
            std::int64_t ia = 0;
            if (!RoundToInt64(a, ia))
                return fail(errInvalidOp);
            if (ia < 0)
                throw EMathParserError(QStringLiteral("Invalid argument to bin%1").arg(args.size()));
            // The arguments are joined as text and read as one decimal number, which bintodec can
            // take: bin8(1,0,1,0,0,0,0,1) gives 10100001, and bintodec of that 161.
            digits += std::to_string(ia);
        }
        r = std::strtold(digits.c_str(), nullptr);
        break;
    }
    default:
        return fail(errInvalidOp);
    }
    // Catches what the branches let through, such as 0^-1 or an exp that overflows, so no infinity
    // or NaN reaches the value stack from here.
    if (!std::isfinite(r))
        return fail(errInvalidOp);
    result = r;
    return true;
}

} // namespace velmora::codetools
