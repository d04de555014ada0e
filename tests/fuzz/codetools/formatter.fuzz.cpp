// The source formatter must end on any text: a formatted result or a failed
// format, never a crash or a hang; a successful result formats again.
#include "codetools/formatter/FormatterEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace velmora::codetools;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    TPascalFormatter formatter;
    formatter.Clear();
    formatter.LoadText(text);
    if (formatter.Format()) {
        const QString once = formatter.GetText();
        formatter.Clear();
        formatter.LoadText(once);
        formatter.Format();
        formatter.GetText();
    }
    return 0;
}
