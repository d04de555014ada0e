/*
 * Builds small trees and checks that index access, GetNext and the iterator agree on one
 * depth-first order, before and after nodes are deleted. The tree owns its nodes and hands out raw
 * pointers, which stay good until the node or one of its ancestors is deleted or the list is
 * cleared. Add places a node beside the given one, AddChild below it, and a null argument makes a
 * root. Deletion order and node creation are watched through subclasses that keep a log.
 */
#include "codetools/libraries/VirtualTree.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <limits>

using namespace velmora::codetools;

namespace {

QStringList WalkByIndex(const TVirtualTreeNodes &items)
{
    QStringList texts;
    for (int i = 0; i < items.Count(); ++i)
        texts << items.Item(i)->Text;
    return texts;
}

QStringList WalkByGetNext(const TVirtualTreeNodes &items)
{
    QStringList texts;
    for (TVirtualTreeNode *n = items.GetFirstNode(); n; n = n->GetNext())
        texts << n->Text;
    return texts;
}

QStringList WalkByIterator(const TVirtualTreeNodes &items)
{
    QStringList texts;
    for (TVirtualTreeNode *n : items)
        texts << n->Text;
    return texts;
}

// A
//   C
//     D
//     E
//   F
// B
//   G
struct SampleTree {
    // The tree has to be declared first: members are initialised in declaration order, and each
    // node below is built from the tree and earlier nodes.
    TVirtualTree tree;
    TVirtualTreeNode *a = tree.Items.Add(nullptr, QStringLiteral("A"));
    TVirtualTreeNode *b = tree.Items.Add(a, QStringLiteral("B"));
    TVirtualTreeNode *c = tree.Items.AddChild(a, QStringLiteral("C"));
    TVirtualTreeNode *d = tree.Items.AddChild(c, QStringLiteral("D"));
    // Added beside D, so E becomes a child of C, not of D.
    TVirtualTreeNode *e = tree.Items.Add(d, QStringLiteral("E"));
    TVirtualTreeNode *f = tree.Items.AddChild(a, QStringLiteral("F"));
    TVirtualTreeNode *g = tree.Items.AddChild(b, QStringLiteral("G"));
};

// Passes only if Item throws EVirtualTreeError with this text. A normal return is recorded as a
// failure, and an exception of another type leaves the helper and fails the test.
void ExpectOutOfRange(const TVirtualTreeNodes &items, int index)
{
    try {
        items.Item(index);
        ADD_FAILURE() << "Item(" << index << ") returned";
    } catch (const EVirtualTreeError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Index out of range"));
    }
}

} // namespace

TEST(VirtualTree, NewNodeStartsWithTheDocumentedValues)
{
    TVirtualTree tree;
    // The object is on the stack, so the node may only borrow the pointer and must not free it.
    QObject data;
    TVirtualTreeNode *n = tree.Items.AddChildObject(nullptr, QStringLiteral("GPIO"), &data);
    EXPECT_EQ(n->Owner, &tree.Items);
    EXPECT_EQ(n->Text, QStringLiteral("GPIO"));
    EXPECT_EQ(n->Kind, 0);
    EXPECT_EQ(n->Height, 25);
    EXPECT_TRUE(n->Description.isEmpty() && n->MacroValues.isEmpty());
    EXPECT_TRUE(n->ClockNames.isEmpty() && n->SelectedClocks.isEmpty());
    EXPECT_FALSE(n->Checked);
    EXPECT_FALSE(n->HasCheckBox);
    EXPECT_TRUE(n->Visible);
    EXPECT_FALSE(n->Expanded);
    EXPECT_EQ(n->Data, &data);
    EXPECT_EQ(n->Parent(), nullptr);
    EXPECT_FALSE(n->HasChildren());
    EXPECT_EQ(tree.Items.AddObject(n, QStringLiteral("x"), nullptr)->Data, nullptr);
}

TEST(VirtualTree, EmptyTree)
{
    TVirtualTree tree;
    EXPECT_EQ(tree.Items.Count(), 0);
    EXPECT_EQ(tree.Items.GetFirstNode(), nullptr);
    EXPECT_TRUE(tree.Items.begin() == tree.Items.end());
    ExpectOutOfRange(tree.Items, 0);
}

TEST(VirtualTree, InsertionPlacesNodesInDepthFirstOrder)
{
    SampleTree s;
    const QStringList order = {"A", "C", "D", "E", "F", "B", "G"};
    EXPECT_EQ(s.tree.Items.Count(), 7);
    EXPECT_EQ(WalkByIndex(s.tree.Items), order);
    EXPECT_EQ(WalkByGetNext(s.tree.Items), order);
    EXPECT_EQ(WalkByIterator(s.tree.Items), order);

    EXPECT_EQ(s.tree.Items.Roots().size(), 2u);
    EXPECT_EQ(s.e->Parent(), s.c); // Add puts a node at its sibling's level
    EXPECT_EQ(s.a->GetFirstChild(), s.c);
    EXPECT_EQ(s.a->GetLastChild(), s.f);
    EXPECT_EQ(s.g->GetFirstChild(), nullptr);
    EXPECT_EQ(s.a->GetNextSibling(), s.b);
    EXPECT_EQ(s.b->GetNextSibling(), nullptr);
    EXPECT_EQ(s.f->GetNext(), s.b); // last descendant of the first root -> second root
    EXPECT_EQ(s.e->GetNext(), s.f);
    EXPECT_EQ(s.g->GetNext(), nullptr);
    EXPECT_EQ(s.a->Level(), 0);
    EXPECT_EQ(s.c->Level(), 1);
    EXPECT_EQ(s.d->Level(), 2);
}

TEST(VirtualTree, ItemOutsideTheTreeRaisesIndexOutOfRange)
{
    SampleTree s;
    // Seven nodes give valid indexes 0 to 6, so 7 is the first one past the end.
    for (int index : {7, 8, -1, -7, std::numeric_limits<int>::min()})
        ExpectOutOfRange(s.tree.Items, index);
    EXPECT_EQ(s.tree.Items.Count(), 7); // unchanged
    EXPECT_EQ(s.tree.Items.Item(6), s.g);
}

TEST(VirtualTree, DeleteFreesTheSubtree)
{
    SampleTree s;
    // From here on s.c, s.d and s.e dangle and must not be used.
    s.c->Delete(); // C, D, E
    EXPECT_EQ(s.tree.Items.Count(), 4);
    EXPECT_EQ(WalkByIterator(s.tree.Items), (QStringList{"A", "F", "B", "G"}));
    EXPECT_EQ(s.a->GetFirstChild(), s.f);

    // F goes with its parent A, which leaves the second root and its child; s.b and s.g stay
    // valid.
    s.a->Delete();
    EXPECT_EQ(WalkByGetNext(s.tree.Items), (QStringList{"B", "G"}));
    EXPECT_EQ(s.tree.Items.GetFirstNode(), s.b);

    s.tree.Items.Clear();
    EXPECT_EQ(s.tree.Items.Count(), 0);
    EXPECT_EQ(s.tree.Items.GetFirstNode(), nullptr);
}

TEST(VirtualTree, DeleteOrderAndCreateNodeOverride)
{
    // Children go last first, each subtree before its parent; every insertion
    // goes through CreateNode.
    static QStringList deleted;
    struct TTrackedNode : TVirtualTreeNode {
        using TVirtualTreeNode::TVirtualTreeNode;
        // Text can still be read here because base class members are destroyed after this body has
        // run.
        ~TTrackedNode() override { deleted << Text; }
    };
    struct TTrackedTree : TVirtualTree {
        int created = 0;
        std::unique_ptr<TVirtualTreeNode> CreateNode(TVirtualTreeNodes *owner) override
        {
            ++created;
            return std::make_unique<TTrackedNode>(owner);
        }
    };
    // The list is static, since a local class cannot use the function's automatic variables, so a
    // repeated run would otherwise start with old entries.
    deleted.clear();
    {
        // The inner scope destroys the tree before the last check, which needs B to be logged.
        TTrackedTree tree;
        TVirtualTreeNode *a = tree.Items.AddChild(nullptr, QStringLiteral("A"));
        TVirtualTreeNode *c = tree.Items.AddChild(a, QStringLiteral("C"));
        tree.Items.AddChild(c, QStringLiteral("D"));
        tree.Items.AddChild(a, QStringLiteral("F"));
        tree.Items.Add(a, QStringLiteral("B"));
        EXPECT_EQ(tree.created, 5);
        a->Delete();
        EXPECT_EQ(deleted, (QStringList{"F", "D", "C", "A"}));
    }
    EXPECT_EQ(deleted.last(), QStringLiteral("B")); // the tree frees what is left
}

TEST(VirtualTree, DeepChainIsWalkedAndFreedWithoutRecursion)
{
    TVirtualTree tree;
    TVirtualTreeNode *n = nullptr;
    // Each node is the child of the one before, so a recursive walk or delete would need 200000
    // nested calls and could exhaust the stack.
    constexpr int depth = 200000;
    for (int i = 0; i < depth; ++i)
        n = tree.Items.AddChild(n, QString());
    EXPECT_EQ(tree.Items.Count(), depth);
    tree.Items.GetFirstNode()->Delete();
    EXPECT_EQ(tree.Items.Count(), 0);
}
