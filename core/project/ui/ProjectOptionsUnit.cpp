/*
 * Edits one project's settings in a modal dialog and writes them back only when it is accepted.
 * ShowProjectOptions drives the sequence: LoadFrom copies the project into the controls, the user
 * works on those controls alone, and ApplyProjectOptions copies them into the project after "Ok".
 * Cancelling therefore needs no undo. The version page has side effects between its controls, so
 * filling it from code is kept apart from user edits by m_filling.
 */
#include "core/project/ui/ProjectOptionsUnit.h"

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "core/data/ui/TovalekUiUtils.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace velmora::core {

namespace {
const QString kCaption = QStringLiteral("Project Options");
}

// Handles arrow, wheel and key steps; typed numbers and setValue do not pass through here, so they
// neither ask nor call Raised. Any answer but Yes leaves the number as it was.
void TVersionSpinBox::stepBy(int steps)
{
    if (steps < 0
        && ask(PromptKind::Warning, kCaption, QStringLiteral("Are you sure you want to decrement the version number ?"),
               PromptButtons::YesNoCancel)
            != PromptAnswer::Yes)
        return;
    // The value is compared because a step up at the maximum changes nothing, and the lower
    // numbers must then stay: Major at 1000 keeps its Minor, Release and Build.
    const int before = value();
    QSpinBox::stepBy(steps);
    if (steps > 0 && value() != before && Raised)
        Raised();
}

// Builds the pages in the order of TPage, since ShowProjectOptions selects a tab by that index; a
// tab added or moved here needs the same change in the enum.
TProjectOptionsForm::TProjectOptionsForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(kCaption);
    resize(520, 420);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NewDialogHeader(QStringLiteral("<b>Configure your project Settings</b>"), this));
    m_pages = new QTabWidget(this);
    layout->addWidget(m_pages, 1);

    // Paths
    auto *paths = new QWidget;
    auto *pl = new QVBoxLayout(paths);
    // Adds a label, an edit and a browse button, and stores the new edit in the member passed by
    // reference. The click handler outlives this call, so it holds its own copies of the edit's
    // pointer and the title.
    const auto folderRow = [&](const QString &label, QLineEdit *&edit, const QString &title) {
        pl->addWidget(new QLabel(label, paths));
        edit = new QLineEdit(paths);
        QPushButton *button = nullptr;
        pl->addLayout(NewBrowseRow(edit, button, paths));
        QLineEdit *target = edit;
        connect(button, &QPushButton::clicked, this, [this, target, title] {
            const QString dir = browse(title, target->text());
            // An empty result means the browser was cancelled, so the old folder stays.
            if (!dir.isEmpty())
                target->setText(dir);
        });
    };
    folderRow(QStringLiteral("Application output directory "), m_appOutput, QStringLiteral("Application output directory"));
    folderRow(QStringLiteral("Compiled units output directory "), m_unitsOutput,
              QStringLiteral("Compiled units output directory "));
    pl->addWidget(new QLabel(QStringLiteral("Compiler search paths"), paths));
    auto *listRow = new QHBoxLayout;
    m_searchPaths = new QListWidget(paths);
    // Without tracking, move events arrive only while a button is held and the path hints would
    // not follow the mouse. The filter sits on the viewport because that is the widget receiving
    // the list's mouse events.
    m_searchPaths->setMouseTracking(true);
    m_searchPaths->viewport()->installEventFilter(this);
    listRow->addWidget(m_searchPaths, 1);
    auto *listButtons = new QVBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Add Path"), paths);
    auto *remove = new QPushButton(QStringLiteral("Remove"), paths);
    auto *modify = new QPushButton(QStringLiteral("Modify"), paths);
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addWidget(modify);
    listButtons->addStretch();
    listRow->addLayout(listButtons);
    pl->addLayout(listRow, 1);
    connect(add, &QPushButton::clicked, this, &TProjectOptionsForm::AddPathClick);
    connect(remove, &QPushButton::clicked, this, &TProjectOptionsForm::RemovePathClick);
    connect(modify, &QPushButton::clicked, this, &TProjectOptionsForm::ModifyPathClick);
    m_pages->addTab(paths, QStringLiteral("Paths"));

    // Start-up unit
    auto *sysinit = new QWidget;
    auto *sl = new QVBoxLayout(sysinit);
    m_manualSysInit = new QCheckBox(QStringLiteral("\"SysInit\"  manual  Control"), sysinit);
    sl->addWidget(m_manualSysInit);
    for (const QString &text :
         {QStringLiteral("The \"SysInit\" unit is the main system unit and is essential. This unit is automatically "
                         "generated for each new project. With this option you can manually manage the \"SysInit\" "
                         "unit."),
          QStringLiteral("When this option is not selected \"SysInit\" unit is regenerated on each compilation.")}) {
        auto *label = new QLabel(text, sysinit);
        label->setWordWrap(true);
        sl->addWidget(label);
    }
    sl->addStretch();
    m_pages->addTab(sysinit, QStringLiteral("\"SysInit\" Unit Management"));

    // Version
    auto *version = new QWidget;
    auto *vl = new QVBoxLayout(version);
    m_useVersion = new QCheckBox(QStringLiteral("Use version control"), version);
    vl->addWidget(m_useVersion);
    m_versionGroup = new QGroupBox(version);
    auto *grid = new QGridLayout(m_versionGroup);
    const auto spin = [&](const QString &label, int max, int column) {
        auto *s = new TVersionSpinBox(m_versionGroup);
        s->setRange(0, max);
        grid->addWidget(new QLabel(label, m_versionGroup), 0, column);
        grid->addWidget(s, 1, column);
        return s;
    };
    m_major = spin(QStringLiteral("Major"), 1000, 0);
    m_minor = spin(QStringLiteral("Minor"), 1000, 1);
    m_release = spin(QStringLiteral("Release"), 1000, 2);
    m_build = spin(QStringLiteral("Build"), 10000, 3);
    m_autoIncrement = new QCheckBox(QStringLiteral("Auto-increment build"), m_versionGroup);
    grid->addWidget(m_autoIncrement, 2, 0, 1, 4);
    vl->addWidget(m_versionGroup);
    vl->addStretch();
    m_pages->addTab(version, QStringLiteral(" Version Information "));
    m_major->Raised = [this] {
        m_minor->setValue(0);
        m_release->setValue(0);
        m_build->setValue(0);
    };
    m_minor->Raised = [this] {
        m_release->setValue(0);
        m_build->setValue(0);
    };
    m_release->Raised = [this] { m_build->setValue(0); };
    // Any way of unchecking asks, the keyboard included.
    connect(m_useVersion, &QCheckBox::toggled, this, &TProjectOptionsForm::useVersionToggled);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Matches the unchecked box; toggled is emitted only on a change, so nothing else would
    // disable the group at the start.
    m_versionGroup->setEnabled(false);
}

QString TProjectOptionsForm::browse(const QString &title, const QString &start)
{
    if (BrowseFolder)
        return BrowseFolder(title, start);
    return QFileDialog::getExistingDirectory(this, title, start);
}

// Runs after the box has already changed, so a refusal has to check it again. Agreeing zeroes the
// numbers in the controls only; the project keeps its own until the dialog is applied.
void TProjectOptionsForm::useVersionToggled(bool on)
{
    if (!on && !m_filling) {
        const PromptAnswer a = ask(PromptKind::Warning, kCaption,
                                   QStringLiteral("Are you sure you want to disable the version control ?\n"
                                                  "(You will lost the current version numbers...)"),
                                   PromptButtons::YesNoCancel);
        if (a != PromptAnswer::Yes) {
            // Keeps the re-check from calling this slot again, which is why the group is enabled
            // by hand below.
            const QSignalBlocker block(m_useVersion);
            m_useVersion->setChecked(true);
            m_versionGroup->setEnabled(true);
            return;
        }
        for (QSpinBox *s : {m_major, m_minor, m_release, m_build})
            s->setValue(0);
    }
    m_versionGroup->setEnabled(m_useVersion->isChecked());
}

// Numbers come as text: one that does not parse, such as an empty string, becomes 0, and the spin
// boxes clamp the rest to their ranges, so a build of "12000" shows as 10000.
void TProjectOptionsForm::SetVersionInfo(bool useVersion, bool autoIncrement, const QString &major,
                                         const QString &minor, const QString &release, const QString &build)
{
    // Unchecking the box from code also emits toggled; without this flag, loading a project that
    // has no version numbering over one that has would ask the user to confirm.
    m_filling = true;
    m_useVersion->setChecked(useVersion);
    m_autoIncrement->setChecked(autoIncrement);
    m_major->setValue(major.toInt());
    m_minor->setValue(minor.toInt());
    m_release->setValue(release.toInt());
    m_build->setValue(build.toInt());
    m_versionGroup->setEnabled(useVersion);
    m_filling = false;
}

// The project must not be null; ShowProjectOptions checks that before calling.
void TProjectOptionsForm::LoadFrom(const TIDEProject *project)
{
    m_manualSysInit->setChecked(project->ManualSysInit());
    m_appOutput->setText(project->AppOutputDir());
    m_unitsOutput->setText(project->UnitsOutputDir());
    m_searchPaths->clear();
    m_searchPaths->addItems(project->SearchPaths());
    SetVersionInfo(project->UseVersion(), project->AutoIncrementBuild(), project->MajorVersion(),
                   project->MinorVersion(), project->ReleaseVersion(), project->BuildNumber());
}

void TProjectOptionsForm::AddPathClick()
{
    QListWidgetItem *current = m_searchPaths->currentItem();
    const QString dir = browse(QStringLiteral("Add search path"), current ? current->text() : QString());
    if (dir.isEmpty())
        return;
    // A folder already listed is not added twice. The comparison is exact, so spellings that
    // differ in case count as different paths.
    for (int i = 0; i < m_searchPaths->count(); ++i)
        if (m_searchPaths->item(i)->text() == dir)
            return;
    m_searchPaths->addItem(dir);
}

void TProjectOptionsForm::RemovePathClick()
{
    // Deleting a QListWidgetItem also takes it out of its list.
    if (QListWidgetItem *current = m_searchPaths->currentItem())
        delete current;
}

void TProjectOptionsForm::ModifyPathClick()
{
    QListWidgetItem *current = m_searchPaths->currentItem();
    if (!current)
        return;
    const QString dir = browse(QStringLiteral("Modify a search path"), current->text());
    if (!dir.isEmpty())
        current->setText(dir);
}

// Shows the path under the mouse as the list's tooltip. The event is always passed on, so the list
// still handles it.
bool TProjectOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchPaths->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        QListWidgetItem *item = m_searchPaths->itemAt(pos);
        const int row = item ? m_searchPaths->row(item) : -1;
        // Acts only when the row changes, with -1 for the empty area: going from row 2 to blank
        // space hides the tip and clears its text, while moving within row 2 leaves it alone.
        if (row != m_hintRow) {
            m_hintRow = row;
            QToolTip::hideText();
            m_searchPaths->setToolTip(item ? item->text() : QString());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ApplyProjectOptions(const TProjectOptionsForm &form, TIDEProject *project, bool versionOnly)
{
    if (!project)
        return;
    if (!versionOnly) {
        project->SetManualSysInit(form.ManualSysInitBox()->isChecked());
        // The quick configuration shows the current project, so changing another project's flag
        // must not switch its mode.
        if (project == CurrentProject())
            callToolWindow(projectToolWindows().SetQuickConfigurationManualMode, project->ManualSysInit());
        project->SetAppOutputDir(form.AppOutputDirEdit()->text());
        project->SetUnitsOutputDir(form.UnitsOutputDirEdit()->text());
        QStringList paths;
        for (int i = 0; i < form.SearchPathListBox()->count(); ++i)
            paths << form.SearchPathListBox()->item(i)->text();
        project->SetSearchPaths(paths);
    }
    project->SetUseVersion(form.UseVersionBox()->isChecked());
    project->SetAutoIncrementBuild(form.AutoIncrementBox()->isChecked());
    // The project keeps its version numbers as text; the spin boxes have no prefix or suffix, so
    // text() is the bare number.
    project->SetMajorVersion(form.MajorSpin()->text());
    project->SetMinorVersion(form.MinorSpin()->text());
    project->SetReleaseVersion(form.ReleaseSpin()->text());
    project->SetBuildNumber(form.BuildSpin()->text());
    // Uses the window only if it exists, so that applying options does not create it; a window
    // made later builds its tree from the project.
    if (TProjectManagerForm *pm = MadeProjectManagerForm()) {
        if (project->UseVersion())
            pm->UpdateVersionNode(project);
        else
            pm->DeleteVersionNode(project);
    }
}

// Returns true once the values are applied, even if none differ, and false for a null project or a
// cancelled dialog.
bool ShowProjectOptions(TIDEProject *project, int page, QWidget *parent)
{
    if (!project)
        return false;
    TProjectOptionsForm form(parent);
    form.LoadFrom(project);
    // The page argument is not a TPage value: 1 means the version page, whose tab index is 2, and
    // any other number opens the paths page. The same test below limits writing to the version
    // settings.
    form.Pages()->setCurrentIndex(page == 1 ? TProjectOptionsForm::VersionPage : TProjectOptionsForm::PathsPage);
    if (form.exec() != QDialog::Accepted)
        return false;
    ApplyProjectOptions(form, project, page == 1);
    return true;
}

} // namespace velmora::core
