#pragma once

// Rows of start-up configuration fields as the configuration windows and the
// library function editor show them: one field row (TListSubItem) per field,
// gathered under group caption rows (TListGroupItem) or listed flat; a model
// of those rows, the delegate that makes each row's editor by the field's
// kind and applies the edit to the field, and the report list that places an
// editor over the value cell of the selected row.
//
// Edits follow the field's rules: a text edit or a spin edit is checked when
// the user leaves it (the mouse leaving it, focus out, Return), which sets
// the field's State; a list takes its entry at once. A list value outside
// its entries shows no entry. The model writes EditValue, and Value as well
// when it commits at once (the quick window).

#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QAbstractItemModel>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStyledItemDelegate>
#include <QTreeView>

class QWidget;

namespace velmora::toolchain::ui {

class TListGroupItem;

// Common part of the two row kinds (the model's internal pointer).
class TListRowItem
{
public:
    virtual ~TListRowItem() = default;
    virtual bool isGroup() const = 0;
};

// One field row.
class TListSubItem : public TListRowItem
{
public:
    bool isGroup() const override { return false; }

    bool Enabled = true;
    QString Caption;
    QString Value;   // the row's value text (an entry's text for kinds 3 and 5)
    QString Comment; // the row's comment
    TField *Data = nullptr;     // not owned
    QWidget *Editor = nullptr;  // the open editor, owned by the list; nullptr while none
    TListGroupItem *Group = nullptr;
};

// One group of rows under its caption row. Owns its sub items.
class TListGroupItem : public TListRowItem
{
public:
    explicit TListGroupItem(const QString &caption) : Caption(caption) {}
    ~TListGroupItem() override;
    TListGroupItem(const TListGroupItem &) = delete;
    TListGroupItem &operator=(const TListGroupItem &) = delete;
    bool isGroup() const override { return true; }

    QString Caption;
    bool Expanded = false;

    TListSubItem *AddSubItem(bool enabled, const QString &caption, QWidget *editor, TField *data,
                             const QString &comment, const QString &value);
    const QList<TListSubItem *> &SubItems() const { return m_subItems; }

private:
    QList<TListSubItem *> m_subItems;
};

// The value text a row shows for a field: the chosen entry's text for kinds
// 3 and 5, Value for kind 4, Value for the other kinds. A list value that
// names no entry shows no text.
QString FieldRowValue(const TField &field);

// The checks of an edit, setting State: a text edit's text (kind 1, a
// memory value: "$" and hexadecimal digits, ReadMemoryValue) and a spin
// edit's text (kind 2).
qint32 TextEditState(const QString &text);
qint32 SpinEditState(const QString &text, qint32 minValue, qint32 maxValue);

// Runs the family's ComputeInfo when the device has one (ComputeClocks): on
// damaged values the information values are left as they were, the memory
// rows still follow the link mode, and the result is false. It is false as
// well when a value the clocks are computed from is none (a crystal that is
// no frequency, a spin value outside its range): the clocks mean nothing.
bool ComputeStartupInfo(TDeviceStartupProperties &properties);

// What the edit values ask of the device beyond its family's limits, or
// the damaged values the clocks cannot be computed from
// (CheckStartupConfiguration), and those reasons as the lines shown under a
// window's list.
QList<TConfigurationProblem> StartupProblems(TDeviceStartupProperties &properties);
QString StartupProblemLines(const QList<TConfigurationProblem> &problems);

// The rows of one list: group caption rows with their field rows as children
// (grouped), or field rows only (flat: the one group is not shown).
class TFieldRowModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Column { PropertiesColumn = 0, ValueColumn = 1, CommentColumn = 2 };
    enum Role { FieldRole = Qt::UserRole + 1, GroupRole };

    // `columns` is 2 (Properties, Value) or 3 (with Comment).
    TFieldRowModel(int columns, bool grouped, QObject *parent = nullptr);
    ~TFieldRowModel() override;

    // Every edit writes Value too (the quick window).
    void setCommitValues(bool commit) { m_commitValues = commit; }
    bool commitValues() const { return m_commitValues; }

    // Building: a new group (grouped lists; a flat list has one of its own).
    TListGroupItem *addGroup(const QString &caption);
    // A field row in the last group, with the field's texts.
    TListSubItem *addField(TField *field);
    void clear();

    const QList<TListGroupItem *> &groups() const { return m_groups; }
    QList<TListSubItem *> subItems() const;
    TListSubItem *subItem(const QModelIndex &index) const;
    TListGroupItem *groupItem(const QModelIndex &index) const;
    QModelIndex indexOf(const TListSubItem *item, int column = ValueColumn) const;
    QModelIndex indexOf(const TListGroupItem *group) const;
    bool grouped() const { return m_grouped; }

    // Refresh after the family's computation: each row's enabled state from
    // its field, its comment from the field's comment provider, an
    // information row's value from EditValue. `computeFailed` shows the
    // information rows red.
    void RefreshRows(TDeviceStartupProperties *properties, bool computeFailed);
    // The rows of the fields the problems name show red, the reasons in
    // their tool tips.
    void setProblems(const QList<TConfigurationProblem> &problems);
    // The reasons given for a field's row, one a line; empty when none.
    QString problemText(const TField &field) const;
    // The rows whose field has edit flag 4 show the field's EditValue.
    void RefreshFlaggedRows();
    // The committed values again (the quick window after the configuration
    // window's Ok).
    void ReloadRows();
    // Every row shows its field's EditValue again (values the family set
    // after an edit), in the row and in an open editor.
    void ShowEditValues();
    // True when a row's field has a State above 0.
    bool hasInvalidRows() const;
    bool computeFailed() const { return m_computeFailed; }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The value cell takes an edit: a text (kinds 1, 2, 4) or an entry index
    // (kinds 3, 5).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A list row's field took another entry; `previous` is the EditValue
    // it had. Sent before fieldEdited.
    void entryChosen(velmora::toolchain::ui::TListSubItem *item, const QString &previous);
    // A row's field took an edit.
    void fieldEdited(velmora::toolchain::ui::TListSubItem *item);

private:
    void rowsChanged();

    int m_columns;
    bool m_grouped;
    bool m_commitValues = false;
    bool m_computeFailed = false;
    QList<TListGroupItem *> m_groups;
    QList<TConfigurationProblem> m_problems;
};

// Makes a field row's editor by the field's kind: 1 a line edit typed as
// its edit flags allow, 2 a spin box, 3/4/5 a fixed list of DisplayItems, 8
// a button (kept open by the list). Commits a text or spin edit when the user
// leaves it, a list of kind 3 or 5 on change; with commitOnChange every edit
// is committed on change.
class TFieldEditorDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TFieldEditorDelegate(bool commitOnChange, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static constexpr int RowHeight = 22;

signals:
    // A button row was clicked.
    void buttonClicked(velmora::toolchain::ui::TListSubItem *item);

private:
    bool m_commitOnChange;
};

// The report list of field rows: whole-row selection, an editor over the
// value cell of the selected row, buttons always shown, the selection
// cleared when the focus leaves the list and its editors.
class TFieldRowView : public QTreeView
{
    Q_OBJECT
public:
    TFieldRowView(TFieldRowModel *model, bool commitOnChange, QWidget *parent = nullptr);
    ~TFieldRowView() override;

    TFieldRowModel *rowModel() const { return m_model; }
    TFieldEditorDelegate *fieldDelegate() const { return m_delegate; }

    // Expands every group and opens the button rows' editors.
    void ExpandAll();
    // The editor of a row (opened when `open` and none is).
    QWidget *editorOf(TListSubItem *item, bool open = false);
    // The width a column needs for the widest text its rows can show, at
    // the list's font: the captions (Properties), every entry a list row
    // can take in the box its editor draws round it and the other values
    // (Value), the comments and the state texts (Comment); at least `least`.
    // The list's style sheet applies by then.
    int ColumnWidthFor(int column, int least) const;

private:
    void currentRowChanged(const QModelIndex &current);
    void openButtons();

    TFieldRowModel *m_model;
    TFieldEditorDelegate *m_delegate;
    QMetaObject::Connection m_focusConnection;
};

} // namespace velmora::toolchain::ui
