/*
 * Keeps a list of typed messages in a list widget and offers add, clear and save through three
 * toolbar actions. The actions are enabled by rules that look at the open project and the line
 * count, and each handler checks its conditions again, because it can be called without its
 * action. Saving asks for a name through a replaceable function, joins the lines into one buffer
 * and writes that in a single step.
 */
#include "shell/welcome/EventLogUnit.h"

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/AtomicFile.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/main/ShellResources.h"

#include <QAction>
#include <QFileDialog>
#include <QListWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

// False on cancel, and chosen is then left as it was. True comes only with a name that is not
// empty.
bool saveDialog(QWidget *parent, const QString &filter, const QString &defaultExt, QString &chosen)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // Added when the typed name has no extension: with "txt", the name "notes" is returned as
    // "notes.txt".
    dialog.setDefaultSuffix(defaultExt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().constFirst();
    return !chosen.isEmpty();
}

} // namespace

TEventLogForm::TEventLogForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EventLogForm"));
    setWindowTitle(QStringLiteral("Events Log"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    const auto add = [this](const QString &name, const QString &icon, const QString &hint) {
        QAction *a = m_toolBar->addAction(shellIcon(icon), hint);
        a->setObjectName(name);
        a->setToolTip(hint);
        return a;
    };
    DeleteLogAction = add(QStringLiteral("DeleteLogAction"), QStringLiteral("delete"), QStringLiteral("Delete all events"));
    AddMessageAction =
        add(QStringLiteral("AddMessageAction"), QStringLiteral("new-unit"), QStringLiteral("Add a message to the log"));
    SaveToFileAction =
        add(QStringLiteral("SaveToFileAction"), QStringLiteral("save"), QStringLiteral("Save events into a file"));
    layout->addWidget(m_toolBar);
    LogBox = new QListWidget(this);
    LogBox->setObjectName(QStringLiteral("LogBox"));
    layout->addWidget(LogBox, 1);

    // A member and not a direct call, so the dialog can be exchanged after construction. An empty
    // function makes saving do nothing.
    AskSaveFileName = [this](const QString &filter, const QString &defaultExt, QString &chosen) {
        return saveDialog(this, filter, defaultExt, chosen);
    };

    connect(AddMessageAction, &QAction::triggered, this, &TEventLogForm::AddMessageActionExecute);
    connect(DeleteLogAction, &QAction::triggered, this, &TEventLogForm::DeleteLogActionExecute);
    connect(SaveToFileAction, &QAction::triggered, this, &TEventLogForm::SaveToFileActionExecute);

    m_updater = new platform::ui::TActionUpdater(this);
    const auto project = [] { return core::CurrentProject() != nullptr; };
    // Clearing and saving need a line to work on as well as a project; adding needs only the
    // project.
    const auto lines = [this, project] { return project() && LogBox->count() > 0; };
    m_updater->setEnabledRule(AddMessageAction, project);
    m_updater->setEnabledRule(DeleteLogAction, lines);
    m_updater->setEnabledRule(SaveToFileAction, lines);
    core::ApplyTheme(this);
    m_updater->updateNow();
}

void TEventLogForm::AddMessageActionExecute()
{
    // The rule on the action covers only clicks, so the project is checked here too before
    // anything is asked.
    if (!core::CurrentProject())
        return;
    QString text;
    // Cancelling the input leaves the log unchanged.
    if (!core::InputQuery(QStringLiteral("Add a message"), QStringLiteral("Add a new message to the log"), 5, text))
        return;
    LogBox->addItem(text);
    LogBox->scrollToBottom();
}

void TEventLogForm::DeleteLogActionExecute()
{
    if (!core::CurrentProject())
        return;
    LogBox->clear();
}

// Every line ends with a line feed, the last one too: the messages "a" and "b" give "a\nb\n", and
// an empty log gives an empty file. The text is written as UTF-8. A message that itself holds line
// breaks takes several lines in the file.
QString TEventLogForm::SaveToFile(const QString &fileName) const
{
    QByteArray bytes;
    for (int i = 0; i < LogBox->count(); ++i) {
        bytes += LogBox->item(i)->text().toUtf8();
        bytes += '\n';
    }
    // All bytes are collected first, so the file is replaced in one write and not line by line.
    return platform::writeFileAtomically(fileName, bytes);
}

void TEventLogForm::SaveToFileActionExecute()
{
    if (!core::CurrentProject() || LogBox->count() == 0 || !AskSaveFileName)
        return;
    QString name;
    if (!AskSaveFileName(QStringLiteral("Text File (*.txt)"), QStringLiteral("txt"), name) || name.isEmpty())
        return;
    // Success is an empty string; a reason is shown under the window's own title.
    const QString error = SaveToFile(name);
    if (!error.isEmpty())
        core::showError(windowTitle(), error);
}

} // namespace velmora::shell
