// Feeds arbitrary text to the component text reader, then binds the tree to
// a binder that takes a few typed properties, a sub-object, a collection and
// child objects.
#include "core/data/ComponentText.h"
#include "core/data/TovalekUtils.h"

#include <cstddef>
#include <cstdint>

using namespace velmora::core;

// Each input byte becomes one Latin-1 character, and a single LoadComponentFromText call then
// drives the whole binder. The root, the collection's items and the child binders write into the
// same few locals, whose values are not checked afterwards, so a run fails only by crashing,
// hanging or raising something other than EVelmoraException.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    QString s;
    qint32 i = 0;
    bool b = false;
    double d = 0;
    int e = 0;
    QStringList list;
    QString sub;
    TPropertyBinder memoryMap;
    memoryMap.bind(QStringLiteral("ROMStart"), sub);
    std::vector<std::unique_ptr<TPropertyBinder>> children;
    TPropertyBinder binder;
    binder.bind(QStringLiteral("Name"), s)
        .bind(QStringLiteral("Size"), i)
        .bind(QStringLiteral("Flag"), b)
        .bind(QStringLiteral("Ratio"), d)
        .bindEnum(QStringLiteral("Kind"), e, {QStringLiteral("etA"), QStringLiteral("etB")})
        .bind(QStringLiteral("Lines"), list)
        .bind(QStringLiteral("Data"), [](const TComponentValue &v) { (void)v.toBinary(); })
        .bindObject(QStringLiteral("MemoryMap"), memoryMap)
        .bindCollection(QStringLiteral("Items"), [&](TPropertyBinder &item) {
            item.bind(QStringLiteral("Name"), s).bind(QStringLiteral("Size"), i);
        })
        .onChild([&](const QString &, const QString &) -> IComponentBinder * {
            // The test comes before the insertion, so at size 1000 one more binder is still made;
            // from 1001 on the callback returns null, which bounds the memory one input can take
            // here.
            if (children.size() > 1000)
                return nullptr;
            children.push_back(std::make_unique<TPropertyBinder>());
            children.back()->bind(QStringLiteral("Caption"), s);
            // The raw pointer stays valid when the vector grows, because only the unique_ptr moves
            // and not the binder it owns.
            return children.back().get();
        });
    try {
        LoadComponentFromText(text, binder);
    } catch (const EVelmoraException &) {
    }
    return 0;
}
