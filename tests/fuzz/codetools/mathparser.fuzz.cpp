// The expression evaluator takes formulas from library descriptions: any text
// must end in a code, a finite value or EMathParserError, never undefined
// behaviour, a hang or a crash.
#include "codetools/libraries/MathParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace velmora::codetools;
    if (size > 4096)
        return 0;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    TMathParser parser;
    parser.Variables.Names << QStringLiteral("pclk") << QStringLiteral("x");
    parser.Variables.Values = {72000000.0L, -0.5L};
    parser.Parse(text);
    const int parseError = parser.ErrorCode();
    try {
        const bool ok = parser.Evaluate();
        if (ok != (parser.ErrorCode() == 0) || (parseError != 0 && parser.ErrorCode() != parseError))
            __builtin_trap();
        if (ok && !std::isfinite(parser.Value()))
            __builtin_trap();
    } catch (const EMathParserError &) {
    }
    return 0;
}
