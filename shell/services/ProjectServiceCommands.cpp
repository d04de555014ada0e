/*
 * Connects the main window's project options, clean and backup actions to dialogs on the current
 * project, and gives the project manager's hooks the same handlers. The install function first
 * runs the repository, tools, options and window installers, then gives each of its own actions a
 * click handler and an enabling rule. The action handlers ask for the current project when they
 * run, so no project pointer is kept between clicks. The quick backup hook depends on a setting
 * and is worked out again when the backup dialog reports changed options.
 */
#include "shell/services/ProjectServiceCommands.h"

#include "core/settings/ApplicationSettings.h"
#include "core/backup/BackupUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/backup/ui/BackupProjectUnit.h"
#include "core/backup/ui/CleanProjectUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/project/ui/ProjectOptionsUnit.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/main/MainUnit.h"
#include "shell/services/AppOptionsUnit.h"
#include "shell/tools/ExternalTools.h"
#include "shell/editing/ModalRunner.h"
#include "shell/services/RepositoryCommands.h"
#include "shell/services/WindowCommands.h"

#include <QAction>
#include <QFileDialog>
#include <QPointer>

namespace velmora::shell {

namespace {

QString askArchiveName(QWidget *parent)
{
    core::TIDEProject *project = core::CurrentProject();
    QFileDialog dialog(parent, QStringLiteral("Backup"), project ? project->GetProjectDir() : QString(),
                       QStringLiteral("Zip File (*.zip)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds the suffix when the typed name has none: "nightly" comes back as "nightly.zip".
    dialog.setDefaultSuffix(QStringLiteral("zip"));
    // A cancelled dialog gives an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

// The project manager's quick backup shows only in the template naming mode.
void updateQuickBackup(QWidget *parent)
{
    core::TProjectManagerForm *pm = core::MadeProjectManagerForm();
    if (!pm)
        return;
    const core::TSettings *settings = core::IDESettings();
    if (settings && settings->FileNameType == 1) {
        // The hook outlives this call and may outlive the widget. The QPointer then reads as null
        // and the file dialog opens without a parent.
        QPointer<QWidget> owner(parent);
        pm->Hooks.BackupProject = [owner] {
            core::QuickBackup(core::CurrentProject(), [owner] { return askArchiveName(owner); });
        };
    } else {
        // Cleared explicitly, because this also runs after the mode was switched away from 1 and
        // the earlier hook would otherwise stay.
        pm->Hooks.BackupProject = nullptr;
    }
    pm->UpdateCommands();
}

void cleanProject(QWidget *parent)
{
    if (core::TIDEProject *project = core::CurrentProject()) {
        core::TCleanProjectForm form(project, parent);
        form.exec();
    }
}

void backupProject(QWidget *parent)
{
    if (core::TIDEProject *project = core::CurrentProject()) {
        core::TBackupProjectForm form(project, parent);
        form.OptionsChanged = [parent] { updateQuickBackup(parent); };
        RunModal(form);
    }
}

} // namespace

void installProjectServiceCommands(TMainForm *form)
{
    installRepositoryCommands(form);
    LoadTools(form);
    installOptionsCommands(form);
    installWindowCommands(form);
    // Evaluated at each update rather than once here, so the actions follow projects being opened
    // and closed and operations starting and ending.
    const auto idle = [form] { return core::CurrentProject() && !form->ProjectOperationRunning(); };
    if (QAction *a = form->action(QStringLiteral("ShowProjectOptionsAction"))) {
        QObject::connect(a, &QAction::triggered, form,
                         [form] { core::ShowProjectOptions(core::CurrentProject(), 0, form); });
        form->ActionUpdater()->setEnabledRule(a, idle);
    }
    if (QAction *a = form->action(QStringLiteral("CleanAction"))) {
        QObject::connect(a, &QAction::triggered, form, [form] { cleanProject(form); });
        form->ActionUpdater()->setEnabledRule(a, idle);
    }
    if (QAction *a = form->action(QStringLiteral("BackupAction"))) {
        QObject::connect(a, &QAction::triggered, form, [form] { backupProject(form); });
        form->ActionUpdater()->setEnabledRule(a, idle);
    }
    // The project manager's own buttons, once it is there.
    form->whenToolWindowMade(QStringLiteral("ProjectManagerForm"), [form] {
        core::TProjectManagerForm *pm = core::MadeProjectManagerForm();
        if (!pm)
            return;
        pm->Hooks.CleanProjectFolder = [form] { cleanProject(form); };
        pm->Hooks.ShowProjectOptions = [form](core::TIDEProject *project, int page) {
            core::ShowProjectOptions(project, page, form);
        };
        // Sets the first state of the hook; later changes come through OptionsChanged in
        // backupProject.
        updateQuickBackup(form);
    });
}

} // namespace velmora::shell
