/*
 * Edits the current project's crystal frequency and quick-page fields in place, with no Ok step.
 * The project commands set up by ConnectToProjectCommands fill and empty the window; between
 * LoadProperties and ClearProperties it holds a bare pointer to the project's properties, so it
 * must be cleared before they go away. Typing in the crystal edit or a row marks the project
 * modified and leads to RefreshValues, which computes again and shows the problems. The crystal
 * text has two forms, plain digits while the edit has the focus and grouped digits otherwise, and
 * blanks are stripped before the value is stored.
 */
#include "toolchain/startup/ui/QuickDeviceStartupConfigurationUnit.h"

#include "core/project/ui/ProjectToolWindows.h"
#include <QPointer>

#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/TovalekUtils.h"
#include "core/theme/ui/ThemeStyle.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"
#include "toolchain/startup/ui/DeviceStartupConfigurationUnit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace velmora::toolchain::ui {

namespace {

// Turns null by itself when the form is destroyed, so callers of
// QuickDeviceStartupConfigurationForm never get a dangling pointer. A form constructed later takes
// the place of an earlier one.
QPointer<TQuickDeviceStartupConfigurationForm> g_form;

void markCurrentProjectModified()
{
    if (core::TIDEProject *project = core::CurrentProject())
        project->MarkModified();
}

// Turns "12 000 000" into "12000000". The text is taken by value because remove() changes it in
// place.
QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace

TQuickDeviceStartupConfigurationForm::TQuickDeviceStartupConfigurationForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QuickDeviceStartupConfigurationForm"));
    setWindowTitle(QStringLiteral("Quick Configuration"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *top = new QWidget(this);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(6, 4, 6, 4);
    topLayout->addWidget(new QLabel(QStringLiteral("Crystal :"), top));
    m_crystal = new QLineEdit(top);
    m_crystal->setObjectName(QStringLiteral("CrystalEdit"));
    m_crystal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_crystal->font();
    bold.setBold(true);
    m_crystal->setFont(bold);
    // Nine digits at most; the grouped text shown outside the edit is longer.
    m_crystal->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_crystal));
    // The edit and the More Options button stay disabled until LoadProperties supplies something
    // to edit.
    m_crystal->setEnabled(false);
    m_crystal->installEventFilter(this);
    m_crystalPalette = m_crystal->palette();
    // textEdited is emitted for the user's typing but not for setText, so loading a project or
    // regrouping the digits does not mark it modified. The value itself travels through
    // textChanged, connected in LoadProperties.
    connect(m_crystal, &QLineEdit::textEdited, this, [] { markCurrentProjectModified(); });
    topLayout->addWidget(m_crystal, 1);
    topLayout->addWidget(new QLabel(QStringLiteral("Hz"), top));
    layout->addWidget(top);

    auto *model = new TFieldRowModel(2, false);
    model->setCommitValues(true);
    m_list = new TFieldRowView(model, true, this);
    m_list->setObjectName(QStringLiteral("QuickList"));
    m_list->setColumnWidth(TFieldRowModel::PropertiesColumn, m_propertiesWidth);
    m_list->setColumnWidth(TFieldRowModel::ValueColumn, 89);
    // The event filter sizes the Value column itself; a stretching last section would override
    // that width.
    m_list->header()->setStretchLastSection(false);
    m_list->installEventFilter(this);
    connect(model, &TFieldRowModel::fieldEdited, this, &TQuickDeviceStartupConfigurationForm::fieldEdited);
    layout->addWidget(m_list, 1);
    m_reasons = new QLabel(this);
    m_reasons->setObjectName(QStringLiteral("ProblemLines"));
    m_reasons->setWordWrap(true);
    m_reasons->setContentsMargins(4, 2, 4, 2);
    m_reasons->setStyleSheet(QStringLiteral("color: red;"));
    m_reasons->hide();
    layout->addWidget(m_reasons);

    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 4, 6, 4);
    m_moreOptions = new QPushButton(QStringLiteral("More Options..."), bottom);
    m_moreOptions->setObjectName(QStringLiteral("MoreOptionsButton"));
    m_moreOptions->setEnabled(false);
    connect(m_moreOptions, &QPushButton::clicked, this, &TQuickDeviceStartupConfigurationForm::moreOptions);
    bottomLayout->addWidget(m_moreOptions, 1);
    layout->addWidget(bottom);

    core::ApplyTheme(this);
    g_form = this;
}

TQuickDeviceStartupConfigurationForm::~TQuickDeviceStartupConfigurationForm() = default;

QString TQuickDeviceStartupConfigurationForm::manualModeHint()
{
    return QStringLiteral("SysInit unit is in manual management mode.\r\nYou can't change any value.");
}

void TQuickDeviceStartupConfigurationForm::LoadProperties(TDeviceStartupProperties &properties)
{
    // Clearing first removes the rows and the crystal connection of an earlier load; otherwise
    // rows would appear twice and each change would be handled twice.
    ClearProperties();
    m_properties = &properties;
    m_crystal->setEnabled(true);
    m_moreOptions->setEnabled(true);
    m_crystal->setText(m_crystal->hasFocus() ? properties.Crystal.Value
                                             : core::GroupDigits(properties.Crystal.Value));
    // Connected after the text is set, so that filling the edit does not run crystalChanged and
    // write the value back.
    m_crystalConnection = connect(m_crystal, &QLineEdit::textChanged, this,
                                  &TQuickDeviceStartupConfigurationForm::crystalChanged);
    TFieldRowModel *model = m_list->rowModel();
    model->addGroup(QString());
    for (TField *field : properties.QuickPage.Fields)
        if (field->Kind != fkNone)
            model->addField(field);
    m_list->ExpandAll();
    RefreshValues();
    core::ApplyTheme(this);
    m_propertiesWidth = m_list->ColumnWidthFor(TFieldRowModel::PropertiesColumn, 150);
    m_list->setColumnWidth(TFieldRowModel::PropertiesColumn, m_propertiesWidth);
    // Gives the Value column what is left after the first column and 24 pixels: a list 300 wide
    // with a first column of 150 leaves 126. At 174 or less the column keeps its width.
    if (m_list->width() > m_propertiesWidth + 24)
        m_list->setColumnWidth(TFieldRowModel::ValueColumn, m_list->width() - m_propertiesWidth - 24);
}

void TQuickDeviceStartupConfigurationForm::ClearProperties()
{
    m_list->clearSelection();
    m_list->setCurrentIndex(QModelIndex());
    m_list->rowModel()->clear();
    m_list->rowModel()->setProblems({});
    m_reasons->clear();
    m_reasons->hide();
    // Must come before the edit is cleared: m_properties is still set here, so the empty text
    // would otherwise reach crystalChanged and wipe the project's crystal value. Before the first
    // load the connection is empty and this does nothing.
    disconnect(m_crystalConnection);
    m_crystal->clear();
    showCrystalProblems(QString());
    m_crystal->setEnabled(false);
    m_moreOptions->setEnabled(false);
    m_properties = nullptr;
}

// Call it after LoadProperties, which enables the crystal edit and the button whatever the mode
// is. Neither loading nor clearing changes whether the list is enabled; that is done here alone.
void TQuickDeviceStartupConfigurationForm::SetManualMode(bool manual)
{
    m_crystal->setEnabled(!manual);
    m_list->setEnabled(!manual);
    m_moreOptions->setEnabled(!manual);
    setToolTip(manual ? manualModeHint() : QString());
}

void TQuickDeviceStartupConfigurationForm::ReloadValues()
{
    m_list->clearSelection();
    m_list->setCurrentIndex(QModelIndex());
    if (m_properties) {
        // Keeps setText from running crystalChanged, since the text shows a value that is already
        // stored and RefreshValues follows below anyway.
        const QSignalBlocker block(m_crystal);
        m_crystal->setText(core::GroupDigits(m_properties->Crystal.Value));
    }
    m_list->rowModel()->ReloadRows();
    RefreshValues();
    markCurrentProjectModified();
}

void TQuickDeviceStartupConfigurationForm::RefreshValues()
{
    if (!m_properties)
        return;
    const bool computed = ComputeStartupInfo(*m_properties);
    const QList<TConfigurationProblem> problems = StartupProblems(*m_properties);
    m_reasons->setText(StartupProblemLines(problems));
    m_reasons->setVisible(!problems.isEmpty());
    m_list->rowModel()->setProblems(problems);
    m_list->rowModel()->RefreshRows(m_properties, !computed);
    m_list->viewport()->update();
    // The crystal edit is red with its reason, as a row is.
    QStringList crystal;
    // The crystal has no row in the list, so its problems are picked out by their field name.
    // Several texts become one tool tip, a line each; with none the joined text is empty, which
    // takes the red away.
    for (const TConfigurationProblem &p : problems)
        if (p.Field == QLatin1String("XTAL"))
            crystal << p.Text;
    showCrystalProblems(crystal.join(QLatin1Char('\n')));
}

void TQuickDeviceStartupConfigurationForm::showCrystalProblems(const QString &reasons)
{
    m_crystal->setToolTip(reasons);
    // Starts from the saved palette each time, so an empty text brings the normal colours back.
    // Red is set for the active and inactive groups only; a disabled edit keeps its usual text
    // colour.
    QPalette palette = m_crystalPalette;
    if (!reasons.isEmpty()) {
        palette.setColor(QPalette::Active, QPalette::Text, Qt::red);
        palette.setColor(QPalette::Inactive, QPalette::Text, Qt::red);
    }
    m_crystal->setPalette(palette);
}

void TQuickDeviceStartupConfigurationForm::fieldEdited(TListSubItem *)
{
    markCurrentProjectModified();
    RefreshValues();
}

void TQuickDeviceStartupConfigurationForm::crystalChanged(const QString &text)
{
    // Runs for typing and for the regrouping on focus changes alike. Both "8 000 000" and
    // "8000000" are stored as "8000000", so regrouping leaves the value as it is. Value and
    // EditValue are set together because no later commit follows in this window.
    if (!m_properties)
        return;
    m_properties->Crystal.Value = m_properties->Crystal.EditValue = withoutBlanks(text);
    RefreshValues();
}

void TQuickDeviceStartupConfigurationForm::moreOptions()
{
    // The platform is looked up at the time of the click, and without one nothing opens. Passing
    // window() makes the dialog modal to the whole top-level window this form sits in.
    if (TARMPlatform *platform = TARMPlatform::of(core::CurrentProject()))
        ShowConfiguration(*platform, window());
}

bool TQuickDeviceStartupConfigurationForm::eventFilter(QObject *watched, QEvent *event)
{
    // The blanks go when the focus arrives, since the validator accepts digits only, and come back
    // when it leaves. Without loaded properties the text is left alone.
    if (watched == m_crystal && m_properties) {
        if (event->type() == QEvent::FocusIn)
            m_crystal->setText(withoutBlanks(m_crystal->text()));
        else if (event->type() == QEvent::FocusOut)
            m_crystal->setText(core::GroupDigits(withoutBlanks(m_crystal->text())));
    } else if (watched == m_list && event->type() == QEvent::Resize) {
        m_list->clearSelection();
        // Follows the list's width but stops at zero: a list 100 wide with a first column of 150
        // would give 100 - 150 - 24 = -74.
        m_list->setColumnWidth(TFieldRowModel::ValueColumn,
                               std::max(0, m_list->width() - m_propertiesWidth - 24));
    }
    // The events are only observed; passing them to the base class lets the edit and the list
    // still handle them.
    return QWidget::eventFilter(watched, event);
}

TQuickDeviceStartupConfigurationForm *QuickDeviceStartupConfigurationForm()
{
    return g_form.data();
}

} // namespace velmora::toolchain::ui

namespace velmora::toolchain::ui {

void ConnectToProjectCommands(TQuickDeviceStartupConfigurationForm *form)
{
    // The entries below outlive this call and may outlive the form, so they capture a guarded
    // pointer and test it before use.
    QPointer<TQuickDeviceStartupConfigurationForm> window(form);
    core::TProjectToolWindows &entries = core::projectToolWindows();
    entries.LoadQuickConfiguration = [window](core::TIDEProject *project) {
        TARMPlatform *platform = TARMPlatform::of(project);
        if (!window || !platform)
            return;
        // Loading comes first because it enables the controls; the manual mode set afterwards can
        // then disable them again.
        window->LoadProperties(platform->Properties());
        window->SetManualMode(project->ManualSysInit());
    };
    entries.ClearQuickConfiguration = [window] {
        if (window)
            window->ClearProperties();
    };
    // Project Options switching the SysInit unit's manual management.
    entries.SetQuickConfigurationManualMode = [window](bool manual) {
        if (window)
            window->SetManualMode(manual);
    };
    // destroyed is emitted from QObject's own destructor, when the form's members are already
    // gone, so this lambda captures nothing and touches only the shared entries.
    QObject::connect(form, &QObject::destroyed, [] {
        core::TProjectToolWindows &left = core::projectToolWindows();
        left.LoadQuickConfiguration = {};
        left.ClearQuickConfiguration = {};
        left.SetQuickConfigurationManualMode = {};
    });
}

} // namespace velmora::toolchain::ui
