// Feeds arbitrary bytes to the configuration file reader of the start-up
// configuration and runs everything that works on the values read: the
// computed clocks, the row comments, the peripheral clock look-up, the
// start-up statements, the link mode and the linker script lines.
#include "core/base/Exceptions.h"
#include "core/xml/XMLParser.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

void exercise(const QByteArray &bytes, const char *device)
{
    core::TXMLParser document;
    try {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        document.LoadFromStream(buffer);
    } catch (const core::EVelmoraException &) {
        return;
    }
    TARMPlatform platform;
    platform.SelectDevice(QString::fromLatin1(device));
    TDeviceStartupProperties &p = platform.Properties();
    p.LoadFromXML(document.root());
    for (TFields *page : p.configurationPages()) {
        for (TField *field : page->Fields)
            field->EditValue = field->Value;
    }
    try {
        p.ComputeInfo(p);
    } catch (const core::EVelmoraException &) {
    }
    for (TField *field : p.PeripheralClockPage.Fields) {
        try {
            (void)field->CommentProvider(p, *field);
        } catch (const core::EVelmoraException &) {
        }
    }
    try {
        (void)p.GetPeripheralClock(QStringLiteral("UART0"), p);
        (void)p.GenerateStartupCode(p);
    } catch (const core::EVelmoraException &) {
    }
    (void)platform.GetLinkMode();
    auto memory = [&](const char *name) {
        const TField *f = TDeviceStartupProperties::FindField(p.MemoryPage, QLatin1String(name));
        return f ? f->Value : QString();
    };
    try {
        (void)LinkerScriptLines(memory("IROM0_START"), memory("IROM0_SIZE"), memory("IRAM0_START"),
                                memory("IRAM0_SIZE"));
    } catch (const core::EVelmoraException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    exercise(bytes, "LPC1768");
    exercise(bytes, "LPC1788");
    return 0;
}
