// Feeds arbitrary bytes to the device definition readers. With a first byte
// of 0 the rest is a definition file in a scratch McuDefs folder, read through
// every function that takes a device name; otherwise the bytes are component
// text read straight into a definition, whose register declarations are then
// walked for its own device and for another one. Every failure must be one of
// the program's errors.
#include "toolchain/devices/DeviceDefinitionUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include "core/base/Exceptions.h"
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

const QString &scratchTree()
{
    static const QString path = [] {
        const QString dir = QDir::temp().filePath(
            QStringLiteral("fuzz_devicedef_%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(dir + QStringLiteral("/McuDefs"));
        platform::setProgramDirOverride(dir);
        std::atexit([] { QDir(scratchTree()).removeRecursively(); });
        return dir;
    }();
    return path;
}

void readByName()
{
    const QString device = QStringLiteral("FUZZ1");
    QString romStart, romSize, ramStart, ramSize;
    try {
        GetDeviceMemoryMap(device, romStart, romSize, ramStart, ramSize);
    } catch (const core::EVelmoraException &) {
    }
    try {
        (void)HasDeviceDatasheet(device);
        (void)HasDeviceUserManual(device);
        (void)GetDeviceCompilerDirectives(device);
        const TDeviceDefinition def = LoadDeviceDefinition(device);
        (void)ReadRegisterDeclarations(def.RegisterDefinition, device);
    } catch (const core::EVelmoraException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    const qint64 length = qint64(size) - 1;
    if (data[0] == 0) {
        const QString path = scratchTree() + QStringLiteral("/McuDefs/FUZZ1.def");
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            f.write(bytes, length);
        }
        readByName();
        QFile::remove(path);
        return 0;
    }
    TDeviceDefinition def;
    try {
        def.LoadFromText(QString::fromLatin1(bytes, int(length)));
    } catch (const core::EVelmoraException &) {
    }
    (void)ReadRegisterDeclarations(def.RegisterDefinition, def.DeviceName);
    (void)ReadRegisterDeclarations(def.RegisterDefinition, QStringLiteral("LPC1768"));
    return 0;
}
