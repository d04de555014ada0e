#pragma once

// The expression evaluator of the library function editor's calculated
// fields: infix text -> tokens -> checked and normalised tokens -> postfix
// list -> long double value, over a fixed table of 39 operators and functions.
//
// Errors are numeric codes (ErrorCode(), 0 = none); ErrorText() says what
// a code means. Results kept
// on purpose: every binary operator associates to the left (2^3^2 is 64),
// "neg" binds tighter than "^" (-2^2 is 4), and "div", "and", "or", "shl",
// "shr" are as low as "+" and "-" (2+10 div 2 is 6).
//
// Three run-time failures raise EMathParserError out of Evaluate instead of a
// code: "div" by 0, and a negative value given to "bintodec", "bin8" or
// "bin16". Integer operations work on 64-bit integers: an operand that does
// not fit, a result that overflows, or a shift count outside 0..63 gives code
// 100, as does any result that is not a finite number. Nothing recurses.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace velmora::codetools {

class EMathParserError : public std::runtime_error {
public:
    explicit EMathParserError(const QString &message)
        : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

struct TOperationInfo {
    std::uint8_t Priority = 0; // 0 for functions
    std::int32_t ArgCount = 0; // -1: any number
    QString Name;              // lower case
    std::uint8_t Code = 0;
};

enum : std::uint8_t {
    skNumber = 1,
    skOperator = 2,
    skFunction = 3,
    skOpenBracket = 4,
    skCloseBracket = 5,
    skComma = 6,
    skVariable = 7,
};

struct TStackInfo {
    long double Value = 0;
    std::uint8_t Code = 0;
    std::uint8_t Kind = 0;
    QString Name;
    std::int32_t ArgCount = 0; // counted arguments of an any-count function
};

class TStack {
public:
    int Count() const { return int(FItems.size()); }
    const TStackInfo &Get(int index) const { return FItems.at(std::size_t(index)); }
    TStackInfo &Get(int index) { return FItems.at(std::size_t(index)); }
    void Append(const TStackInfo &item) { FItems.push_back(item); }
    void Insert(int index, const TStackInfo &item);
    void Delete(int index);
    TStackInfo Pop();
    const TStackInfo &Peek() const { return FItems.back(); }
    void Clear() { FItems.clear(); }
    bool IsEmpty() const { return FItems.empty(); }

private:
    std::vector<TStackInfo> FItems;
};

// Parallel lists of lower-case names and values.
class TVariables {
public:
    QStringList Names;
    std::vector<long double> Values;
    int Count() const { return int(Names.size()); }
    int IndexOf(const QString &name) const;
    bool Value(const QString &name, long double &value) const;
};

class TMathParser {
public:
    TMathParser();

    void Parse(const QString &expression);
    bool Evaluate();
    long double Value() const;
    int ErrorCode() const { return FErrorCode; }
    int ParseError() const { return FParseError; }
    const QString &Expression() const { return FExpression; }
    const TStack &Postfix() const { return FPostfix; }

    // What an error code means, for a caller that shows it; the code itself
    // in the text when it is none of the evaluator's.
    static QString ErrorText(int code);

    int OperationIndex(const QString &name) const;
    TOperationInfo FindOperation(const QString &name) const;
    static constexpr int OperationCount = 40;
    const TOperationInfo &Operation(int index) const { return FOperations.at(std::size_t(index)); }

    TVariables Variables;

private:
    void Tokenise(TStack &tokens);
    void CheckAndNormalise(TStack &tokens);
    void ToPostfix(const TStack &tokens);
    const TOperationInfo &OperationByCode(std::uint8_t code) const;
    TStackInfo OperatorToken(const QString &name) const;
    bool Compute(std::uint8_t code, const std::vector<long double> &args, long double &result);

    QString FExpression;
    int FParseError = 0;
    int FErrorCode = 0;
    TStack FPostfix;
    TStack FValues;
    std::vector<TOperationInfo> FOperations;
};

} // namespace velmora::codetools
