/*
 * Checks text search on QString data and the conversion between its offsets and UTF-8 byte
 * offsets. A search is built from a pattern and options, and isValid tells whether the pattern is
 * usable. find then gives one match from a caret position, and findAll the whole list for a range.
 * A match carries its start and length in UTF-16 units; replacement turns it into the text to
 * insert, which the caller splices in itself. TTextPositions is built over one text and maps such
 * offsets to bytes and back. The tests share no state and can run in any order.
 */
#include "codetools/search/TextSearch.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace velmora::codetools;

namespace {

// The four flags are positional, so the rows of the table below read as case, whole words,
// backward, regex. Options not set here keep the defaults of TSearchOptions.
TSearchOptions opts(bool matchCase, bool wholeWords, bool backward, bool regex)
{
    TSearchOptions o;
    o.MatchCase = matchCase;
    o.WholeWords = wholeWords;
    o.Backward = backward;
    o.RegularExpression = regex;
    return o;
}

} // namespace

TEST(TextSearchTest, FindsTheNextMatchByTheOptions)
{
    // Offsets the table relies on: Led at 0, LED at 7, led_on at 13, the last led at 23, and the
    // text ends at 28. Changing this string shifts the expected starts.
    const QString text = QStringLiteral("Led := LED + led_on; { led }");
    const struct {
        const char *pattern;
        TSearchOptions options;
        int from;
        int start;
        int length;
        const char *what;
    } cases[] = {
        {"led", opts(false, false, false, false), 0, 0, 3, "plain, any case, from the start"},
        {"led", opts(false, false, false, false), 1, 7, 3, "the match at the start position is behind"},
        {"led", opts(true, false, false, false), 0, 13, 3, "match case skips Led and LED"},
        {"led", opts(false, true, false, false), 8, 23, 3, "whole words skip led_on"},
        {"led", opts(false, false, true, false), 28, 23, 3, "backward: the last one ending before the caret"},
        {"led", opts(false, false, true, false), 23, 13, 3, "backward from a match's start"},
        {"led", opts(false, true, true, false), 23, 7, 3, "backward, whole words"},
        {"led", opts(true, false, true, false), 3, -1, 0, "backward, nothing before"},
        {"l[a-e]d", opts(false, false, false, true), 1, 7, 3, "regular expression"},
        {"l.d_\\w+", opts(false, false, false, true), 0, 13, 6, "regular expression, longer match"},
        {"\\bled\\b", opts(true, false, true, true), 28, 23, 3, "regular expression backward"},
        {"LED", opts(true, true, false, true), 0, 7, 3, "regular expression, whole words, case"},
        {"nothing", opts(false, false, false, false), 0, -1, 0, "not found"},
    };
    for (const auto &c : cases) {
        const TTextSearch search(QString::fromLatin1(c.pattern), c.options);
        ASSERT_TRUE(search.isValid()) << c.what;
        const TTextMatch m = search.find(text, c.from);
        EXPECT_EQ(m.Start, c.start) << c.what;
        // A miss is told by Start being -1 alone; the length 0 in those rows is not compared.
        if (c.start >= 0) {
            EXPECT_EQ(m.Length, c.length) << c.what;
        }
    }
}

// The arguments after the text are the start position, then the first and the end offset of the
// range. The matches lie at 0, 3, 6 and 9.
TEST(TextSearchTest, SearchesStayInsideTheirRange)
{
    const QString text = QStringLiteral("ab ab ab ab");
    const TTextSearch plain(QStringLiteral("ab"), {});
    EXPECT_EQ(plain.find(text, 3, 3, 8).Start, 3);
    // The match at 6 ends at 8, exactly the range's end, and still counts: the end offset is
    // exclusive.
    EXPECT_EQ(plain.find(text, 4, 3, 8).Start, 6);
    EXPECT_EQ(plain.find(text, 7, 3, 8).Start, -1); // the match at 9 is outside
    TSearchOptions back;
    back.Backward = true;
    EXPECT_EQ(TTextSearch(QStringLiteral("ab"), back).find(text, 8, 3, 8).Start, 6);
    // The match at 3 ends at 5, before the caret, but begins ahead of the range's start 4, so it
    // is refused.
    EXPECT_EQ(TTextSearch(QStringLiteral("ab"), back).find(text, 5, 4, 8).Start, -1);
    // Whole words look at the range's edges as the text's.
    TSearchOptions words;
    words.WholeWords = true;
    // Only the b at 1 lies in the range 1 to 2. The a before it would make it part of a word, but
    // it is outside and so ignored.
    EXPECT_EQ(TTextSearch(QStringLiteral("b"), words).find(text, 1, 1, 2).Start, 1);
}

TEST(TextSearchTest, EmptyMatchesMoveOnAndReplaceAllEnds)
{
    // The lines start at 0, 4 and 8, as each \r\n takes two units.
    const QString text = QStringLiteral("ab\r\ncd\r\nef");
    TSearchOptions re;
    re.RegularExpression = true;
    const TTextSearch lineStarts(QStringLiteral("(?m)^"), re);
    // A search from an empty match goes on to the next one.
    EXPECT_EQ(lineStarts.find(text, 0).Start, 4);
    EXPECT_EQ(lineStarts.find(text, 4).Start, 8);
    // Replace-all collects every empty match once.
    QList<int> starts;
    for (const TTextMatch &m : lineStarts.findAll(text, 0, 0, int(text.size())))
        starts.append(m.Start);
    // The list holds the empty match at 0, which find from 0 passes over to reach 4.
    EXPECT_EQ(starts, (QList<int>{0, 4, 8}));
    // x* matches empty between letters: the list ends.
    const QList<TTextMatch> stars = TTextSearch(QStringLiteral("x*"), re).findAll(QStringLiteral("axxb"), 0, 0, 4);
    // The text has five positions, 0 to 4, so more than five matches would mean one was reported
    // twice.
    ASSERT_LE(stars.size(), 5);
    EXPECT_EQ(stars.at(0).Start, 0);
    EXPECT_EQ(stars.at(1).Start, 1);
    EXPECT_EQ(stars.at(1).Length, 2);

    // A replacement holding the searched text: the matches are those of the
    // original text, so replacing them all ends.
    const QString words = QStringLiteral("led led led");
    const TTextSearch led(QStringLiteral("led"), {});
    const QList<TTextMatch> all = led.findAll(words, 0, 0, int(words.size()));
    EXPECT_EQ(all.size(), 3);
    QString out = words;
    // Back to front, so the starts still to be used stay right. Going forward, the first
    // replacement would add three letters and move the match at 4 to 7.
    for (int i = int(all.size()) - 1; i >= 0; --i)
        out.replace(all.at(i).Start, all.at(i).Length, led.replacement(all.at(i), QStringLiteral("ledled")));
    EXPECT_EQ(out, QStringLiteral("ledled ledled ledled"));
}

TEST(TextSearchTest, RegularExpressionsExpandCapturesAndReportErrors)
{
    TSearchOptions re;
    re.RegularExpression = true;
    const TTextSearch assign(QStringLiteral("(\\w+) := (\\w+)"), re);
    const QString text = QStringLiteral("  Speed := Fast;");
    const TTextMatch m = assign.find(text, 0);
    ASSERT_TRUE(m.found());
    // $2 and $1 give the captures, $3 has no group and gives nothing, and a lone $ as well as $0
    // stay as written.
    EXPECT_EQ(assign.replacement(m, QStringLiteral("$2 := $1; $3$ $0")), QStringLiteral("Fast := Speed; $ $0"));
    // Plain searches take the replacement as written.
    const TTextSearch plain(QStringLiteral("Speed"), {});
    EXPECT_EQ(plain.replacement(plain.find(text, 0), QStringLiteral("$1")), QStringLiteral("$1"));

    const TTextSearch broken(QStringLiteral("(unclosed"), re);
    EXPECT_FALSE(broken.isValid());
    EXPECT_FALSE(broken.errorString().isEmpty());
    // A pattern that does not compile can still be searched with: it finds nothing, so callers get
    // an empty result.
    EXPECT_FALSE(broken.find(text, 0).found());
    EXPECT_TRUE(broken.findAll(text, 0, 0, int(text.size())).isEmpty());
    // An empty pattern counts as invalid, even for a plain search.
    EXPECT_FALSE(TTextSearch(QString(), {}).isValid());
}

TEST(TextSearchTest, NonAsciiTextMatchesAndConvertsToEditorBytes)
{
    // é is 2 bytes, € 3, the emoji a surrogate pair of 4.
    const QString text = QStringLiteral("// é€ \U0001F600 Déjà vu, DÉJÀ");
    const TTextPositions pos(text);
    EXPECT_EQ(pos.utf8Length(), int(text.toUtf8().size()));
    for (int i = 0; i <= text.size(); ++i) {
        // Cutting the text between the halves of a surrogate pair gives no proper byte count to
        // compare with; that offset is checked separately below.
        if (i > 0 && i < text.size() && text.at(i).isLowSurrogate())
            continue;
        const int bytes = int(text.left(i).toUtf8().size());
        EXPECT_EQ(pos.toUtf8(i), bytes) << i;
        EXPECT_EQ(pos.toUtf16(bytes), i) << i;
    }
    // Inside a character: its start.
    const int euro = int(text.indexOf(QStringLiteral("€")));
    // The euro sign is at unit 4 and bytes 5 to 7, so byte 6 maps back to 4.
    EXPECT_EQ(pos.toUtf16(pos.toUtf8(euro) + 1), euro);
    const int smiley = euro + 2;
    // The second half of the emoji's pair gives the byte offset of the whole character, the same
    // as its first half.
    EXPECT_EQ(pos.toUtf8(smiley + 1), pos.toUtf8(smiley));

    // Case-insensitive matching of accented letters.
    const TTextSearch dejaVu(QStringLiteral("déjà"), {});
    const TTextMatch first = dejaVu.find(text, 0);
    EXPECT_EQ(first.Start, int(text.indexOf(QStringLiteral("Déjà"))));
    const TTextMatch second = dejaVu.find(text, first.end());
    EXPECT_EQ(text.mid(second.Start, second.Length), QStringLiteral("DÉJÀ"));
    // Whole words know accented letters as word characters.
    TSearchOptions words;
    words.WholeWords = true;
    // Both capital Ds are followed by an accented e, so neither stands alone as a word.
    EXPECT_FALSE(TTextSearch(QStringLiteral("D"), words).find(text, 0).found());
}

TEST(TextSearchTest, LongTextPositionsAgreeWithQtsConversion)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += (i % 7 == 0) ? QStringLiteral("\U0001F600") : (i % 3 == 0) ? QStringLiteral("é") : QStringLiteral("a");
    const TTextPositions pos(text);
    // Every check converts the whole text before it, so the step of 37 keeps the cost down while
    // still landing at varied places among the one-, two- and four-byte characters.
    for (int i = 0; i <= text.size(); i += 37) {
        int at = i;
        if (at > 0 && at < text.size() && text.at(at).isLowSurrogate())
            --at;
        const int bytes = int(text.left(at).toUtf8().size());
        // The unadjusted i goes in, so an offset inside a pair must answer with the pair's start,
        // which is also what the way back returns.
        EXPECT_EQ(pos.toUtf8(i), bytes) << i;
        EXPECT_EQ(pos.toUtf16(bytes), at) << i;
    }
}

TEST(TextSearchTest, HugeAndBinaryTextsEndTheirSearches)
{
    // A megabyte of binary bytes read as Latin-1 (NULs, control characters).
    QByteArray bytes(1 << 20, '\0');
    // The multiplier is odd, so any 256 bytes in a row hold each byte value once, digits included.
    // The unsigned arithmetic may wrap without harm, since only the low byte is kept.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((unsigned(i) * 7919u) & 0xFFu);
    const QString text = QString::fromLatin1(bytes);
    TSearchOptions re;
    re.RegularExpression = true;
    // Empty matches everywhere: one per position at most, and the list ends.
    const QList<TTextMatch> empties = TTextSearch(QStringLiteral("\\d*"), re).findAll(text, 0, 0, int(text.size()));
    EXPECT_LE(empties.size(), text.size() + 1);
    // A pattern that backtracks without end gives up instead of hanging.
    const QString as = QString(30000, QLatin1Char('a'));
    // There is no b in the text, so not found is also the true answer; what matters here is that
    // the call returns.
    EXPECT_FALSE(TTextSearch(QStringLiteral("(a*)*b"), re).find(as, 0).found());
    // Backward over the whole text.
    TSearchOptions back;
    back.Backward = true;
    EXPECT_FALSE(TTextSearch(QStringLiteral("not in there"), back).find(text, int(text.size())).found());
    const TTextPositions pos(text);
    // Characters from 0x80 up take two bytes in UTF-8, so the byte length differs from the number
    // of units.
    EXPECT_EQ(pos.utf8Length(), int(text.toUtf8().size()));
}
