/*
 * Runs the "New Task" gallery and the saving of the active unit as a template, both on one shared
 * catalogue of repository items. A chosen item leads to new projects, a blank unit, an include
 * file, or a unit filled from a template file. For a template, the text is loaded first, then a
 * new unit is made and the text is put into it under the new unit's name. Saving takes the names
 * from a wizard and the text from the active editor, and hands the catalogue to the template
 * writer.
 */
#include "shell/services/RepositoryCommands.h"

#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/repository/RepositoryUtils.h"
#include "core/repository/ui/RepositoryUnit.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/EditorCommands.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/documents/SourceEditorUnit.h"

#include <QAction>
#include <QFileInfo>

#include <memory>

namespace velmora::shell {

namespace {

// Gives the program-wide item list, making it on first use. A list that is already set is used as
// it is; one made here is owned by the static pointer, while the global holds a plain pointer to
// it.
core::TRepositoryItemList &catalogue()
{
    static std::unique_ptr<core::TRepositoryItemList> list;
    if (!core::RepositoryItemList()) {
        list = std::make_unique<core::TRepositoryItemList>();
        core::setRepositoryItemList(list.get());
    }
    return *core::RepositoryItemList();
}

void newFromUnitTemplate(const core::TRepositoryItem &item)
{
    // Just the file name counts: "old/place/Blink.pas" is looked up as "Blink.pas" in the template
    // folder. The two are joined without a separator, so TemplateFolder() has to end with one.
    const QString file = QFileInfo(item.TemplateFile).fileName();
    if (file.isEmpty() || !QFileInfo(core::TemplateFolder() + file).isFile()) {
        core::showError(QStringLiteral("New task"), QStringLiteral("Unable to load this template. File not Found."));
        return;
    }
    core::TTemplate t;
    QString text, oldName;
    // Loaded before the unit is made, so a template that fails to load leaves no blank document
    // behind.
    if (!t.LoadUnitTemplate(file, text, oldName))
        return;
    TDocumentManager *documents = DocumentManager();
    TDocument *document = documents ? documents->NewUnit() : nullptr;
    if (!document || !document->GetSourceEditorForm())
        return;
    // Only the last extension goes: "Unit2.pas" gives "Unit2", and "App.Unit2.pas" gives
    // "App.Unit2".
    const QString newName = QFileInfo(document->FileName).completeBaseName();
    document->GetSourceEditorForm()->SetText(core::TTemplate::RenameUnitText(text, oldName, newName));
}

void newTask(TMainForm *form)
{
    // A template index that does not read is told; the gallery shows what
    // could be read of it.
    if (const QString &error = catalogue().LoadError; !error.isEmpty())
        core::showError(QStringLiteral("New task"), error);
    core::TRepositoryForm gallery(&catalogue(), form);
    if (gallery.exec() != QDialog::Accepted || !gallery.SelectedItem())
        return;
    const core::TRepositoryItem item = *gallery.SelectedItem();
    switch (item.Kind) {
    case core::TRepositoryItem::kNewProject:
        // New projects are made only after the open ones agreed to close; a refusal leaves
        // everything as it was.
        if (form->CloseEmbeddedProjects())
            form->CreateEmbeddedProjects(false);
        break;
    case core::TRepositoryItem::kNewUnit:
        if (TDocumentManager *d = DocumentManager())
            d->NewUnit();
        break;
    case core::TRepositoryItem::kNewInclude:
        if (TDocumentManager *d = DocumentManager())
            d->NewIncludeFile();
        break;
    case core::TRepositoryItem::kUnitTemplate:
        newFromUnitTemplate(item);
        break;
    default:
        break;
    }
}

} // namespace

bool SaveCurrentUnitAsTemplate(TMainForm *form)
{
    TDocumentManager *documents = DocumentManager();
    TDocument *document = documents ? documents->ActiveDocument() : nullptr;
    if (!document || !document->GetSourceEditorForm())
        return false;
    core::TTemplateWizardForm wizard(form);
    if (RunModal(wizard) != QDialog::Accepted)
        return false;
    core::TTemplate t;
    // The text comes from the editor, not from the file on disk, so edits that are not saved yet
    // go into the template.
    return t.SaveUnitTemplate(wizard.TemplateName, wizard.TemplateFile, document->FileName,
                              document->GetSourceEditorForm()->Text(), &catalogue());
}

void installRepositoryCommands(TMainForm *form)
{
    // Called for its effect: the shared list exists from here on, before a command is used.
    catalogue();
    platform::ui::TActionUpdater *updater = form->ActionUpdater();
    if (QAction *a = form->action(QStringLiteral("NewTaskAction"))) {
        QObject::connect(a, &QAction::triggered, form, [form] { newTask(form); });
        updater->setEnabledRule(a, [form] { return !form->ProjectOperationRunning(); });
    }
    if (QAction *a = form->action(QStringLiteral("SaveUnitAsTemplateAction"))) {
        QObject::connect(a, &QAction::triggered, form, [form] { SaveCurrentUnitAsTemplate(form); });
        updater->setEnabledRule(a, [] { return ActiveSourceEditorForm() != nullptr; });
    }
    // Only units are stored as templates: the project command stays off and
    // says so.
    if (QAction *a = form->action(QStringLiteral("SaveProjectAsTemplateAction"))) {
        a->setToolTip(QStringLiteral("Only units are stored as templates: use Save current Unit as Template."));
        a->setStatusTip(a->toolTip());
        // A constant rule keeps the command off at each update.
        updater->setEnabledRule(a, [] { return false; });
    }
}

} // namespace velmora::shell
