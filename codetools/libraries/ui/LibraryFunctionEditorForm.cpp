/*
 * Shows a modal dialog for the fields of a library routine and returns the call text they produce.
 * The factory's Edit fills the form's model with clock, device and directives, loads the
 * description and then blocks in exec. The row model, the form and the factory work on the same
 * TFunctionEditorModel, and the rows hold pointers to its fields. An edit reported by the rows
 * leads to Recalculate, which recomputes, refreshes the rows and then sets the state of Ok. The
 * model's inputs must therefore be set before LoadEditor, and the list must be gone before the
 * model is.
 */
#include "codetools/libraries/ui/LibraryFunctionEditorForm.h"

#include "core/base/Log.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/theme/ui/ThemeStyle.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"

#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

using toolchain::TField;
using toolchain::ui::TFieldRowModel;
using toolchain::ui::TFieldRowView;
using toolchain::ui::TListSubItem;

namespace {

// The rows as the function editor draws them: the comment column always
// shows the comment; a calculated field out of range says so in its value,
// and one whose formula failed has no value and shows why in its comment,
// in red.
class TFunctionFieldModel : public TFieldRowModel
{
public:
    explicit TFunctionFieldModel(const TFunctionEditorModel &editor) : TFieldRowModel(3, false), m_editor(editor) {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index without a sub item behind it skips the field rules and takes the base class's
        // answer.
        if (TListSubItem *item = subItem(index)) {
            const TField &f = *item->Data;
            const QString error = m_editor.FieldError(f);
            // The error is tested first because it wins over both the plain comment and the "Out
            // of Range" text further down. Roles not named here still reach the code below.
            if (!error.isEmpty()) {
                if (role == Qt::ForegroundRole)
                    return QColor(Qt::red);
                if (role == Qt::ToolTipRole || (role == Qt::DisplayRole && index.column() == CommentColumn))
                    return error;
                // An empty string, not the base value, so that no stale number stands beside the
                // reason for the failure.
                if (role == Qt::DisplayRole && index.column() == ValueColumn)
                    return QString();
            }
            if (role == Qt::DisplayRole) {
                if (index.column() == CommentColumn)
                    return item->Comment;
                // Restricted to calculated fields: an entered value that is out of range is left
                // to the base class.
                if (index.column() == ValueColumn && f.State == toolchain::fsOutOfRange &&
                    f.Kind == toolchain::fkCalc)
                    return QStringLiteral("Out of Range");
            }
        }
        return TFieldRowModel::data(index, role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char *const titles[] = {"Properties", "Value", "Comment"};
        // The bound of 3 matches both the titles array and the column count given to the base
        // constructor; the three change together.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
            return QString::fromLatin1(titles[section]);
        return TFieldRowModel::headerData(section, orientation, role);
    }

private:
    // Refers to the form's own model rather than a copy, so each data call sees the errors of the
    // latest recalculation. The form must keep that model alive while rows can still be asked for
    // data.
    const TFunctionEditorModel &m_editor;
};

// The rows' editors; a spin edit takes every text typed, an empty one too,
// so that its range state follows each key.
class TFunctionFieldDelegate : public toolchain::ui::TFieldEditorDelegate
{
public:
    explicit TFunctionFieldDelegate(QObject *parent) : TFieldEditorDelegate(true, parent) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = TFieldEditorDelegate::createEditor(parent, option, index);
        // Other editors come back from the base class unchanged; the extra connection is for spin
        // boxes.
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            if (auto *edit = spin->findChild<QLineEdit *>())
                connect(edit, &QLineEdit::textEdited, spin, [this, spin] {
                    // textEdited fires for typing but not for text set by code, so a value written
                    // back into the spin box does not commit again. The cast is needed because
                    // createEditor is const while emitting commitData is not. With the spin box as
                    // context, the connection ends when the editor is destroyed.
                    emit const_cast<TFunctionFieldDelegate *>(this)->commitData(spin);
                });
        return editor;
    }
};

} // namespace

// ===========================================================================

TLibraryFunctionEditorForm::TLibraryFunctionEditorForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LibraryFunctionEditorForm"));
    setWindowTitle(QStringLiteral("Function Editor"));
    resize(560, 340);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("HeaderPanel"));
    // A plain child widget does not paint its Window colour by itself; without this the white
    // palette set below would not show.
    header->setAutoFillBackground(true);
    QPalette hp = header->palette();
    hp.setColor(QPalette::Window, Qt::white);
    header->setPalette(hp);
    auto *headerLayout = new QVBoxLayout(header);
    m_mainCaption = new QLabel(header);
    QFont big = m_mainCaption->font();
    big.setBold(true);
    big.setPixelSize(15);
    m_mainCaption->setFont(big);
    m_subCaption = new QLabel(header);
    headerLayout->addWidget(m_mainCaption);
    headerLayout->addWidget(m_subCaption);
    layout->addWidget(header);

    auto *model = new TFunctionFieldModel(m_model);
    model->setCommitValues(true);
    m_list = new TFieldRowView(model, true, this);
    m_list->setItemDelegate(new TFunctionFieldDelegate(m_list));
    m_list->setHeaderHidden(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_list, 1);
    // The one route from an edited row to new calculated values; the destructor cuts it before
    // deleting the list.
    connect(model, &TFieldRowModel::fieldEdited, this, [this] { Recalculate(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
}

TLibraryFunctionEditorForm::~TLibraryFunctionEditorForm()
{
    // The rows point into the field page: the list goes first, without
    // recalculating on its last commit.
    disconnect(Rows(), nullptr, this, nullptr);
    // Members are destroyed before QWidget deletes its children, so a list left to its parent
    // would outlive m_model and the fields its rows point to.
    delete m_list;
}

TFieldRowModel *TLibraryFunctionEditorForm::Rows() const
{
    return m_list->rowModel();
}

void TLibraryFunctionEditorForm::SetSubCaption(const QString &text)
{
    m_subCaption->setText(text);
}

QString TLibraryFunctionEditorForm::MainCaption() const
{
    return m_mainCaption->text();
}

QString TLibraryFunctionEditorForm::SubCaption() const
{
    return m_subCaption->text();
}

void TLibraryFunctionEditorForm::LoadEditor(const QString &text)
{
    // The rows hold TField pointers, so they are dropped before Load can replace the fields behind
    // them.
    Rows()->clear();
    m_model.Load(text);
    m_mainCaption->setText(m_model.Caption());
    for (TField *f : m_model.Fields())
        Rows()->addField(f);
    Recalculate();
    core::ApplyTheme(this);
    m_ok->setFocus(Qt::OtherFocusReason);
}

void TLibraryFunctionEditorForm::Recalculate()
{
    // This comes first: the row refresh, the clock state and the Ok button below all read its
    // results.
    m_model.Recalculate();
    Rows()->RefreshRows(nullptr, m_model.ClockFailed());
    // No call text from a value that could not be computed.
    m_ok->setEnabled(!m_model.HasErrors());
}

QString TLibraryFunctionEditorForm::GetResult() const
{
    return m_model.GetResult();
}

// ===========================================================================

QString TLibraryFunctionEditorFactory::PeripheralClock(const QString &sectionName)
{
    // A missing project, platform or clock callback ends in an empty text rather than an error, so
    // the editor still opens without a clock.
    const core::TIDEProject *project = core::CurrentProject();
    toolchain::TARMPlatform *platform = project ? toolchain::TARMPlatform::of(project) : nullptr;
    if (!platform)
        return QString();
    toolchain::TDeviceStartupProperties &properties = platform->Properties();
    if (!properties.GetPeripheralClock)
        return QString();
    // The clocks as the configuration gives them now.
    toolchain::ui::ComputeStartupInfo(properties);
    return properties.GetPeripheralClock(sectionName, properties);
}

std::optional<QString> TLibraryFunctionEditorFactory::Edit(const TFunctionEditorRequest &request)
{
    TLibraryFunctionEditorForm form;
    // Covers preparing and loading the form, not exec: a description that throws is logged with
    // its library file and no window appears.
    try {
        form.Model().PCLK = PeripheralClock(request.SectionName);
        form.Model().ClockName = request.SectionName;
        form.Model().DeviceName = request.DeviceName;
        if (const core::TIDEProject *project = core::CurrentProject())
            form.Model().CompilerDirectives = project->CompilerDirectives();
        form.SetSubCaption(request.SubCaption);
        form.LoadEditor(request.Description.join(QLatin1Char('\n')));
    } catch (const std::exception &e) {
        core::logWarning(request.LibraryFileName + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
        // The same result as Cancel, so the caller can tell the two apart only by the log.
        return std::nullopt;
    }
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    // An accepted dialog can still give an empty string when a replacement fails, which differs
    // from the nullopt of a cancelled one.
    return form.GetResult();
}

void InstallFunctionEditorFactory()
{
    // Its address is handed out below, so it has to outlive this call. A repeated call installs
    // the same object again.
    static TLibraryFunctionEditorFactory factory;
    setFunctionEditorFactory(&factory);
}

} // namespace velmora::codetools::ui
