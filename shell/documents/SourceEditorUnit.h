#pragma once

// The view of a source document: the text editor with its gutter (bookmarks,
// breakpoint and execution-line marks, line numbers, modified lines, fold
// bar), the status texts it keeps up to date, the breakpoint toggles, the
// declaration/implementation jump, the debugger's value hints and the
// per-file editor state kept in the project group's per-user data.

#include "core/settings/EditorSettings.h"
#include "shell/documents/DocumentRules.h"
#include "shell/documents/StatusPanels.h"

#include <Qsci/qsciscintilla.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QAction;

namespace velmora::toolchain {
class TBreakpointStore;
struct TBreakPoint;
} // namespace velmora::toolchain

namespace velmora::shell {

class TDocument;
class TSourceEditorForm;
class TStatusPanels;
class TPascalHighlighter;
class TLinkerScriptHighlighter;

// ---------------------------------------------------------------------------
// What the editor needs of windows and engines that are not its own; each is
// installed by its owner and may be missing.

// The bookmark window's list.
class IBookmarkListView
{
public:
    virtual ~IBookmarkListView() = default;
    virtual void ClearBookmarkRows() = 0;
    // Caption: the line in decimal; data: the bookmark's number.
    virtual void AddBookmarkRow(int line, const QString &comment, int number) = 0;
};
IBookmarkListView *BookmarkListView();
void setBookmarkListView(IBookmarkListView *view);

// The main window's editor menus; without them the editor shows its own.
struct TEditorMenus {
    QPointer<QMenu> EditorPopupMenu;
    QPointer<QMenu> BreakpointPopupMenu;
    QPointer<QAction> BPActivationItem;
    QPointer<QAction> BPPropertiesItem;
};
void setEditorMenus(const TEditorMenus &menus);
const TEditorMenus &EditorMenus();

// The answer to the confirmation of one match of a prompted replace.
enum class TReplaceAnswer { Replace, Skip, ReplaceAll, Cancel };
// Asks whether the match shown at x, from matchTop to matchBottom, is
// replaced; `area` is the main window's client rectangle. All in screen
// coordinates. Installed by the search unit (its confirmation dialog);
// without one every match is cancelled.
using TConfirmReplaceHandler =
    std::function<TReplaceAnswer(const QString &searchText, const QRect &area, int x, int matchTop, int matchBottom)>;
void setConfirmReplaceHandler(TConfirmReplaceHandler handler);

// The editor's whole text, and setting it, NUL characters included
// (QScintilla's own text() and setText() end at the first one).
QString WholeEditorText(QsciScintilla *editor);
void SetWholeEditorText(QsciScintilla *editor, const QString &text);

// ---------------------------------------------------------------------------

// The editor component of the form.
class TSourceEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit TSourceEditor(TSourceEditorForm *form, QWidget *parent = nullptr);

    // Margins, left to right.
    enum Margin { mgBookmarks = 0, mgDebug = 1, mgLineNumbers = 2, mgModified = 3, mgFold = 4 };

    int lineCount() const { return lines(); }
    // The 1-based line under a point of the viewport (margins included).
    int lineAtPoint(const QPoint &pos) const;
    int gutterWidth() const;
    int topLine() const;           // 1-based
    void setTopLine(int line);     // 1-based
    // Whether the 1-based line is shown (not inside a collapsed fold).
    bool isLineVisible(int line) const;
    // The 1-based lines whose folds are collapsed.
    QList<int> collapsedLines() const;
    // Collapses or expands the fold that starts on the 1-based line.
    void setLineFolded(int line, bool folded);

protected:
    // A key that is one of the program's shortcuts goes to its command.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    friend class TSourceEditorForm;
    TSourceEditorForm *m_form;
    QPoint m_pressPos;
};

class TSourceEditorForm : public QWidget
{
    Q_OBJECT
public:
    // FormCreate.
    explicit TSourceEditorForm(QWidget *parent = nullptr);
    // FormDestroy: the file's breakpoints leave the store.
    ~TSourceEditorForm() override;

    TSourceEditor *Editor() const { return m_editor; }
    // The text's lines as the user counts them: a final line break opens no
    // line of its own.
    int LineCount() const;

    QString FileName;
    TDocument *Document = nullptr;
    std::function<void(TDocument *document, bool modified)> OnModifiedChange;
    QString LastHoverWord;
    bool SuppressNextKey = false;

    // Where status texts go (none: nowhere).
    void SetStatusPanels(TStatusPanels *panels) { m_status = panels; }

    // ---- Text
    // Replaces the whole text; bookmarks and breakpoint marks stay on their
    // lines and the fold regions are rebuilt.
    void SetText(const QString &text);
    QString Text() const;
    // The line ends the editor writes for new lines.
    void SetLineEnd(TLineEnd lineEnd);
    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;

    // ---- Opening
    // A new text is shown in two steps: before its first paint only what
    // that paint shows (the fold levels and web links of the lines in view,
    // the debug marks), just after it the rest (the fold levels and links
    // of the whole text, the work handed to AfterFirstPaint). A hidden
    // editor waits until it is shown.
    bool IsOpening() const { return m_opening; }
    // Does at once what waits for the first paint.
    void FinishOpening();
    // Runs fn once the editor has been painted with its new text; without a
    // new text waiting, once the current events have run. Dropped when
    // context goes first.
    void AfterFirstPaint(QObject *context, std::function<void()> fn);

    // ---- Set-up
    void UsePascalHighlighter();
    void UseLinkerScriptHighlighter();
    void SetupFoldRegions();
    bool HasFoldRegions() const { return m_foldRegions; }
    // Characters in the text, as the size panel shows them.
    qint64 CharacterCount() const { return m_charCount; }
    // GENERAL, CODE_FOLDING and GUTTER of the editor settings.
    void ApplyEditorAppearance(const core::TEditorAppearance &appearance);
    // HIGHLIGHT_ATTRIBUTES.
    void ApplyHighlightAppearance(const core::TEditorAppearance &appearance);
    // The gutter's modified-line marks.
    void ShowModifiedLines(bool show);
    bool ModifiedLinesShown() const { return m_modifiedShown; }
    // Lines changed since the last save turn to saved lines.
    void MarkLinesSaved();
    // The text differs from its file: edited since the last save, or never
    // saved at all.
    bool IsModified() const;
    // A text with no file yet: modified until it is saved, whatever undo does
    // (nothing to undo, no saved state to go back to).
    void MarkUnsaved();
    // The text was written: not modified, nothing to undo, its changed lines
    // saved ones.
    void MarkSaved();
    // 0 none, 1 changed since the last save, 2 changed and saved.
    int LineModification(int line) const;

    // ---- Debugger
    int ExecutionLine() const { return m_executionLine; }
    void SetExecutionLine(int line);
    int MarkedLine() const { return m_markedLine; }
    void SetMarkedLine(int line);
    // Adds or removes the breakpoint of the 1-based line.
    void ToggleBreakpoint(int line);
    // The look the debugger gives the 1-based line.
    TDebugLineLook LineLook(int line) const;
    // The value hint shown (word = value), empty when none.
    QString HintText() const { return m_hintText; }

    // ---- Bookmarks
    struct TBookmark {
        int Line = 0;
        QString Comment;
        QString ProjectGUID;
        int Number = 0;
        bool Visible = true;
    };
    QList<TBookmark> Bookmarks() const;
    // Appends a bookmark; returns its number.
    int AddBookmark(int line, const QString &comment, const QString &projectGUID);
    // The first bookmark of that number gets the line and comment.
    bool SetBookmark(int number, const QString &comment, int line);
    // The last bookmark of that number leaves the editor.
    bool DeleteBookmark(int number);
    void ClearBookmarks();
    void RefreshBookmarkList();

    // ---- Stored editor state
    void SaveUnitInfos(const QString &fileName);
    void RestoreUnitInfos(const QString &fileName);

    // ---- Status
    // Panels 1 to 4 from the editor.
    void RefreshStatus();
    // The change handler: size panel, breakpoint lines, marked line.
    void EditorChange();

    // ---- Search and replace; positions are the editor's (UTF-8 bytes)
    // A prompted replace asks for the match from start to end.
    TReplaceAnswer EditorReplaceText(const QString &searchText, const QString &replaceText, int start, int end);
    struct TTextEdit {
        int Start = 0;
        int End = 0;
        QString Text;
    };
    // Replaces the ranges (in text order, not overlapping) in one pass and
    // as one undo step; marks follow the edits.
    void ReplaceRanges(const QList<TTextEdit> &edits);
    // The web link under the editor position, "" when none.
    QString LinkAt(int position) const;

    // ---- Commands of the editor's keys
    void JumpDeclaration();
    // Enter: a line break, the new line indented as the one it leaves (one
    // step more after a word that opens a block).
    void InsertLineBreak();
    // Ctrl+J: the auto-complete template of the word before the caret; a list
    // of the templates it may stand for when there are several.
    void ExecuteAutoComplete();
    // The caret to the start of the 1-based line, no selection.
    void GotoLine(int line);

protected:
    // The viewport's show and paint events drive the opening's two steps.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The text changed (after the form's own handling).
    void EditorChanged();
    // Ctrl+Space.
    void CompletionRequested();
    // Mouse presses and scrolling end completion proposals.
    void CancelProposals();
    // Caret line changes for the completion engine (1-based).
    void CaretLineChanged(int line);
    // Files dropped on the editor.
    void FilesDropped(const QStringList &fileNames);
    // Ctrl+S.
    void SaveRequested();
    // A web link of the text was clicked.
    void LinkClicked(const QString &address);

private:
    friend class TSourceEditor;

    void connectStore();
    void onBreakpointAdded(toolchain::TBreakPoint *bp);
    void onBreakpointRemoving(toolchain::TBreakPoint *bp);
    void onBreakpointChanged(toolchain::TBreakPoint *bp);
    void trackBreakpoint(toolchain::TBreakPoint *bp);
    void followBreakpointLines();
    void refreshDebugMarks();
    // The change handler for a change that began on the 0-based `line`
    // (-1: somewhere) and added `linesAdded` lines.
    void textChanged(int line, int linesAdded);
    // Whether the debug marks need drawing again after such a change.
    bool debugMarksMove(int line, int linesAdded) const;
    void rebuildFoldLevels();
    // Sets the levels of the lines first to last (0-based) from levels,
    // which starts at line 0.
    void applyFoldLevels(const QList<TFoldLevel> &levels, int first, int last);
    // The levels of the lines from the start of the text to the position,
    // from the component's own bytes.
    QList<TFoldLevel> foldLevelsTo(long end, TFoldLineStates *lineStarts = nullptr) const;
    // The 0-based lines in view, one more below; the last is -1 when the
    // view has no height yet.
    QPair<int, int> linesInView() const;
    void schedulePrePaint();
    void prePaint();
    void afterPaint();
    void scheduleFoldLevels();
    void updateFoldLevels();
    // While the editor handles a key, what the key changed (fold levels,
    // links) is followed when the key is done rather than posted to the
    // event loop: the key's work ends with the key.
    void beginKey() { ++m_keyDepth; }
    void endKey();
    int m_keyDepth = 0;
    void invalidateFoldLevels();
    void followChange(int position, int type, const char *text, int length, int linesAdded);
    void onModified(int position, int type, int length, int linesAdded, int line);
    void onCursorPositionChanged(int line, int index);
    void onModificationChanged(bool modified);
    // What the commands' enabling rules read of this editor (undo, redo, the
    // selection, the modified flag): a change of it is reported to them.
    void followRuleInputs();
    void onMarginClicked(int margin, int line, Qt::KeyboardModifiers state);
    void updateSizePanel();
    void updateCaretPanel();
    void updateModifiedPanel();
    void updateInsertPanel();
    void updateCaretLine();
    bool isActiveView() const;
    void setPanel(int panel, const QString &text);
    void defineMarkers();
    void layoutGutter();
    // Keys and mouse, from the editor component.
    bool handleKey(QKeyEvent *event);
    // The program's command (a main-window or an editor-menu action) whose
    // shortcut the key is; nullptr when none.
    QAction *programCommand(const QKeyEvent *event) const;
    // Auto-correct: the word before the caret (from Start to End, editor
    // positions) and what replaces it once the key that ends it has done
    // its work; none when Replacement is empty.
    struct TCorrection {
        long Start = 0;
        long End = 0;
        QByteArray Word;
        QString Replacement;
    };
    TCorrection wordEndedBy(const QKeyEvent *event) const;
    TCorrection correctionBeforeCaret() const;
    void applyCorrection(const TCorrection &correction);
    void insertCompletion(int index);
    void onUserListActivated(int id, const QString &text);
    void handleMousePress(QMouseEvent *event);
    void handleMouseMove(QMouseEvent *event);
    bool handleContextMenu(QContextMenuEvent *event);
    void clearHint();
    // The value hint of the word at the viewport point; true when it shows.
    bool hoverAt(const QPoint &pos, const QPoint &globalPos);
    bool showValueHint();
    void forgetHoverValues();
    void scheduleLinks(int startLine, int endLine);
    void markLinks(int startLine, int endLine);

    TSourceEditor *m_editor = nullptr;
    mutable std::optional<QString> m_textSnapshot;
    // The text a new text was set from, while it is the editor's own: the
    // whole text of the opening's passes without a copy out of the editor.
    std::optional<QString> m_givenText;
    TPascalHighlighter *m_pascal = nullptr;
    TLinkerScriptHighlighter *m_linker = nullptr;
    QPointer<TStatusPanels> m_status;
    QPointer<toolchain::TBreakpointStore> m_store;
    // Breakpoint -> handle of the invisible marker that follows its line.
    QHash<toolchain::TBreakPoint *, int> m_breakpointHandles;
    struct TBookmarkMark {
        int Handle = -1;
        QString Comment;
        QString ProjectGUID;
        int Number = 0;
        bool Visible = true;
    };
    QList<TBookmarkMark> m_bookmarks;
    core::TEditorAppearance m_appearance;
    int m_executionLine = 0;
    int m_markedLine = -1;
    int m_caretLine = -1;
    bool m_foldRegions = false;
    bool m_foldCaseSensitive = false;
    bool m_foldPending = false;
    // A new text waits for its first paint; the step before it is posted or
    // has run.
    bool m_opening = false;
    bool m_prePaintPosted = false;
    bool m_prePaintDone = false;
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_afterPaint;
    // The debug marks drawn (marker handles), so that only they are taken
    // away again; whether any text colour of a debug line was drawn.
    QList<int> m_debugHandles;
    bool m_debugColours = false;
    // The fold scanner's state where each line begins, kept in step with the
    // lines; the lines from first to last changed are scanned again (until a
    // line begins as it did) when the pass runs. Invalid: a whole pass.
    TFoldLineStates m_foldStates;
    bool m_foldStatesValid = false;
    int m_foldDirtyFirst = -1;
    int m_foldDirtyLast = -1;
    // Characters in the text (the size panel), followed change by change.
    qint64 m_charCount = 0;
    bool m_modifiedShown = false;
    bool m_settingText = false;
    bool m_readOnly = false;
    bool m_unsaved = false;
    int m_ruleInputs = -1; // the bits of followRuleInputs, -1 before the first
    QString m_hintText;
    // The value hint: the word under the mouse with the address it names
    // ('' for a name gdb is asked about where the program stopped) and where
    // the mouse was; gdb's value of LastHoverWord ('' until it answered, or
    // when it knows none) and that request's number.
    struct THover {
        QString Word;
        QString Address;
        QPoint GlobalPos;
    } m_hover;
    QString m_hoverValue;
    // Lines whose web links are marked again once the event loop runs.
    int m_linkFirst = -1;
    int m_linkLast = -1;
    int m_linkPressed = -1;
    quint64 m_hoverRequest = 0;
    TLineEnd m_lineEnd = TLineEnd::CrLf;
    // The auto-complete list shown: its rows and the templates they stand for.
    QHash<QString, int> m_completionRows;
};

} // namespace velmora::shell
