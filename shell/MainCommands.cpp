/*
 * Connects the main window's actions to opening, building and debugging, and gives each a rule
 * that tells when it is enabled. Actions the form does not have are skipped. The build commands
 * and the debug start share buildCurrentProject(), where g_building keeps two builds from
 * overlapping. The form is the context of the connections, so they end with it.
 */
#include "shell/MainCommands.h"

#include "core/ApplicationSettings.h"
#include "core/ProjectDefinitionUnit.h"
#include "shell/DocumentManagerUnit.h"
#include "shell/MainUnit.h"
#include "toolchain/CompilerWindowUnit.h"
#include "toolchain/ARMPlatformManagement.h"
#include "toolchain/ui/CompilerWindowForm.h"
#include "toolchain/ui/DeviceStartupConfigurationUnit.h"
#include "shell/DebugSessionAdapter.h"
#include "shell/Velmorix.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "core/Prompter.h"
#include <QLabel>

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace velmora::shell {

namespace {

const char kOpenFilter[] = "Tovalek Pascal Source file (*.tps)|*.tps|Include file (*.inc)|*.inc|"
                           "Velmora Project (*.kvproj)|*.kvproj|Velmora Project Group (*.kvprojgrp)|*.kvprojgrp";
const char kOpenProjectFilter[] =
    "Velmora Project (*.kvproj)|*.kvproj|Velmora Project Group (*.kvprojgrp)|*.kvprojgrp";

// An open-file dialog from a stored filter "Caption (*.ext)|*.ext|...".
QString askOpenFileName(QWidget *parent, const QString &filter, const QString &defaultExt, const QString &folder)
{
    QFileDialog dialog(parent, QString(), folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    QStringList filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Only the captions go to Qt, which reads the pattern from their parentheses.
    // kOpenProjectFilter splits into four parts, and parts 0 and 2 become the two filters.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        filters.append(parts.at(i));
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(defaultExt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// Extensions are compared as written: "Unit1.TPS" is no source file.
void openByExtension(TMainForm *form, const QString &fileName, bool sourcesToo)
{
    // A project or group is opened only after the present one has closed; if the user cancels a
    // save question, it stays and the chosen file is not opened. ".kvprojgrp" does not end in
    // ".kvproj", so the order of these two tests does not matter.
    if (fileName.endsWith(QLatin1String(".kvproj"))) {
        if (form->CloseEmbeddedProjects())
            form->OpenEmbeddedProjects(false, fileName);
    } else if (fileName.endsWith(QLatin1String(".kvprojgrp"))) {
        if (form->CloseEmbeddedProjects())
            form->OpenEmbeddedProjectGroup(fileName);
    } else if (sourcesToo && fileName.endsWith(QLatin1String(".tps"))) {
        if (TDocumentManager *dm = DocumentManager())
            dm->OpenSource(fileName);
    } else if (sourcesToo && fileName.endsWith(QLatin1String(".inc"))) {
        if (TDocumentManager *dm = DocumentManager())
            dm->OpenIncludeFile(fileName);
    }
}

QString activeSourceFolder()
{
    // An empty result leaves the starting folder to the dialog.
    TDocumentManager *dm = DocumentManager();
    TDocument *doc = dm ? dm->ActiveDocument() : nullptr;
    if (doc && doc->DocumentClass() == 1 && !doc->FileName.isEmpty())
        return QFileInfo(doc->FileName).absolutePath();
    return QString();
}

// True while a build runs: a second one would collide with its unpacked units.
bool g_building = false;

void saveAll()
{
    if (TDocumentManager *dm = DocumentManager())
        dm->SaveAll();
    if (core::TIDEProjectGroup *group = core::ProjectGroup())
        group->SaveAll();
}

// False means that the build failed or that none was started, because another is running or there
// is no current project. The debug command relies on this to start a session only after a good
// build.
bool buildCurrentProject(TMainForm *form, int mode)
{
    if (g_building || !core::CurrentProject())
        return false;
    const core::TSettings *settings = core::IDESettings();
    // Saving comes before the compiler window is created, so the build starts with the editors'
    // changes already written.
    if (settings && settings->SaveBeforeCompile)
        saveAll();
    g_building = true;
    // The form is the parent, so it also frees a window that is never shown or closed. Otherwise
    // the window deletes itself on closing, which lets the user read the result after this
    // function has returned.
    auto *window = new toolchain::ui::TCompilerWindowForm(core::CurrentProject(), form);
    window->setAttribute(Qt::WA_DeleteOnClose);
    toolchain::ui::setCompilerWindowForm(window);
    if (!settings || settings->ShowCompilerWindow)
        window->show();
    bool ok = false;
    // The flag must fall on an exception too, or every later build would be refused. The exception
    // itself travels on to the caller.
    try {
        ok = window->BuildProject(mode);
    } catch (...) {
        g_building = false;
        throw;
    }
    g_building = false;
    return ok;
}

} // namespace

void InstallOpenCommands(TMainForm *form)
{
    if (QAction *open = form->action(QStringLiteral("OpenProjectButton"))) {
        QObject::connect(open, &QAction::triggered, form, [form] {
            const QString file = askOpenFileName(form, QLatin1String(kOpenFilter), QStringLiteral("tps"),
                                                 activeSourceFolder());
            if (!file.isEmpty())
                openByExtension(form, file, true);
        });
        form->ActionUpdater()->setEnabledRule(open, [form] { return !form->ProjectOperationRunning(); });
    }
    if (QAction *open = form->action(QStringLiteral("OpenDocumentsButton"))) {
        QObject::connect(open, &QAction::triggered, form, [form] {
            const QString file = askOpenFileName(form, QLatin1String(kOpenProjectFilter),
                                                 QStringLiteral("kvproj"), QString());
            if (!file.isEmpty())
                openByExtension(form, file, false);
        });
        form->ActionUpdater()->setEnabledRule(open, [form] { return !form->ProjectOperationRunning(); });
    }
}

void InstallBuildCommands(TMainForm *form)
{
    // Copied into each rule below, since the rules outlive this function; it therefore holds the
    // form pointer by value.
    auto hasProject = [form] {
        return core::CurrentProject() != nullptr && !g_building && !form->ProjectOperationRunning();
    };
    // The three actions run the same release build.
    for (const char *name : {"CompileAction", "CompileProjectAction", "BuildAction"}) {
        QAction *action = form->action(QLatin1String(name));
        if (!action)
            continue;
        QObject::connect(action, &QAction::triggered, form, [form] { buildCurrentProject(form, toolchain::bmRelease); });
        form->ActionUpdater()->setEnabledRule(action, hasProject);
    }
    // "Startup Config": the start-up configuration window of the current project.
    if (QAction *config = form->action(QStringLiteral("ShowProjectConfigAction"))) {
        QObject::connect(config, &QAction::triggered, form, [form] {
            if (toolchain::TARMPlatform *platform = toolchain::TARMPlatform::of(core::CurrentProject()))
                toolchain::ui::ShowConfiguration(*platform, form);
        });
        // hasProject() is asked first, so the platform is looked up only when there is a current
        // project.
        form->ActionUpdater()->setEnabledRule(config, [hasProject] {
            return hasProject() && toolchain::TARMPlatform::of(core::CurrentProject()) != nullptr;
        });
    }
}

void InstallDebugCommands(TMainForm *form)
{
    // Without a debugger the actions get neither a handler nor a rule from here.
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    if (!debugger)
        return;
    // The hardware back end of the settings; the label names the active one.
    if (const core::TSettings *settings = core::IDESettings())
        debugger->SelectDebugger(settings->DebuggerSettings.SolutionName);
    QObject::connect(debugger, &toolchain::TIDEDebugger::activeDebuggerChanged, form, [form](const QString &name) {
        if (QLabel *label = form->DebuggerNameLabel())
            label->setText(name);
    });
    auto inSession = [debugger] { return debugger->Running(); };
    // F8: on the selected hardware back end, else on the simulator; during
    // a session it steps over.
    if (QAction *start = form->action(QStringLiteral("StartDebuggingSessionAction"))) {
        QObject::connect(start, &QAction::triggered, form, [form, debugger] {
            // The settings are read at each click, so a change to HardDebugPriority takes effect
            // at once.
            const core::TSettings *settings = core::IDESettings();
            if (!settings || !settings->DebuggerSettings.HardDebugPriority) {
                core::inform(ApplicationTitle, QStringLiteral("Simulator not available for this target."));
                return;
            }
            if (debugger->Running()) {
                debugger->SendCommand(QStringLiteral("next"));
                return;
            }
            // Read once before the build, so that the build mode and the kind of session started
            // afterwards agree.
            const bool hardware = debugger->SelectedDebugger() != nullptr;
            if (!buildCurrentProject(form, hardware ? toolchain::bmHardwareDebug : toolchain::bmSimulatorDebug))
                return;
            if (form->RibbonBar())
                form->RibbonBar()->setCurrentIndex(2); // the Run page
            if (hardware)
                debugger->StartHardwareDebug();
            else
                debugger->StartSimulator();
        });
        // Needs only a project, not a session, because the same action both starts a session and
        // steps within it.
        form->ActionUpdater()->setEnabledRule(start, [] { return core::CurrentProject() != nullptr; });
    }
    if (QAction *stop = form->action(QStringLiteral("StopDebugAction"))) {
        QObject::connect(stop, &QAction::triggered, form, [form, debugger] {
            if (debugger->Running()) {
                debugger->StopSession();
                if (QLabel *label = form->DebuggerNameLabel())
                    label->setText(QStringLiteral("none"));
            }
            // Runs even when no session is active, so a mark left in an editor goes away as well.
            TDebugSessionAdapter::ClearExecutionLines();
        });
        form->ActionUpdater()->setEnabledRule(stop, inSession);
    }
    // Pairs each step action with the command text sent to the debugger. StepDebugAction sends the
    // same "next" as F8 does during a session.
    const struct {
        const char *action;
        const char *command;
    } steps[] = {{"StepDebugAction", "next"},
                 {"StepIntoDebugAction", "step"},
                 {"NextLineDebugAction", "stepi"},
                 {"ContinueDebugAction", "continue"}};
    for (const auto &step : steps) {
        QAction *action = form->action(QLatin1String(step.action));
        if (!action)
            continue;
        // The handler takes its own copy of the text, because the steps table is local and gone by
        // the time the action is triggered.
        const QString command = QLatin1String(step.command);
        QObject::connect(action, &QAction::triggered, form, [debugger, command] {
            // Asked again at the click, in case the session ended after the rule last enabled the
            // action.
            if (debugger->Running())
                debugger->SendCommand(command);
        });
        form->ActionUpdater()->setEnabledRule(action, inSession);
    }
}

} // namespace velmora::shell
