/*
 * Packs the nodes of the navigation map into the two length-prefixed blocks of the record and
 * unpacks them again. EncodeHelpMap fills both blocks in one pass over the nodes; DecodeHelpMap
 * walks them in step with one reader each, so the n-th tree entry belongs to the n-th page and
 * title.
 */
#include "codetools/help/HelpMap.h"

#include <QtEndian>

namespace velmora::codetools {

namespace {

void putInt(QByteArray &out, qint32 value)
{
    char bytes[4];
    qToLittleEndian<qint32>(value, bytes);
    out.append(bytes, 4);
}

void putString(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    putInt(out, qint32(bytes.size()));
    out.append(bytes);
}

// A bounds-checked reader over one block.
struct TReader {
    const QByteArray &data;
    qsizetype pos;
    qsizetype end;
    bool ok = true;

    // A failed read leaves ok false for good and later reads return 0 or an empty string, so a
    // caller can read several values and test ok once.
    qint32 readInt()
    {
        if (!ok || end - pos < 4) {
            ok = false;
            return 0;
        }
        const qint32 v = qFromLittleEndian<qint32>(data.constData() + pos);
        pos += 4;
        return v;
    }
    QString readString()
    {
        const qint32 n = readInt();
        // Comparing n with the bytes that remain, instead of adding it to pos, keeps a huge length
        // from overflowing.
        if (!ok || n < 0 || end - pos < n) {
            ok = false;
            return QString();
        }
        const QString s = QString::fromLatin1(data.constData() + pos, n);
        pos += n;
        return s;
    }
};

} // namespace

QByteArray EncodeHelpMap(const QList<THelpMapNode> &nodes)
{
    QByteArray nodeData, tree;
    for (const THelpMapNode &n : nodes) {
        putString(nodeData, n.Page);
        putString(nodeData, n.Title);
        putInt(tree, n.Depth);
        putString(tree, n.Text);
    }
    // One node with depth 0, text "A", page "p" and title "T" gives 10 bytes of node data and 9 of
    // tree, 27 in all, with N2 at offset 14.
    QByteArray out;
    putInt(out, qint32(nodeData.size()));
    out.append(nodeData);
    putInt(out, qint32(tree.size()));
    out.append(tree);
    return out;
}

QList<THelpMapNode> DecodeHelpMap(const QByteArray &data, bool *ok)
{
    QList<THelpMapNode> nodes;
    auto fail = [&]() {
        if (ok)
            *ok = false;
        return QList<THelpMapNode>();
    };
    TReader head{data, 0, data.size()};
    const qint32 n1 = head.readInt();
    if (!head.ok || n1 < 0 || data.size() - 4 < n1)
        return fail();
    TReader nodeData{data, 4, 4 + qsizetype(n1)};
    TReader middle{data, 4 + qsizetype(n1), data.size()};
    const qint32 n2 = middle.readInt();
    if (!middle.ok || n2 < 0 || data.size() - middle.pos < n2)
        return fail();
    TReader tree{data, middle.pos, middle.pos + qsizetype(n2)};
    int previousDepth = -1;
    while (tree.ok && tree.pos < tree.end) {
        THelpMapNode node;
        node.Depth = tree.readInt();
        node.Text = tree.readString();
        node.Page = nodeData.readString();
        node.Title = nodeData.readString();
        // previousDepth starts at -1, so the first node must have depth 0.
        if (!tree.ok || !nodeData.ok || node.Depth < 0 || node.Depth > previousDepth + 1)
            return fail();
        previousDepth = node.Depth;
        nodes.append(node);
    }
    if (!tree.ok || nodeData.pos != nodeData.end)
        return fail();
    if (ok)
        *ok = true;
    return nodes;
}

} // namespace velmora::codetools
