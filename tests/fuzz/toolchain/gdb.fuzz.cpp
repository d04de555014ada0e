// Whatever gdb (or a program writing through it) prints must give records,
// never a crash or a hang; and the records must not depend on where the
// reads cut the output.
#include "toolchain/debug/GdbOutputParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using velmora::toolchain::TGdbOutputParser;
using velmora::toolchain::TGdbRecord;

namespace {

bool same(const TGdbRecord &a, const TGdbRecord &b)
{
    return a.kind == b.kind && a.text == b.text && a.number == b.number && a.location == b.location
           && a.locations == b.locations && a.file == b.file && a.line == b.line && a.offset == b.offset
           && a.address == b.address && a.name == b.name && a.value == b.value && a.integer == b.integer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // Lines a session's log messages print are known by their texts.
    const QHash<QString, int> printed = {{QStringLiteral("say \"hi\""), 4}, {QStringLiteral("1: x = 2"), 5}};
    TGdbOutputParser whole;
    whole.setPrintedTexts(printed);
    QList<TGdbRecord> a = whole.feed(bytes);
    a += whole.flush();

    // The same bytes in reads of 1 to 16 bytes, the lengths taken from the input.
    TGdbOutputParser cut;
    cut.setPrintedTexts(printed);
    QList<TGdbRecord> b;
    int at = 0, k = 0;
    while (at < bytes.size()) {
        const int n = 1 + (size ? data[k++ % size] % 16 : 0);
        b += cut.feed(bytes.mid(at, n));
        at += n;
    }
    b += cut.flush();
    if (a.size() != b.size())
        std::abort();
    for (int i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i]))
            std::abort();
    return 0;
}
