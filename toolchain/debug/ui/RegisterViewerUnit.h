#pragma once

// The "Register Viewer" tool window: the peripheral registers of a device's
// definition as a tree of groups ("## " headings) and registers, drawn on
// white 25-pixel rows; a double-click on a register inserts its name into
// the active source editor.

#include "toolchain/devices/DeviceDefinitionUnit.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>

#include <vector>

namespace velmora::toolchain::ui {

struct TRegisterNode {
    enum : quint8 { Group = 1, Register = 2 };
    quint8 Kind = Register;
    QString Name;
    QString Address; // as declared ("$40004004"); '' for a group
};

// Groups and registers in declaration order: a register before any group
// is a top-level node.
class TRegisterTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum Roles { NodeKindRole = Qt::UserRole + 1, NameRole, AddressRole };

    using QAbstractItemModel::QAbstractItemModel;

    // The registers before the first heading at the top level, then one
    // group node per heading (`groups`, as ReadRegisterDeclarations gives
    // them), each over its registers; a heading without registers is a
    // group node without children.
    void setDeclarations(const std::vector<TRegisterDeclaration> &declarations, const QStringList &groups);
    void clear();
    const TRegisterNode *node(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // A register node's text: its name, 29 blanks and its address.
    static QString nodeText(const TRegisterNode &node);

private:
    struct TItem {
        TRegisterNode node;
        int parent = -1;       // item index, -1 at the top level
        int row = 0;           // row under its parent
        std::vector<int> children;
    };
    std::vector<TItem> m_items;
    std::vector<int> m_top;
};

// White rows, blue name and address columns for registers, black group
// captions, "DejaVu Sans" 10 pt. The address column starts behind the
// widest register name of the tree; in a row too narrow for it the address
// moves left to the row's end, never over the name.
class TRegisterNodeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int RowHeight = 25;
    static constexpr int AddressColumn = 150; // pixels from the text's start until a tree is loaded
    static constexpr int ColumnGap = 16;      // between the widest name and the address column
    static constexpr int MinimumGap = 10;     // between a name and its address moved left
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    static QFont font();
    // The address column for these register names (pixels from the text's start).
    void setNames(const QStringList &names);
    int addressColumn() const { return m_addressColumn; }
    // Where a register row of `itemRect` draws its address.
    QRect addressRect(const QRect &itemRect, const QModelIndex &index) const;

private:
    int m_addressColumn = AddressColumn;
};

// The tree drawing its own branches: silver lines, plus and minus pictures.
class TRegisterTreeView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
};

class TRegisterViewerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TRegisterViewerForm(QWidget *parent = nullptr);

    // The tree of the device's definition; empty (with the reason logged)
    // when the definition is missing or damaged.
    void LoadRegisters(const QString &device);
    void Clear();

    TRegisterTreeView *view() const { return m_view; }
    TRegisterTreeModel *model() const { return m_model; }
    // What a double-click on the node does.
    void nodeActivated(const QModelIndex &index);

private:
    TRegisterTreeModel *m_model;
    TRegisterTreeView *m_view;
    TRegisterNodeDelegate *m_delegate;
};

} // namespace velmora::toolchain::ui
