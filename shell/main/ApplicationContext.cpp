#include "shell/main/ApplicationContext.h"

#include "codetools/completion/PascalCodeCompletion.h"
#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/theme/TovalekIDEThemes.h"
#include "shell/codetools/CodeCompletionAdaptor.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/plugins/PluginManager.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "toolchain/debug/DebugSession.h"
#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "shell/debugger/DebugSessionAdapter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace velmora::shell {

namespace {

// The group's save question asks for a file name with the desktop's dialog.
bool askGroupFileName(const QString &filter, const QString &defaultExt, const QString &initialFileName,
                      QString &chosen)
{
    // A group not saved yet has a name without a folder: it goes beside
    // the projects.
    const QFileInfo initial(initialFileName);
    QFileDialog dialog(QApplication::activeWindow(), QString(),
                       initial.isAbsolute() ? initial.absolutePath() : core::FileDialogFolder());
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
    m_theme = std::make_unique<core::TTovalekTheme>();
    m_settings = std::make_unique<core::TSettings>();
    m_projectGroup = std::make_unique<core::TIDEProjectGroup>();
    m_breakpointStore = std::make_unique<toolchain::TBreakpointStore>();
    m_documentManager = std::make_unique<TDocumentManager>();
    m_debugger = std::make_unique<toolchain::TIDEDebugger>();
    m_debugSession = std::make_unique<TDebugSessionAdapter>(m_debugger.get());
    m_codeCompletion = std::make_unique<codetools::TCodeCompletionEngine>();
    m_pluginManager = std::make_unique<TPluginManager>();
    m_parts.Theme = m_theme.get();
    m_parts.Settings = m_settings.get();
    m_parts.ProjectGroup = m_projectGroup.get();
    m_parts.ProjectGroupSaveDialog = askGroupFileName;
    m_parts.ARMPlatform = true;
    m_parts.Breakpoints = m_breakpointStore.get();
    m_parts.Documents = m_documentManager.get();
    m_parts.BuildHooks = true;
    m_parts.Debugger = m_debugger.get();
    m_parts.DebugSession = m_debugSession.get();
    m_parts.CodeCompletion = m_codeCompletion.get();
    m_parts.Plugins = m_pluginManager.get();
    start();
}

TApplicationContext::TApplicationContext(const TParts &parts) : m_parts(parts)
{
    start();
}

TApplicationContext::~TApplicationContext()
{
    stop();
}

void TApplicationContext::start()
{
    const TParts &p = m_parts;
    // 1. Theme, 2. settings object, 3. project group.
    if (p.Theme)
        core::setIDETheme(p.Theme);
    if (p.Settings)
        core::setIDESettings(p.Settings);
    if (p.ProjectGroup)
        core::setProjectGroup(p.ProjectGroup);
    if (p.ProjectGroupSaveDialog)
        core::setProjectGroupSaveDialog(p.ProjectGroupSaveDialog);

    // 4. Projects get their start-up configuration and the compiler defines
    // of their device.
    if (p.ARMPlatform) {
        core::setProjectPlatformFactory(toolchain::CreateARMPlatform);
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
    }

    // 5. The user's breakpoints, kept for the debugger.
    if (p.Breakpoints)
        toolchain::setBreakpointStore(p.Breakpoints);

    // 6. The open documents, and what reaches them: the project group
    // (reopening files), the Messages list (jumping to a message's line)
    // and the devices' data-sheet links.
    if (p.Documents) {
        setDocumentManager(p.Documents);
        core::setProjectDocuments(p.Documents);
        toolchain::setSourceNavigator(p.Documents);
        QPointer<TDocumentManager> documents(p.Documents);
        toolchain::SetWebPageOpener([documents](const QString &address) {
            if (documents)
                documents->OpenWebPage(address);
        });
    }

    // 7. A build closes the generated source it is about to rewrite.
    if (p.BuildHooks) {
        toolchain::TBuildHooks hooks;
        hooks.closeSourceDocument = [](int sourceKind) {
            TDocumentManager *documents = DocumentManager();
            if (!documents)
                return;
            for (int i = 0; i < documents->DocumentCount(); ++i) {
                TDocument *document = documents->GetDocument(i);
                if (document->DocumentClass() == dcSourceEditor && document->SourceKind() == sourceKind) {
                    document->Close();
                    return;
                }
            }
        };
        // The project manager's version node shows the build number the
        // build has just counted up.
        hooks.refreshProjectVersion = [](core::TIDEProject *project) {
            if (core::TProjectManagerForm *pm = core::MadeProjectManagerForm())
                pm->UpdateVersionNode(project);
        };
        // A simulator build reloads the debugger's scripts.
        hooks.clearSimScripts = [] {
            if (toolchain::TIDEDebugger *d = toolchain::IDEDebugger())
                d->SimScripts().Clear();
        };
        hooks.loadSimFile = [](const QString &device, const QString &fileName) {
            if (toolchain::TIDEDebugger *d = toolchain::IDEDebugger()) {
                const QString error = d->SimScripts().LoadSimFile(device, fileName);
                if (!error.isEmpty())
                    toolchain::AddDebuggerMessage(error);
            }
        };
        toolchain::setBuildHooks(hooks);
    }

    // 8. The debugger follows the breakpoint store.
    if (p.Debugger) {
        toolchain::setIDEDebugger(p.Debugger);
        p.Debugger->setBreakpointStore(toolchain::BreakpointStore());
    }

    // 9. The debug session, for the editors' value hints.
    if (p.DebugSession)
        toolchain::setDebugSession(p.DebugSession);

    // 10. Code completion in the editors.
    if (p.CodeCompletion) {
        codetools::setCodeCompletionEngine(p.CodeCompletion);
        if (p.Documents)
            AttachCodeCompletion(p.Documents);
    }

    // 11. The plug-in manager.
    if (p.Plugins)
        setPluginManager(p.Plugins);
}

void TApplicationContext::stop()
{
    const TParts &p = m_parts;
    // 11. The plug-ins go first, while every service they use is there.
    if (p.Plugins) {
        p.Plugins->UnloadPlugins();
        setPluginManager(nullptr);
    }
    m_pluginManager.reset();
    // 10.
    if (p.CodeCompletion)
        codetools::setCodeCompletionEngine(nullptr);
    m_codeCompletion.reset();
    // 9.
    if (p.DebugSession)
        toolchain::setDebugSession(nullptr);
    m_debugSession.reset();
    // 8. A session still running ends here.
    if (p.Debugger) {
        if (p.Debugger->Running())
            p.Debugger->StopSession();
        p.Debugger->setBreakpointStore(nullptr);
        toolchain::setIDEDebugger(nullptr);
    }
    m_debugger.reset();
    // 7.
    if (p.BuildHooks)
        toolchain::setBuildHooks({});
    // 6. The documents go while the store is there: their editors hand
    // their breakpoints back.
    if (p.Documents) {
        toolchain::SetWebPageOpener({});
        toolchain::setSourceNavigator(nullptr);
        core::setProjectDocuments(nullptr);
        setDocumentManager(nullptr);
    }
    m_documentManager.reset();
    // 5.
    if (p.Breakpoints)
        toolchain::setBreakpointStore(nullptr);
    m_breakpointStore.reset();
    // 4.
    if (p.ARMPlatform) {
        core::setDeviceCompilerDirectivesHook({});
        core::setDeviceLibraryHook({});
        core::setProjectPlatformFactory({});
    }
    // 3, 2, 1.
    if (p.ProjectGroupSaveDialog)
        core::setProjectGroupSaveDialog(nullptr);
    if (p.ProjectGroup) {
        core::setCurrentProject(nullptr);
        core::setProjectGroup(nullptr);
    }
    m_projectGroup.reset();
    if (p.Settings)
        core::setIDESettings(nullptr);
    m_settings.reset();
    if (p.Theme)
        core::setIDETheme(nullptr);
    m_theme.reset();
}

} // namespace velmora::shell
