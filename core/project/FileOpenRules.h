#pragma once

// Which opener a file goes to by its extension: one table for the files
// dropped on the main window, handed over by a second start, and opened
// from the project manager's sections.

#include <QString>

namespace velmora::core {

enum class TDropAction {
    Ignore,
    SourceFile,
    IncludeFile,
    ShellOpen,
    Image,
    WebPage,
    PlainText,
    RichText,
    SourceViewer,
    SysInitFile
};

// What the file opens as, by its extension in lower case (".sysinit" opens
// as the start-up unit; callers that never open one treat it as unknown).
TDropAction DropActionForFile(const QString &fileName);

} // namespace velmora::core
