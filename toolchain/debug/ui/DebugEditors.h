#pragma once

// What the debug windows need of the main window's editors: the active
// source document, inserting into it, scrolling an open source to a line,
// repainting a source's gutter. The main window installs it; while none is
// installed the windows act as if no project were open.

#include <QString>

namespace velmora::toolchain::ui {

class IDebugEditors
{
public:
    virtual ~IDebugEditors() = default;
    virtual bool projectOpen() const = 0;
    // The open project's device ('' without a project).
    virtual QString projectDevice() const = 0;
    // The debug window's hardware start: save, build, then start the
    // session on the selected back end.
    virtual void startHardwareSession() = 0;
    // The debug window's simulation start: build for the simulator, then
    // the simulator session.
    virtual void startSimulatorSession() = 0;
    // Full file name of the active document when it is a source editor, ''.
    virtual QString activeSourceFile() const = 0;
    // The active source editor's current text.
    virtual QString activeSourceText() const = 0;
    // Inserts at the caret of the active source editor unless it is
    // read-only; false when nothing was inserted.
    virtual bool insertInActiveSource(const QString &text) = 0;
    // Makes the open source editor of that file (case-insensitive) the
    // active one when it is not, and scrolls it so that `topLine` is its top
    // line; false when the file is not open (it is not opened).
    virtual bool showSourceTopLine(const QString &fileName, int topLine) = 0;
    // Repaints the gutter and text of the open editors of that file.
    virtual void repaintSource(const QString &fileName) = 0;
};

IDebugEditors *DebugEditors();
void setDebugEditors(IDebugEditors *editors);

} // namespace velmora::toolchain::ui
