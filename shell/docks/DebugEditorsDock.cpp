// The debug windows' way to the main window's editors and project: the
// source documents of the document manager, the open project's device, and
// the main window's start of a debug session (build, then start).
#include "core/project/ProjectDefinitionUnit.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/DocumentRules.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "toolchain/debug/ui/DebugEditors.h"

#include <QAction>
#include <QFileInfo>

namespace velmora::shell {

namespace {

// Null unless the active document is a source editor with its form made; the callers below turn
// that null into an empty string or false.
TSourceEditorForm *activeSource()
{
    TDocumentManager *documents = DocumentManager();
    TDocument *d = documents ? documents->ActiveDocument() : nullptr;
    if (!d || d->DocumentClass() != dcSourceEditor)
        return nullptr;
    return d->GetSourceEditorForm();
}

class TShellDebugEditors : public toolchain::ui::IDebugEditors
{
public:
    bool projectOpen() const override { return core::CurrentProject() != nullptr; }
    QString projectDevice() const override
    {
        const core::TIDEProject *project = core::CurrentProject();
        return project ? project->Device() : QString();
    }
    // Triggering the action, rather than calling the debugger, keeps the start on the same path as
    // the user's own click. A disabled action ignores the trigger, and without a main window or
    // action nothing happens; the caller is not told in either case.
    void startHardwareSession() override
    {
        // The main window's starts build the project first.
        if (TMainForm *form = MainForm())
            if (QAction *start = form->action(QStringLiteral("StartHardDebugAction")))
                start->trigger();
    }
    void startSimulatorSession() override
    {
        if (TMainForm *form = MainForm())
            if (QAction *start = form->action(QStringLiteral("StartSimulationAction")))
                start->trigger();
    }
    QString activeSourceFile() const override
    {
        const TSourceEditorForm *f = activeSource();
        return f ? f->FileName : QString();
    }
    QString activeSourceText() const override
    {
        const TSourceEditorForm *f = activeSource();
        return f ? f->Text() : QString();
    }
    bool insertInActiveSource(const QString &text) override
    {
        TSourceEditorForm *f = activeSource();
        // False tells the caller that nothing was inserted, either for want of an active source or
        // because it is read-only.
        if (!f || f->IsReadOnly())
            return false;
        f->Editor()->insert(text);
        int line = 0, index = 0;
        // The position is read after the insert and then moved right by the text's length on the
        // same line: read at column 4, inserting "PORTB" puts the caret at 9.
        f->Editor()->getCursorPosition(&line, &index);
        f->Editor()->setCursorPosition(line, index + int(text.size()));
        return true;
    }
    // Works on open documents only: a file that is not open gives false and is not opened.
    bool showSourceTopLine(const QString &fileName, int topLine) override
    {
        TDocumentManager *documents = DocumentManager();
        if (!documents)
            return false;
        for (int i = 0; i < documents->DocumentCount(); ++i) {
            TDocument *d = documents->GetDocument(i);
            // The whole file name must match, letter case aside, so the caller has to pass the
            // path as the document holds it.
            if (d->DocumentClass() != dcSourceEditor || !d->GetSourceEditorForm()
                || d->FileName.compare(fileName, Qt::CaseInsensitive) != 0)
                continue;
            if (documents->ActiveDocument() != d)
                d->Activate();
            // Values below 1 are raised to 1 before they reach the editor.
            d->GetSourceEditorForm()->Editor()->setTopLine(qMax(1, topLine));
            return true;
        }
        return false;
    }
    void repaintSource(const QString &fileName) override
    {
        TDocumentManager *documents = DocumentManager();
        if (!documents)
            return;
        // There is no early exit, so every open document with this file name is repainted.
        for (int i = 0; i < documents->DocumentCount(); ++i) {
            TDocument *d = documents->GetDocument(i);
            if (d->GetSourceEditorForm() && d->FileName.compare(fileName, Qt::CaseInsensitive) == 0)
                d->GetSourceEditorForm()->Editor()->viewport()->update();
        }
    }
};

// Installed once, when the program starts.
struct TInstall {
    TInstall()
    {
        // The static object outlives this constructor, which matters because only its address is
        // handed over.
        static TShellDebugEditors editors;
        toolchain::ui::setDebugEditors(&editors);
    }
} install;

} // namespace

} // namespace velmora::shell
