/*
 * Searches a QString for plain or regular-expression matches, builds replacement texts and
 * converts between UTF-16 indexes and UTF-8 byte offsets. find clamps its range and then uses
 * indexOf, lastIndexOf, matchAt or a global match, depending on the options; findAll chains
 * forward searches, each starting at the end of the match before. wordBounded filters the
 * candidates of these paths. TTextPositions is separate: its constructor records checkpoints along
 * the text, and both conversions start from the nearest one and walk the rest.
 */
#include "codetools/search/TextSearch.h"

#include <algorithm>

namespace velmora::codetools {

namespace {

// The position after the character at `pos` (a surrogate pair is one).
int nextChar(const QString &text, int pos)
{
    // A lone surrogate fails this test and counts as one character, so a walk with this function
    // moves on through damaged text too.
    if (pos + 1 < text.size() && text.at(pos).isHighSurrogate() && text.at(pos + 1).isLowSurrogate())
        return pos + 2;
    return pos + 1;
}

// Bytes of the code unit at `i` in UTF-8: a pair counts 4 on its high half
// and 0 on its low half; a lone surrogate becomes U+FFFD (3 bytes).
int unitBytes(const QString &text, int i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 4 : 3;
    if (QChar::isLowSurrogate(c))
        return i > 0 && text.at(i - 1).isHighSurrogate() ? 0 : 3;
    return 3;
}

// True when the text holds no lone surrogate: the regular expression engine
// may then skip its own check of the whole text at every match.
bool isValidUtf16(const QString &text)
{
    const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        // Here c is a surrogate. A high half followed by a low half is consumed as two units; a
        // low half met on its own, or a high half without its partner, falls through to false.
        if (c <= 0xDBFF && i + 1 < n && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

bool insidePair(const QString &text, int i)
{
    return i > 0 && i < text.size() && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate();
}

} // namespace

bool IsWordChar(QChar c)
{
    // Nonspacing marks count so that a decomposed accent does not end a word: "e" followed by
    // U+0301 stays one word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.category() == QChar::Mark_NonSpacing;
}

int Utf8Length(QStringView text)
{
    // Adds 1, 2, 3 or 4 bytes per character: "aé€" gives 1 + 2 + 3 = 6. A lone surrogate takes the
    // last branch with 3, the same count unitBytes uses.
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

// ---------------------------------------------------------------------------

TTextSearch::TTextSearch(const QString &pattern, const TSearchOptions &options)
    : m_pattern(pattern), m_options(options)
{
    if (m_options.RegularExpression) {
        // Lets classes such as \w and \d match Unicode letters and digits, not just ASCII ones.
        QRegularExpression::PatternOptions po = QRegularExpression::UseUnicodePropertiesOption;
        if (!m_options.MatchCase)
            po |= QRegularExpression::CaseInsensitiveOption;
        m_regex = QRegularExpression(pattern, po);
        // Compiles the pattern now, so the cost is not paid during a search.
        m_regex.optimize();
    }
}

bool TTextSearch::isValid() const
{
    // An empty plain pattern would match at each position, so it is refused before a search
    // starts.
    if (m_pattern.isEmpty())
        return false;
    return !m_options.RegularExpression || m_regex.isValid();
}

QString TTextSearch::errorString() const
{
    if (!m_options.RegularExpression || m_regex.isValid())
        return QString();
    return QStringLiteral("%1 (at offset %2)").arg(m_regex.errorString()).arg(m_regex.patternErrorOffset());
}

// Characters outside the range do not count as neighbours. Searching "cat" as a whole word in
// "concat" with the range 3 to 6 succeeds: the match starts at rangeStart, so the "n" before it is
// not looked at. With the range 0 to 6 the same match is rejected.
bool TTextSearch::wordBounded(const QString &text, int start, int end, int rangeStart, int rangeEnd) const
{
    if (!m_options.WholeWords)
        return true;
    if (start > rangeStart && start > 0 && IsWordChar(text.at(start - 1)))
        return false;
    if (end < rangeEnd && end < text.size() && IsWordChar(text.at(end)))
        return false;
    return true;
}

// The first regular-expression match starting at or after `from`, none of
// them empty at `from` itself.
TTextMatch TTextSearch::matchAt(const QString &text, int from, int rangeStart, int rangeEnd, bool checked) const
{
    // Cut at the right only: the pattern cannot read past rangeEnd, while a lookbehind still sees
    // the text before the start position.
    const QStringView view = QStringView(text).left(rangeEnd);
    const QRegularExpression::MatchOptions mo =
        checked ? QRegularExpression::DontCheckSubjectStringMatchOption : QRegularExpression::NoMatchOption;
    int pos = from;
    while (pos <= rangeEnd) {
        const QRegularExpressionMatch m = m_regex.match(view, pos, QRegularExpression::NormalMatch, mo);
        if (!m.hasMatch())
            return {};
        const int start = int(m.capturedStart());
        const int end = int(m.capturedEnd());
        if (start == end && start == from) {
            // Retries one character on, so `a*` from 0 in "ba" passes over the empty match at 0
            // and gives "a" at 1. Going by whole characters keeps the start offset out of the
            // middle of a pair.
            pos = nextChar(text, from);
            continue;
        }
        if (wordBounded(text, start, end, rangeStart, rangeEnd))
            return {start, end - start, m.capturedTexts()};
        // Resumes after the start of the rejected match, not after its end, so a match that begins
        // inside it still gets its chance.
        pos = nextChar(text, start);
    }
    return {};
}

TTextMatch TTextSearch::find(const QString &text, int from, int rangeStart, int rangeEnd) const
{
    if (!isValid())
        return {};
    // The order matters: each clamp uses the limits settled before it, so a reversed range becomes
    // empty and std::clamp never gets a lower bound above its upper one.
    rangeStart = std::clamp(rangeStart, 0, int(text.size()));
    rangeEnd = std::clamp(rangeEnd, rangeStart, int(text.size()));
    from = std::clamp(from, rangeStart, rangeEnd);
    const Qt::CaseSensitivity cs = m_options.MatchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int len = int(m_pattern.size());

    if (!m_options.RegularExpression) {
        if (!m_options.Backward) {
            int pos = int(text.indexOf(m_pattern, from, cs));
            // indexOf looks through the whole text, so the range end is checked here. Later hits
            // lie further right, so the first one past the end finishes the search.
            while (pos >= 0 && pos + len <= rangeEnd) {
                if (wordBounded(text, pos, pos + len, rangeStart, rangeEnd))
                    return {pos, len, {}};
                pos = int(text.indexOf(m_pattern, pos + 1, cs));
            }
            return {};
        }
        // The last start whose match still ends at or before `from`: with 3 characters and `from`
        // 10 this is 7, for a match covering 7 to 10.
        int last = from - len;
        // Also keeps `last` from going below zero, which lastIndexOf would take as counting from
        // the end of the text.
        while (last >= rangeStart) {
            const int pos = int(text.lastIndexOf(m_pattern, last, cs));
            if (pos < rangeStart)
                return {};
            if (wordBounded(text, pos, pos + len, rangeStart, rangeEnd))
                return {pos, len, {}};
            last = pos - 1;
        }
        return {};
    }

    if (!m_options.Backward)
        return matchAt(text, from, rangeStart, rangeEnd, isValidUtf16(text));

    // Backward: the last match inside [rangeStart, from).
    TTextMatch best;
    const QStringView view = QStringView(text).left(from);
    // Matches are laid out left to right from rangeStart without overlaps, and the loop keeps the
    // last one accepted. The view ends at `from`, so none can reach past it.
    QRegularExpressionMatchIterator it = m_regex.globalMatch(view, rangeStart);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = int(m.capturedStart());
        const int end = int(m.capturedEnd());
        // An empty match right at `from` would be found again by a repeated backward search, which
        // would then stand still.
        if (start == end && end == from)
            continue;
        if (wordBounded(text, start, end, rangeStart, rangeEnd))
            best = {start, end - start, m.capturedTexts()};
    }
    return best;
}

QList<TTextMatch> TTextSearch::findAll(const QString &text, int from, int rangeStart, int rangeEnd) const
{
    QList<TTextMatch> result;
    if (!isValid())
        return result;
    TSearchOptions forward = m_options;
    forward.Backward = false;
    TTextSearch search = *this;
    // find reads the direction from the options, so the plain search runs on a copy with Backward
    // cleared.
    search.m_options = forward;
    rangeStart = std::clamp(rangeStart, 0, int(text.size()));
    rangeEnd = std::clamp(rangeEnd, rangeStart, int(text.size()));
    int pos = std::clamp(from, rangeStart, rangeEnd);
    bool first = true;
    // Checked once for the whole run; otherwise the engine would check the text again at each
    // match.
    const bool checked = m_options.RegularExpression && isValidUtf16(text);
    const QRegularExpression::MatchOptions mo =
        checked ? QRegularExpression::DontCheckSubjectStringMatchOption : QRegularExpression::NoMatchOption;
    while (pos <= rangeEnd) {
        TTextMatch m;
        // The first search may take an empty match where it starts.
        if (first && m_options.RegularExpression) {
            // matchAt passes over an empty match at its start, so the first one is picked up here.
            // With `x*` over "axb" the results are empty at 0, "x" at 1 and empty at 3; the empty
            // match at 2 is passed over because "x" has just ended there.
            const QRegularExpressionMatch rm =
                m_regex.match(QStringView(text).left(rangeEnd), pos, QRegularExpression::NormalMatch, mo);
            if (rm.hasMatch() && rm.capturedLength() == 0 && rm.capturedStart() == pos &&
                wordBounded(text, pos, pos, rangeStart, rangeEnd))
                m = {pos, 0, rm.capturedTexts()};
        }
        first = false;
        if (!m.found())
            m = m_options.RegularExpression ? search.matchAt(text, pos, rangeStart, rangeEnd, checked)
                                            : search.find(text, pos, rangeStart, rangeEnd);
        if (!m.found())
            break;
        result.append(m);
        // For an empty match this leaves pos where it was; matchAt's rule about empty matches at
        // its start moves the next search on.
        pos = m.end();
        if (m.Length == 0 && pos >= rangeEnd)
            break;
    }
    return result;
}

QString TTextSearch::replacement(const TTextMatch &match, const QString &replaceText) const
{
    if (!m_options.RegularExpression)
        return replaceText;
    QString out;
    out.reserve(replaceText.size());
    for (int i = 0; i < replaceText.size(); ++i) {
        const QChar c = replaceText.at(i);
        if (c == QLatin1Char('$') && i + 1 < replaceText.size()) {
            const QChar d = replaceText.at(i + 1);
            if (d >= QLatin1Char('1') && d <= QLatin1Char('9')) {
                // One digit is read, so "$12" means capture 1 followed by "2". "$0", "$$" and a
                // closing "$" are copied as written. The capture list can be shorter than the
                // digit asks for, which gives an empty text, and inserted captures are not
                // expanded again.
                const int n = d.digitValue();
                out += n < match.Captures.size() ? match.Captures.at(n) : QString();
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------

TTextPositions::TTextPositions(const QString &text) : m_text(text)
{
    const int n = int(text.size());
    const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
    m_index16.reserve(n / kStep + 2);
    m_index8.reserve(n / kStep + 2);
    int bytes = 0;
    for (int block = 0; block < n; block += kStep) {
        // A checkpoint inside a pair stands at the pair's start.
        const int at = insidePair(text, block) ? block - 1 : block;
        m_index16.append(at);
        // With a pair at 255 and 256, the checkpoint for 256 moves to 255. The running total
        // already holds the pair's 4 bytes, counted on its high half, so they are taken off again.
        m_index8.append(at == block ? bytes : bytes - 4);
        const int end = std::min(n, block + kStep);
        for (int i = block; i < end; ++i) {
            const char16_t c = u[i];
            if (c < 0x80)
                ++bytes;
            else if (c < 0x800)
                bytes += 2;
            else
                bytes += unitBytes(text, i);
        }
    }
    // An empty text still gets one checkpoint, because both conversions read an entry without
    // asking whether there is one.
    if (m_index16.isEmpty()) {
        m_index16.append(0);
        m_index8.append(0);
    }
    m_utf8Length = bytes;
}

int TTextPositions::toUtf8(int utf16) const
{
    const int n = int(m_text.size());
    utf16 = std::clamp(utf16, 0, n);
    if (insidePair(m_text, utf16))
        --utf16;
    // The end of a text can lie one block past the last checkpoint: with 512 units there are
    // entries for 0 and 256, and index 512 gives 2, which is cut to 1.
    const int k = std::min(int(m_index16.size()) - 1, utf16 / kStep);
    int i = m_index16.at(k);
    int bytes = m_index8.at(k);
    for (; i < utf16; ++i)
        bytes += unitBytes(m_text, i);
    return bytes;
}

int TTextPositions::toUtf16(int utf8) const
{
    utf8 = std::clamp(utf8, 0, m_utf8Length);
    // Finds the first checkpoint beyond utf8; the one before it is the starting point. With
    // offsets 0, 256 and 600, byte 300 starts from entry 1.
    const auto it = std::upper_bound(m_index8.cbegin(), m_index8.cend(), utf8);
    const int k = std::max(0, int(it - m_index8.cbegin()) - 1);
    int i = m_index16.at(k);
    int bytes = m_index8.at(k);
    const int n = int(m_text.size());
    while (i < n) {
        const int b = unitBytes(m_text, i);
        // A character that would end past utf8 is not entered, so an offset in its middle gives
        // its start: byte 1 of "é" gives index 0.
        if (bytes + b > utf8)
            break;
        bytes += b;
        ++i;
        // The low half of a pair (0 bytes) belongs to the character before.
        if (i < n && insidePair(m_text, i))
            ++i;
    }
    return i;
}

} // namespace velmora::codetools
