/*
 * Packs the description of a dragged editor tab into a tagged binary MIME payload and unpacks it
 * again, so both functions must keep the same field order and integer widths.
 */
#include "core/project/ui/EditorTabDrag.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace velmora::core {

namespace {
constexpr quint32 kMagic = 0x56455442; // "VETB"
}

QMimeData *CreateEditorTabMimeData(const TEditorTabDragData &data)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kMagic << qint32(data.DocumentClass) << qint32(data.SourceKind) << data.FileName;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(EditorTabMimeType), bytes);
    return mime;
}

std::optional<TEditorTabDragData> ReadEditorTabMimeData(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QLatin1String(EditorTabMimeType)))
        return std::nullopt;
    QDataStream in(mime->data(QLatin1String(EditorTabMimeType)));
    quint32 magic = 0;
    qint32 documentClass = 0;
    qint32 sourceKind = 0;
    TEditorTabDragData data;
    in >> magic >> documentClass >> sourceKind >> data.FileName;
    // A payload cut short leaves the stream in a state other than Ok, and foreign bytes under the
    // same format fail the magic test. Either way the partly read values are dropped.
    if (in.status() != QDataStream::Ok || magic != kMagic)
        return std::nullopt;
    data.DocumentClass = documentClass;
    data.SourceKind = sourceKind;
    return data;
}

} // namespace velmora::core
