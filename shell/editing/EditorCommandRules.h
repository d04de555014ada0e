#pragma once

// The rules of the editing commands as pure functions of what they look at,
// so that each can be checked without a window: which command is enabled,
// the file named at the caret, the comment to add, where the replace
// confirmation goes, the web links of a line, the histories and the names
// of macros.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace velmora::shell {

// ---- Enabling of the Code page's commands and the editor menu's items

// What the rules look at. An editor means: a document is open and the
// active one is a source editor.
struct TEditorCommandState {
    bool Editor = false;
    bool CanUndo = false;
    bool CanRedo = false;
    bool HasSelection = false;
    // The clipboard holds text and the editor is not read-only.
    bool CanPaste = false;
};

enum class TEditorCommand {
    Search,
    Replace,
    FindNext,
    GotoLine,
    SelectAll,
    QuickSearch,
    Undo,
    Redo,
    Cut,
    Copy,
    Delete,
    Paste,
};

bool EditorCommandEnabled(TEditorCommand command, const TEditorCommandState &state);

// ---- Open file at cursor

// The file named by the caret's word in its line: the token of the line that
// holds word + "." + one of TPS, PAS, PP, INC (tried in that order, any
// letter case), bounded by blanks, "$", "(", ")", ",", ";", "{", "}" and
// quotes; word + ".tps" when no such token exists; "" for an empty word.
QString FileNameAtCursor(const QString &word, const QString &line);

// ---- Add comment

struct TCommentEdit {
    enum TKind { None, ReplaceSelection, PrefixLine };
    TKind Kind = None;
    QString Text; // the selection's new text, or the prefix
};
// Style 0 "//" (nothing when the line starts with it), style 1 braces around
// a selection; without a selection both put "//" before the line.
TCommentEdit AddCommentEdit(int commentStyle, const QString &lineText, bool hasSelection, const QString &selection);

// ---- Replace confirmation

// Top-left corner of the confirmation dialog of that size over a match at
// (x, matchTop..matchBottom), inside the main window's area (screen
// coordinates).
QPoint ConfirmReplacePosition(const QRect &area, const QSize &dialog, int x, int matchTop, int matchBottom);
// "Replace this occurence of "<text>" ?"
QString ConfirmReplaceQuestion(const QString &searchText);

// ---- Histories

// Moves (or inserts) the text to the top of the list and keeps `limit`
// entries; an empty text leaves the list.
void PushHistory(QStringList &list, const QString &text, int limit = 10);

// ---- Line numbers typed by the user

// The number when `text` is a decimal number from 1 to lineCount, else 0.
int ParseLineNumber(const QString &text, int lineCount);
// "Line number is between 1 and <count>"
QString LineNumberRangeText(int lineCount);

// ---- Web links

struct TLinkSpan {
    int Start = 0; // UTF-16 index in the line
    int Length = 0;
    QString Address;
};
// The http and https addresses of a line.
QList<TLinkSpan> FindWebLinks(const QString &line);
bool IsWebLink(const QString &address);

// ---- Macros

// "" when the name can be a macro's file name under User/Macros/, else why
// not: empty, a path separator, "..", a leading ".", a control character.
QString MacroNameError(const QString &name);

// "" when the text of a macro file is a recording the editor may play: a
// list of editor commands of the kinds a recording holds (typing, moving,
// deleting, clipboard, search), each with its parameter and text length;
// else why not (empty, truncated, foreign commands).
QString MacroRecordingError(const QString &content);

// The bookmark lines of the editor menu's sub-menu: the last ten bookmarks,
// newest first.
QList<int> BookmarkMenuLines(const QList<int> &bookmarkLines);

} // namespace velmora::shell
