/*
 * Works on QTreeWidgetItem nodes: looks for a caption among siblings, tests ancestry, and moves a
 * subtree by cloning it and deleting the source. MoveTreeNode relies on IsAncestorOrSelf to refuse
 * a move into the node's own subtree.
 */
#include "core/data/ui/TreeUtils.h"

#include <QTreeWidget>

namespace velmora::core {

namespace {

// Only a-z are folded, by subtracting 32: 'b' (98) matches 'B' (66), while 'é' and 'É' stay
// different.
bool sameTextAscii(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        ushort x = a[i].unicode(), y = b[i].unicode();
        if (x >= 'a' && x <= 'z')
            x = ushort(x - 32);
        if (y >= 'a' && y <= 'z')
            y = ushort(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool SiblingTextExists(const QTreeWidgetItem *node, const QString &text, bool includeSelf)
{
    if (!node)
        return false;
    auto check = [&](const QTreeWidgetItem *item) {
        return (item != node || includeSelf) && sameTextAscii(item->text(0), text);
    };
    if (const QTreeWidgetItem *parent = node->parent()) {
        for (int i = 0; i < parent->childCount(); ++i)
            if (check(parent->child(i)))
                return true;
        return false;
    }
    // A top-level item has no parent item, so its siblings are the tree's top-level items.
    if (const QTreeWidget *tree = node->treeWidget()) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (check(tree->topLevelItem(i)))
                return true;
        return false;
    }
    return includeSelf && sameTextAscii(node->text(0), text);
}

bool IsAncestorOrSelf(const QTreeWidgetItem *node, const QTreeWidgetItem *other)
{
    if (!node)
        return false;
    for (const QTreeWidgetItem *p = other; p; p = p->parent())
        if (p == node)
            return true;
    return false;
}

QTreeWidgetItem *MoveTreeNode(QTreeWidget *tree, QTreeWidgetItem *node, QTreeWidgetItem *newParent)
{
    // Deleting the node also deletes its children, so a copy placed beneath it would be lost with
    // it.
    if (!node || IsAncestorOrSelf(node, newParent))
        return nullptr;
    QTreeWidgetItem *copy = node->clone();
    if (newParent)
        newParent->addChild(copy);
    else if (tree)
        tree->addTopLevelItem(copy);
    // The destructor takes the node out of its old parent or tree; pointers to it or its
    // descendants dangle from here on.
    delete node;
    return copy;
}

} // namespace velmora::core
