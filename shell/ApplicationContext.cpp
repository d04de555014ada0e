#include "shell/ApplicationContext.h"

#include "core/ApplicationSettings.h"
#include "core/ProjectDefinitionUnit.h"
#include "core/EmbeddedLibraryUtils.h"
#include "core/TovalekIDEThemes.h"
#include "shell/DocumentManagerUnit.h"
#include "toolchain/BreakpointStore.h"
#include "toolchain/ARMPlatformManagement.h"
#include "toolchain/DeviceDefinitionUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace velmora::shell {

namespace {

// The group's save question asks for a file name with the desktop's dialog.
bool askGroupFileName(const QString &filter, const QString &defaultExt, const QString &initialFileName,
                      QString &chosen)
{
    QFileDialog dialog(QApplication::activeWindow(), QString(), QFileInfo(initialFileName).absolutePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The stored filter reads "Caption (*.ext)|*.ext|...".
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts.at(i));
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultExt);
    dialog.selectFile(QFileInfo(initialFileName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first();
    return true;
}

} // namespace

TApplicationContext::TApplicationContext()
{
    // Subsystem 1: theme, settings object, project group.
    m_theme = std::make_unique<core::TTovalekTheme>();
    core::setIDETheme(m_theme.get());
    m_settings = std::make_unique<core::TSettings>();
    core::setIDESettings(m_settings.get());
    m_projectGroup = std::make_unique<core::TIDEProjectGroup>();
    core::setProjectGroup(m_projectGroup.get());
    core::setProjectGroupSaveDialog(askGroupFileName);

    // Subsystem 2: the open documents.
    m_documentManager = std::make_unique<TDocumentManager>();
    setDocumentManager(m_documentManager.get());

    // Subsystem 3: projects get their start-up configuration and the compiler
    // defines of their device.
    toolchain::RegisterARMPlatform();
    core::setDeviceLibraryHook([](const QString &device, const QString &unitName) {
        try {
            return core::IsDeviceLibrary(device, unitName);
        } catch (const core::EVelmoraException &) {
            return false;
        }
    });
    core::setDeviceCompilerDirectivesHook([](const QString &device) {
        try {
            return toolchain::GetDeviceCompilerDirectives(device);
        } catch (const core::EVelmoraException &) {
            return QString();
        }
    });
    // The user's breakpoints, kept for the debugger.
    m_breakpointStore = std::make_unique<toolchain::TBreakpointStore>();
    toolchain::setBreakpointStore(m_breakpointStore.get());
}

TApplicationContext::~TApplicationContext()
{
    // The documents go first: their editors hand their breakpoints back.
    setDocumentManager(nullptr);
    m_documentManager.reset();
    toolchain::setBreakpointStore(nullptr);
    m_breakpointStore.reset();
    core::setDeviceCompilerDirectivesHook({});
    core::setDeviceLibraryHook({});
    core::setProjectGroupSaveDialog(nullptr);
    core::setProjectGroup(nullptr);
    core::setCurrentProject(nullptr);
    m_projectGroup.reset();
    core::setIDESettings(nullptr);
    m_settings.reset();
    core::setIDETheme(nullptr);
    m_theme.reset();
}

} // namespace velmora::shell
