#pragma once

// What the source editors make of the code-assist lists (CodeAssist.xml):
// the auto-correct pairs, applied to a word as it is ended, the auto-complete
// templates that Ctrl+J expands, and the indentation Enter gives a new line.
// Rules only: the editor applies them (SourceEditorUnit.h).

#include "core/settings/CodeAssistSettings.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmora::shell {

class TCodeAssistLists
{
public:
    TCodeAssistLists() = default;
    explicit TCodeAssistLists(const core::TCodeAssistSettings &settings);

    bool AutoCorrectActive() const { return m_correctActive && !m_corrections.isEmpty(); }
    bool AutoCompleteActive() const { return m_completeActive; }

    // The text that replaces a word just typed, "" when none. The word is
    // looked up ignoring letter case; typed in capitals, or with a capital
    // first letter, its replacement is written so too. The first pair of an
    // original counts.
    QString Correction(const QString &word) const;

    const QList<core::TAutoCompleteItem> &Completions() const { return m_completions; }
    // The completions a token stands for: the one whose trigger it is
    // (letter case ignored), else those whose trigger begins with it (all of
    // them for an empty token), in list order.
    QList<int> CompletionsFor(const QString &token) const;

private:
    bool m_correctActive = false;
    bool m_completeActive = false;
    QHash<QString, QString> m_corrections; // lower-case original -> replacement
    QList<core::TAutoCompleteItem> m_completions;
};

// The lists the source editors use; the main window sets them when it reads
// the file.
const TCodeAssistLists &CodeAssistLists();
void setCodeAssistLists(const core::TCodeAssistSettings &settings);

// A word character of the source: a letter, a digit or '_'.
bool IsWordCharacter(QChar c);

// What a completion puts in place of its trigger, which began at `column`:
// its lines joined by `lineEnd`, each line after the first starting at that
// column too. The caret goes where the first '|' stands (which is taken
// out), else after the text; `Caret` counts characters of `Text`.
struct TCompletionText {
    QString Text;
    int Caret = 0;
};
TCompletionText CompletionText(const QStringList &lines, int column, const QString &lineEnd);

// The indentation, in columns, of the line Enter opens: that of the line it
// leaves (`indent`, but no more than the caret's column, `caretColumn`), one
// step more when the text before the caret (`before`) ends with a word that
// opens a block (begin, then, do, else, repeat, of, record, var, type,
// const; letter case ignored).
int NewLineIndent(const QString &before, int indent, int caretColumn, int step);

} // namespace velmora::shell
