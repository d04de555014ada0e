/*
 * Shows a device's registers as a tree of group headings with registers below them, drawn by its
 * own delegate and view. LoadRegisters reads the declarations, fills the tree model and gives the
 * names to the delegate, which measures them to line up the addresses. The model keeps all nodes
 * in one flat vector, and a model index carries its node's position there as internal id, so the
 * vector may change only inside a model reset. Double-clicking a register inserts its name in the
 * active source.
 */
#include "toolchain/debug/ui/RegisterViewerUnit.h"

#include "core/theme/ui/ThemeStyle.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "toolchain/debug/ui/DebugEditors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QVBoxLayout>

#include <exception>

namespace velmora::toolchain::ui {

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);

// The plus and minus pictures of a collapsed and an expanded node.
void drawExpander(QPainter *p, const QRect &box, bool expanded)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QColor(0x80, 0x80, 0x80));
    p->setBrush(Qt::white);
    // The outline is drawn one pixel past a rectangle's width and height, so the box is shrunk by
    // one to stay inside.
    p->drawRect(box.adjusted(0, 0, -1, -1));
    p->setPen(Qt::black);
    const QPoint c = box.center();
    p->drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    // The upright stroke turns the minus into the plus of a collapsed node.
    if (!expanded)
        p->drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
    p->restore();
}

} // namespace

// --- Model ------------------------------------------------------------------

QString TRegisterTreeModel::nodeText(const TRegisterNode &node)
{
    // The delegate paints the name and address from their own roles, so these 29 blanks do not set
    // the address column on screen.
    return node.Kind == TRegisterNode::Group ? node.Name : node.Name + QString(29, QLatin1Char(' ')) + node.Address;
}

void TRegisterTreeModel::clear()
{
    beginResetModel();
    m_items.clear();
    m_top.clear();
    endResetModel();
}

void TRegisterTreeModel::setDeclarations(const std::vector<TRegisterDeclaration> &declarations,
                                         const QStringList &groups)
{
    beginResetModel();
    m_items.clear();
    m_top.clear();
    // Room for every register and heading, so adding nodes does not move the vector.
    m_items.reserve(declarations.size() + size_t(groups.size()));
    // Appends a node and links it to its parent, where -1 means top level. The return value is its
    // position in m_items, which never changes until the next reset.
    auto add = [this](TRegisterNode node, int parent) {
        TItem item;
        item.node = std::move(node);
        item.parent = parent;
        // This reference may point into m_items, so it is used only before the push_back below;
        // the list is looked up again afterwards.
        std::vector<int> &siblings = parent < 0 ? m_top : m_items[size_t(parent)].children;
        // The place among its siblings is stored so that parent() can build an index without
        // searching.
        item.row = int(siblings.size());
        m_items.push_back(std::move(item));
        const int index = int(m_items.size()) - 1;
        (parent < 0 ? m_top : m_items[size_t(parent)].children).push_back(index);
        return index;
    };
    // Group nodes in heading order, each made when a register needs it or,
    // for the headings no register follows, at the end.
    std::vector<int> groupNodes;
    groupNodes.reserve(size_t(groups.size()));
    // Makes the headings up to `last` that do not exist yet. With headings A, B, C and a first
    // register in group 1, A and B are made, the register goes under B, and C follows at the end.
    auto makeGroupsUpTo = [&](qsizetype last) {
        while (qsizetype(groupNodes.size()) <= last && qsizetype(groupNodes.size()) < groups.size())
            groupNodes.push_back(add({TRegisterNode::Group, groups.at(qsizetype(groupNodes.size())), QString()}, -1));
    };
    for (const TRegisterDeclaration &d : declarations) {
        int parent = -1;
        // A register whose group index is out of range goes to the top level, between the headings
        // at the point where it was declared.
        if (d.GroupIndex >= 0 && d.GroupIndex < groups.size()) {
            makeGroupsUpTo(d.GroupIndex);
            parent = groupNodes[size_t(d.GroupIndex)];
        }
        add({TRegisterNode::Register, d.Name, d.Address}, parent);
    }
    makeGroupsUpTo(groups.size() - 1);
    endResetModel();
}

// The pointer leads into m_items and is valid only until the next clear or setDeclarations.
const TRegisterNode *TRegisterTreeModel::node(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() >= m_items.size())
        return nullptr;
    return &m_items[index.internalId()].node;
}

QModelIndex TRegisterTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const std::vector<int> *siblings = &m_top;
    if (parent.isValid()) {
        if (parent.internalId() >= m_items.size())
            return {};
        siblings = &m_items[parent.internalId()].children;
    }
    if (row >= int(siblings->size()))
        return {};
    // The internal id is the node's position in m_items; the methods that take an index check it
    // against the size.
    return createIndex(row, 0, quintptr((*siblings)[size_t(row)]));
}

QModelIndex TRegisterTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() >= m_items.size())
        return {};
    const int p = m_items[child.internalId()].parent;
    // A top-level node has no parent, which Qt expects as an invalid index.
    if (p < 0)
        return {};
    return createIndex(m_items[size_t(p)].row, 0, quintptr(p));
}

int TRegisterTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    if (parent.column() != 0 || parent.internalId() >= m_items.size())
        return 0;
    return int(m_items[parent.internalId()].children.size());
}

int TRegisterTreeModel::columnCount(const QModelIndex &) const { return 1; }

QVariant TRegisterTreeModel::data(const QModelIndex &index, int role) const
{
    const TRegisterNode *n = node(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole: return nodeText(*n);
    case NodeKindRole: return int(n->Kind);
    case NameRole: return n->Name;
    case AddressRole: return n->Address;
    }
    return {};
}

// --- Drawing ----------------------------------------------------------------

QFont TRegisterNodeDelegate::font()
{
    // The window's face; the machine's fonts are the DejaVu family.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(10);
    return f;
}

namespace {
constexpr int TextIndent = 4; // the text's start in its row
} // namespace

// The address column starts after the widest name plus a gap, so addresses line up under all
// groups; with no names the default column is used.
void TRegisterNodeDelegate::setNames(const QStringList &names)
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &name : names)
        widest = qMax(widest, metrics.horizontalAdvance(name));
    m_addressColumn = names.isEmpty() ? AddressColumn : widest + ColumnGap;
}

QRect TRegisterNodeDelegate::addressRect(const QRect &itemRect, const QModelIndex &index) const
{
    const QFontMetrics metrics(font());
    const QRect text = itemRect.adjusted(TextIndent, 0, 0, 0);
    const int nameWidth = metrics.horizontalAdvance(index.data(TRegisterTreeModel::NameRole).toString());
    const int addressWidth = metrics.horizontalAdvance(index.data(TRegisterTreeModel::AddressRole).toString());
    int left = m_addressColumn;
    // An address that would run out of the row moves left, but not closer to the name than
    // MinimumGap. In a row 204 wide the text area is 200; with the column at 150 and an address 70
    // wide, 220 exceeds 196, so the address starts at 126 unless the name needs more room.
    if (left + addressWidth > text.width() - TextIndent)
        left = qMax(nameWidth + MinimumGap, text.width() - TextIndent - addressWidth);
    return QRect(text.left() + left, text.top(), addressWidth, text.height());
}

QSize TRegisterNodeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(RowHeight);
    const QFontMetrics metrics(font());
    // With the column at 150 and an address 70 wide this gives 4 + 150 + 70 + 8 = 232, enough for
    // addressRect to leave the address in its column.
    s.setWidth(TextIndent + m_addressColumn + metrics.horizontalAdvance(index.data(TRegisterTreeModel::AddressRole).toString())
               + 2 * TextIndent);
    return s;
}

void TRegisterNodeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->fillRect(option.rect, Qt::white);
    painter->setFont(font());
    const QRect text = option.rect.adjusted(TextIndent, 0, 0, 0);
    const bool group = index.data(TRegisterTreeModel::NodeKindRole).toInt() == TRegisterNode::Group;
    // Selection is only a silver frame; the text keeps its colours.
    if (option.state & QStyle::State_Selected) {
        painter->setPen(Silver);
        painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    if (group) {
        painter->setPen(Qt::black);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(TRegisterTreeModel::NameRole).toString());
    } else {
        painter->setPen(Qt::blue);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(TRegisterTreeModel::NameRole).toString());
        const QRect address = addressRect(option.rect, index);
        // The rectangle is stretched to the row's right edge, so the measured width does not cut
        // the text.
        painter->drawText(address.adjusted(0, 0, option.rect.right() - address.right(), 0),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(TRegisterTreeModel::AddressRole).toString());
    }
    painter->restore();
}

void TRegisterTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Fills the whole viewport width first, as the item's own painting covers only its cell.
    painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), Qt::white);
    QTreeView::drawRow(painter, option, index);
}

void TRegisterTreeView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    painter->fillRect(rect, Qt::white);
    const int step = indentation();
    int depth = 0;
    // Counts the parents: 0 for a heading or a top-level register, 1 for a register in a group.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        ++depth;
    const int midY = rect.center().y();
    painter->save();
    painter->setPen(QPen(Silver, 1, Qt::DotLine));
    // The line from the parent down to this row, and across to it.
    const QAbstractItemModel *m = model();
    const bool last = index.row() == m->rowCount(index.parent()) - 1;
    // The middle of this level's indentation step: with a step of 16 and depth 1, x is 24 from the
    // left edge.
    const int x = rect.left() + depth * step + step / 2;
    // Only the very first top-level row has nothing above it to join.
    if (depth > 0 || index.row() > 0)
        painter->drawLine(x, rect.top(), x, midY);
    if (!last)
        painter->drawLine(x, midY, x, rect.bottom());
    painter->drawLine(x, midY, x + step / 2, midY);
    // The ancestors' lines that continue below this row.
    QModelIndex ancestor = index.parent();
    for (int level = depth - 1; level >= 0 && ancestor.isValid(); --level, ancestor = ancestor.parent()) {
        // The line passes through this row only if the ancestor has a later sibling to reach.
        if (ancestor.row() < m->rowCount(ancestor.parent()) - 1) {
            const int ax = rect.left() + level * step + step / 2;
            painter->drawLine(ax, rect.top(), ax, rect.bottom());
        }
    }
    painter->restore();
    // Drawn last so that the box covers the lines crossing at its centre; 9 by 9 pixels centre it
    // on x and midY.
    if (m->hasChildren(index))
        drawExpander(painter, QRect(x - 4, midY - 4, 9, 9), isExpanded(index));
}

// --- Window -----------------------------------------------------------------

TRegisterViewerForm::TRegisterViewerForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RegisterViewerForm"));
    setWindowTitle(QStringLiteral("Register Viewer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new TRegisterTreeModel(this);
    m_view = new TRegisterTreeView(this);
    m_view->setHeaderHidden(true);
    m_view->setUniformRowHeights(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not own its delegate, so the view is made its parent to have it deleted.
    m_delegate = new TRegisterNodeDelegate(m_view);
    m_view->setItemDelegate(m_delegate);
    m_view->setFont(TRegisterNodeDelegate::font());
    m_view->setIndentation(16);
    m_view->setExpandsOnDoubleClick(true);
    m_view->setModel(m_model);
    QPalette white = m_view->palette();
    white.setColor(QPalette::Base, Qt::white);
    m_view->setPalette(white);
    layout->addWidget(m_view);
    connect(m_view, &QTreeView::doubleClicked, this, &TRegisterViewerForm::nodeActivated);
    core::ApplyTheme(this);
}

void TRegisterViewerForm::LoadRegisters(const QString &device)
{
    // Cleared first, so a device that fails to load leaves an empty tree and not the registers of
    // the one before.
    m_model->clear();
    try {
        const TDeviceDefinition def = LoadDeviceDefinition(device);
        QStringList groups;
        const std::vector<TRegisterDeclaration> registers =
            ReadRegisterDeclarations(def.RegisterDefinition, device, TDeviceNameMatch::UpperCased, &groups);
        m_model->setDeclarations(registers, groups);
        // Only register names are measured; headings have no address beside them.
        QStringList names;
        for (const TRegisterDeclaration &r : registers)
            names << r.Name;
        m_delegate->setNames(names);
    } catch (const std::exception &e) {
        qWarning("Register Viewer: no registers for %s: %s", qUtf8Printable(device), e.what());
    }
}

void TRegisterViewerForm::Clear() { m_model->clear(); }

void TRegisterViewerForm::nodeActivated(const QModelIndex &index)
{
    // Null for an invalid index. A double click on a heading inserts nothing, though the view
    // still expands or collapses it.
    const TRegisterNode *n = m_model->node(index);
    if (n && n->Kind == TRegisterNode::Register)
        if (IDebugEditors *editors = DebugEditors())
            editors->insertInActiveSource(RegisterSourceName(n->Name) + QLatin1Char(' '));
    // Runs for headings as well, so no selection frame stays after a double click.
    m_view->clearSelection();
}

} // namespace velmora::toolchain::ui
