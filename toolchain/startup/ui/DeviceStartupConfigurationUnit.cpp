/*
 * Lets the user edit a platform's start-up fields in a modal window and commits them only after
 * Ok. LoadProperties turns the enabled pages into tabs and remembers how the fields stood;
 * finished edits and row buttons then lead to RefreshValues, which computes again, hands the
 * problems to the lists and sets the Ok button. Closing any other way makes done() put the fields
 * back. ShowConfiguration drives this sequence and afterwards updates the quick window, the linker
 * script and the project manager. The form keeps a bare pointer to the properties, so they must
 * outlive it.
 */
#include "toolchain/startup/ui/DeviceStartupConfigurationUnit.h"

#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/TovalekUtils.h"
#include "core/theme/ui/ThemeStyle.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"
#include "toolchain/startup/ui/QuickDeviceStartupConfigurationUnit.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmora::toolchain::ui {

namespace {

TLinkerScriptNodeHook &linkerScriptNodeHook()
{
    // Built on the first call, so the hook can be set from start-up code of another unit without
    // depending on the order of static initialisation.
    static TLinkerScriptNodeHook hook;
    return hook;
}

} // namespace

// An empty function unsets the hook; ShowConfiguration tests it before calling.
void setLinkerScriptNodeHook(TLinkerScriptNodeHook hook)
{
    linkerScriptNodeHook() = std::move(hook);
}

TDeviceStartupConfigurationForm::TDeviceStartupConfigurationForm(const QString &deviceName, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DeviceStartupConfigurationForm"));
    setWindowTitle(QStringLiteral("Device Startup Configuration Window"));
    resize(640, 520);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    // A child widget does not paint its palette's Window colour by itself; without this the white
    // set below would not show.
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    auto *title = new QLabel(QStringLiteral("Device Startup Configuration"), header);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    headerLayout->addWidget(title);
    m_target = new QLabel(QStringLiteral("Target :  ") + deviceName, header);
    headerLayout->addWidget(m_target);
    layout->addWidget(header);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabPager"));
    layout->addWidget(m_tabs, 1);
    // Why rows are red: the limit each one passes, a line each.
    m_reasons = new QLabel(this);
    m_reasons->setObjectName(QStringLiteral("ProblemLines"));
    m_reasons->setWordWrap(true);
    m_reasons->setContentsMargins(8, 4, 8, 0);
    m_reasons->setStyleSheet(QStringLiteral("color: red;"));
    m_reasons->hide();
    layout->addWidget(m_reasons);

    auto *footer = new QWidget(this);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(8, 8, 8, 8);
    footerLayout->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("Ok"), footer);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), footer);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    footerLayout->addWidget(m_ok);
    footerLayout->addWidget(m_cancel);
    layout->addWidget(footer);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        // The state is tested again when the signal arrives, so a click delivered after a refresh
        // has disabled the button does not close the window.
        if (m_ok->isEnabled())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TDeviceStartupConfigurationForm::~TDeviceStartupConfigurationForm()
{
    // A window closed while an editor is open: the dialog hides itself after
    // this object's members are gone, and the editor's last commit must not
    // reach them.
    m_properties = nullptr;
}

// Meant for one call per form: lists and open states are appended and never cleared, so a second
// call would add the tabs again.
void TDeviceStartupConfigurationForm::LoadProperties(TDeviceStartupProperties &properties)
{
    m_properties = &properties;
    // The lists' columns are measured in the window's look.
    core::ApplyTheme(this);
    for (TFields *page : properties.configurationPages()) {
        if (!page->Enabled)
            continue;
        auto *model = new TFieldRowModel(3, true);
        auto *list = new TFieldRowView(model, false, m_tabs);
        list->setObjectName(page->Caption);
        list->setFont(QFont(QStringLiteral("Segoe UI"), 8));
        QString group;
        bool first = true;
        for (TField *field : page->Fields) {
            if (field->Kind == fkNone)
                continue;
            // Only neighbours are compared, so captions A, A, B, A give three groups: A, B, A. The
            // `first` flag is needed because `group` starts empty and would equal the empty
            // caption of a first field, which would then get no group.
            if (first || field->GroupCaption != group)
                model->addGroup(field->GroupCaption);
            first = false;
            group = field->GroupCaption;
            // Drops an edit left over from earlier. The State is noted now because the computation
            // in RefreshValues has not run yet, and done() has to restore the one from before it.
            field->EditValue = field->Value;
            m_openStates.append({field, field->State});
            model->addField(field);
        }
        list->ExpandAll();
        // 250 and 150 pixels, or what the font needs for the texts.
        list->setColumnWidth(TFieldRowModel::PropertiesColumn,
                             list->ColumnWidthFor(TFieldRowModel::PropertiesColumn, 250));
        list->setColumnWidth(TFieldRowModel::ValueColumn, list->ColumnWidthFor(TFieldRowModel::ValueColumn, 150));
        connect(model, &TFieldRowModel::entryChosen, this, &TDeviceStartupConfigurationForm::entryChosen);
        connect(model, &TFieldRowModel::fieldEdited, this, &TDeviceStartupConfigurationForm::fieldEdited);
        connect(list->fieldDelegate(), &TFieldEditorDelegate::buttonClicked, this,
                &TDeviceStartupConfigurationForm::buttonClicked);
        m_lists.append(list);
        m_tabs->addTab(list, page->Caption);
    }
    // Runs after the loop, when m_lists is complete, so the Ok button takes the rows of all tabs
    // into account from the start.
    RefreshValues();
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(0);
    // Wide enough for every tab's caption and every list's three columns.
    int needed = m_tabs->tabBar()->sizeHint().width();
    for (TFieldRowView *list : m_lists)
        needed = std::max(needed, list->columnWidth(TFieldRowModel::PropertiesColumn) +
                                      list->columnWidth(TFieldRowModel::ValueColumn) +
                                      list->ColumnWidthFor(TFieldRowModel::CommentColumn, 0));
    // Adds the frame on both sides and 4 pixels. Columns of 250, 150 and 300 with a frame of 1
    // need 700 + 2 + 4 = 706, so a window 640 wide grows to 706. It is never made narrower, and
    // the height stays.
    needed += 2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_tabs) + 4;
    if (width() < needed)
        resize(needed, height());
}

// The order matters: the problems are collected after the computation has run on the current
// edits, and the Ok button is set last because it reads the invalid rows the loop has just
// refreshed. Without loaded properties nothing happens.
void TDeviceStartupConfigurationForm::RefreshValues()
{
    if (!m_properties)
        return;
    const bool computed = ComputeStartupInfo(*m_properties);
    const QList<TConfigurationProblem> problems = StartupProblems(*m_properties);
    m_reasons->setText(StartupProblemLines(problems));
    m_reasons->setVisible(!problems.isEmpty());
    for (TFieldRowView *list : m_lists) {
        list->rowModel()->setProblems(problems);
        list->rowModel()->RefreshRows(m_properties, !computed);
        list->viewport()->update();
    }
    updateOkButton();
}

void TDeviceStartupConfigurationForm::done(int result)
{
    // QDialog's accept and reject both end here, as does closing the window. After Ok the edits
    // stay in EditValue for ShowConfiguration to commit. Otherwise a field with Value 8 edited to
    // 12 gets EditValue 8 again. fkCalc fields are left out of that copy, and the computation runs
    // last so that it works on the restored values.
    if (result != Accepted && m_properties) {
        for (const auto &[field, state] : m_openStates) {
            if (field->Kind != fkCalc)
                field->EditValue = field->Value;
            field->State = state;
        }
        ComputeStartupInfo(*m_properties);
    }
    QDialog::done(result);
}

void TDeviceStartupConfigurationForm::fieldEdited(TListSubItem *)
{
    RefreshValues();
}

// A clock source chosen: the values that follow it change with it, in
// every tab.
void TDeviceStartupConfigurationForm::entryChosen(TListSubItem *item, const QString &previous)
{
    // The callback is optional; properties without one need no follow-up. It receives the previous
    // entry too, and since it may change fields on other pages, the rows of all lists are shown
    // again.
    if (!m_properties || !m_properties->ClockSourceChosen)
        return;
    m_properties->ClockSourceChosen(*m_properties, *item->Data, previous);
    for (TFieldRowView *list : m_lists)
        list->rowModel()->ShowEditValues();
}

void TDeviceStartupConfigurationForm::buttonClicked(TListSubItem *item)
{
    if (item->Data->Action && m_properties)
        item->Data->Action(*m_properties);
    // Only the list that holds the clicked row has its flagged rows refreshed; RefreshValues then
    // covers all lists.
    for (TFieldRowView *list : m_lists) {
        const QList<TListSubItem *> items = list->rowModel()->subItems();
        if (items.contains(item))
            list->rowModel()->RefreshFlaggedRows();
    }
    RefreshValues();
}

// One invalid row on any tab is enough to disable Ok, even when that tab is not in front.
void TDeviceStartupConfigurationForm::updateOkButton()
{
    if (!m_properties)
        return;
    bool invalid = false;
    for (TFieldRowView *list : m_lists)
        invalid = invalid || list->rowModel()->hasInvalidRows();
    m_ok->setEnabled(!invalid);
}

bool ShowConfiguration(TARMPlatform &platform, QWidget *parent)
{
    TDeviceStartupProperties &properties = platform.Properties();
    TDeviceStartupConfigurationForm form(properties.DeviceName, parent);
    form.LoadProperties(properties);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The commit has to come before the reload, because ReloadValues shows the crystal's Value and
    // not its EditValue.
    platform.CommitEditValues();
    if (TQuickDeviceStartupConfigurationForm *quick = QuickDeviceStartupConfigurationForm())
        quick->ReloadValues();
    const TLinkerScriptNodeHook &hook = linkerScriptNodeHook();
    core::TIDEProject *project = core::CurrentProject();
    // Looked up from the current project, not taken from the argument. Without a platform there,
    // no script is written and the hook is not called, but the commit stands and the result is
    // still true.
    TARMPlatform *current = TARMPlatform::of(project);
    if (current) {
        // The script is written whether or not a project manager shows it.
        const QString fileName = project->FileName();
        const int mode = current->GetLinkMode();
        // Automatic mode writes the script on each Ok. Manual mode writes it only when no file
        // with the project's name and the script extension exists, so a script edited by hand is
        // kept.
        if (mode == lmAutomatic ||
            (mode == lmManual && !QFileInfo::exists(ChangeFileExt(fileName, core::GetLinkerScriptExt()))))
            current->GenerateLinkerScript(fileName);
        // Called after the generation, so an error raised there leaves the node as it was.
        if (hook)
            hook(project, mode != lmNone);
    }
    return true;
}

} // namespace velmora::toolchain::ui
