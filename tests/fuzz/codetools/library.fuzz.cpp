// Feeds arbitrary bytes to the library readers. With a first byte of 0 the
// rest is the library index Libs/libinfos.dat of a scratch program folder,
// asked every index and catalog question; with 1 it is a function editor's
// INI text, loaded, recalculated and turned into a call; otherwise the bytes
// are a library description's component text, its tree path split as the
// library tree splits it. Every failure must be one of the program's errors.
#include "codetools/libraries/LibraryFunctionEditor.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/library/EmbeddedLibraryUnit.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/base/Exceptions.h"
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;
using namespace velmora::core;

namespace {

const QString &scratchTree()
{
    static const QString path = [] {
        const QString dir = QDir::temp().filePath(
            QStringLiteral("fuzz_library_%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(dir + QStringLiteral("/Libs"));
        platform::setProgramDirOverride(dir);
        std::atexit([] { QDir(scratchTree()).removeRecursively(); });
        return dir;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const char *bytes = reinterpret_cast<const char *>(data) + 1;
    const qint64 length = qint64(size) - 1;
    if (data[0] == 0) {
        const QString path = scratchTree() + QStringLiteral("/Libs/libinfos.dat");
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            f.write(bytes, length);
        }
        for (const QString &id : {QStringLiteral("GPIO"), QStringLiteral("../x"), QString()}) {
            try {
                (void)GetLibraryFileName(id);
                (void)GetLibraryFolder(id);
                (void)IsDeviceLibrary(QStringLiteral("LPC1768"), id);
                (void)GetDeviceLibraries(QStringLiteral("LPC1768"));
                (void)ResolveLibraryFile(id, 0);
                for (const qint32 missing : {0, 10})
                    (void)DeviceLibraryFiles(QStringLiteral("LPC1768"), missing);
            } catch (const EVelmoraException &) {
            }
        }
        QFile::remove(path);
        return 0;
    }
    if (data[0] == 1) {
        codetools::TFunctionEditorModel editor;
        editor.PCLK = QStringLiteral("12000000");
        editor.DeviceName = QStringLiteral("LPC1768");
        editor.CompilerDirectives = QStringLiteral("LPC17XX,CORTEXM3");
        editor.Load(QString::fromLatin1(bytes, int(length)));
        editor.Recalculate();
        (void)editor.GetResult();
        return 0;
    }
    TEmbeddedLibrary library;
    try {
        library.LoadFromText(QString::fromLatin1(bytes, int(length)));
    } catch (const EVelmoraException &) {
    }
    (void)CommaTextToList(library.TreeRoot, QLatin1Char('\\'));
    for (const TTargetItem &t : library.Targets)
        (void)library.FindTargetElements(t.Name);
    return 0;
}
