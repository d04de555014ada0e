// Feeds arbitrary bytes to the zlib readers (as text and as bytes), and
// checks that a stream made from the input inflates back to it.
#include "core/data/TovalekUtils.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora::core;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    try {
        QBuffer source;
        source.setData(input);
        source.open(QIODevice::ReadOnly);
        (void)DecompressStreamToText(source);
    } catch (const EVelmoraException &) {
    }
    try {
        (void)DecompressBytes(input);
    } catch (const EVelmoraException &) {
    }
    if (DecompressBytes(qCompress(input).mid(4)) != input)
        std::abort();
    return 0;
}
