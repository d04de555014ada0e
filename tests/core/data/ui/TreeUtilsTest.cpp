/*
 * Checks helpers for tree items, combo boxes, captions and file icons on real Qt objects, without
 * showing a window. Widgets and fonts need a QApplication, which has to exist before these tests
 * run. Tree items belong to their parent or to the tree, so the tests delete none themselves. A
 * successful move deletes the source items, so a test must go on with the returned pointer.
 */
#include "core/data/ui/TovalekUiUtils.h"
#include "core/data/ui/TreeUtils.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace velmora::core;

namespace {

// The parent constructor appends the item and takes ownership. The number in UserRole lets a test
// see whether a move carries data along.
QTreeWidgetItem *item(QTreeWidgetItem *parent, const QString &text, int data = 0)
{
    auto *i = new QTreeWidgetItem(parent, QStringList{text});
    i->setData(0, Qt::UserRole, data);
    return i;
}

} // namespace

TEST(TreeUtils, SiblingTextAndAncestry)
{
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Root")});
    auto *other = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Other")});
    QTreeWidgetItem *a = item(root, QStringLiteral("Alpha"));
    QTreeWidgetItem *b = item(root, QStringLiteral("Beta"));
    QTreeWidgetItem *c = item(b, QStringLiteral("Gamma"));

    EXPECT_TRUE(SiblingTextExists(a, QStringLiteral("BETA"), false));
    EXPECT_TRUE(SiblingTextExists(b, QStringLiteral("alpha"), false));
    // The last argument says whether the node's own text counts. With false, Alpha does not clash
    // with itself, as when a name is kept on renaming.
    EXPECT_FALSE(SiblingTextExists(a, QStringLiteral("alpha"), false));
    EXPECT_TRUE(SiblingTextExists(a, QStringLiteral("alpha"), true));
    // Gamma is a child of Beta, one level down, so it is not a sibling.
    EXPECT_FALSE(SiblingTextExists(a, QStringLiteral("Gamma"), true));
    // Top-level items have no parent item, but they still count as siblings of one another.
    EXPECT_TRUE(SiblingTextExists(root, QStringLiteral("other"), false));
    EXPECT_FALSE(SiblingTextExists(nullptr, QStringLiteral("x"), true));

    EXPECT_TRUE(IsAncestorOrSelf(root, c));
    EXPECT_TRUE(IsAncestorOrSelf(c, c));
    EXPECT_FALSE(IsAncestorOrSelf(c, root));
    EXPECT_FALSE(IsAncestorOrSelf(a, c));
    EXPECT_FALSE(IsAncestorOrSelf(other, c));
}

TEST(TreeUtils, MoveTreeNodeCopiesTheSubtreeAndDeletesTheSource)
{
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Root")});
    auto *target = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("Target")});
    item(target, QStringLiteral("Existing"));
    QTreeWidgetItem *moved = item(root, QStringLiteral("Folder"), 7);
    moved->setIcon(0, QIcon(QPixmap(4, 4)));
    item(moved, QStringLiteral("First"), 1);
    QTreeWidgetItem *second = item(moved, QStringLiteral("Second"), 2);
    item(second, QStringLiteral("Leaf"), 3);

    // From here on moved and second point to deleted items; use copy and its children instead.
    QTreeWidgetItem *copy = MoveTreeNode(&tree, moved, target);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(root->childCount(), 0);
    ASSERT_EQ(target->childCount(), 2);
    EXPECT_EQ(target->child(1), copy);
    EXPECT_EQ(copy->text(0), QStringLiteral("Folder"));
    EXPECT_EQ(copy->data(0, Qt::UserRole).toInt(), 7);
    EXPECT_FALSE(copy->icon(0).isNull());
    ASSERT_EQ(copy->childCount(), 2);
    EXPECT_EQ(copy->child(0)->text(0), QStringLiteral("First"));
    // Leaf lies two levels below the moved node, which shows that the copy goes deeper than the
    // direct children.
    EXPECT_EQ(copy->child(1)->child(0)->data(0, Qt::UserRole).toInt(), 3);

    // Under its own subtree it cannot go: nothing changes.
    EXPECT_EQ(MoveTreeNode(&tree, target, copy->child(1)), nullptr);
    // Target was refused because its new parent lies inside it and would be deleted together with
    // the source.
    EXPECT_EQ(tree.topLevelItemCount(), 2);

    // A null target makes the node a top-level item, placed after Root and Target at index 2.
    QTreeWidgetItem *top = MoveTreeNode(&tree, copy->child(0), nullptr);
    EXPECT_EQ(tree.topLevelItem(2), top);
    EXPECT_EQ(copy->childCount(), 1);
}

TEST(TovalekUiUtils, SelectComboItemTakesTheLastExactMatch)
{
    QComboBox combo;
    combo.addItems({QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("B")});
    combo.setCurrentIndex(0);
    SelectComboItem(QStringLiteral("B"), &combo);
    // The second of the two equal entries is chosen, and "b" at index 1 is no match because case
    // counts.
    EXPECT_EQ(combo.currentIndex(), 3);
    SelectComboItem(QStringLiteral("a"), &combo);
    // "a" has no exact match, so the selection stays where it was.
    EXPECT_EQ(combo.currentIndex(), 3);
}

TEST(TovalekUiUtils, FitTextToWidth)
{
    const QFontMetrics fm(QFont(QStringLiteral("DejaVu Sans"), 10));
    const QString text = QStringLiteral("A long caption for a narrow column");
    EXPECT_EQ(FitTextToWidth(text, fm, fm.horizontalAdvance(text)), text);

    // Measured with the same font as the call under test, so the width fits whatever font is
    // really installed.
    const int width = fm.horizontalAdvance(QStringLiteral("A long c..."));
    const QString fitted = FitTextToWidth(text, fm, width);
    EXPECT_TRUE(fitted.endsWith(QStringLiteral("...")));
    EXPECT_LE(fm.horizontalAdvance(fitted), width);
    // The longest beginning that fits: one more character would not.
    const QString longer = text.left(fitted.size() - 3 + 1) + QStringLiteral("...");
    // The three dots are taken off the length before one letter is added: if fitted is "A long
    // c...", eight letters were kept and longer is "A long ca...".
    EXPECT_GT(fm.horizontalAdvance(longer), width);

    // The dots are returned even when they do not fit, so the result can be wider than asked.
    EXPECT_EQ(FitTextToWidth(text, fm, 1), QStringLiteral("..."));
}

TEST(TovalekUiUtils, FileTypeIconNeedsNoFile)
{
    // The path does not exist, so the icon cannot depend on opening the file; the flag picks 16 or
    // 32 pixels.
    EXPECT_EQ(GetFileTypeIcon(QStringLiteral("/no/such/file.txt"), true).width(), 16);
    EXPECT_EQ(GetFileTypeIcon(QStringLiteral("/no/such/file.txt"), false).width(), 32);
}
