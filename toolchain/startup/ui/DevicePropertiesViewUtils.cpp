/*
 * Shows a device's startup fields as rows of a tree, with or without group captions, and lets the
 * user edit them in place. An edit runs from the editor widget through the delegate's setModelData
 * to TFieldRowModel::setData, which stores the text in the TField, rates it and emits the signals
 * that listeners act on. The view opens an editor as the current row moves and commits and closes
 * the one left behind. All three classes share each row's Editor pointer, and the rows only point
 * to their fields, so the fields must outlive them. Code that changes fields itself has to call
 * RefreshRows, ShowEditValues or ReloadRows before the rows follow.
 */
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"

#include "core/base/Exceptions.h"
#include "core/data/TovalekUtils.h"
#include "core/theme/ui/ThemeStyle.h"
#include "toolchain/startup/ClockLimits.h"
#include "toolchain/startup/DeviceFamilies.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

#include <functional>
#include <limits>

namespace velmora::toolchain::ui {

namespace {

const QColor kGroupRowColor(226, 226, 226);
const QColor kGreyText(128, 128, 128);
const QColor kRedText(Qt::red);
const QColor kLineColor(192, 192, 192); // silver

// A spin edit whose text may hold any number, so that a value typed outside
// the field's range can be shown as out of range; its arrows stay inside it.
class TFieldSpinBox : public QSpinBox
{
public:
    // The field's own limits go to m_min and m_max, not to the widget's range. With a range of 0
    // to 255 set on the widget, QSpinBox would refuse a typed 300 and SpinEditState would never
    // get to report it.
    TFieldSpinBox(const TField &field, QWidget *parent)
        : QSpinBox(parent), m_min(field.MinValue), m_max(field.MaxValue)
    {
        setRange(std::numeric_limits<qint32>::min() + 1, std::numeric_limits<qint32>::max());
        setSingleStep(field.Increment);
        setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    }

    void stepBy(int steps) override
    {
        // Added in 64 bits, since a typed value may lie close to the end of the qint32 range and a
        // step could overflow an int.
        const qint64 next = qint64(value()) + qint64(steps) * singleStep();
        // A typed value outside the limits comes back with the first step: in a field of 0 to
        // 2047, 5000 stepped down gives 4999, which is clamped to 2047. The inner max keeps the
        // upper bound from falling below the lower, which std::clamp does not allow.
        setValue(int(std::clamp<qint64>(next, m_min, std::max(m_min, m_max))));
        selectAll();
    }

    // A text that is no number (a damaged configuration file) as it is.
    void setRawText(const QString &text) { lineEdit()->setText(text); }

protected:
    // Compares with the field's limits rather than the widget's wide range. A value above the
    // maximum leaves just the down arrow active, and one below the minimum just the up arrow, so
    // the arrows lead back into the range.
    StepEnabled stepEnabled() const override
    {
        StepEnabled e = StepNone;
        if (value() > m_min)
            e |= StepDownEnabled;
        if (value() < m_max)
            e |= StepUpEnabled;
        return e;
    }

private:
    qint32 m_min;
    qint32 m_max;
};

// Takes a text or spin edit's value when the mouse leaves it: the user moving
// on from the control sees the value checked at once.
class TCommitOnLeave : public QObject
{
public:
    // The editor is the parent, so the filter is deleted together with the widget it watches and
    // needs no owner of its own.
    TCommitOnLeave(QWidget *editor, std::function<void(QWidget *)> commit)
        : QObject(editor), m_editor(editor), m_commit(std::move(commit))
    {
        editor->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_editor && event->type() == QEvent::Leave)
            m_commit(m_editor);
        // False lets the event go on to the editor; the filter just listens.
        return false;
    }

private:
    QWidget *m_editor;
    std::function<void(QWidget *)> m_commit;
};

// Tells whether a computed row lies outside InfoMin to InfoMax, where an InfoMax of -1 means there
// are no limits to check. With limits 0 and 64000000, a value of 64000000 passes, while 84000000
// and the guard value -999999 are out of range. Text that is no number is not counted as out of
// range.
bool isInfoOutOfRange(const TListSubItem &item)
{
    const TField &f = *item.Data;
    if (f.Kind != fkCalc || !item.Enabled || f.InfoMax == -1)
        return false;
    bool ok = false;
    const qint64 v = item.Value.toLongLong(&ok);
    return ok && (v > f.InfoMax || v < f.InfoMin);
}

// The index a list field's EditValue names, or -1.
int entryIndex(const TField &field)
{
    // This kind keeps the entry's text in EditValue, while the other lists keep the entry's index
    // as text.
    if (field.Kind == fkComboInt)
        return int(field.DisplayItems.indexOf(field.EditValue));
    bool ok = false;
    const int i = field.EditValue.toInt(&ok);
    // With the entries False and True, "1" gives 1, while "5" or "x" gives -1. A combo box set to
    // -1 shows no entry, and setModelData then leaves the field untouched.
    return ok && i >= 0 && i < field.DisplayItems.size() ? i : -1;
}

} // namespace

// ---- TListGroupItem ---------------------------------------------------------


TListGroupItem::~TListGroupItem()
{
    // The group owns its rows, so any TListSubItem pointer taken from it is invalid from here on.
    qDeleteAll(m_subItems);
}

// The new row belongs to this group, while data is merely pointed to. The back pointer in Group is
// what TFieldRowModel::indexOf needs to find the row's position and parent.
TListSubItem *TListGroupItem::AddSubItem(bool enabled, const QString &caption, QWidget *editor,
                                         TField *data, const QString &comment, const QString &value)
{
    auto *item = new TListSubItem;
    item->Enabled = enabled;
    item->Caption = caption;
    item->Editor = editor;
    item->Data = data;
    item->Comment = comment;
    item->Value = value;
    item->Group = this;
    m_subItems.append(item);
    return item;
}

// ---- Field rules ------------------------------------------------------------

namespace {

// A row's value text for a value of the field.
QString rowText(const TField &field, const QString &value)
{
    // The value is an index into the entries: for False and True, "1" becomes "True". An index
    // past the end yields an empty string through QStringList::value, so a damaged value shows as
    // a blank cell instead of failing.
    if (field.Kind == fkComboStr || field.Kind == fkComboBool) {
        bool ok = false;
        const int i = value.toInt(&ok);
        return ok ? field.DisplayItems.value(i) : QString();
    }
    // The value is itself an entry's text here; one that is not in the list is shown blank.
    if (field.Kind == fkComboInt && !field.DisplayItems.contains(value))
        return QString();
    return value;
}

} // namespace

// Reads the committed Value, not the EditValue that the user is still changing; ShowEditValues is
// the counterpart for the latter.
QString FieldRowValue(const TField &field)
{
    return rowText(field, field.Value);
}

qint32 TextEditState(const QString &text)
{
    return ReadMemoryValue(text).state;
}

// Empty text is erroneous, while anything else that cannot be used is out of range. For limits 0
// and 15, "15" is valid, and "16", "-1" and "abc" are all out of range. Parsing in 64 bits lets a
// number beyond qint32 be compared properly, and one too long even for that fails to parse and
// gets the same state.
qint32 SpinEditState(const QString &text, qint32 minValue, qint32 maxValue)
{
    if (text.isEmpty())
        return fsErroneous;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v > maxValue || v < minValue)
        return fsOutOfRange;
    return fsValid;
}

QList<TConfigurationProblem> StartupProblems(TDeviceStartupProperties &properties)
{
    return CheckStartupConfiguration(properties);
}

QString StartupProblemLines(const QList<TConfigurationProblem> &problems)
{
    QStringList lines;
    for (const TConfigurationProblem &p : problems)
        lines << p.Text;
    return lines.join(QLatin1Char('\n'));
}

bool ComputeStartupInfo(TDeviceStartupProperties &properties)
{
    // The inputs are examined only after the clocks were computed successfully; a failure there
    // already gives false.
    return ComputeClocks(properties) && StartupInputsUsable(properties);
}

// ---- TFieldRowModel ---------------------------------------------------------

TFieldRowModel::TFieldRowModel(int columns, bool grouped, QObject *parent)
    : QAbstractItemModel(parent), m_columns(columns), m_grouped(grouped)
{
}

// Deleting the groups deletes their rows as well; the fields the rows point to are left alone.
TFieldRowModel::~TFieldRowModel()
{
    qDeleteAll(m_groups);
}

// Runs a complete model reset of its own, so it must not be called inside another one. A reset
// also makes an attached tree view forget which groups are open.
TListGroupItem *TFieldRowModel::addGroup(const QString &caption)
{
    beginResetModel();
    auto *group = new TListGroupItem(caption);
    m_groups.append(group);
    endResetModel();
    return group;
}

TListSubItem *TFieldRowModel::addField(TField *field)
{
    // An ungrouped model still keeps its rows in one group that is never shown, made here when the
    // first field arrives. In a grouped model the field joins the last group whatever its own
    // GroupCaption says, so the caller adds each group just before its fields. This has to precede
    // beginResetModel below, because addGroup does a reset itself.
    if (m_groups.isEmpty() || (!m_grouped && m_groups.size() != 1))
        addGroup(field->GroupCaption);
    beginResetModel();
    TListSubItem *item = m_groups.last()->AddSubItem(field->Enabled, field->Caption, nullptr, field,
                                                     field->Comment, FieldRowValue(*field));
    endResetModel();
    return item;
}

void TFieldRowModel::clear()
{
    // The deletion happens inside the reset because model indexes carry raw row pointers, and the
    // views must drop them once the rows are gone.
    beginResetModel();
    qDeleteAll(m_groups);
    m_groups.clear();
    m_computeFailed = false;
    endResetModel();
}

QList<TListSubItem *> TFieldRowModel::subItems() const
{
    QList<TListSubItem *> list;
    for (const TListGroupItem *g : m_groups)
        list += g->SubItems();
    return list;
}

// Gives the field row behind an index, or null for an invalid index and for a caption row. Most of
// the model relies on this to tell the two kinds of row apart; groupItem is its counterpart.
TListSubItem *TFieldRowModel::subItem(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // The pointer must be read back as TListRowItem, the type createIndex was given, before it is
    // cast down. Casting the void pointer straight to the derived class would be wrong if the base
    // part did not lie at its start.
    auto *row = static_cast<TListRowItem *>(index.internalPointer());
    return row->isGroup() ? nullptr : static_cast<TListSubItem *>(row);
}

TListGroupItem *TFieldRowModel::groupItem(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    auto *row = static_cast<TListRowItem *>(index.internalPointer());
    return row->isGroup() ? static_cast<TListGroupItem *>(row) : nullptr;
}

// Finds the row by searching its group, so the result is right for the present order only and
// should not be stored. A null item, or one without a group, gives an invalid index.
QModelIndex TFieldRowModel::indexOf(const TListSubItem *item, int column) const
{
    if (!item || !item->Group)
        return {};
    const int row = int(item->Group->SubItems().indexOf(const_cast<TListSubItem *>(item)));
    if (row < 0)
        return {};
    return createIndex(row, column, static_cast<TListRowItem *>(const_cast<TListSubItem *>(item)));
}

QModelIndex TFieldRowModel::indexOf(const TListGroupItem *group) const
{
    const int row = int(m_groups.indexOf(const_cast<TListGroupItem *>(group)));
    // The single group of an ungrouped model has no index, which makes its fields top-level rows.
    if (!m_grouped || row < 0)
        return {};
    return createIndex(row, 0, static_cast<TListRowItem *>(const_cast<TListGroupItem *>(group)));
}

// Top-level rows are the groups in a grouped model, and the fields of the first group otherwise.
// This, parent and rowCount must agree on that layout, or the view would walk into rows that do
// not exist.
QModelIndex TFieldRowModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= m_columns)
        return {};
    if (!parent.isValid()) {
        if (m_grouped) {
            if (row >= m_groups.size())
                return {};
            return createIndex(row, column, static_cast<TListRowItem *>(m_groups[row]));
        }
        if (m_groups.isEmpty() || row >= m_groups[0]->SubItems().size())
            return {};
        return createIndex(row, column, static_cast<TListRowItem *>(m_groups[0]->SubItems()[row]));
    }
    TListGroupItem *group = groupItem(parent);
    // Children hang from column 0 of a caption row only, the usual convention of Qt tree models;
    // rowCount follows the same rule.
    if (!group || parent.column() != 0 || row >= group->SubItems().size())
        return {};
    return createIndex(row, column, static_cast<TListRowItem *>(group->SubItems()[row]));
}

QModelIndex TFieldRowModel::parent(const QModelIndex &child) const
{
    TListSubItem *item = subItem(child);
    // A caption row also ends here, as subItem gives null for it, and so is reported as top level.
    if (!item || !m_grouped)
        return {};
    return indexOf(item->Group);
}

int TFieldRowModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        if (m_grouped)
            return int(m_groups.size());
        return m_groups.isEmpty() ? 0 : int(m_groups[0]->SubItems().size());
    }
    if (TListGroupItem *group = groupItem(parent); group && parent.column() == 0)
        return int(group->SubItems().size());
    return 0;
}

int TFieldRowModel::columnCount(const QModelIndex &) const
{
    return m_columns;
}

QVariant TFieldRowModel::data(const QModelIndex &index, int role) const
{
    if (TListGroupItem *group = groupItem(index)) {
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? QVariant(group->Caption) : QVariant();
        case Qt::BackgroundRole:
            return kGroupRowColor;
        case Qt::ForegroundRole:
            return QColor(Qt::black);
        case GroupRole:
            return true;
        default:
            return {};
        }
    }
    TListSubItem *item = subItem(index);
    if (!item)
        return {};
    const TField &f = *item->Data;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case PropertiesColumn:
            return item->Caption;
        case ValueColumn:
            // Text that cannot be read leaves the value cell blank, and the comment column says
            // why. An out-of-range value stays visible beside its message. EditRole still returns
            // the stored text in both cases.
            if (f.State == fsErroneous)
                return QString();
            return f.Kind == fkCalc ? core::GroupDigits(item->Value) : item->Value;
        case CommentColumn:
            if (f.State == fsOutOfRange)
                return QStringLiteral("Out of Range");
            if (f.State == fsErroneous)
                return QStringLiteral("Erroneous value");
            return item->Comment;
        }
        return {};
    case Qt::EditRole:
        return index.column() == ValueColumn ? QVariant(item->Value) : QVariant();
    case Qt::ForegroundRole:
        // The order of these checks decides the colour. A bad state is red even on a disabled row;
        // after that a disabled row is grey, which hides its problems and limits; only enabled
        // rows go on to be tested for a failed computation, limits and configuration problems.
        if (f.State > fsValid)
            return kRedText;
        if (!item->Enabled)
            return kGreyText;
        if (f.Kind == fkCalc && item->Enabled && (m_computeFailed || isInfoOutOfRange(*item)))
            return kRedText;
        if (!problemText(f).isEmpty())
            return kRedText;
        return QColor(Qt::black);
    case Qt::BackgroundRole:
        return QColor(Qt::white);
    case Qt::ToolTipRole: {
        QString tip = f.Hint;
        const QString reasons = problemText(f);
        // The problems follow the field's own hint, each on a line of its own; with neither, an
        // invalid QVariant means no tooltip.
        if (!reasons.isEmpty())
            tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + reasons;
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case FieldRole:
        return QVariant::fromValue(static_cast<void *>(item->Data));
    case GroupRole:
        return false;
    default:
        return {};
    }
}

// Takes an edit into the row and its field. The meaning of value depends on the field's kind: the
// text for value and spin fields, the entry's index for fkComboStr and fkComboBool, and the
// entry's text for fkComboInt. Bad text is stored too and marked in State, so that the user sees
// it; an index outside the entries is refused and changes nothing.
bool TFieldRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TListSubItem *item = subItem(index);
    if (!item || role != Qt::EditRole || index.column() != ValueColumn)
        return false;
    TField &f = *item->Data;
    // Kept before the switch overwrites it, because entryChosen passes on the entry that was left.
    const QString previous = f.EditValue;
    switch (f.Kind) {
    case fkValue:
        item->Value = f.EditValue = value.toString();
        f.State = TextEditState(f.EditValue);
        break;
    case fkSpin:
        item->Value = f.EditValue = value.toString();
        f.State = SpinEditState(f.EditValue, f.MinValue, f.MaxValue);
        break;
    case fkComboStr:
    case fkComboBool: {
        const int i = value.toInt();
        if (i < 0 || i >= f.DisplayItems.size())
            return false;
        item->Value = f.DisplayItems[i];
        f.EditValue = QString::number(i);
        break;
    }
    case fkComboInt:
        item->Value = f.EditValue = value.toString();
        break;
    default:
        return false;
    }
    // With m_commitValues set, Value follows each edit at once, including text whose state is not
    // valid. Otherwise this method changes EditValue alone.
    if (m_commitValues)
        f.Value = f.EditValue;
    // The whole row is announced, since a new State changes the comment text and the colours of
    // the other columns too.
    emit dataChanged(this->index(index.row(), 0, index.parent()),
                     this->index(index.row(), m_columns - 1, index.parent()));
    // Sent before fieldEdited, so a listener that adjusts other fields for the new entry has done
    // so by the time the general signal arrives. Choosing the same entry again sends fieldEdited
    // alone.
    if (f.Kind == fkComboStr && f.EditValue != previous)
        emit entryChosen(item, previous);
    emit fieldEdited(item);
    return true;
}

Qt::ItemFlags TFieldRowModel::flags(const QModelIndex &index) const
{
    if (groupItem(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    TListSubItem *item = subItem(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (item->Enabled)
        flags |= Qt::ItemIsEnabled;
    const quint8 kind = item->Data->Kind;
    const bool hasEditor = kind == fkValue || kind == fkSpin || kind == fkComboStr ||
                           kind == fkComboInt || kind == fkComboBool || kind == fkButton;
    // The view asks for this flag before it opens an editor, so a disabled row, a computed row or
    // a column other than the value column never gets one by selection.
    if (index.column() == ValueColumn && hasEditor && item->Enabled)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void TFieldRowModel::rowsChanged()
{
    // Every row of every group (the caption rows keep their look).
    if (m_grouped) {
        // A dataChanged range must lie under one parent, hence a signal for each group. Empty
        // groups are skipped because their last row would be -1.
        for (int g = 0; g < m_groups.size(); ++g) {
            const QModelIndex parent = index(g, 0);
            const int n = int(m_groups[g]->SubItems().size());
            if (n > 0)
                emit dataChanged(index(0, 0, parent), index(n - 1, m_columns - 1, parent));
        }
    } else if (const int n = rowCount(); n > 0) {
        emit dataChanged(index(0, 0), index(n - 1, m_columns - 1));
    }
}

// Brings the rows up to date after a computation: enabled state, provided comments and computed
// values. computeFailed makes enabled computed rows red until the next call or clear.
void TFieldRowModel::RefreshRows(TDeviceStartupProperties *properties, bool computeFailed)
{
    m_computeFailed = computeFailed;
    for (TListSubItem *item : subItems()) {
        TField &f = *item->Data;
        item->Enabled = f.Enabled;
        if (item->Editor)
            item->Editor->setEnabled(f.Enabled);
        if (f.CommentProvider && properties) {
            // A provider may be unable to convert or calculate with a half-typed value; the row
            // then keeps the comment it had.
            try {
                item->Comment = f.CommentProvider(*properties, f);
            } catch (const core::EConvertError &) {
            } catch (const EFamilyArithmeticError &) {
            }
        }
        // Other kinds are left out because their rows hold what the user entered; ShowEditValues
        // updates those.
        if (f.Kind == fkCalc)
            item->Value = f.EditValue;
    }
    rowsChanged();
}

// Replaces the whole list; an empty one removes the marks. The rows are repainted because data
// looks the problems up by field name each time instead of storing them in the row.
void TFieldRowModel::setProblems(const QList<TConfigurationProblem> &problems)
{
    m_problems = problems;
    rowsChanged();
}

QString TFieldRowModel::problemText(const TField &field) const
{
    QStringList lines;
    for (const TConfigurationProblem &p : m_problems)
        if (p.Field == field.Name)
            lines << p.Text;
    return lines.join(QLatin1Char('\n'));
}

// Updates just the rows whose field carries efRefreshAfterAction, for values that an action has
// changed. An open line edit is filled with setText, which does not emit textEdited, so this does
// not start another commit.
void TFieldRowModel::RefreshFlaggedRows()
{
    for (TListSubItem *item : subItems()) {
        if (!(item->Data->EditFlags & efRefreshAfterAction))
            continue;
        item->Value = item->Data->EditValue;
        if (auto *edit = qobject_cast<QLineEdit *>(item->Editor))
            edit->setText(item->Value);
    }
    rowsChanged();
}

// Sets the rows back to the committed Values, whereas ShowEditValues shows the values being
// edited.
void TFieldRowModel::ReloadRows()
{
    for (TListSubItem *item : subItems()) {
        TField &f = *item->Data;
        item->Value = FieldRowValue(f);
        if (QWidget *editor = item->Editor) {
            // Without the block, setValue would emit textChanged and the delegate could commit the
            // reloaded value as if the user had typed it.
            const QSignalBlocker block(editor);
            if (auto *spin = qobject_cast<QSpinBox *>(editor))
                spin->setValue(f.Value.toInt());
            else if (auto *combo = qobject_cast<QComboBox *>(editor))
                combo->setCurrentIndex(f.Kind == fkComboInt ? int(f.DisplayItems.indexOf(f.Value))
                                                            : int(f.DisplayItems.indexOf(item->Value)));
        }
    }
    rowsChanged();
}

// Shows EditValues that code has set, such as the CLKSRC that clockSourceChosen moves from "2" to
// "1" when the main clock is too slow for PLLA. Kinds without an editable value are passed over.
void TFieldRowModel::ShowEditValues()
{
    for (TListSubItem *item : subItems()) {
        const TField &f = *item->Data;
        if (f.Kind == fkCalc || f.Kind == fkButton || f.Kind == fkNone)
            continue;
        const QString text = rowText(f, f.EditValue);
        // Leaving unchanged rows alone keeps the cursor and selection of an editor the user is
        // working in.
        if (text == item->Value)
            continue;
        item->Value = text;
        if (QWidget *editor = item->Editor) {
            const QSignalBlocker block(editor);
            if (auto *spin = qobject_cast<QSpinBox *>(editor))
                spin->setValue(f.EditValue.toInt());
            else if (auto *combo = qobject_cast<QComboBox *>(editor))
                combo->setCurrentIndex(entryIndex(f));
            else if (auto *edit = qobject_cast<QLineEdit *>(editor))
                edit->setText(text);
        }
    }
    rowsChanged();
}

// Counts erroneous and out-of-range rows, disabled ones included. Configuration problems from
// setProblems do not count here.
bool TFieldRowModel::hasInvalidRows() const
{
    for (const TListSubItem *item : subItems())
        if (item->Data->State > fsValid)
            return true;
    return false;
}

// ---- TFieldEditorDelegate ---------------------------------------------------

TFieldEditorDelegate::TFieldEditorDelegate(bool commitOnChange, QObject *parent)
    : QStyledItemDelegate(parent), m_commitOnChange(commitOnChange)
{
}

// Builds the widget for the field's kind and records it in the row's Editor. With m_commitOnChange
// each change goes to the model at once; otherwise text and spin edits are taken when the mouse or
// the focus leaves them, or when the view closes them.
QWidget *TFieldEditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    auto *model = qobject_cast<const TFieldRowModel *>(index.model());
    TListSubItem *item = model ? model->subItem(index) : nullptr;
    if (!item || index.column() != TFieldRowModel::ValueColumn)
        return nullptr;
    const TField &f = *item->Data;
    QWidget *editor = nullptr;
    // The cast is needed because createEditor is const while the commitData signal is not.
    auto commit = [this](QWidget *w) { emit const_cast<TFieldEditorDelegate *>(this)->commitData(w); };
    switch (f.Kind) {
    case fkValue: {
        auto *edit = new QLineEdit(parent);
        // The validators limit which characters can be typed, and both accept empty text; whether
        // the result is a usable value is decided later by TextEditState.
        if (f.EditFlags & efDecimalDigits)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        else if (f.EditFlags & efHexDigits)
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[$0-9A-Fa-f]*")), edit));
        // textEdited reports typing only, so filling the edit from code does not commit.
        if (m_commitOnChange)
            connect(edit, &QLineEdit::textEdited, edit, [commit, edit] { commit(edit); });
        editor = edit;
        break;
    }
    case fkSpin: {
        auto *spin = new TFieldSpinBox(f, parent);
        if (m_commitOnChange)
            connect(spin, &QSpinBox::textChanged, spin, [commit, spin] { commit(spin); });
        editor = spin;
        break;
    }
    case fkComboStr:
    case fkComboInt:
    case fkComboBool: {
        auto *combo = new QComboBox(parent);
        combo->setEditable(false);
        combo->addItems(f.DisplayItems);
        // activated reports a user's choice, not setCurrentIndex. Without m_commitOnChange an
        // fkComboInt choice is not taken at once but with the usual commit when the editor is
        // left.
        if (m_commitOnChange || f.Kind != fkComboInt)
            connect(combo, &QComboBox::activated, combo, [commit, combo] { commit(combo); });
        editor = combo;
        break;
    }
    case fkButton: {
        auto *button = new QPushButton(f.ButtonCaption, parent);
        core::ApplyRBButtonColors(button);
        // A button has no value to commit; the click just passes on its row. The captured item
        // must therefore live as long as the button.
        connect(button, &QPushButton::clicked, this, [this, item] {
            emit const_cast<TFieldEditorDelegate *>(this)->buttonClicked(item);
        });
        editor = button;
        break;
    }
    default:
        return nullptr;
    }
    // Focus leaving the edit commits it too (the item view's own filter).
    if (!m_commitOnChange && (f.Kind == fkValue || f.Kind == fkSpin))
        new TCommitOnLeave(editor, commit);
    editor->setEnabled(item->Enabled);
    editor->setToolTip(f.Hint);
    // From here on the model and view reach the open widget through the row; destroyEditor and
    // currentRowChanged clear the pointer again.
    item->Editor = editor;
    return editor;
}

void TFieldEditorDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Cleared only if the row still points to this widget, so that destroying an old editor late
    // does not make the row forget a newer one.
    if (auto *model = qobject_cast<const TFieldRowModel *>(index.model()))
        if (TListSubItem *item = model->subItem(index); item && item->Editor == editor)
            item->Editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TFieldEditorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // An open editor keeps what the user is typing; it is filled once.
    if (editor->property("velmoraFilled").toBool())
        return;
    // A property on the widget itself marks it as filled, so the mark disappears with the editor
    // and a new one is filled again.
    editor->setProperty("velmoraFilled", true);
    auto *model = qobject_cast<const TFieldRowModel *>(index.model());
    TListSubItem *item = model ? model->subItem(index) : nullptr;
    if (!item)
        return;
    const TField &f = *item->Data;
    // Filling a spin box would otherwise emit textChanged and commit the value just read from the
    // model.
    const QSignalBlocker block(editor);
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(item->Value);
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        bool ok = false;
        // Text that does not fit an int, say "12x", is put into the edit unchanged rather than
        // turned into 0. The cast below holds because createEditor makes every spin box a
        // TFieldSpinBox.
        const int v = item->Value.toInt(&ok);
        if (ok)
            spin->setValue(v);
        else
            static_cast<TFieldSpinBox *>(spin)->setRawText(item->Value);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentIndex(entryIndex(f));
    }
}

void TFieldEditorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        model->setData(index, edit->text());
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // The text, not value(), so that an empty edit reaches setData as empty and is rated
        // erroneous instead of arriving as a number.
        model->setData(index, spin->text());
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->currentIndex() < 0)
            return; // a value outside the list stays as it is
        auto *rows = qobject_cast<TFieldRowModel *>(model);
        // The kind decides between text and index, matching what setData expects; an index given
        // to an fkComboInt field would be stored as if it were the entry.
        TListSubItem *item = rows ? rows->subItem(index) : nullptr;
        if (item && item->Data->Kind == fkComboInt)
            model->setData(index, combo->currentText());
        else
            model->setData(index, combo->currentIndex());
    }
}

void TFieldEditorDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                const QModelIndex &) const
{
    // One pixel short at the bottom, so the separating line that paint draws stays visible under
    // the editor.
    editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
}

// Draws the cell entirely by itself, in the order background, line, text, as each covers what came
// before. Colours come from the model's roles, so the rules for red and grey stay in
// TFieldRowModel::data.
void TFieldEditorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    painter->save();
    const bool group = index.data(TFieldRowModel::GroupRole).toBool();
    QColor background = index.data(Qt::BackgroundRole).value<QColor>();
    // Caption rows keep their own background even when selected.
    if (!group && (opt.state & QStyle::State_Selected))
        background = opt.palette.color(QPalette::Highlight).lighter(170);
    painter->fillRect(opt.rect, background);
    painter->setPen(kLineColor);
    painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    QFont font = opt.font;
    font.setBold(group);
    painter->setFont(font);
    const QRect text = opt.rect.adjusted(4, 0, -2, -1);
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width()));
    painter->restore();
}

QSize TFieldEditorDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // A fixed height for each row also fits setUniformRowHeights in the view, which measures one
    // row and uses it for all.
    s.setHeight(RowHeight);
    return s;
}

// ---- TFieldRowView ----------------------------------------------------------

TFieldRowView::TFieldRowView(TFieldRowModel *model, bool commitOnChange, QWidget *parent)
    : QTreeView(parent), m_model(model), m_delegate(new TFieldEditorDelegate(commitOnChange, this))
{
    // The view takes over the model, which must be allocated with new and must not be deleted by
    // its creator while the view still uses it.
    model->setParent(this);
    setModel(model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own triggers are off; editors are opened by currentRowChanged and openButtons, so that
    // one value editor at a time follows the current row.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setRootIsDecorated(model->grouped());
    setItemsExpandable(model->grouped());
    setExpandsOnDoubleClick(model->grouped());
    setIndentation(model->grouped() ? 14 : 0);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { currentRowChanged(current); });
    // A click on the selected row opens its editor again after Return closed it.
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        TListSubItem *item = m_model->subItem(index);
        // A click on another row has already moved the current index and opened the editor when
        // this signal comes, so the Editor test stops a second opening.
        if (item && !item->Editor && index.row() == currentIndex().row() &&
            index.parent() == currentIndex().parent())
            currentRowChanged(index);
    });
    // A reset discards the view's editors, so the buttons must be opened anew. Being connected
    // after setModel, this runs once the view has handled the reset itself.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { openButtons(); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (TListGroupItem *g = m_model->groupItem(index))
            g->Expanded = true;
        openButtons();
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (TListGroupItem *g = m_model->groupItem(index))
            g->Expanded = false;
    });
    // Leaving the list and its editors clears the selection.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // A list's drop-down is a window of its own, still inside.
        auto inside = [this](QWidget *w) {
            for (; w; w = w->parentWidget())
                if (w == this)
                    return true;
            return false;
        };
        // Acts only when focus crosses from inside to outside. Moving between the list and its
        // editors changes nothing, while losing focus to another window, where now may be null,
        // counts as leaving.
        if (inside(old) && !inside(now)) {
            clearSelection();
            // An invalid current index also triggers currentRowChanged, which commits and closes
            // the open editor.
            selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        }
    });
}

TFieldRowView::~TFieldRowView()
{
    // Destroying the child widgets can move the focus; the handler must be gone by then, or it
    // would run on a view that is already partly destroyed.
    disconnect(m_focusConnection);
}

// Opens each group and lets its caption run across all columns. Call it after the rows are added,
// because a model reset makes the tree forget both settings.
void TFieldRowView::ExpandAll()
{
    if (m_model->grouped()) {
        for (int g = 0; g < m_model->rowCount(); ++g) {
            setFirstColumnSpanned(g, QModelIndex(), true);
            expand(m_model->index(g, 0));
        }
    }
    openButtons();
}

// Returns the row's editor and, if asked, opens it first. The result can still be null, for a null
// item or for a row that cannot be edited.
QWidget *TFieldRowView::editorOf(TListSubItem *item, bool open)
{
    if (item && !item->Editor && open) {
        const QModelIndex index = m_model->indexOf(item);
        // Cleared first so that the next line is a change of row even if this row was already
        // current; otherwise currentRowChanged would not run and no editor would open. The
        // clearing also commits an editor open in another row.
        setCurrentIndex(QModelIndex());
        setCurrentIndex(index); // opens it as selecting the row does
    }
    return item ? item->Editor : nullptr;
}

// Gives the width at which the column's texts and editors fit, but no less than least. Computed
// rows count as nine grouped digits whatever they show now, so the width need not change with the
// clocks.
int TFieldRowView::ColumnWidthFor(int column, int least) const
{
    const QFontMetrics fm(font());
    // The delegate's margins round the text, as its size hint counts them.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    int widest = 0;
    auto take = [&](const QString &text) { widest = std::max(widest, fm.horizontalAdvance(text)); };
    // A list's editor covers the whole cell: the box, its frame and its
    // arrow as the editor's style draws them round its widest entry.
    int widestBox = 0;
    for (const TListSubItem *item : m_model->subItems()) {
        const TField &f = *item->Data;
        switch (column) {
        case TFieldRowModel::PropertiesColumn:
            take(item->Caption);
            break;
        case TFieldRowModel::ValueColumn:
            if (f.Kind == fkComboStr || f.Kind == fkComboInt || f.Kind == fkComboBool) {
                // A real combo box is measured because its frame and arrow depend on the style; it
                // is never shown and goes at the end of the block.
                QComboBox box(viewport());
                box.setAttribute(Qt::WA_DontShowOnScreen);
                box.addItems(f.DisplayItems);
                box.ensurePolished();
                widestBox = std::max(widestBox, box.sizeHint().width());
            } else if (f.Kind == fkCalc)
                take(core::GroupDigits(QStringLiteral("999999999")));
            else if (f.Kind == fkButton)
                widest = std::max(widest, fm.horizontalAdvance(f.ButtonCaption) + 24);
            else
                take(item->Value);
            break;
        default:
            take(item->Comment);
            // Room for the message is kept even while no row has an error, so it fits when it
            // appears.
            take(QStringLiteral("Erroneous value"));
            break;
        }
    }
    const int indent = column == TFieldRowModel::PropertiesColumn && m_model->grouped() ? indentation() : 0;
    // Margins and indentation go to text only, since a box's size hint includes its frame. With a
    // focus margin of 2, margins is 2 x 3 + 1 = 7; a widest caption of 120 in a grouped list,
    // indented by 14, then needs 141, and that wins over a least of 100.
    return std::max({least, widest + margins + indent, widestBox});
}

void TFieldRowView::currentRowChanged(const QModelIndex &current)
{
    // The editor of the row left takes its edit and goes (buttons stay).
    for (TListSubItem *open : m_model->subItems()) {
        if (!open->Editor || open->Data->Kind == fkButton)
            continue;
        QWidget *editor = open->Editor;
        // Only a widget the view still holds for this row is committed and closed. The commit
        // comes first, as closing gives the editor up and its text would be lost.
        if (indexWidget(m_model->indexOf(open)) == editor) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        open->Editor = nullptr;
    }
    TListSubItem *item = m_model->subItem(current);
    if (!item || item->Data->Kind == fkButton)
        return;
    // The value column's index is used whichever column was clicked or is current.
    const QModelIndex value = m_model->indexOf(item);
    if (m_model->flags(value) & Qt::ItemIsEditable)
        edit(value);
}

// Buttons use persistent editors, so they stay visible without being selected. Rows that already
// have one are skipped, which makes repeated calls harmless.
void TFieldRowView::openButtons()
{
    for (TListSubItem *item : m_model->subItems())
        if (item->Data->Kind == fkButton && !item->Editor)
            openPersistentEditor(m_model->indexOf(item));
}

} // namespace velmora::toolchain::ui
