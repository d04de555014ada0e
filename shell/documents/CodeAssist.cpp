/*
 * Rules for correcting, completing and indenting typed source, without touching an editor. The
 * word lists live in one shared object, empty and inactive until setCodeAssistLists fills it, and
 * replaced whole on each later call. The remaining functions are pure: they take text and columns
 * and return the text, caret or indentation to apply.
 */
#include "shell/documents/CodeAssist.h"

#include <algorithm>

namespace velmora::shell {

namespace {

TCodeAssistLists g_lists;

// Written as the typed word is: all capitals (two letters or more), or a
// capital first letter.
QString keepCase(const QString &typed, const QString &replacement)
{
    int letters = 0;
    bool allUpper = true;
    for (QChar c : typed) {
        if (!c.isLetter())
            continue;
        ++letters;
        allUpper = allUpper && c.isUpper();
    }
    // One capital letter is not enough to mean "all capitals": "A1" has a single letter and gets
    // only a capital first letter, while "TEH" turns "the" into "THE".
    if (letters >= 2 && allUpper)
        return replacement.toUpper();
    if (!typed.isEmpty() && typed.at(0).isUpper() && !replacement.isEmpty())
        return replacement.at(0).toUpper() + replacement.mid(1);
    return replacement;
}

} // namespace

TCodeAssistLists::TCodeAssistLists(const core::TCodeAssistSettings &settings)
    : m_correctActive(settings.AutoCorrectActive), m_completeActive(settings.AutoCompleteActive),
      m_completions(settings.AutoComplete)
{
    for (const core::TAutoCorrectItem &item : settings.AutoCorrect) {
        const QString key = item.OriginalValue.toLower();
        // Keys are stored in lower case to match the lookup in Correction; a later pair whose
        // original differs only in case is ignored.
        if (!key.isEmpty() && !m_corrections.contains(key))
            m_corrections.insert(key, item.ReplacementValue);
    }
}

QString TCodeAssistLists::Correction(const QString &word) const
{
    if (word.isEmpty())
        return QString();
    const auto it = m_corrections.constFind(word.toLower());
    if (it == m_corrections.cend() || it->isEmpty())
        return QString();
    const QString replacement = keepCase(word, *it);
    // A replacement equal to the typed word counts as none: with "begin" listed for itself,
    // "Begin" gives "Begin" again and so "".
    return replacement == word ? QString() : replacement;
}

QList<int> TCodeAssistLists::CompletionsFor(const QString &token) const
{
    QList<int> starting;
    for (int i = 0; i < m_completions.size(); ++i) {
        const QString &trigger = m_completions.at(i).Trigger;
        if (trigger.isEmpty())
            continue;
        // An exact trigger wins even after longer ones were collected: with triggers "fori" and
        // "for", the token "for" returns {1}, not {0, 1}.
        if (!token.isEmpty() && trigger.compare(token, Qt::CaseInsensitive) == 0)
            return {i};
        if (trigger.startsWith(token, Qt::CaseInsensitive))
            starting.append(i);
    }
    return starting;
}

const TCodeAssistLists &CodeAssistLists()
{
    return g_lists;
}

void setCodeAssistLists(const core::TCodeAssistSettings &settings)
{
    // The object is assigned in place, so a reference from CodeAssistLists stays valid but shows
    // the new lists; indexes from CompletionsFor may no longer fit.
    g_lists = TCodeAssistLists(settings);
}

bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

TCompletionText CompletionText(const QStringList &lines, int column, const QString &lineEnd)
{
    TCompletionText result;
    const QString indent(std::max(0, column), QLatin1Char(' '));
    int caret = -1;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (i > 0) {
            result.Text += lineEnd;
            // Blank lines get no indent, which avoids trailing spaces.
            if (!line.isEmpty())
                line.prepend(indent);
        }
        if (caret < 0) {
            const int bar = line.indexOf(QLatin1Char('|'));
            if (bar >= 0) {
                // The bar is sought after the indent is added, so the caret counts it. For
                // "begin", "  |", "end;" at column 4 with a one-character line end, 6 characters
                // precede the second line and the bar is at 6, giving 12. Later bars stay in the
                // text.
                caret = int(result.Text.size()) + bar;
                line.remove(bar, 1);
            }
        }
        result.Text += line;
    }
    result.Caret = caret >= 0 ? caret : int(result.Text.size());
    return result;
}

int NewLineIndent(const QString &before, int indent, int caretColumn, int step)
{
    // Enter in the middle of the leading blanks keeps only those before the caret: indent 4 at
    // column 2 gives 2.
    int result = std::clamp(indent, 0, std::max(0, caretColumn));
    int end = int(before.size());
    while (end > 0 && before.at(end - 1).isSpace())
        --end;
    int start = end;
    while (start > 0 && IsWordCharacter(before.at(start - 1)))
        --start;
    static const char *const opening[] = {"begin", "then", "do",     "else", "repeat",
                                          "of",    "record", "var", "type", "const"};
    const QString word = before.mid(start, end - start);
    for (const char *w : opening)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return result + std::max(1, step);
    return result;
}

} // namespace velmora::shell
