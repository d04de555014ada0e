/*
 * Shows a dialog whose rows come from an INI description, and turns what the user enters into the
 * text of a routine call. The factory sets the clock, device name and directives first, because
 * loading uses them to choose the field list and run the formulas. Loading creates the fields in
 * m_page and gives their pointers to the row model, so the page must outlive the list. An edit
 * comes back as fieldEdited and reruns the formulas, which write into the calculated fields; on Ok
 * the call text is built from those same fields.
 */
#include "codetools/ui/LibraryFunctionEditorForm.h"

#include "codetools/MathParser.h"
#include "core/CodeAssistSettings.h"
#include "core/Log.h"
#include "core/ProjectDefinitionUnit.h"
#include "core/StreamIniFiles.h"
#include "core/ui/ThemeStyle.h"
#include "toolchain/ARMPlatformManagement.h"
#include "toolchain/ui/DevicePropertiesViewUtils.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora::codetools::ui {

using toolchain::TField;
using toolchain::ui::TFieldRowModel;
using toolchain::ui::TFieldRowView;
using toolchain::ui::TListSubItem;

namespace {

const QString kDeclaration = QStringLiteral("EDITOR_DECLARATION");
const QString kFields = QStringLiteral("EDITOR_FIELDS");

// The rows as the function editor draws them: the comment column always
// shows the comment; a calculated field out of range says so in its value.
class TFunctionFieldModel : public TFieldRowModel
{
public:
    using TFieldRowModel::TFieldRowModel;

    // Only the display text changes here; other roles, and cells not caught below, keep what the
    // base model gives, including a spin field that is out of range.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            if (TListSubItem *item = subItem(index)) {
                const TField &f = *item->Data;
                if (index.column() == CommentColumn)
                    return item->Comment;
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
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
            return QString::fromLatin1(titles[section]);
        return TFieldRowModel::headerData(section, orientation, role);
    }
};

// The rows' editors; a spin edit takes every text typed, an empty one too,
// so that its range state follows each key.
class TFunctionFieldDelegate : public toolchain::ui::TFieldEditorDelegate
{
public:
    explicit TFunctionFieldDelegate(QObject *parent) : TFieldEditorDelegate(true, parent) {}

    // The base class makes the editor; a spin box also gets its inner line edit hooked up. Each
    // typed key then emits commitData, on which the view writes the editor to the model without
    // waiting for Enter or loss of focus.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *editor = TFieldEditorDelegate::createEditor(parent, option, index);
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            if (auto *edit = spin->findChild<QLineEdit *>())
                connect(edit, &QLineEdit::textEdited, spin, [this, spin] {
                    // commitData is a non-const signal while createEditor is const, hence the
                    // cast. textEdited fires for typing only, not for text set by code, so a value
                    // written back to the box does not commit again.
                    emit const_cast<TFunctionFieldDelegate *>(this)->commitData(spin);
                });
        return editor;
    }
};

// Accepts a whole decimal number with blanks around it: " 72 " gives 72, while "72.5" and an empty
// text fail. On failure *value is left alone, so the caller's starting value stays.
bool isInteger(const QString &text, qint64 *value = nullptr)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok && value)
        *value = v;
    return ok;
}

// Every occurrence of "[run]" in the formula, in order, without repeats.
QStringList bracketRuns(const QString &formula)
{
    // For "[PCLK]/([Div]*[Div])" the result is PCLK, Div. One entry per name is enough, because
    // the caller replaces all its occurrences at once.
    QStringList runs;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = formula.indexOf(QLatin1Char('['), from);
        if (open < 0)
            break;
        const qsizetype close = formula.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        const QString run = formula.mid(open + 1, close - open - 1);
        if (!runs.contains(run))
            runs << run;
        from = close + 1;
    }
    return runs;
}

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

    auto *model = new TFunctionFieldModel(3, false);
    model->setCommitValues(true);
    m_list = new TFieldRowView(model, true, this);
    // The view does not take ownership of a delegate, so the list is made its parent and frees it.
    m_list->setItemDelegate(new TFunctionFieldDelegate(m_list));
    m_list->setHeaderHidden(false);
    m_list->header()->setStretchLastSection(true);
    m_list->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_list, 1);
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
    // Left to Qt, the list would be deleted as a child in the base class destructor, after m_page
    // and its fields are already gone.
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

// Builds the candidates from most to least specific and returns the first one present, in the
// spelling used in keys, so that it serves for the INI look-up as it stands. With device DEV1,
// directives "A,B" and keys GENERIC and a, the order is DEV1, B, A, CORTEXM3, GENERIC and the
// result is "a".
QString TLibraryFunctionEditorForm::FieldListKey(const QStringList &keys, const QString &deviceName,
                                                 const QString &compilerDirectives)
{
    QStringList order;
    order << deviceName;
    const QStringList directives = core::CommaTextToList(compilerDirectives);
    for (qsizetype i = directives.size() - 1; i >= 0; --i)
        order << directives[i];
    order << QStringLiteral("CORTEXM3") << QStringLiteral("GENERIC");
    for (const QString &key : order)
        if (!key.isEmpty())
            for (const QString &present : keys)
                if (present.compare(key, Qt::CaseInsensitive) == 0)
                    return present;
    return QString();
}

// Turns one field section into a field of m_page. Type names are matched with exact case, and a
// section of an unknown or absent type adds nothing, so its placeholder stays in the call text.
void TLibraryFunctionEditorForm::addField(const core::TStreamIniFile &ini, const QString &section)
{
    auto s = [&](const char *key) { return ini.ReadString(section, QLatin1String(key), QString()); };
    const QString type = ini.ReadString(section, QStringLiteral("FieldType"), QStringLiteral("null"));
    const QString name = s("Name");
    const QString caption = s("Caption");
    const QString hint = s("Hint");
    const QString comment = s("Comment");
    const QString value = s("Value");
    TField *field = nullptr;
    if (type == QLatin1String("SPIN")) {
        field = m_page.AddSpinField(name, true, caption, hint, comment, {}, 0, 100, 1, value);
    } else if (type == QLatin1String("COMBOSTR")) {
        field = m_page.AddComboStrField(name, true, caption, hint, comment, {}, s("ValueList"), s("IntValueList"),
                                        s("SysInitValueList"), value);
    } else if (type == QLatin1String("COMBOINT")) {
        field = m_page.AddComboIntField(name, true, caption, hint, comment, {}, s("ValueList"),
                                        s("SysInitValueList"), value);
    } else if (type == QLatin1String("COMBOBOOL")) {
        field = m_page.AddComboBoolField(name, true, caption, hint, comment, {}, QStringLiteral("False,True"), value);
    } else if (type == QLatin1String("CALC")) {
        field = m_page.AddCalcField(name, true, caption, hint, comment, {},
                                    ini.ReadInteger(section, QStringLiteral("MinRange"), 0),
                                    ini.ReadInteger(section, QStringLiteral("MaxRange"), 0));
        // Kept as "Name=Expression", for example "Rate=[PCLK]/2". Recalculate splits at the first
        // "=", so the expression may hold further ones but the name may not.
        m_formulas << name + QLatin1Char('=') + s("Expression");
    }
    Q_UNUSED(field);
}

void TLibraryFunctionEditorForm::LoadEditor(const QString &text)
{
    const core::TStreamIniFile ini(text);
    m_mainCaption->setText(ini.ReadString(kDeclaration, QStringLiteral("Name"), QString()));
    m_expression = ini.ReadString(kDeclaration, QStringLiteral("Expression"), QString());
    Rows()->clear();
    m_formulas.clear();

    QStringList keys;
    ini.ReadSection(kFields, keys);
    const QString key = FieldListKey(keys, DeviceName, CompilerDirectives);
    if (!key.isEmpty())
        for (const QString &section : core::CommaTextToList(ini.ReadString(kFields, key, QString())))
            if (!section.isEmpty())
                addField(ini, section);
    for (TField *f : m_page.Fields.Fields)
        Rows()->addField(f);
    Recalculate();
    core::ApplyTheme(this);
    m_ok->setFocus(Qt::OtherFocusReason);
}

// Works on text: each formula has its bracketed names replaced by numbers, is parsed and
// evaluated, and the rounded result goes to the target's EditValue. With PCLK "72000000", Div
// giving 16 and "Rate=[PCLK]/[Div]", the parser gets "72000000/16" and Rate becomes 4500000.
void TLibraryFunctionEditorForm::Recalculate()
{
    QString pclk = PCLK.trimmed();
    if (pclk.isEmpty())
        pclk = QStringLiteral("1");
    qint64 clock = 0;
    // A clock that is no integer counts as 0 and shows the results red.
    const bool badClock = !isInteger(pclk, &clock) || clock < INT32_MIN || clock > INT32_MAX;
    // A number outside the signed 32-bit range counts as bad too, because the clock is stored
    // below as qint32.
    if (badClock) {
        pclk = QStringLiteral("0");
        clock = 0;
    }
    const QList<TField *> &fields = m_page.Fields.Fields;
    // Field names in formulas match in any case, whereas the PCLK test below and the placeholders
    // in GetResult need the exact case.
    auto fieldNamed = [&fields](const QString &name) -> TField * {
        for (TField *f : fields)
            if (f->Name.compare(name, Qt::CaseInsensitive) == 0)
                return f;
        return nullptr;
    };
    for (const QString &line : std::as_const(m_formulas)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        TField *target = fieldNamed(line.left(eq));
        if (!target)
            continue;
        target->InfoMax = qint32(clock);
        QString formula = line.mid(eq + 1);
        try {
            QString expression = formula;
            for (const QString &run : bracketRuns(formula)) {
                const QString bracketed = QLatin1Char('[') + run + QLatin1Char(']');
                if (run == QLatin1String("PCLK")) {
                    expression.replace(bracketed, pclk);
                } else if (TField *f = fieldNamed(run)) {
                    // A field without a number list (a spin edit) gives its own number.
                    const QString number = f->Values.isEmpty()
                                               ? (isInteger(f->Value) ? f->Value.trimmed() : QString())
                                               : f->GetListValue();
                    // A spin field whose text is no integer gives an empty replacement. A name
                    // that fits no field keeps its brackets in the text given to the parser.
                    expression.replace(bracketed, number);
                }
            }
            TMathParser parser;
            parser.Parse(expression);
            parser.Evaluate();
            // An error code ends the whole pass and skips the refresh, unlike an exception caught
            // below, which only costs the current formula its new value.
            if (parser.ErrorCode() != 0)
                return; // the rows keep what they show
            const long double v = std::nearbyint(parser.Value()); // halves to even
            // The limit lies just below the largest qint64, about 9.22e18, so the conversion that
            // follows stays in range. Infinities, NaN and larger results leave the field as it
            // was.
            if (!std::isfinite(double(v)) || std::fabs(double(v)) >= 9.2e18)
                continue;
            target->EditValue = QString::number(qint64(v));
        } catch (const EMathParserError &) {
        } catch (const core::EVelmoraException &) {
            // A list position outside the field's number list.
        }
    }
    Rows()->RefreshRows(nullptr, badClock);
}

// Works on a copy of the call text, so the template stays as loaded. For "Init([%Baud%])" with a
// spin field Baud at 9600 the result is "Init(9600)".
QString TLibraryFunctionEditorForm::GetResult() const
{
    QString result = m_expression;
    try {
        for (const TField *f : m_page.Fields.Fields) {
            const QString placeholder = QStringLiteral("[%") + f->Name + QStringLiteral("%]");
            // Fields the call does not mention are skipped before their value is asked for, so
            // they cannot make the result fail.
            if (!result.contains(placeholder))
                continue;
            QString replacement;
            if (f->Kind == toolchain::fkComboStr)
                replacement = f->GetSysInitValue();
            else if (f->Kind == toolchain::fkCalc)
                replacement = f->EditValue; // the computed value, not the "0" it starts with
            else
                replacement = f->Value;
            result.replace(placeholder, replacement);
        }
    } catch (const core::EVelmoraException &) {
        return QString();
    }
    return result;
}

// ===========================================================================

QString TLibraryFunctionEditorFactory::PeripheralClock(const QString &sectionName)
{
    // Without a project, a platform or a clock callback the text is empty, which Recalculate
    // counts as 1.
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

// An empty optional means that loading failed or the user cancelled; an empty string inside it can
// mean that Ok was chosen but the call text could not be built.
std::optional<QString> TLibraryFunctionEditorFactory::Edit(const TFunctionEditorRequest &request)
{
    TLibraryFunctionEditorForm form;
    try {
        form.PCLK = PeripheralClock(request.SectionName);
        form.DeviceName = request.DeviceName;
        if (const core::TIDEProject *project = core::CurrentProject())
            form.CompilerDirectives = project->CompilerDirectives();
        form.SetSubCaption(request.SubCaption);
        form.LoadEditor(request.Description.join(QLatin1Char('\n')));
    } catch (const std::exception &e) {
        core::logWarning(request.LibraryFileName + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
        return std::nullopt;
    }
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.GetResult();
}

void InstallFunctionEditorFactory()
{
    // Static because only its address is handed over: the object must live for as long as it may
    // be called, and a repeated call installs the same one.
    static TLibraryFunctionEditorFactory factory;
    setFunctionEditorFactory(&factory);
}

} // namespace velmora::codetools::ui
