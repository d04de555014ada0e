/*
 * Builds, walks and takes apart an ordered forest of nodes. The public insertions end in Insert,
 * which appends to the list that ListOf picks: a parent's children, or the roots for a null
 * parent. Deletion uses the same lookup to find the list that owns a node. Reading goes either
 * through the node links, which search the sibling list for their own position, or through the
 * iterator, which keeps a stack of list positions and is what Count and Item step with.
 */
#include "codetools/libraries/VirtualTree.h"

#include <algorithm>

namespace velmora::codetools {

namespace {

// Gives list.size() when the node is not in the list, so callers compare the result with the size
// before they index or erase.
std::size_t PositionIn(const TVirtualTreeNode::TNodeList &list, const TVirtualTreeNode *node)
{
    const auto it = std::find_if(list.begin(), list.end(),
                                 [node](const auto &p) { return p.get() == node; });
    return std::size_t(it - list.begin());
}

} // namespace

// ---- TVirtualTreeNode ------------------------------------------------------

TVirtualTreeNode *TVirtualTreeNode::GetFirstChild() const
{
    return FChildren.empty() ? nullptr : FChildren.front().get();
}

TVirtualTreeNode *TVirtualTreeNode::GetLastChild() const
{
    return FChildren.empty() ? nullptr : FChildren.back().get();
}

TVirtualTreeNode *TVirtualTreeNode::GetNextSibling() const
{
    if (!Owner)
        return nullptr;
    const auto &list = Owner->ListOf(FParent);
    const std::size_t i = PositionIn(list, this);
    return i + 1 < list.size() ? list[i + 1].get() : nullptr;
}

// Preorder: the first child, else the next sibling of the nearest node on the way up that has one.
// With roots A and B, the last leaf under A climbs to A and gives B; null ends the walk.
TVirtualTreeNode *TVirtualTreeNode::GetNext() const
{
    if (!FChildren.empty())
        return FChildren.front().get();
    for (const TVirtualTreeNode *n = this; n; n = n->FParent) {
        if (TVirtualTreeNode *sibling = n->GetNextSibling())
            return sibling;
    }
    return nullptr;
}

int TVirtualTreeNode::Level() const
{
    int level = 0;
    for (const TVirtualTreeNode *n = FParent; n; n = n->FParent)
        ++level;
    return level;
}

void TVirtualTreeNode::Delete()
{
    // Children go last first, each with its subtree; iterative so that a deep
    // chain cannot exhaust the stack.
    TVirtualTreeNode *n = this;
    while (!FChildren.empty()) {
        while (!n->FChildren.empty())
            n = n->FChildren.back().get();
        // The parent is read before pop_back destroys n. n is childless by now, so its destructor
        // has nothing to recurse into.
        TVirtualTreeNode *parent = n->FParent;
        parent->FChildren.pop_back(); // frees n
        n = parent;
    }
    auto &list = Owner->ListOf(FParent);
    const std::size_t i = PositionIn(list, this);
    if (i < list.size())
        list.erase(list.begin() + std::ptrdiff_t(i)); // frees this node
}

// ---- TVirtualTreeIterator --------------------------------------------------

TVirtualTreeIterator::TVirtualTreeIterator(const TVirtualTreeNode::TNodeList *roots)
{
    if (roots && !roots->empty())
        FLevels.emplace_back(roots, 0);
}

TVirtualTreeNode *TVirtualTreeIterator::operator*() const
{
    if (FLevels.empty())
        return nullptr;
    const auto &[list, i] = FLevels.back();
    return (*list)[i].get();
}

TVirtualTreeIterator &TVirtualTreeIterator::operator++()
{
    if (FLevels.empty())
        return *this;
    const TVirtualTreeNode *node = **this;
    if (node->HasChildren()) {
        FLevels.emplace_back(&node->Children(), 0);
        return *this;
    }
    while (!FLevels.empty()) {
        // Bound by reference, so ++i moves the position stored on the stack. Levels standing at
        // their last node are popped; when none is left the iterator equals end().
        auto &[list, i] = FLevels.back();
        if (i + 1 < list->size()) {
            ++i;
            return *this;
        }
        FLevels.pop_back();
    }
    return *this;
}

// ---- TVirtualTreeNodes -----------------------------------------------------

TVirtualTreeNodes::~TVirtualTreeNodes()
{
    Clear();
}

TVirtualTreeNode::TNodeList &TVirtualTreeNodes::ListOf(const TVirtualTreeNode *node)
{
    return node ? const_cast<TVirtualTreeNode *>(node)->FChildren : FRoots;
}

const TVirtualTreeNode::TNodeList &TVirtualTreeNodes::ListOf(const TVirtualTreeNode *node) const
{
    return node ? node->FChildren : FRoots;
}

TVirtualTreeNode *TVirtualTreeNodes::Insert(TVirtualTreeNode *parent, const QString &text, QObject *data)
{
    std::unique_ptr<TVirtualTreeNode> node =
        Owner ? Owner->CreateNode(this) : std::make_unique<TVirtualTreeNode>(this);
    node->Owner = this;
    TVirtualTreeNode *raw = node.get();
    ListOf(parent).push_back(std::move(node));
    raw->FParent = parent;
    raw->Data = data;
    raw->Text = text;
    return raw;
}

// The new node goes to the end of the sibling's list, not directly after the sibling; a null
// sibling means the root list.
TVirtualTreeNode *TVirtualTreeNodes::Add(TVirtualTreeNode *sibling, const QString &text)
{
    return Insert(sibling ? sibling->Parent() : nullptr, text, nullptr);
}

TVirtualTreeNode *TVirtualTreeNodes::AddObject(TVirtualTreeNode *sibling, const QString &text, QObject *data)
{
    return Insert(sibling ? sibling->Parent() : nullptr, text, data);
}

TVirtualTreeNode *TVirtualTreeNodes::AddChild(TVirtualTreeNode *parent, const QString &text)
{
    return Insert(parent, text, nullptr);
}

TVirtualTreeNode *TVirtualTreeNodes::AddChildObject(TVirtualTreeNode *parent, const QString &text, QObject *data)
{
    return Insert(parent, text, data);
}

// Each Delete erases the front root from FRoots, which is what ends the loop. The destructor comes
// through here so that a deep tree is freed iteratively, not by nested node destructors.
void TVirtualTreeNodes::Clear()
{
    while (!FRoots.empty())
        FRoots.front()->Delete();
}

int TVirtualTreeNodes::Count() const
{
    int count = 0;
    for (auto it = begin(); it != end(); ++it)
        ++count;
    return count;
}

TVirtualTreeNode *TVirtualTreeNodes::Item(int index) const
{
    // With 3 nodes, index 3 steps the iterator to end() and falls through to the throw; a negative
    // index goes there directly.
    if (index >= 0) {
        auto it = begin();
        for (int i = 0; i < index && it != end(); ++i)
            ++it;
        if (it != end())
            return *it;
    }
    throw EVirtualTreeError(QStringLiteral("Index out of range"));
}

TVirtualTreeNode *TVirtualTreeNodes::GetFirstNode() const
{
    return FRoots.empty() ? nullptr : FRoots.front().get();
}

// ---- TVirtualTree ----------------------------------------------------------

std::unique_ptr<TVirtualTreeNode> TVirtualTree::CreateNode(TVirtualTreeNodes *owner)
{
    return std::make_unique<TVirtualTreeNode>(owner);
}

} // namespace velmora::codetools
