#pragma once

// The windowless tree behind the library explorer's owner-drawn view: an
// ordered forest of nodes carrying a text, an optional object reference and
// the display attributes the view reads and writes. Nothing is drawn here.
//
// Ownership: TVirtualTree owns its TVirtualTreeNodes (Items), which owns the
// root nodes; every node owns its children. A node is in exactly one list (its
// parent's children, or the root list when Parent is null), in insertion order.
//
// Item(Index) walks from the first node on every call, so a walk by index is
// quadratic: walk with TVirtualTreeNodes::begin()/end() (TVirtualTreeIterator,
// constant time per step) instead.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora::codetools {

class TVirtualTree;
class TVirtualTreeNodes;

class EVirtualTreeError : public std::runtime_error {
public:
    explicit EVirtualTreeError(const QString &message)
        : std::runtime_error(message.toStdString()), Message(message) {}
    QString Message;
};

class TVirtualTreeNode {
public:
    using TNodeList = std::vector<std::unique_ptr<TVirtualTreeNode>>;

    explicit TVirtualTreeNode(TVirtualTreeNodes *owner) : Owner(owner) {}
    virtual ~TVirtualTreeNode() = default;
    TVirtualTreeNode(const TVirtualTreeNode &) = delete;
    TVirtualTreeNode &operator=(const TVirtualTreeNode &) = delete;

    TVirtualTreeNodes *Owner = nullptr; // not owned
    QString Text;
    std::uint8_t Kind = 0;
    std::int32_t Height = 25;
    QString Description;
    QString Category;
    QString UnitName;
    QString MacroValues;
    bool Checked = false;
    bool HasCheckBox = false;
    QString ClockNames;     // comma text of peripheral clock names
    QString SelectedClocks; // comma text of "1"/"0" flags, one per clock name
    bool Visible = true;
    QObject *Data = nullptr; // not owned

    const TNodeList &Children() const { return FChildren; }
    TVirtualTreeNode *Parent() const { return FParent; }
    bool Expanded = false;

    TVirtualTreeNode *GetFirstChild() const;
    TVirtualTreeNode *GetLastChild() const;
    bool HasChildren() const { return !FChildren.empty(); }
    TVirtualTreeNode *GetNextSibling() const;
    TVirtualTreeNode *GetNext() const;
    int Level() const;
    void SetText(const QString &text) { Text = text; }
    void SetData(QObject *data) { Data = data; }
    // Deletes the children (the last remaining one first, each with its own
    // children), then takes this node out of its list and frees it: the node
    // must not be used afterwards.
    void Delete();

private:
    friend class TVirtualTreeNodes;
    TNodeList FChildren;
    TVirtualTreeNode *FParent = nullptr;
};

// Depth-first walk in the order of GetNext, keeping the position in every
// level so that each step costs constant time.
class TVirtualTreeIterator {
public:
    TVirtualTreeIterator() = default;
    explicit TVirtualTreeIterator(const TVirtualTreeNode::TNodeList *roots);
    TVirtualTreeNode *operator*() const;
    TVirtualTreeNode *operator->() const { return **this; }
    TVirtualTreeIterator &operator++();
    bool operator==(const TVirtualTreeIterator &other) const { return FLevels == other.FLevels; }
    bool operator!=(const TVirtualTreeIterator &other) const { return !(*this == other); }

private:
    std::vector<std::pair<const TVirtualTreeNode::TNodeList *, std::size_t>> FLevels;
};

class TVirtualTreeNodes {
public:
    explicit TVirtualTreeNodes(TVirtualTree *owner) : Owner(owner) {}
    ~TVirtualTreeNodes();
    TVirtualTreeNodes(const TVirtualTreeNodes &) = delete;
    TVirtualTreeNodes &operator=(const TVirtualTreeNodes &) = delete;

    TVirtualTree *Owner = nullptr; // not owned
    const TVirtualTreeNode::TNodeList &Roots() const { return FRoots; }

    TVirtualTreeNode *Add(TVirtualTreeNode *sibling, const QString &text);
    TVirtualTreeNode *AddObject(TVirtualTreeNode *sibling, const QString &text, QObject *data);
    TVirtualTreeNode *AddChild(TVirtualTreeNode *parent, const QString &text);
    TVirtualTreeNode *AddChildObject(TVirtualTreeNode *parent, const QString &text, QObject *data);
    void Clear();
    int Count() const;
    // Raises EVirtualTreeError "Index out of range" unless 0 <= index < Count().
    TVirtualTreeNode *Item(int index) const;
    TVirtualTreeNode *GetFirstNode() const;

    TVirtualTreeIterator begin() const { return TVirtualTreeIterator(&FRoots); }
    TVirtualTreeIterator end() const { return TVirtualTreeIterator(); }

private:
    friend class TVirtualTreeNode;
    TVirtualTreeNode *Insert(TVirtualTreeNode *parent, const QString &text, QObject *data);
    TVirtualTreeNode::TNodeList &ListOf(const TVirtualTreeNode *node);
    const TVirtualTreeNode::TNodeList &ListOf(const TVirtualTreeNode *node) const;
    TVirtualTreeNode::TNodeList FRoots;
};

class TVirtualTree {
public:
    TVirtualTree() : Items(this) {}
    virtual ~TVirtualTree() = default;
    TVirtualTree(const TVirtualTree &) = delete;
    TVirtualTree &operator=(const TVirtualTree &) = delete;

    // Makes the node object for every insertion.
    virtual std::unique_ptr<TVirtualTreeNode> CreateNode(TVirtualTreeNodes *owner);

    TVirtualTreeNodes Items;
};

} // namespace velmora::codetools
