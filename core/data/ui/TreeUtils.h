#pragma once

// Helpers for the nodes of tree views.

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::core {

// True when a sibling of the node (before or after it) has that caption,
// compared ignoring case (ASCII); with `includeSelf` the node's own caption
// counts too. False for no node.
bool SiblingTextExists(const QTreeWidgetItem *node, const QString &text, bool includeSelf);
// True when `node` is `other` or one of its ancestors.
bool IsAncestorOrSelf(const QTreeWidgetItem *node, const QTreeWidgetItem *other);
// Copies the node with its whole subtree (texts, icons and data of every
// column, children in order) under `newParent` (top level when null),
// appended last, then deletes the source node. Returns the copy; nullptr and
// nothing changed when `newParent` lies in the node's own subtree.
QTreeWidgetItem *MoveTreeNode(QTreeWidget *tree, QTreeWidgetItem *node, QTreeWidgetItem *newParent);

} // namespace velmora::core
