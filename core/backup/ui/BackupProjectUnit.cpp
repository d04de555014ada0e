/*
 * Keeps a project's list of files to back up, lets the user edit it and the options, and packs the
 * files without freezing the window. File edits go into m_backup, then to disk through writeList()
 * and to the screen through showList(), so rows and m_backup.Files share their indexes. A run
 * checks the files and settles the archive on the GUI thread, and only then starts a worker while
 * a nested event loop keeps handling clicks. reject() uses m_running and m_running_backup to stop
 * that run.
 */
#include "core/backup/ui/BackupProjectUnit.h"

#include "core/settings/ApplicationSettings.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/ui/TovalekUiUtils.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QThread>
#include <QVBoxLayout>

namespace velmora::core {

namespace {
const QString kCaption = QStringLiteral("Backup");
const QString kMissingFiles =
    QStringLiteral("File no longer exists or has been moved. Unable to create Backup.");

// Options and backups both get their settings here. Without IDE settings they share one static
// object, so accepted options still apply to later backups in this process.
TSettings &settingsInForce()
{
    if (TSettings *s = IDESettings())
        return *s;
    static TSettings defaults;
    return defaults;
}
} // namespace

// ---- Options

QMimeData *TBackupMacroList::mimeData(const QList<QListWidgetItem *> &items) const
{
    // Plain text is what a QLineEdit accepts as a drop. Only the first item is carried, and Qt's
    // drag takes ownership of the object.
    auto *data = new QMimeData;
    if (!items.isEmpty())
        data->setText(items.first()->text());
    return data;
}

TBackupOptionsForm::TBackupOptionsForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Backup Options..."));
    auto *layout = new QVBoxLayout(this);
    m_includeDirs = new QCheckBox(QStringLiteral("Include directories in backup"), this);
    m_force = new QCheckBox(QStringLiteral("Force Backup even if file no longer exists"), this);
    layout->addWidget(m_includeDirs);
    layout->addWidget(m_force);
    auto *group = new QGroupBox(QStringLiteral(" Backup Filename "), this);
    auto *g = new QVBoxLayout(group);
    m_prompt = new QRadioButton(QStringLiteral("Prompt for file name"), group);
    m_macro = new QRadioButton(QStringLiteral("Use Macro for file name"), group);
    g->addWidget(m_prompt);
    g->addWidget(m_macro);
    auto *row = new QHBoxLayout;
    auto *fields = new QFormLayout;
    m_path = new QLineEdit(group);
    fields->addRow(QStringLiteral("Path :"), NewBrowseRow(m_path, m_browse, group));
    m_path->setMinimumWidth(230);
    m_name = new QLineEdit(group);
    fields->addRow(QStringLiteral("File name :"), m_name);
    row->addLayout(fields, 1);
    m_macros = new TBackupMacroList(group);
    m_macros->addItems({QStringLiteral("%PROJECTDIR%"), QStringLiteral("%PROJECTNAME%"), QStringLiteral("%INCREMENT%"),
                        QStringLiteral("%VERSION%"), QStringLiteral("%DAY%"), QStringLiteral("%MONTH%"),
                        QStringLiteral("%YEAR%")});
    m_macros->setDragEnabled(true);
    m_macros->setDragDropMode(QAbstractItemView::DragOnly);
    m_macros->setMaximumWidth(130);
    row->addWidget(m_macros);
    g->addLayout(row);
    layout->addWidget(group);
    auto *incRow = new QHBoxLayout;
    incRow->addWidget(new QLabel(QStringLiteral("Restart increment value to:"), this));
    m_increment = new QSpinBox(this);
    m_increment->setRange(0, 10000);
    incRow->addWidget(m_increment);
    incRow->addStretch();
    layout->addLayout(incRow);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // A double click on a macro needs a target even before either edit has had the focus.
    m_lastEdit = m_path;
    m_path->installEventFilter(this);
    m_name->installEventFilter(this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_macro, &QRadioButton::toggled, this, &TBackupOptionsForm::updateEnabled);
    connect(m_macros, &QListWidget::itemDoubleClicked, this, &TBackupOptionsForm::MacroListDoubleClick);
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select folder"), m_path->text());
        if (!dir.isEmpty())
            m_path->setText(dir);
    });
    // m_macro is already unchecked, so it emits no toggled signal here; the direct updateEnabled()
    // call is what greys out the macro fields at the start.
    m_prompt->setChecked(true);
    updateEnabled();
}

// Using the macro list takes the focus away from the edits, so the target is noted when an edit
// gains it. The event still goes on to QDialog.
bool TBackupOptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == m_path || watched == m_name))
        m_lastEdit = static_cast<QLineEdit *>(watched);
    return QDialog::eventFilter(watched, event);
}

void TBackupOptionsForm::updateEnabled()
{
    const bool on = m_macro->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_path), static_cast<QWidget *>(m_browse),
                       static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_macros)})
        w->setEnabled(on);
}

// The text goes at the end, wherever the cursor is: "Backup_" and %DAY% give "Backup_%DAY%".
void TBackupOptionsForm::MacroListDoubleClick()
{
    if (QListWidgetItem *item = m_macros->currentItem())
        m_lastEdit->setText(m_lastEdit->text() + item->text());
}

void TBackupOptionsForm::LoadFrom(const TSettings &settings, int increment)
{
    m_includeDirs->setChecked(settings.UseDirectoryName);
    m_force->setChecked(settings.ForceBackup);
    // The radio buttons exclude each other, and Qt refuses to uncheck the checked one directly.
    // For type 1 the first call therefore changes nothing and the second moves the selection.
    // Another value, such as 2, leaves the choice as it was, which is the prompt in a new dialog.
    m_prompt->setChecked(settings.FileNameType == 0);
    m_macro->setChecked(settings.FileNameType == 1);
    m_path->setText(settings.BackupPath);
    m_name->setText(settings.BackupFileName);
    m_increment->setValue(increment);
    updateEnabled();
}

// Path and name are stored even when the prompt is chosen, so they survive a switch back to the
// macro. The increment is left out because it belongs to the backup list; OptionsClick() reads it
// from the spin box.
void TBackupOptionsForm::StoreTo(TSettings &settings) const
{
    settings.UseDirectoryName = m_includeDirs->isChecked();
    settings.ForceBackup = m_force->isChecked();
    settings.FileNameType = m_prompt->isChecked() ? 0 : 1;
    settings.BackupPath = m_path->text();
    settings.BackupFileName = m_name->text();
}

// ---- Backup window

TBackupProjectForm::TBackupProjectForm(TIDEProject *project, QWidget *parent)
    : QDialog(parent), m_project(project)
{
    setWindowTitle(kCaption);
    resize(600, 440);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NewDialogHeader(QStringLiteral("<b>Backup project</b><br>Backup an entire project to a zip file."), this));
    auto *body = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: #ffd9a8; color: black; }"));
    body->addWidget(m_list, 1);
    auto *side = new QVBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add file to your backup"), this);
    m_delete = new QPushButton(QStringLiteral("Delete file from your backup"), this);
    m_options = new QPushButton(QStringLiteral("Backup Options"), this);
    m_create = new QPushButton(QStringLiteral("Create your backup !"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton *b : {m_add, m_delete, m_options, m_create})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(m_close);
    body->addLayout(side);
    layout->addLayout(body);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_progress = new QProgressBar(status);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #3cb043; }"));
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(180);
    m_status = new QLabel(status);
    status->addWidget(m_progress);
    status->addWidget(m_status, 1);
    layout->addWidget(status);

    connect(m_add, &QPushButton::clicked, this, &TBackupProjectForm::AddFileClick);
    connect(m_delete, &QPushButton::clicked, this, &TBackupProjectForm::DeleteFileClick);
    connect(m_create, &QPushButton::clicked, this, &TBackupProjectForm::CreateBackupClick);
    connect(m_options, &QPushButton::clicked, this, &TBackupProjectForm::OptionsClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // Without a project m_listFile stays empty, so writeList() does nothing and the list lives
    // only in memory. A project with no list file yet gets a default list, written at once.
    if (m_project) {
        m_listFile = BackupListFileName(m_project->FileName());
        if (QFileInfo::exists(m_listFile)) {
            const QString error = m_backup.load(m_listFile);
            if (!error.isEmpty())
                showError(kCaption, error);
        } else {
            m_backup = TBackupList::defaultFor(m_project->FileName());
            writeList();
        }
    }
    showList();
}

TBackupProjectForm::~TBackupProjectForm() = default;

// Keeps the order of m_backup.Files, which DeleteFileClick() needs to use a row as an index.
// isFile() is false for a folder too, so such an entry is red.
void TBackupProjectForm::showList()
{
    m_list->clear();
    for (const QString &file : m_backup.Files) {
        auto *item = new QListWidgetItem(file, m_list);
        item->setForeground(QFileInfo(file).isFile() ? QColor(Qt::black) : QColor(Qt::red));
    }
}

void TBackupProjectForm::writeList()
{
    if (m_listFile.isEmpty())
        return;
    const QString error = m_backup.save(m_listFile);
    if (!error.isEmpty())
        showError(kCaption, error);
}

void TBackupProjectForm::AddFileClick()
{
    QStringList files;
    if (AskFilesToAdd)
        files = AskFilesToAdd();
    else
        files = QFileDialog::getOpenFileNames(this, QStringLiteral("Add to Backup..."),
                                              m_project ? m_project->GetProjectDir() : QString());
    bool changed = false;
    // The comparison is by exact text, so another spelling of the same path counts as a new file.
    // A name given twice in one selection is added once, because each is appended before the next
    // is tested.
    for (const QString &f : files)
        if (!f.isEmpty() && !m_backup.Files.contains(f)) {
            m_backup.Files.append(f);
            changed = true;
        }
    if (changed) {
        writeList();
        showList();
    }
}

void TBackupProjectForm::DeleteFileClick()
{
    QList<int> rows;
    for (QListWidgetItem *item : m_list->selectedItems())
        rows << m_list->row(item);
    if (rows.isEmpty())
        return;
    // Removing from the highest row down keeps the remaining indexes valid. With A, B, C, D and
    // rows 1 and 3, D goes first and then B; the other way round, index 3 would be past the end
    // once B was gone.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows)
        if (r >= 0 && r < m_backup.Files.size())
            m_backup.Files.removeAt(r);
    writeList();
    showList();
}

void TBackupProjectForm::CreateBackupClick()
{
    // The event loop below can deliver further calls during a run, and they must not start a
    // second one.
    if (m_running)
        return;
    const TSettings &settings = settingsInForce();
    showList();
    // Unless the backup is forced, one missing file ends the attempt before an archive name is
    // asked for.
    if (!settings.ForceBackup)
        for (const QString &f : m_backup.Files)
            if (!QFileInfo(f).isFile()) {
                ask(PromptKind::Error, kCaption, kMissingFiles, PromptButtons::Ok);
                return;
            }
    m_progress->setValue(0);
    // The worker and reject() use this stack object, so the method must not return before the
    // thread has ended and m_running_backup is null again.
    TBackupObject backup;
    backup.Project = m_project;
    backup.Settings = &settings;
    backup.Increment = m_backup.Increment;
    backup.AskArchiveName = AskArchiveName ? AskArchiveName : std::function<QString()>([this] {
        QFileDialog dialog(this, kCaption, m_project ? m_project->GetProjectDir() : QString(),
                           QStringLiteral("Zip File (*.zip)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    });
    // This window lives on the GUI thread, so signals emitted by the worker are queued and the
    // lambdas touch widgets only there. A maximum of 0 would turn the bar into a busy indicator,
    // hence at least 1.
    connect(&backup, &TBackupObject::OnStart, this, [this](int count) { m_progress->setMaximum(qMax(1, count)); });
    connect(&backup, &TBackupObject::OnProgress, this, [this](const QString &text) {
        m_status->setText(text);
        m_progress->setValue(qMin(m_progress->maximum(), m_progress->value() + 1));
        if (OnProgressShown)
            OnProgressShown(text);
    });
    // Tested before ResolveArchive(), so nobody has to name an archive that would hold nothing.
    if (!TBackupObject::AnyFileToSave(m_backup.Files)) {
        m_status->setText(QStringLiteral("  Nothing saved !"));
        TellBackupResult(TBackupObject::NothingToSave, backup);
        return;
    }
    // Stays on the GUI thread because AskArchiveName can open a dialog, and widgets must not be
    // used from the worker.
    TBackupObject::TResult result = backup.ResolveArchive();
    if (result == TBackupObject::Cancelled) {
        m_status->setText(QStringLiteral("  Cancelled !"));
        return;
    }
    if (result != TBackupObject::Done)
        return;
    m_running = true;
    m_running_backup = &backup;
    for (QPushButton *b : {m_add, m_delete, m_options, m_create})
        b->setEnabled(false);
    // The worker gets its own copy of the list. It writes result, which this thread reads only
    // after wait(), so no lock is needed.
    const QStringList files = m_backup.Files;
    QThread *worker = QThread::create([&backup, &result, files] { result = backup.WriteArchive(files); });
    QEventLoop loop;
    // Connected before start(), since a very short job could otherwise finish unnoticed and leave
    // the loop running.
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // finished() is emitted shortly before the thread really ends, and a QThread must not be
    // deleted while it runs.
    worker->wait();
    delete worker;
    // Queued progress texts arrive before the result is looked at.
    QCoreApplication::sendPostedEvents(this);
    m_running_backup = nullptr;
    m_running = false;
    for (QPushButton *b : {m_add, m_delete, m_options, m_create})
        b->setEnabled(true);
    if (result == TBackupObject::Stopped)
        m_status->setText(QStringLiteral("  Stopped !"));
    else if (result == TBackupObject::NothingToSave)
        m_status->setText(QStringLiteral("  Nothing saved !"));
    TellBackupResult(result, backup);
    // The counter moves only after a completed archive that used it: a run with 7 leaves 8 for the
    // next, while a stopped run keeps 7.
    if (result == TBackupObject::Done && backup.UsesIncrement) {
        ++m_backup.Increment;
        writeList();
    }
}

void TBackupProjectForm::OptionsClick()
{
    TBackupOptionsForm form(this);
    TSettings &settings = settingsInForce();
    form.LoadFrom(settings, m_backup.Increment);
    // The form works on its own widgets until StoreTo(), so a cancelled dialog leaves settings,
    // counter and list file untouched.
    const bool ok = RunOptions ? RunOptions(form) : form.exec() == QDialog::Accepted;
    if (!ok)
        return;
    form.StoreTo(settings);
    if (TSettings *ide = IDESettings())
        saveOrTell(kCaption, [ide] { ide->SaveSettings(); });
    if (OptionsChanged)
        OptionsChanged();
    m_backup.Increment = form.IncrementSpin()->value();
    writeList();
}

void TBackupProjectForm::reject()
{
    // Closing while archiving stops the archive; the old one stays.
    if (m_running) {
        if (m_running_backup)
            m_running_backup->stop();
        // The window stays open because CreateBackupClick() is still waiting on the stack and uses
        // its widgets afterwards. Closing takes another click once the run has ended.
        return;
    }
    QDialog::reject();
}

} // namespace velmora::core
