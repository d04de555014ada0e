#pragma once

// The answer of a text view's loadResource() for what it refuses to load.
//
// QTextDocument reads a local file of the resource's name itself when the
// view answers with a null value, and its picture handler loads the file
// directly when the answer is no picture: a page's <img src="/dev/zero"> or
// file:///... would be read after all. A refused picture is therefore an
// empty (transparent) picture, anything else an empty byte array.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTextDocument>
#include <QVariant>

namespace velmora::platform::ui {

inline QVariant refusedResource(int type)
{
    if (type != QTextDocument::ImageResource)
        return QByteArray();
    QImage nothing(1, 1, QImage::Format_ARGB32);
    nothing.fill(Qt::transparent);
    return nothing;
}

} // namespace velmora::platform::ui
