// Feeds arbitrary bytes to the rich-text reader of the text viewer.
#include "core/viewers/RichTextReader.h"

#include <cstddef>
#include <cstdint>

using namespace velmora::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    (void)IsRichText(bytes);
    const TRichTextDocument doc = ReadRichText(bytes);
    (void)doc.PlainText();
    return 0;
}
