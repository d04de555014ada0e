#pragma once

// The text search engine behind search, replace and the quick search: plain
// text (match case, whole words, forward or backward) or regular expressions
// (QRegularExpression, captures $1..$9 in the replacement), run over a copy
// of the editor's text. Positions are UTF-16 indexes of that QString; the
// editor counts in UTF-8 bytes, and TTextPositions is the one place that
// converts between the two.
//
// Rules every caller relies on:
// - an empty match at the position a search starts from is passed over (the
//   search goes on one character further), so repeated searches move on;
// - FindAll collects matches left to right without overlaps and never
//   returns the same empty match twice, so a replace-all always ends, also
//   when the replacement holds the searched text.

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmora::codetools {

struct TSearchOptions {
    bool MatchCase = false;
    bool WholeWords = false;
    bool Backward = false;
    bool RegularExpression = false;
};

struct TTextMatch {
    int Start = -1;
    int Length = 0;
    // Regular expressions: the captured texts, index 0 the whole match.
    QStringList Captures;
    bool found() const { return Start >= 0; }
    int end() const { return Start + Length; }
};

class TTextSearch
{
public:
    TTextSearch(const QString &pattern, const TSearchOptions &options);

    // False for an empty pattern or an invalid regular expression.
    bool isValid() const;
    // Why a regular expression is invalid ("" otherwise).
    QString errorString() const;
    const TSearchOptions &options() const { return m_options; }

    // The next match inside [rangeStart, rangeEnd): forward the first one
    // starting at or after `from`, backward the last one ending at or before
    // `from`. Not found: Start -1.
    TTextMatch find(const QString &text, int from, int rangeStart, int rangeEnd) const;
    TTextMatch find(const QString &text, int from) const { return find(text, from, 0, int(text.size())); }

    // Every match from `from` to rangeEnd, left to right.
    QList<TTextMatch> findAll(const QString &text, int from, int rangeStart, int rangeEnd) const;

    // The text that replaces the match: regular expressions expand $1..$9
    // (a capture that did not take part gives ""); plain searches take the
    // replacement as written.
    QString replacement(const TTextMatch &match, const QString &replaceText) const;

private:
    // `checked`: the text is known to be valid UTF-16.
    TTextMatch matchAt(const QString &text, int from, int rangeStart, int rangeEnd, bool checked) const;
    bool wordBounded(const QString &text, int start, int end, int rangeStart, int rangeEnd) const;

    QString m_pattern;
    TSearchOptions m_options;
    QRegularExpression m_regex;
};

// True for the characters of an identifier (letters, digits, underscore).
bool IsWordChar(QChar c);

// UTF-16 indexes of a QString and UTF-8 byte offsets of the same text. An
// index inside a surrogate pair or a byte offset inside a character stands
// for that character's start; values outside the text are clamped.
class TTextPositions
{
public:
    explicit TTextPositions(const QString &text);
    int toUtf8(int utf16) const;
    int toUtf16(int utf8) const;
    int utf8Length() const { return m_utf8Length; }

private:
    static constexpr int kStep = 256;
    QString m_text;
    // Byte offset of every kStep-th UTF-16 index (an index inside a pair is
    // moved to the pair's start, remembered as its own index).
    QVector<int> m_index16;
    QVector<int> m_index8;
    int m_utf8Length = 0;
};

// The UTF-8 length of one UTF-16 code unit run.
int Utf8Length(QStringView text);

} // namespace velmora::codetools
