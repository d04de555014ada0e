/*
 * Shows what lies in a project's folder with sizes and check boxes, and deletes what is checked
 * once the user agrees. RefreshList() has a worker collect the entries, waits for it in a local
 * event loop and hands them to fill(), which builds the rows. itemChanged() guards the user's own
 * checks, while CleanClick() collects the checked paths, deletes them and lists the folder anew.
 * m_filling marks changes made by the code itself, so that they raise no questions.
 */
#include "core/backup/ui/CleanProjectUnit.h"

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/TovalekUtils.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace velmora::core {

namespace {
const QString kCaption = QStringLiteral("Clean Project Folder");
// The facts of an entry are stored beside its display text, so later steps need not read them back
// from labels or colours.
enum { kPathRole = Qt::UserRole + 1, kWarnRole, kListedRole };

// Each limit belongs to the band above it: 65534 bytes is green, 65535 already dark red, and
// 100000 is still dark red because it is below 131070.
QColor sizeColor(qint64 size)
{
    if (size < 65535)
        return QColor(0, 128, 0);
    if (size < 131070)
        return QColor(128, 0, 0);
    if (size < 262140)
        return QColor(200, 0, 0);
    return QColor(255, 0, 0);
}
} // namespace

TCleanProjectForm::TCleanProjectForm(TIDEProject *project, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(kCaption);
    resize(560, 460);
    // Without a project the folder stays empty, the worker then lists nothing, and the Clean
    // button remains disabled.
    if (project) {
        m_projectDir = project->GetProjectDir();
        m_unitOutputDir = CleanUnitOutputFolder(project);
        m_listedFiles = ProjectSectionFiles(project);
    }
    auto *layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Size")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_list);
    m_count = new QLabel(CleanCountText(0, 0), this);
    layout->addWidget(m_count);
    auto *buttons = new QHBoxLayout;
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_clean = new QPushButton(QStringLiteral("Clean !"), this);
    m_close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    buttons->addWidget(m_clean);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    m_clean->setEnabled(false);
    connect(m_refresh, &QPushButton::clicked, this, &TCleanProjectForm::RefreshList);
    connect(m_clean, &QPushButton::clicked, this, &TCleanProjectForm::CleanClick);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemChanged, this, &TCleanProjectForm::itemChanged);
    // The first listing runs inside the constructor, so the rows are there when it returns.
    // Widgets and connections have to exist by then.
    RefreshList();
}

TCleanProjectForm::~TCleanProjectForm() = default;

void TCleanProjectForm::RefreshList()
{
    m_list->clear();
    m_clean->setEnabled(false);
    m_refresh->setEnabled(false);
    m_count->setText(CleanCountText(0, 0));
    // The worker fills this list and the GUI thread reads it only after wait(). The values below
    // are copied, so the worker shares just m_stop with the window.
    auto result = std::make_shared<QList<TCleanEntry>>();
    const QString dir = m_projectDir;
    const QString units = m_unitOutputDir;
    const QSet<QString> listed = m_listedFiles;
    m_stop = false;
    std::atomic_bool *stop = &m_stop;
    QThread *worker = QThread::create([result, dir, units, listed, stop] {
        if (!dir.isEmpty())
            *result = ListProjectFolder(dir, listed, units, stop);
    });
    // User input is held back during this loop and handled after it, so no click can close the
    // window or start a deletion while the listing runs.
    QEventLoop loop;
    connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The window stays responsive while the worker lists.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The thread may still be winding down when finished() arrives, and it has to be over before
    // it is deleted.
    worker->wait();
    delete worker;
    fill(*result);
    m_refresh->setEnabled(true);
}

void TCleanProjectForm::fill(const QList<TCleanEntry> &entries)
{
    m_filling = true;
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    qint64 total = 0;
    for (const TCleanEntry &e : entries) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, e.RelativePath);
        item->setData(0, kPathRole, e.RelativePath);
        item->setData(0, kWarnRole, e.Warned);
        item->setData(0, kListedRole, e.Listed);
        item->setText(1, GroupDigits(QString::number(e.Size)) + QStringLiteral(" bytes"));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setForeground(1, sizeColor(e.Size));
        // Icons are cached by lower-case suffix, so "A.TXT" and "b.txt" share the one fetched for
        // whichever came first. Links have a key of their own, so a link's icon is not reused for
        // ordinary files with its suffix.
        const QString suffix = e.SymLink ? QStringLiteral("@link") : QFileInfo(e.RelativePath).suffix().toLower();
        auto icon = m_iconCache.find(suffix);
        if (icon == m_iconCache.end())
            icon = m_iconCache.insert(suffix, m_icons.icon(QFileInfo(m_projectDir + e.RelativePath)));
        item->setIcon(0, *icon);
        // Every entry has its check box; a file the project lists starts
        // unchecked, and checking it asks first.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, e.Checked ? Qt::Checked : Qt::Unchecked);
        if (e.Listed)
            item->setToolTip(0, QStringLiteral("This file belongs to the project."));
        // The project test comes first, so a name matching both kinds is shown in blue.
        if (IsProjectFileExtension(e.RelativePath))
            item->setForeground(0, QColor(0, 0, 200));
        else if (IsBuildFileExtension(e.RelativePath))
            item->setForeground(0, QColor(128, 0, 0));
        // The same tint as in itemChanged(), which does not run for rows built here.
        if (e.Checked)
            item->setBackground(0, QColor(255, 225, 225));
        total += e.Size;
        items.append(item);
    }
    // Rows are completed outside the tree and added in one call, so setting their texts and checks
    // emits no itemChanged signal.
    m_list->addTopLevelItems(items);
    // Count and total cover every entry, not just the checked ones.
    m_count->setText(CleanCountText(int(entries.size()), total));
    m_clean->setEnabled(!entries.isEmpty());
    m_filling = false;
}

void TCleanProjectForm::itemChanged(QTreeWidgetItem *item, int column)
{
    if (m_filling || column != 0)
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    // Both setCheckState() and setBackground() below emit itemChanged again; the flag makes those
    // nested calls return at once.
    m_filling = true;
    const bool listed = item->data(0, kListedRole).toBool();
    // Only checking can ask, and only for a listed or warned file. If both apply, the text about
    // belonging to the project is used. Any answer but Yes takes the check back.
    if (checked && (listed || item->data(0, kWarnRole).toBool())
        && ask(PromptKind::Confirmation, kCaption,
               (listed ? QStringLiteral("This file belongs to the project.")
                       : QStringLiteral("This file seems to be important."))
                   + QStringLiteral("\nAre you sure you want to delete this file ?"),
               PromptButtons::YesNo)
            != PromptAnswer::Yes)
        item->setCheckState(0, Qt::Unchecked);
    // The state is read again because the answer may have reverted it. An empty brush restores the
    // normal background.
    item->setBackground(0, item->checkState(0) == Qt::Checked ? QColor(255, 225, 225) : QBrush());
    m_filling = false;
}

void TCleanProjectForm::CleanClick()
{
    if (m_list->topLevelItemCount() == 0)
        return;
    if (ask(PromptKind::Confirmation, kCaption,
            QStringLiteral("Are you sure you want to delete the selected files ?\n"
                           "Be carreful, all files will be permanently deleted."),
            PromptButtons::YesNo)
        != PromptAnswer::Yes)
        return;
    QStringList files;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_list->topLevelItem(i);
        // The path comes from its role, relative to the project folder as DeleteProjectFiles()
        // receives it.
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(0) == Qt::Checked)
            files << item->data(0, kPathRole).toString();
    }
    // A checked file of the project was confirmed when it was checked.
    const QStringList left = DeleteProjectFiles(m_projectDir, files);
    if (!left.isEmpty())
        showError(kCaption, QStringLiteral("These files could not be deleted:\n") + left.join(QLatin1Char('\n')));
    // Runs after a partial failure too, so the rows match what is left on disk. Checks the user
    // had set are replaced by the defaults of the new entries.
    RefreshList();
}

} // namespace velmora::core
