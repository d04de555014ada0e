#include "shell/commands/MainCommands.h"

#include "core/project/FileOpenRules.h"
#include "core/settings/ApplicationSettings.h"
#include "core/base/Log.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "platform/ui/ActionUpdater.h"
#include "platform/ui/AutoHide.h"
#include "shell/debugger/DebugSessionAdapter.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/EditorBar.h"
#include "shell/main/MainUnit.h"
#include "shell/commands/ProjectSaveAs.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/main/Velmorix.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/backends/JLinkDebugger.h"
#include "toolchain/backends/OpenOCDDebugger.h"
#include "toolchain/breakpoints/ui/BreakpointPropertiesUnit.h"
#include "toolchain/build/ui/CompilerWindowForm.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"
#include "toolchain/startup/ui/DeviceStartupConfigurationUnit.h"

#include <QAction>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>

namespace velmora::shell {

namespace {

// Every kind a document viewer shows, a filter each.
const char kOpenFilter[] = "Tovalek Pascal Source file (*.tps)|*.tps|Include file (*.inc)|*.inc|"
                           "Velmora Project (*.kvproj)|*.kvproj|Velmora Project Group (*.kvprojgrp)|*.kvprojgrp|"
                           "FreePascal Source files (*.pp, *.pas)|*.pp;*.pas|"
                           "HTML files (*.html, *.htm)|*.html;*.htm|"
                           "Image files (*.bmp, *.jpg, *.png, *.gif)|*.bmp;*.jpg;*.png;*.gif|"
                           "Text files (*.txt, *.rtf)|*.txt;*.rtf|"
                           "C Source files (*.c, *.cpp, *.h)|*.c;*.cpp;*.h|"
                           "Assembler Source files (*.s, *.asm)|*.s;*.asm|"
                           "Adobe Reader Document (*.pdf)|*.pdf|"
                           "All files (*.*)|*.*";
const char kOpenProjectFilter[] =
    "Velmora Project (*.kvproj)|*.kvproj|Velmora Project Group (*.kvprojgrp)|*.kvprojgrp";
const char kProjectFilter[] = "Velmora Project (*.kvproj)|*.kvproj";
const char kHexFilter[] = "Intel Hex files (*.hex)|*.hex";

TFileChooser g_chooser;

// A file dialog from a stored filter "Caption (*.ext)|*.ext|...".
bool fileDialog(QWidget *parent, const TFileRequest &request, QString &chosen)
{
    QFileDialog dialog(parent, QString(), request.folder.isEmpty() ? core::FileDialogFolder() : request.folder);
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog reads the patterns from the caption's parentheses, blank
    // separated: they are taken from the pattern part of each pair.
    QStringList filters;
    const QStringList parts = request.filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts.at(i);
        if (const qsizetype open = caption.indexOf(QLatin1Char('(')); open > 0)
            caption = caption.left(open).trimmed();
        filters.append(QStringLiteral("%1 (%2)").arg(caption, QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' '))));
    }
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.defaultExt);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first();
    return true;
}

QString askOpenFileName(QWidget *parent, const QString &filter, const QString &defaultExt, const QString &folder)
{
    TFileRequest request;
    request.filter = filter;
    request.defaultExt = defaultExt;
    request.folder = folder;
    QString chosen;
    return chooseFile(parent, request, chosen) ? chosen : QString();
}

// Extensions are compared as written: "Unit1.TPS" is no source file.
void openByExtension(TMainForm *form, const QString &fileName, bool sourcesToo)
{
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
    } else if (sourcesToo) {
        // The other kinds go to their viewers as a dropped file does; the
        // project's own source extensions count as written (".TPS" is none).
        TDocumentManager *dm = DocumentManager();
        const core::TDropAction action = core::DropActionForFile(fileName);
        const bool source = action == core::TDropAction::SourceFile || action == core::TDropAction::IncludeFile ||
                            action == core::TDropAction::SysInitFile;
        if (dm && !source)
            dm->DocumentDropFiles({fileName});
        else if (dm && (fileName.endsWith(QLatin1String(".pas")) || fileName.endsWith(QLatin1String(".pp"))))
            dm->OpenSource(fileName);
    }
}

TDocument *activeDocument()
{
    TDocumentManager *dm = DocumentManager();
    return dm ? dm->ActiveDocument() : nullptr;
}

QString activeSourceFolder()
{
    TDocument *doc = activeDocument();
    if (doc && doc->DocumentClass() == dcSourceEditor && !doc->FileName.isEmpty())
        return QFileInfo(doc->FileName).absolutePath();
    return QString();
}

// True while a build runs: a second one would collide with its unpacked units.
bool g_building = false;

toolchain::TEmbeddedDebugger *selectedBackEnd()
{
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    return debugger ? debugger->SelectedDebugger() : nullptr;
}

bool flashRunning()
{
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    if (!debugger)
        return false;
    for (toolchain::TEmbeddedDebugger *backEnd : debugger->BackEnds()) {
        if (auto *jlink = dynamic_cast<toolchain::TJLINKDebugger *>(backEnd); jlink && jlink->flashJob().isRunning())
            return true;
        if (auto *ocd = dynamic_cast<toolchain::TOpenOCDDebugger *>(backEnd); ocd && ocd->flashJob().isRunning())
            return true;
    }
    return false;
}

// False when something was not saved; each failure was shown.
bool saveAll(TMainForm *form)
{
    bool saved = true;
    if (TDocumentManager *dm = DocumentManager())
        saved = dm->SaveAll();
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group)
        return saved;
    saved = group->SaveAll() && saved;
    // A group saved under its name: the tree and the recent list name it.
    if (QFileInfo(group->FileName()).isFile()) {
        if (core::TProjectManagerForm *pm = core::MadeProjectManagerForm())
            pm->RenameGroupNode(group->FileName());
        form->AddToMRU(group->FileName());
    }
    return saved;
}

// After a failed build the Messages window slides out over an edge of the
// editor: the error line the build marked goes into the part of the editor
// that stays visible, five lines below its top when there is room (as the
// build placed it), else in its middle.
void showErrorLineBesideMessages(TMainForm *form)
{
    TDocument *doc = activeDocument();
    TSourceEditorForm *editorForm = doc ? doc->GetSourceEditorForm() : nullptr;
    TSourceEditor *editor = doc ? doc->GetEditor() : nullptr;
    if (!editorForm || !editor || editorForm->MarkedLine() < 1)
        return;
    const int lineHeight = int(editor->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0L));
    if (lineHeight <= 0)
        return;
    const QRect view(editor->viewport()->mapTo(form, QPoint(0, 0)), editor->viewport()->size());
    int top = view.top();
    int bottom = view.bottom() + 1;
    platform::ui::TAutoHideManager *autoHide = form->AutoHide();
    platform::ui::TDockClient *messages = form->dockClient(QStringLiteral("CompilerMsgForm"));
    if (autoHide && messages && autoHide->openDock() == messages) {
        // Over the lines' width: from below or from above.
        const QRect covered = autoHide->slideRect(messages).intersected(view);
        if (covered.width() >= view.width() / 2) {
            if (covered.bottom() + 1 >= bottom)
                bottom = std::min(bottom, covered.top());
            else if (covered.top() <= top)
                top = std::max(top, covered.bottom() + 1);
        }
    }
    const int rows = (bottom - top) / lineHeight;
    if (rows < 1)
        return;
    const int skipped = (top - view.top() + lineHeight - 1) / lineHeight; // rows hidden above
    const int line = editorForm->MarkedLine();
    editor->setTopLine(std::max(1, line - skipped - std::min(5, (rows - 1) / 2)));
}

enum class TBuildWindow { Keep, Replace };

// The build window of the main window: made by its first build and kept,
// hidden when it closes, for the next ones (making a window and destroying
// it again cost more than the program's own part of a build).
toolchain::ui::TCompilerWindowForm *buildWindowOf(TMainForm *form)
{
    static QPointer<toolchain::ui::TCompilerWindowForm> kept;
    if (!kept || kept->parentWidget() != form) {
        kept = new toolchain::ui::TCompilerWindowForm(nullptr, form);
        kept->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    return kept;
}

// Saves when so set and builds in `mode` in the build window. A compile
// shows the window when so set, and keeps it up when an earlier build still
// shows it; the debug starts close it and do not show it.
bool buildCurrentProject(TMainForm *form, int mode, TBuildWindow window)
{
    if (g_building || !core::CurrentProject())
        return false;
    const core::TSettings *settings = core::IDESettings();
    // A file that could not be saved (the user was told why) is not built
    // on: the build would take the old file on disk for the one edited.
    if (settings && settings->SaveBeforeCompile && !saveAll(form)) {
        if (toolchain::TCompilerMessages *messages = toolchain::CompilerMessages())
            messages->Clear();
        toolchain::AddMessage(QString(), QString(), QStringLiteral("Compilation aborted."), toolchain::MsgFailure);
        return false;
    }
    // Asked before the build window comes up, which would cover the question.
    if (const QString refused = toolchain::AcceptUnreadConfiguration(*core::CurrentProject()); !refused.isEmpty()) {
        toolchain::AddMessage(QString(), QString(), refused, toolchain::MsgFailure);
        return false;
    }
    const bool show = window == TBuildWindow::Keep && (!settings || settings->ShowCompilerWindow);
    if (!show) {
        if (toolchain::ui::TCompilerWindowForm *old = toolchain::ui::CompilerWindowForm())
            old->closeOrHide();
    }
    g_building = true;
    toolchain::ui::TCompilerWindowForm *buildWindow = buildWindowOf(form);
    toolchain::ui::setCompilerWindowForm(buildWindow);
    if (show)
        buildWindow->showWhenIdle();
    bool ok = false;
    try {
        ok = buildWindow->BuildProject(mode);
    } catch (...) {
        g_building = false;
        throw;
    }
    g_building = false;
    if (!ok)
        showErrorLineBesideMessages(form);
    return ok;
}

void selectRunPage(TMainForm *form)
{
    if (form->RibbonBar())
        form->RibbonBar()->setCurrentPage(form->ribbonPage(QStringLiteral("Run")));
}

// CompileActionExecute (F9 and the "Compile Project" buttons).
void compile(TMainForm *form)
{
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    if (debugger && debugger->Running()) {
        debugger->SendCommand(QStringLiteral("continue"));
        return;
    }
    if (!buildCurrentProject(form, toolchain::bmRelease, TBuildWindow::Keep))
        return;
    toolchain::TEmbeddedDebugger *backEnd = selectedBackEnd();
    if (backEnd && backEnd->CanFlash() && backEnd->UseFlash && backEnd->FlashAfterCompile)
        backEnd->WriteFlash();
}

// StartHardDebugActionExecute, and F8 on a hardware back end.
void startHardwareDebug(TMainForm *form)
{
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    if (!debugger || !buildCurrentProject(form, toolchain::bmHardwareDebug, TBuildWindow::Replace))
        return;
    selectRunPage(form);
    debugger->StartHardwareDebug();
}

// StartSimulationActionExecute, and F8 without the hardware first: a
// simulator build, then the simulator session.
void startSimulation(TMainForm *form)
{
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    if (!debugger || debugger->Running()
        || !buildCurrentProject(form, toolchain::bmSimulatorDebug, TBuildWindow::Replace))
        return;
    selectRunPage(form);
    debugger->StartSimulator();
}

void connectAction(TMainForm *form, const char *name, std::function<void()> handler)
{
    if (QAction *a = form->action(QLatin1String(name)))
        QObject::connect(a, &QAction::triggered, form, [handler = std::move(handler)] { handler(); });
}

// "Save project as": the project selected in the project manager gets the
// name the user chooses; its files are copied to it.
void saveProjectAs(TMainForm *form)
{
    core::TIDEProjectGroup *group = core::ProjectGroup();
    core::TIDEProject *project = core::ProjectManagerSelectedProject();
    if (!group || !project)
        return;
    const QString guid = project->GUID();
    // 1.
    if (!group->QuerySaveProject(guid))
        return;
    // 2.
    TFileRequest request;
    request.save = true;
    request.filter = QLatin1String(kProjectFilter);
    request.defaultExt = QStringLiteral("kvproj");
    request.folder = project->GetProjectDir();
    request.fileName = project->GetProjectFileName();
    // The question below covers the project file with the others.
    request.confirmOverwrite = false;
    QString chosen;
    if (!chooseFile(form, request, chosen) || chosen.isEmpty())
        return;
    // 3. Any of the files it writes counts.
    const QStringList targets = SaveProjectAsTargets(chosen);
    const bool exists = std::any_of(targets.begin(), targets.end(), [](const QString &f) { return QFileInfo::exists(f); });
    if (exists && core::ask(core::PromptKind::Confirmation, ApplicationTitle,
                            QStringLiteral("Project already exists. Do you want to overwrite it ?"),
                            core::PromptButtons::YesNo) != core::PromptAnswer::Yes)
        return;
    // 4. to 6. All files or none; a failure is shown.
    const QString oldProgramName = QFileInfo(project->GetProgramFile()).completeBaseName();
    const QString error = CopyProjectFiles(project->FileName(), chosen, oldProgramName);
    if (!error.isEmpty()) {
        core::showError(ApplicationTitle, error);
        return;
    }
    group->SetGroupModified(true);
    // 7. The old program's tab gives way to the new one's (unless it holds
    // edits not saved, which the copy does not have).
    const QString oldProgram = project->GetProgramFile();
    project->SetFileName(chosen);
    if (TDocumentManager *dm = DocumentManager()) {
        if (TDocument *old = dm->FindDocument(oldProgram);
            old && !old->Modified && oldProgram != project->GetProgramFile())
            old->CloseAnswered(7);
        if (QFileInfo::exists(project->GetProgramFile()))
            dm->OpenSourceFile(project->GetProgramFile());
    }
    if (core::TProjectManagerForm *pm = core::MadeProjectManagerForm()) {
        pm->Tree()->setUpdatesEnabled(false);
        pm->RenameProjectNodes(guid, chosen);
        pm->Tree()->setUpdatesEnabled(true);
    }
}

// The breakpoint the gutter menu's item carries, while the store holds it.
toolchain::TBreakPoint *breakpointOf(const QAction *item)
{
    toolchain::TBreakpointStore *store = toolchain::BreakpointStore();
    auto *bp = static_cast<toolchain::TBreakPoint *>(item->data().value<void *>());
    return store && bp && store->Contains(bp) ? bp : nullptr;
}

// The store announces each change; the debug session sends gdb the
// breakpoints it has numbers for, and the editors and the list repaint.
void BPActivationItemClick(QAction *item)
{
    toolchain::TBreakPoint *bp = breakpointOf(item);
    if (!bp || bp->State == toolchain::TBreakPoint::bsNoCode)
        return;
    toolchain::BreakpointStore()->SetState(bp, bp->State == toolchain::TBreakPoint::bsDisabled
                                                   ? toolchain::TBreakPoint::bsActive
                                                   : toolchain::TBreakPoint::bsDisabled);
}

void BPPropertiesItemClick(TMainForm *form, QAction *item)
{
    toolchain::TBreakPoint *bp = breakpointOf(item);
    if (!bp || bp->State == toolchain::TBreakPoint::bsNoCode)
        return;
    toolchain::ui::TBreakpointPropertiesForm dialog(form);
    dialog.PrepareEdit(*bp);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // As the breakpoint list's own edit: during a session gdb is told all
    // of it, the hit count too.
    toolchain::ui::ApplyBreakpointFields(toolchain::IDEDebugger(), toolchain::BreakpointStore(), bp, dialog.Fields());
}

} // namespace

void setFileChooser(TFileChooser chooser)
{
    g_chooser = std::move(chooser);
}

bool chooseFile(QWidget *parent, const TFileRequest &request, QString &chosen)
{
    if (g_chooser)
        return g_chooser(request, chosen);
    return fileDialog(parent, request, chosen);
}

bool MainCommandsBusy(const TMainForm *form)
{
    return g_building || form->ProjectOperationRunning() || flashRunning();
}

namespace {

TCommandState computeCommandState(const TMainForm *form)
{
    TCommandState s;
    if (const core::TIDEProjectGroup *group = core::ProjectGroup()) {
        s.GroupOpened = group->Opened();
        s.ProjectCount = group->ProjectCount();
        s.GroupModified = group->IsModified();
    }
    s.ProjectSelected = s.ProjectCount > 0 && core::ProjectManagerSelectedProject() != nullptr;
    if (const core::TIDEProject *project = core::CurrentProject()) {
        s.HasCurrentProject = true;
        s.ManualSysInit = project->ManualSysInit();
    }
    if (TEditorBar *bar = form->EditorBar()) {
        for (int i = 0; i < bar->count(); ++i) {
            const IEditorBarDocument *document = bar->document(i);
            if (!document || document->DocumentClass() != dcWelcomePage)
                s.HasDocumentTab = true;
            if (document && document->DocumentClass() == dcSourceEditor)
                s.HasSourceEditorTab = true;
        }
    }
    if (TDocumentManager *dm = DocumentManager()) {
        for (int i = 0; i < dm->DocumentCount() && !s.DocumentModified; ++i)
            s.DocumentModified = dm->GetDocument(i)->Modified;
        if (TDocument *active = dm->ActiveDocument()) {
            s.ActiveDocumentClass = active->DocumentClass();
            s.ActiveSourceKind = active->SourceKind();
        }
    }
    if (const toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger()) {
        s.SessionRunning = debugger->Running();
        if (const toolchain::TEmbeddedDebugger *backEnd = debugger->SelectedDebugger()) {
            s.HardwareBackEnd = true;
            s.BackEndCanFlash = backEnd->CanFlash();
            s.UseFlash = backEnd->UseFlash;
        }
    }
    s.Busy = MainCommandsBusy(form);
    return s;
}

} // namespace

TCommandState CurrentCommandState(const TMainForm *form)
{
    return platform::ui::OncePerPass<TCommandState>(form, [form] { return computeCommandState(form); });
}

void InstallCommandRules(TMainForm *form)
{
    for (int i = 0; i < int(TMainCommand::Count); ++i) {
        const auto command = TMainCommand(i);
        QAction *action = form->action(CommandActionName(command));
        if (!action)
            continue;
        form->ActionUpdater()->setEnabledRule(
            action, [form, command] { return CommandEnabled(command, CurrentCommandState(form)); });
    }
}

void InstallOpenCommands(TMainForm *form)
{
    connectAction(form, "OpenProjectButton", [form] {
        const QString file =
            askOpenFileName(form, QLatin1String(kOpenFilter), QStringLiteral("tps"), activeSourceFolder());
        if (!file.isEmpty())
            openByExtension(form, file, true);
    });
    connectAction(form, "OpenDocumentsButton", [form] {
        const QString file =
            askOpenFileName(form, QLatin1String(kOpenProjectFilter), QStringLiteral("kvproj"), QString());
        if (!file.isEmpty())
            openByExtension(form, file, false);
    });
}

void InstallFileCommands(TMainForm *form)
{
    connectAction(form, "NewUnitButton", [] {
        if (TDocumentManager *dm = DocumentManager())
            dm->NewUnit();
    });
    connectAction(form, "AddExistingProjectAction", [form] {
        const QString file = askOpenFileName(form, QLatin1String(kProjectFilter), QStringLiteral("kvproj"), QString());
        if (!file.isEmpty())
            form->OpenEmbeddedProjects(true, file);
    });
    connectAction(form, "SaveAction", [] {
        if (TDocument *document = activeDocument(); document && document->DocumentClass() == dcSourceEditor)
            document->Save();
    });
    connectAction(form, "SaveDocumentAsAction", [] {
        TDocument *document = activeDocument();
        if (!document || document->DocumentClass() != dcSourceEditor)
            return;
        // Unnamed, the document asks for its new name; a cancel keeps the
        // old one.
        const bool named = document->Named;
        document->Named = false;
        if (!document->Save())
            document->Named = named;
    });
    connectAction(form, "SaveAllAction", [form] { saveAll(form); });
    connectAction(form, "SaveProjectAsAction", [form] { saveProjectAs(form); });
}

void InstallBuildCommands(TMainForm *form)
{
    connectAction(form, "CompileAction", [form] { compile(form); });
    connectAction(form, "CompileProjectAction", [form] { compile(form); });
    // Never flashes.
    connectAction(form, "BuildAction",
                  [form] { buildCurrentProject(form, toolchain::bmRelease, TBuildWindow::Keep); });
    // "Startup Config": the start-up configuration window of the current project.
    connectAction(form, "ShowProjectConfigAction", [form] {
        if (toolchain::TARMPlatform *platform = toolchain::TARMPlatform::of(core::CurrentProject()))
            toolchain::ui::ShowConfiguration(*platform, form);
    });
}

void InstallDebugCommands(TMainForm *form)
{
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
    // The Run page's flash group shows when the selected back end wants it.
    const auto showFlashGroup = [form](toolchain::TEmbeddedDebugger *backEnd) {
        if (QWidget *group = form->ribbonGroup(QStringLiteral("Run"), QStringLiteral("Flash Memory Options")))
            group->setVisible(backEnd && backEnd->ShowFlashToolBar);
    };
    QObject::connect(debugger, &toolchain::TIDEDebugger::selectedDebuggerChanged, form, showFlashGroup);
    showFlashGroup(debugger->SelectedDebugger());
    // F8: during a session it steps over; else, with the hardware first,
    // on the selected hardware back end; otherwise (and without one) on the
    // simulator, which runs every device of the installation.
    connectAction(form, "StartDebuggingSessionAction", [form, debugger] {
        if (debugger->Running()) {
            debugger->SendCommand(QStringLiteral("next"));
            return;
        }
        const core::TSettings *settings = core::IDESettings();
        if (settings && settings->DebuggerSettings.HardDebugPriority && debugger->SelectedDebugger()) {
            startHardwareDebug(form);
            return;
        }
        startSimulation(form);
    });
    connectAction(form, "StartSimulationAction", [form] { startSimulation(form); });
    connectAction(form, "StartHardDebugAction", [form] { startHardwareDebug(form); });
    connectAction(form, "StopDebugAction", [form, debugger] {
        if (debugger->Running()) {
            debugger->StopSession();
            if (QLabel *label = form->DebuggerNameLabel())
                label->setText(QStringLiteral("none"));
        }
        TDebugSessionAdapter::ClearExecutionLines();
        // The Debug Window's reset: " Registers " selected, the values gone.
        if (toolchain::ui::TDebugWindowForm *watches = toolchain::ui::DebugWindowForm())
            watches->ResetValues();
        else
            debugger->Model().Reset();
        // Slid out for the session, it goes back to its side bar.
        platform::ui::TAutoHideManager *autoHide = form->AutoHide();
        if (autoHide && autoHide->openDock() && autoHide->openDock() == form->dockClient(QStringLiteral("DebugWindowForm")))
            autoHide->slideIn();
    });
    // A session starts: its values before the user, as the Debug Window
    // shows them (slid out of its side bar, or its dock raised).
    QObject::connect(debugger, &toolchain::TIDEDebugger::sessionStateChanged, form, [form](bool running) {
        if (running)
            form->ShowDockForm(form->dockClient(QStringLiteral("DebugWindowForm")));
    });
    const struct {
        const char *action;
        const char *command;
    } steps[] = {{"StepDebugAction", "next"},
                 {"StepIntoDebugAction", "step"},
                 {"NextLineDebugAction", "stepi"},
                 {"ContinueDebugAction", "continue"}};
    for (const auto &step : steps) {
        const QString command = QLatin1String(step.command);
        connectAction(form, step.action, [debugger, command] {
            if (debugger->Running())
                debugger->SendCommand(command);
        });
    }
}

void InstallFlashCommands(TMainForm *form)
{
    connectAction(form, "FlashEraseAction", [] {
        if (toolchain::TEmbeddedDebugger *backEnd = selectedBackEnd())
            backEnd->EraseFlash();
    });
    connectAction(form, "FlashVerifyAction", [] {
        if (toolchain::TEmbeddedDebugger *backEnd = selectedBackEnd())
            backEnd->VerifyFlash();
    });
    // The project's HEX file, when it is there; else nothing.
    connectAction(form, "FlashWriteAction", [] {
        toolchain::TEmbeddedDebugger *backEnd = selectedBackEnd();
        const core::TIDEProject *project = core::CurrentProject();
        if (backEnd && project && QFileInfo::exists(toolchain::ProjectOutputFile(*project, QStringLiteral("hex"))))
            backEnd->WriteFlash();
    });
    connectAction(form, "FlashReadAction", [form] {
        toolchain::TEmbeddedDebugger *backEnd = selectedBackEnd();
        const core::TIDEProject *project = core::CurrentProject();
        if (!backEnd || !project)
            return;
        TFileRequest request;
        request.save = true;
        request.filter = QLatin1String(kHexFilter);
        request.defaultExt = QStringLiteral("hex");
        request.folder = project->GetProjectDir();
        request.fileName = QFileInfo(project->FileName()).completeBaseName() + QStringLiteral(".hex");
        QString chosen;
        if (chooseFile(form, request, chosen) && !chosen.isEmpty())
            backEnd->ReadFlash(chosen);
    });
}

void InstallBreakpointMenu(TMainForm *form)
{
    QMenu *menu = form->BreakpointPopupMenu();
    if (!menu)
        return;
    QAction *activation = menu->findChild<QAction *>(QStringLiteral("BPActivationItem"));
    QAction *properties = menu->findChild<QAction *>(QStringLiteral("BPPropertiesItem"));
    if (activation)
        QObject::connect(activation, &QAction::triggered, form, [activation] { BPActivationItemClick(activation); });
    if (properties)
        QObject::connect(properties, &QAction::triggered, form,
                         [form, properties] { BPPropertiesItemClick(form, properties); });
    TEditorMenus menus = EditorMenus();
    menus.BreakpointPopupMenu = menu;
    menus.BPActivationItem = activation;
    menus.BPPropertiesItem = properties;
    setEditorMenus(menus);
}

} // namespace velmora::shell
