#pragma once

// What an editor tab carries when it is dragged out of the main window's tab
// bar: the document's class, its source kind and its file. The project
// manager accepts such drops on its sections.

#include <QString>

#include <optional>

class QMimeData;

namespace velmora::core {

inline constexpr char EditorTabMimeType[] = "application/x-velmora-editor-tab";

struct TEditorTabDragData {
    int DocumentClass = 0; // 1: a source editor
    int SourceKind = 0;    // 1 program, 3 unit, ...
    QString FileName;
};

// New MIME data holding the tab's description (the caller owns it).
QMimeData *CreateEditorTabMimeData(const TEditorTabDragData &data);
// The description, or nullopt when the data holds none (or a damaged one).
std::optional<TEditorTabDragData> ReadEditorTabMimeData(const QMimeData *mime);

} // namespace velmora::core
