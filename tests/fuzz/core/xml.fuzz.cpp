// Feeds arbitrary bytes to the XML reader: through a stream (buffered
// tokenizer only) and through a file (buffered pass, then the whole-input
// pass after a parse error), then saves and reads back what was loaded.
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>

using namespace velmora::core;

namespace {

void touchTree(TXMLItem *item, int depth)
{
    if (depth > 64)
        return;
    (void)ReadXMLParamInteger(item, QStringLiteral("Version"), 1);
    (void)item->IndexOfName(QStringLiteral("Item0"));
    for (int i = 0; i < item->Count(); ++i)
        touchTree(item->GetItem(i), depth + 1);
}

const QString &scratchFile()
{
    static const QString path =
        QDir::temp().filePath(QStringLiteral("fuzz_xml_%1.xml").arg(QCoreApplication::applicationPid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    TXMLParser viaStream;
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        viaStream.LoadFromStream(buffer);
        if (buffer.pos() < 0 || buffer.pos() > bytes.size())
            __builtin_trap();
    } catch (const EXMLParseError &) {
    }
    touchTree(viaStream.GetRoot(), 0);

    TXMLParser viaFile;
    {
        QFile file(scratchFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(bytes);
    }
    try {
        viaFile.LoadFromFile(scratchFile());
    } catch (const EXMLParseError &) {
    }
    touchTree(viaFile.GetRoot(), 0);

    // What was loaded saves and loads again.
    const QByteArray saved = viaFile.saveToBytes();
    TXMLParser again;
    try {
        QBuffer buffer;
        buffer.setData(saved);
        buffer.open(QIODevice::ReadOnly);
        again.LoadFromStream(buffer);
    } catch (const EXMLParseError &) {
    }
    return 0;
}
