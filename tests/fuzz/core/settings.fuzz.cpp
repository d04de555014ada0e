// Feeds arbitrary bytes to every settings reader as the file it reads; none
// may raise or crash, whatever the file holds.
#include "core/settings/ApplicationSettings.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/settings/EditorSettings.h"
#include "core/settings/ToolsSettings.h"
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace velmora::core;

namespace {

// One scratch folder per process stands in for the program folder, and the input is written there
// under every settings name before a reader runs. The first put call reaches scratchDir, which
// also sets the program folder override, so the writing has to stay ahead of the loading.
const QString &scratchDir()
{
    // The static runs the lambda once, on the first call; the process id in the name keeps
    // parallel fuzzers out of each other's files.
    static const QString dir = [] {
        const QString d = QDir::temp().filePath(
            QStringLiteral("fuzz_settings_%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(d);
        velmora::platform::setProgramDirOverride(d);
        return d;
    }();
    return dir;
}

void put(const char *name, const uint8_t *data, size_t size)
{
    QFile f(QDir(scratchDir()).filePath(QLatin1String(name)));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const char *name : {"Settings.xml", "CompilerSettings.xml", "DebuggerSettings.xml", "MRU.xml",
                             "PrintSettings.xml", "EditorSettings.xml", "Tools.xml", "CodeAssist.xml"})
        put(name, data, size);
    // No try block surrounds the readers, so an exception from one of them ends the run as a
    // failure.
    TSettings settings;
    settings.LoadSettings();
    settings.LoadCompilerSettings();
    settings.LoadDebuggerSettings();
    settings.LoadRecentProjects(settings.RecentProjects);
    TPrintSettings print;
    settings.LoadPrintSettings(print);
    (void)EditorAppearance(LoadEditorSettings());
    (void)LoadTools();
    const TCodeAssistSettings assist = LoadCodeAssist();
    // Sends each loaded value through the comma-text writer and back, only to exercise both on odd
    // characters; the result is not compared.
    for (const TAutoCompleteItem &item : assist.AutoComplete)
        (void)CommaTextToList(ListToCommaText(item.Value));
    return 0;
}
