#pragma once

// The navigation map of the help store: the record ("FILEMAP", "MAP").
//
//   offset 0       N1, 32-bit little-endian: length of the node data block
//   4              node data block: per node in depth-first order two strings,
//                  page then title (32-bit little-endian length, then that
//                  many single-byte characters)
//   4 + N1         N2, 32-bit little-endian: length of the tree block
//   8 + N1         tree block: per node in the same order its depth (32-bit
//                  little-endian, 0 for a top node, at most one more than the
//                  node before) and its text (a string as above)
//
// Decoding checks every length against the bytes that remain; a damaged map
// (cut, overlong, a depth that jumps, node counts that differ) decodes to no
// nodes.

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora::codetools {

struct THelpMapNode {
    int Depth = 0;
    QString Text;
    QString Page;
    QString Title;
};

QByteArray EncodeHelpMap(const QList<THelpMapNode> &nodes);
// The nodes in depth-first order; ok (when given) false for a damaged map.
QList<THelpMapNode> DecodeHelpMap(const QByteArray &data, bool *ok = nullptr);

} // namespace velmora::codetools
