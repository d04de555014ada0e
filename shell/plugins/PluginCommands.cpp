/*
 * Fills a ribbon group with an install button and one button per command of the started plug-ins.
 * InstallPluginCommands builds the group once and rebuilds it whenever the manager emits
 * pluginsChanged. A command button does not own its plug-in: it carries the object's address and
 * looks that up in the manager's list when clicked. Installing runs from the chosen file through
 * the manager's InstallPlugin to SavePluginList, and the outcome of the save is shown to the user.
 */
#include "shell/plugins/PluginCommands.h"

#include "core/base/Prompter.h"
#include "platform/ui/RibbonBar.h"
#include "shell/main/MainUnit.h"
#include "shell/plugins/PluginManager.h"
#include "shell/main/ShellResources.h"
#include "shell/main/Velmorix.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace velmora::shell {

namespace {

TPluginFileDialog &fileDialog()
{
    static TPluginFileDialog dialog;
    return dialog;
}

bool askPluginFile(QString &chosen)
{
    if (fileDialog())
        return fileDialog()(chosen);
    chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), QStringLiteral("Install Plug-in"),
                                          TPluginManager::PluginFolder(), QStringLiteral("Plug-in (*.so)"));
    return !chosen.isEmpty();
}

// The group's buttons: the install command, then the loaded plug-ins' commands.
void rebuildGroup(platform::ui::TRibbonGroup *group, TPluginManager *manager, TMainForm *form)
{
    QPointer<TMainForm> guardedForm(form);
    // The rebuild can run inside a click on one of these actions, since an install emits
    // pluginsChanged, so they are deleted later, from the event loop, and not under their own
    // signal.
    for (QAction *old : group->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    group->clear();
    auto *install = new QAction(QStringLiteral("Install Plug-in"), group);
    install->setObjectName(QStringLiteral("InstallPluginButton"));
    install->setIcon(shellIcon(QStringLiteral("add-project")));
    install->setToolTip(QStringLiteral("Install a plug-in library"));
    QPointer<TPluginManager> guardedManager(manager);
    QObject::connect(install, &QAction::triggered, group, [guardedManager] {
        if (guardedManager)
            InstallPluginCommand(guardedManager);
    });
    group->addLargeButton(install);
    const std::vector<TLoadedPlugin> &loaded = manager->LoadedPlugins();
    for (size_t p = 0; p < loaded.size(); ++p) {
        // A plug-in that was just installed is loaded but not started, so it gets no buttons until
        // a later start.
        if (!loaded[p].Started)
            continue;
        plugin::IVelmoraPlugin *object = loaded[p].Object;
        int count = 0;
        QString id;
        try {
            count = object->CommandCount();
            id = OwnCopy(object->PluginID());
        } catch (...) {
            // Plug-in code may throw here; that plug-in is left out and the others still get their
            // buttons.
            continue;
        }
        for (int i = 0; i < count; ++i) {
            QString caption;
            try {
                caption = OwnCopy(object->CommandCaption(i));
            } catch (...) {
                continue;
            }
            auto *a = new QAction(caption, group);
            a->setObjectName(QStringLiteral("PluginCommand:%1:%2").arg(id).arg(i));
            a->setIcon(shellIcon(QStringLiteral("tools-options")));
            // The object may be gone when the action fires: look it up again.
            QObject::connect(a, &QAction::triggered, group, [guardedManager, guardedForm, object, i, caption] {
                if (!guardedManager)
                    return;
                // The address serves as a key and is not dereferenced until an entry with the same
                // one is found.
                for (const TLoadedPlugin &l : guardedManager->LoadedPlugins()) {
                    if (l.Object == object) {
                        // The rows the user's command adds are shown.
                        bool added = false;
                        // The rowAdded handler writes to the local flag through a reference, so
                        // the connection must be cut before this function returns; the catch below
                        // makes sure that the disconnect is reached.
                        QMetaObject::Connection watch;
                        if (toolchain::TCompilerMessages *messages = toolchain::CompilerMessages())
                            watch = QObject::connect(messages, &toolchain::TCompilerMessages::rowAdded,
                                                     [&added] { added = true; });
                        try {
                            object->ExecuteCommand(i);
                        } catch (...) {
                            core::showError(ApplicationTitle,
                                            QStringLiteral("The plug-in command \"%1\" failed.").arg(caption));
                        }
                        QObject::disconnect(watch);
                        if (added && guardedForm)
                            guardedForm->ShowDockForm(guardedForm->dockClient(QStringLiteral("CompilerMsgForm")));
                        // The command may have changed the plug-in list, so the loop must not go
                        // on to its next element.
                        return;
                    }
                }
            });
            group->addSmallButton(a);
        }
    }
}

} // namespace

void setPluginFileDialog(TPluginFileDialog dialog)
{
    fileDialog() = std::move(dialog);
}

void InstallPluginCommand(TPluginManager *manager)
{
    QString fileName;
    if (!manager || !askPluginFile(fileName))
        return;
    QString name;
    const bool installed = manager->InstallPlugin(fileName, &name);
    // The list is saved even when the install was refused, and a save error takes the place of the
    // success message.
    if (const QString error = manager->SavePluginList(); !error.isEmpty())
        core::showError(ApplicationTitle, error);
    else if (installed)
        core::inform(ApplicationTitle,
                     QStringLiteral("The plug-in \"%1\" is installed. It starts with the next start of Velmora.").arg(name));
}

void InstallPluginCommands(TMainForm *form, TPluginManager *manager)
{
    platform::ui::TRibbonPage *tools = form->ribbonPage(QStringLiteral("Tools"));
    if (!tools || !manager)
        return;
    platform::ui::TRibbonGroup *group = tools->addGroup(QStringLiteral("Plug-ins"));
    rebuildGroup(group, manager, form);
    QPointer<platform::ui::TRibbonGroup> guardedGroup(group);
    QPointer<TMainForm> guardedForm(form);
    // The raw manager pointer is the signal's sender, so it exists whenever this runs; the group
    // as context ends the connection with it.
    QObject::connect(manager, &TPluginManager::pluginsChanged, group, [guardedGroup, guardedForm, manager] {
        if (guardedGroup)
            rebuildGroup(guardedGroup, manager, guardedForm);
    });
}

} // namespace velmora::shell
