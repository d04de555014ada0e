// The Pascal parser must end on any text: recover from grammar errors, raise
// at a premature end, never hang or crash.
#include "codetools/PascalLanguageEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace velmora::codetools;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    {
        TPascalSourceParserEngine engine;
        engine.Parse(text);
    }
    {
        TPascalCommentParserEngine engine;
        engine.Parse(text);
        engine.IsNoCodeLine(1, text.left(40));
    }
    {
        TPascalUsesClauseParser parser;
        parser.define(QStringLiteral("LPC1768"));
        try {
            parser.parse(text);
        } catch (const EPascalParserEnd &) {
        }
    }
    return 0;
}
