/*
 * Holds the rules behind the document windows as free functions that need no window: when two
 * names mean the same file, how source bytes become text and go back, what new texts contain,
 * where a declaration jump lands, where code folds and how a debugger line looks. Most of them
 * work on their arguments alone; the name rules also ask the file system, and reading and writing
 * go through the core file helpers. Folding is the one part with state: a line scanner, written
 * once as a template for UTF-16 and UTF-8 text, takes the state left by the line above and leaves
 * the one for the line below. Lines must therefore be scanned from top to bottom, or from a line
 * whose start state was kept. TFoldLineStates keeps those start states as small numbers, because
 * many lines begin in the same state.
 */
#include "shell/documents/DocumentRules.h"

#include "core/base/AtomicSave.h"
#include "core/base/Exceptions.h"
#include "pascal/PascalHeading.h"
#include "toolchain/breakpoints/BreakpointStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace velmora::shell {

// ---------------------------------------------------------------------------

QString DocumentFileName(const QString &name)
{
    // An empty name and an address with a scheme are no paths; cleaning would turn the "//" of an
    // address into a single slash.
    if (name.isEmpty() || name.contains(QLatin1String("://")))
        return name;
    QString path = name;
    // A backslash is a legal character in a file name on Unix, so the name is tried as it stands
    // first. The form with slashes is taken only when that file exists.
    if (path.contains(QLatin1Char('\\')) && !QFileInfo::exists(path)) {
        const QString slashed = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QFileInfo::exists(slashed))
            path = slashed;
    }
    // A relative name without a file, such as "Untitled1.pas", comes back unchanged and is not
    // tied to the current directory. Otherwise the path becomes absolute and "/a/b/../c.pas"
    // becomes "/a/c.pas".
    const QFileInfo info(path);
    if (info.isAbsolute() || info.exists())
        return QDir::cleanPath(info.absoluteFilePath());
    return name;
}

// Compares the normalised names first, which also settles untitled texts and web addresses, and
// only then asks the file system whether both paths lead to one file, for instance through a
// symbolic link.
bool SameDocumentName(const QString &a, const QString &b)
{
    const QString x = DocumentFileName(a);
    const QString y = DocumentFileName(b);
    if (x == y)
        return true;
    const QString cx = QFileInfo(x).canonicalFilePath();
    const QString cy = QFileInfo(y).canonicalFilePath();
    // The canonical path of a file that does not exist is empty. Without the test for it, two
    // different untitled names would count as the same document.
    return !cx.isEmpty() && cx == cy;
}

QString UntitledName(int counter, const QString &extension)
{
    return QStringLiteral("Untitled") + QString::number(counter) + extension;
}

// ---------------------------------------------------------------------------

QStringList ProgramTemplate(const QString &comment, const QString &fileName)
{
    // Only the last extension is cut off: "My.Prog.pas" gives the name "My.Prog".
    const QString name = QFileInfo(fileName).completeBaseName();
    return {QStringLiteral("program ") + name + QLatin1Char(';'),
            QString(),
            QStringLiteral("{ ") + comment + QStringLiteral(" }"),
            QString(),
            QStringLiteral("uses"),
            QStringLiteral("  SysInit, GlobalTypes;"),
            QString(),
            QStringLiteral("begin"),
            // The start-up unit's initialization sets the clocks up already.
            QStringLiteral("  // your code here !"),
            QString(),
            QStringLiteral("end.")};
}

QStringList UnitTemplate(const QString &fileName)
{
    const QString name = QFileInfo(fileName).completeBaseName();
    return {QStringLiteral("unit ") + name + QLatin1Char(';'),
            QString(),
            QStringLiteral("interface"),
            QString(),
            QStringLiteral("  // your code here !"),
            QString(),
            QStringLiteral("implementation"),
            QString(),
            QStringLiteral("  // your code here !"),
            QString(),
            QStringLiteral("end.")};
}

// Replaces the name in the heading of the text and leaves everything else as it is. Returns false,
// with the lines untouched, when no heading is found.
bool RenameUnitClause(QStringList &lines, const QString &unitName)
{
    const QString text = lines.join(QLatin1Char('\n'));
    const codetools::TPascalHeading heading = codetools::FindPascalHeading(text);
    if (!heading.found())
        return false;
    // The line the name stands on, and where on it.
    int line = 0;
    // The heading's position counts characters in the joined text, so each line passed adds its
    // length plus one for the line feed. With "{ x }" above "unit Foo;" the name starts at 11: the
    // first line covers 0 to 4, lineStart becomes 6, and the name is at 5 on the second line.
    int lineStart = 0;
    while (line + 1 < lines.size() && lineStart + lines.at(line).size() < heading.NameStart) {
        lineStart += int(lines.at(line).size()) + 1;
        ++line;
    }
    lines[line].replace(heading.NameStart - lineStart, heading.NameLength, unitName);
    return true;
}

// ---------------------------------------------------------------------------

QString LineEndText(TLineEnd lineEnd)
{
    // CrLf leaves the switch for the return below it, which also gives a value outside the
    // enumeration a usable line end.
    switch (lineEnd) {
    case TLineEnd::Lf: return QStringLiteral("\n");
    case TLineEnd::Cr: return QStringLiteral("\r");
    case TLineEnd::CrLf: break;
    }
    return QStringLiteral("\r\n");
}

TSourceText DecodeSourceBytes(const QByteArray &bytes)
{
    TSourceText result;
    QByteArray body = bytes;
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom)
        body = bytes.mid(3);
    // Stateless makes a sequence cut off at the end of the bytes an error as well, rather than a
    // remainder kept for a next call. Such a file is then read as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (utf8.hasError()) {
        // A BOM followed by bytes that are no UTF-8 is Latin-1 text as a whole.
        result.Text = QString::fromLatin1(bytes);
        result.Encoding = TTextEncoding::Latin1;
    } else {
        result.Text = text;
        result.Encoding = bom ? TTextEncoding::Utf8Bom : TTextEncoding::Utf8;
    }
    // The first line feed decides for the whole text, so a file with mixed line ends gets the kind
    // of its first one. CR alone counts only when there is no line feed anywhere, and a text
    // without any line break keeps the default of TSourceText.
    const int lf = int(result.Text.indexOf(QLatin1Char('\n')));
    if (lf > 0 && result.Text.at(lf - 1) == QLatin1Char('\r'))
        result.LineEnd = TLineEnd::CrLf;
    else if (lf >= 0)
        result.LineEnd = TLineEnd::Lf;
    else if (result.Text.contains(QLatin1Char('\r')))
        result.LineEnd = TLineEnd::Cr;
    return result;
}

TSourceText ReadSourceFile(const QString &fileName)
{
    return DecodeSourceBytes(core::LoadBytesFromFile(fileName, platform::SourceFileRead));
}

// The encoding goes in as the wish and comes out as what was used, so the caller must store it for
// the next save.
QByteArray EncodeSourceText(const QString &text, TTextEncoding &encoding)
{
    if (encoding == TTextEncoding::Latin1) {
        // Latin-1 holds just the code units below 256. One euro sign (U+20AC) is enough to turn
        // the whole text into UTF-8 without a BOM, since toLatin1 could not represent it.
        const bool fits = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 256; });
        if (fits)
            return text.toLatin1();
        encoding = TTextEncoding::Utf8;
    }
    QByteArray bytes = text.toUtf8();
    if (encoding == TTextEncoding::Utf8Bom)
        bytes.prepend("\xEF\xBB\xBF");
    return bytes;
}

void WriteSourceFile(const QString &fileName, const QString &text, TTextEncoding &encoding)
{
    // Encoding works on a copy, and the caller's value changes only after the save. If saving
    // throws, the document still has the encoding its file on disk has.
    TTextEncoding used = encoding;
    const QByteArray bytes = EncodeSourceText(text, used);
    core::SaveBytesToFile(fileName, bytes);
    encoding = used;
}

// ---------------------------------------------------------------------------

QString TextSizeText(qint64 length)
{
    if (length <= 0)
        return QString();
    double size = double(length) / 1024.0;
    QString unit = QStringLiteral("Kb");
    // The unit changes above 999 and not at 1024, which keeps the number to three digits before
    // the point: 1024000 bytes are 1000 Kb and show as "0.98 Mb".
    if (size > 999) {
        size /= 1024.0;
        unit = QStringLiteral("Mb");
    }
    return QString::number(size, 'f', 2) + QLatin1Char(' ') + unit;
}

QString CaretPositionText(int line, int column)
{
    // Lines and columns count from 1 here; anything lower means there is no caret to show and
    // gives an empty text.
    if (line < 1 || column < 1)
        return QString();
    // The fixed widths keep the colon in place while the caret moves; larger numbers widen the
    // text and are not cut.
    return QString::asprintf("%6d:%3d", line, column);
}

// ---------------------------------------------------------------------------

namespace {

// Drops spaces and tabs so that "TFoo = class (TBar)" and "TFoo=class(TBar)" compare alike in the
// class searches below.
QString withoutBlanks(const QString &s)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t'))
            r.append(c);
    return r;
}

// The name ends at the first space, opening parenthesis or semicolon, so "Foo(x: Integer);" gives
// "Foo". With none of them the whole rest is the name.
QString routineName(const QString &rest)
{
    int end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char(' ') && rest.at(end) != QLatin1Char('(') &&
           rest.at(end) != QLatin1Char(';'))
        ++end;
    return rest.left(end);
}

} // namespace

// Finds the line to jump to from a routine's declaration to its body or back. Lines count from 0,
// and -1 means there is nowhere to go. It compares text line by line, without parsing, and the
// line of "implementation" decides the direction: a caret above it looks for the body, one below
// it for the declaration.
int FindDeclarationJump(const QStringList &lines, int caretLine)
{
    if (caretLine < 0 || caretLine >= lines.size())
        return -1;
    int implementation = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed().toLower().startsWith(QLatin1String("implementation"))) {
            implementation = i;
            break;
        }
    }
    if (implementation < 0 || implementation == caretLine)
        return -1;

    const QString current = lines.at(caretLine).trimmed();
    const QString lower = current.toLower();
    QString keyword;
    // The blank at the end is part of the keyword, so the text after it starts with the routine's
    // name and the keyword can be joined directly with a name to search for.
    for (const char *k : {"procedure ", "function "}) {
        if (lower.contains(QLatin1String(k))) {
            keyword = QLatin1String(k);
            break;
        }
    }
    if (keyword.isEmpty())
        return -1;
    const QString rest = current.mid(lower.indexOf(keyword) + keyword.size());

    // Finds the first line at or after from that contains the target, in any letter case.
    const auto firstContaining = [&lines](const QString &target, int from) {
        const QString t = target.toLower();
        for (int i = std::max(from, 0); i < lines.size(); ++i)
            if (lines.at(i).toLower().contains(t))
                return i;
        return -1;
    };

    if (caretLine < implementation) {
        // From the declaration to the body.
        const QString name = routineName(rest);
        QString className;
        // Walks up from the caret to learn which class the declaration stands in. A line "TFoo =
        // class(TObject)" packs to "TFoo=class(TObject)" and gives "TFoo", so the body of Bar is
        // looked for as "procedure TFoo.Bar".
        for (int i = caretLine - 1; i >= 0; --i) {
            const QString packed = withoutBlanks(lines.at(i));
            const QString packedLower = packed.toLower();
            // The end of a class above: the routine is not one of its methods.
            if (packedLower == QLatin1String("end;") || packedLower == QLatin1String("end"))
                break;
            if (packedLower.contains(QLatin1String("=class(")) || packedLower.contains(QLatin1String("=class;"))) {
                className = packed.left(packed.indexOf(QLatin1Char('=')));
                break;
            }
        }
        if (!className.isEmpty())
            return firstContaining(keyword + className + QLatin1Char('.') + name, 0);
        // A plain routine is spelled the same in both places. Starting at the implementation line
        // keeps the search from finding the declaration under the caret.
        return firstContaining(keyword + name, implementation);
    }

    // From the body to the declaration.
    const int dot = int(rest.indexOf(QLatin1Char('.')));
    // A dot means a method body: "TFoo.Bar(x: Integer);" splits into the class "tfoo" and the
    // target "procedure bar". The loop first looks for the line that declares the class and tests
    // the lines after it for the target.
    if (dot >= 0) {
        const QString className = rest.left(dot).toLower();
        const QString target = (keyword + routineName(rest.mid(dot + 1))).toLower();
        bool inClass = false;
        for (int i = 0; i < lines.size(); ++i) {
            if (inClass) {
                if (lines.at(i).trimmed().toLower().contains(target))
                    return i;
            } else if (withoutBlanks(lines.at(i)).toLower().contains(className + QLatin1String("=class"))) {
                inClass = true;
            }
        }
        return -1;
    }
    // The search starts at the top of the text, so a declaration in the interface part is met
    // before the body.
    return firstContaining(keyword + routineName(rest), 0);
}

// ---------------------------------------------------------------------------

namespace {

// All kinds lie on one stack of open regions, but a region is closed only by an end of its own
// kind: an "end" never closes a {$REGION}.
enum TRegionKind { rkKeyword, rkRegion, rkDocumentation };

// A line as the scanner reads it: its UTF-16 code units or the editor's
// UTF-8 bytes. ASCII is compared unit by unit; any other character is
// classified as in UTF-16 text, where a character beyond the BMP is two
// surrogates, neither letter nor digit.
struct TUtf16Line {
    // A view only: the text it points to must outlive the line object.
    QStringView text;

    qsizetype size() const { return text.size(); }
    TUtf16Line mid(qsizetype from, qsizetype count) const { return {text.mid(from, count)}; }
    char16_t unit(qsizetype i) const { return text[i].unicode(); }
    // The character at i (not ASCII) and the units it takes.
    char32_t character(qsizetype i, qsizetype &units) const
    {
        units = 1;
        return text[i].unicode();
    }
    // Where the next ASCII character c is from `from`, -1 when nowhere.
    qsizetype find(char c, qsizetype from, qsizetype to) const
    {
        const qsizetype at = text.mid(from, to - from).indexOf(QLatin1Char(c));
        return at < 0 ? -1 : from + at;
    }
    qsizetype find(char c, qsizetype from) const { return find(c, from, text.size()); }
    // Up to count UTF-16 units from `from` (fewer at the end of the line),
    // and where they end.
    QStringView utf16(qsizetype from, qsizetype count, char16_t *, qsizetype &end) const
    {
        // No decoding is needed, so the result points into the line itself and the buffer stays
        // unused. The parameter is there because the scanner template calls both line types alike.
        const QStringView part = text.mid(from, count);
        end = from + part.size();
        return part;
    }
};

// Positions and lengths are bytes here. Every byte of a multi-byte UTF-8 sequence is 0x80 or
// higher, so a unit below 0x80 is a whole ASCII character, and searching for one cannot hit the
// middle of another character. The bytes belong to the caller.
struct TUtf8Line {
    const unsigned char *bytes;
    qsizetype length;

    qsizetype size() const { return length; }
    TUtf8Line mid(qsizetype from, qsizetype count) const { return {bytes + from, count}; }
    unsigned char unit(qsizetype i) const { return bytes[i]; }
    char32_t character(qsizetype i, qsizetype &units) const
    {
        // A sequence that is no UTF-8 reads as U+FFFD, a byte at a time,
        // as when the text is converted.
        constexpr char32_t invalid = 0xFFFD;
        // The lead byte tells how many bytes follow. 0xC0 and 0xC1 could only begin overlong
        // forms, and bytes above 0xF4 only values beyond Unicode, so both count as invalid.
        const unsigned char b = bytes[i];
        units = 1;
        int extra;
        char32_t c;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07;
        } else {
            return invalid;
        }
        // The sequence would run past the end of the line, so its bytes must not be read.
        if (i + extra >= length)
            return invalid;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return invalid;
            // Each following byte adds six bits: C3 A9 starts with 3 and gives 3 * 64 + 0x29 =
            // 0xE9.
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode.
        if ((extra == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return invalid;
        // Set only once the sequence has proved valid; until then units is 1, so after an invalid
        // byte the scan goes on with the very next one.
        units = 1 + extra;
        // Beyond the BMP: what its first surrogate is, no letter or digit.
        return c > 0xFFFF ? char32_t(QChar::highSurrogate(c)) : c;
    }
    qsizetype find(char c, qsizetype from, qsizetype to) const
    {
        // An empty range must not reach memchr: a negative difference would become a huge size_t.
        const void *at = from < to ? std::memchr(bytes + from, c, size_t(to - from)) : nullptr;
        return at ? static_cast<const unsigned char *>(at) - bytes : -1;
    }
    qsizetype find(char c, qsizetype from) const { return find(c, from, length); }
    // Decoded into the buffer (count units at most).
    QStringView utf16(qsizetype from, qsizetype count, char16_t *buffer, qsizetype &end) const
    {
        qsizetype n = 0;
        qsizetype i = from;
        while (i < length && n < count) {
            if (bytes[i] < 0x80) {
                buffer[n++] = bytes[i++];
                continue;
            }
            qsizetype units;
            const char32_t c = character(i, units);
            // The cast loses nothing, as character returns no value above 0xFFFF. The buffer must
            // have room for count units.
            buffer[n++] = char16_t(c);
            i += units;
        }
        end = i;
        return QStringView(buffer, n);
    }
};

// What an ASCII character is to the scanner.
enum TAsciiKind : unsigned char { akOther, akLetter, akDigit, akBrace, akParen, akSlash, akQuote };

constexpr std::array<TAsciiKind, 128> asciiKinds()
{
    // Entries not set below stay zero, which is akOther.
    std::array<TAsciiKind, 128> kinds{};
    for (int c = 'a'; c <= 'z'; ++c)
        kinds[c] = kinds[c - 'a' + 'A'] = akLetter;
    // The underscore may begin and continue an identifier, so it counts as a letter.
    kinds['_'] = akLetter;
    for (int c = '0'; c <= '9'; ++c)
        kinds[c] = akDigit;
    kinds['{'] = akBrace;
    kinds['('] = akParen;
    kinds['/'] = akSlash;
    kinds['\''] = akQuote;
    return kinds;
}
constexpr std::array<TAsciiKind, 128> kAsciiKinds = asciiKinds();

// Tells whether an identifier can begin at i. Units is set to the character's length even when the
// answer is no, so the caller can step over the character in either case.
template <typename Line>
bool isIdentStart(const Line &text, qsizetype i, qsizetype &units)
{
    const auto c = text.unit(i);
    units = 1;
    if (c < 0x80)
        return kAsciiKinds[c] == akLetter;
    return QChar::isLetter(text.character(i, units));
}

template <typename Line>
bool isIdentChar(const Line &text, qsizetype i, qsizetype &units)
{
    const auto c = text.unit(i);
    units = 1;
    if (c < 0x80)
        return kAsciiKinds[c] == akLetter || kAsciiKinds[c] == akDigit;
    return QChar::isLetterOrNumber(text.character(i, units));
}

template <typename Line>
bool isDigit(const Line &text, qsizetype i)
{
    const auto c = text.unit(i);
    qsizetype units;
    return c < 0x80 ? kAsciiKinds[c] == akDigit : QChar::isDigit(text.character(i, units));
}

// Whether the word is the keyword (lower-case letters, as many as the word
// has), in any letter case unless case-sensitive: ASCII letters compared
// here, a word with other characters as Qt compares it.
bool isKeyword(QStringView word, const char *keyword, Qt::CaseSensitivity cs)
{
    // The word and the keyword must be equally long, since only the word's length is checked; the
    // scanner picks the keyword by length before it calls.
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x80)
            return word.compare(QLatin1String(keyword, word.size()), cs) == 0;
        const char16_t k = char16_t(keyword[i]);
        // Setting bit 0x20 turns an ASCII capital into its small letter: 'E' is 0x45 and becomes
        // 0x65. As the keyword has only small letters, no digit or underscore can match by this.
        if (c != k && (cs == Qt::CaseSensitive || (c | 0x20) != k))
            return false;
    }
    return true;
}

// A directive word right after "{$", matched as a whole word.
template <typename Line>
bool directiveIs(const Line &text, qsizetype at, const QLatin1String &word, Qt::CaseSensitivity cs)
{
    // The longest word asked for, ENDDOCUMENTATION, has exactly 16 letters. A longer directive
    // needs a larger buffer.
    char16_t buffer[16];
    qsizetype end;
    if (text.utf16(at, word.size(), buffer, end).compare(word, cs) != 0)
        return false;
    qsizetype units;
    // The word must end here: "{$REGION 'x'}" opens a region, "{$REGIONAL}" does not.
    return end >= text.size() || !isIdentChar(text, end, units);
}

// Scans one line and gives its fold depth and whether a fold starts on it. State holds the open
// regions and the comment the line begins in, and is changed to what the next line begins with.
template <typename Line>
TFoldLevel scanFoldLine(const Line &text, TFoldLineState &state, Qt::CaseSensitivity cs)
{
    auto &open = state.Open;
    const int lineStartDepth = int(open.size());
    // The lowest depth reached within the line. Start and end depth alone could not tell "end else
    // begin" from a line that changes nothing.
    int lineMinDepth = lineStartDepth;
    const auto openRegion = [&](TRegionKind kind) { open.append(kind); };
    const auto closeRegion = [&](TRegionKind kind) {
        // Searches from the innermost region outwards and drops the match with everything opened
        // inside it. With keyword, region, keyword open, ENDREGION leaves just the first keyword,
        // so a missing "end" does not upset the rest of the text. An end without a matching start
        // changes nothing.
        for (int i = int(open.size()) - 1; i >= 0; --i) {
            if (open.at(i) == kind) {
                open.resize(i);
                lineMinDepth = std::min(lineMinDepth, int(open.size()));
                return;
            }
        }
    };

    enum { Normal, BraceComment, ParenComment };
    int lexer = state.Lexer;
    const qsizetype n = text.size();
    // Past the end of a comment: where the text goes on, n when the comment
    // goes on into the next line.
    const auto afterBrace = [&](qsizetype from) {
        const qsizetype at = text.find('}', from);
        lexer = at < 0 ? BraceComment : Normal;
        return at < 0 ? n : at + 1;
    };
    const auto afterParen = [&](qsizetype from) {
        for (;;) {
            const qsizetype at = text.find('*', from);
            // A star at the very end of the line cannot be followed by the parenthesis, so the
            // comment goes on.
            if (at < 0 || at + 1 >= n) {
                lexer = ParenComment;
                return n;
            }
            if (text.unit(at + 1) == ')') {
                lexer = Normal;
                return at + 2;
            }
            // Goes on just one unit further, so that in "**)" the second star is still found.
            from = at + 1;
        }
    };
    // When the line above left a comment open, nothing counts before the end of that comment.
    qsizetype i = 0;
    if (lexer == BraceComment)
        i = afterBrace(0);
    else if (lexer == ParenComment)
        i = afterParen(0);
    while (i < n) {
        const auto c = text.unit(i);
        qsizetype units = 1;
        // Characters beyond ASCII have no entry in the table; they take the letter branch, which
        // sorts them out.
        switch (c < 0x80 ? kAsciiKinds[c] : akLetter) {
        case akOther:
            ++i;
            break;
        case akBrace:
            if (i + 1 < n && text.unit(i + 1) == '$') {
                const qsizetype at = i + 2;
                if (directiveIs(text, at, QLatin1String("REGION"), cs))
                    openRegion(rkRegion);
                else if (directiveIs(text, at, QLatin1String("ENDREGION"), cs))
                    closeRegion(rkRegion);
                else if (directiveIs(text, at, QLatin1String("DOCUMENTATION"), cs))
                    openRegion(rkDocumentation);
                else if (directiveIs(text, at, QLatin1String("ENDDOCUMENTATION"), cs))
                    closeRegion(rkDocumentation);
            }
            // A directive is skipped to its closing brace like any other comment, so words in its
            // caption open or close nothing.
            i = afterBrace(i + 1);
            break;
        case akParen:
            // The search starts after the star, so "(*)" opens a comment and does not close it at
            // once.
            i = i + 1 < n && text.unit(i + 1) == '*' ? afterParen(i + 2) : i + 1;
            break;
        case akSlash:
            // A line comment ends with the line.
            i = i + 1 < n && text.unit(i + 1) == '/' ? n : i + 1;
            break;
        case akQuote: {
            // So does a string.
            const qsizetype at = text.find('\'', i + 1);
            // A doubled quote needs no case of its own: 'it''s' reads as two strings side by side
            // and ends at the same place.
            i = at < 0 ? n : at + 1;
            break;
        }
        case akDigit:
            // Numbers such as 1E5 hold no keyword.
            while (i < n && isIdentChar(text, i, units))
                i += units;
            break;
        case akLetter:
            // Any other character: a letter (a word), a digit of another
            // script (a number) or neither.
            if (isIdentStart(text, i, units)) {
                // The word's length in UTF-16 units: its characters are all
                // in the BMP, one unit each.
                qsizetype e = i + units;
                // Counted apart from e, because in UTF-8 a letter may take several bytes while the
                // keyword lengths are in characters.
                qsizetype characters = 1;
                for (; e < n; e += units, ++characters) {
                    const auto u = text.unit(e);
                    if (u < 0x80) {
                        units = 1;
                        if (kAsciiKinds[u] != akLetter && kAsciiKinds[u] != akDigit)
                            break;
                    } else if (!isIdentChar(text, e, units)) {
                        break;
                    }
                }
                // "&begin" is an identifier, not a keyword.
                const bool escaped = i > 0 && text.unit(i - 1) == '&';
                // Only words of three to five letters can be keywords, each
                // compared with those of its length; one that begins with
                // an ASCII letter begins as a keyword does.
                const auto first = text.unit(i) | 0x20;
                const bool candidate = text.unit(i) >= 0x80 || first == 'b' || first == 'e' || first == 'c' ||
                                       first == 't' || first == 'a';
                if (!escaped && candidate && characters >= 3 && characters <= 5) {
                    // Five units are enough because of the test on characters just above.
                    char16_t buffer[5];
                    qsizetype end;
                    const QStringView word = text.utf16(i, characters, buffer, end);
                    if (characters == 3) {
                        if (isKeyword(word, "end", cs))
                            closeRegion(rkKeyword);
                        else if (isKeyword(word, "try", cs) || isKeyword(word, "asm", cs))
                            openRegion(rkKeyword);
                    } else if (isKeyword(word, characters == 4 ? "case" : "begin", cs)) {
                        openRegion(rkKeyword);
                    }
                }
                // Goes on after the whole word, so "append" is never read as ending in "end".
                i = e;
            } else if (isDigit(text, i)) {
                while (i < n && isIdentChar(text, i, units))
                    i += units;
            } else {
                // Units still holds the length isIdentStart found, so a multi-byte character is
                // skipped as a whole.
                i += units;
            }
            break;
        }
    }
    state.Lexer = lexer;

    // Worked through: "begin" at depth 1 ends at 2 and is a header of depth 1. "end;" at depth 2
    // falls to 1 and stays there, so it keeps depth 2 and is no header. "end else begin" at depth
    // 2 falls to 1 and returns to 2, so it is a header of depth 1. "begin end" on one line ends
    // where it started and folds nothing.
    const int endDepth = int(open.size());
    TFoldLevel l;
    if (endDepth > lineMinDepth && lineMinDepth < lineStartDepth) {
        // "end else begin": the line closes one region and opens the next.
        l.Depth = lineMinDepth;
        l.Header = true;
    } else {
        // A closing line stays inside the region it closes.
        l.Depth = lineStartDepth;
        l.Header = endDepth > lineStartDepth;
    }
    return l;
}

Qt::CaseSensitivity caseSensitivity(bool caseSensitive)
{
    return caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// Every line of the text, split at CR, LF and CR LF.
template <typename Line>
QList<TFoldLevel> computeFoldLevels(const Line &text, Qt::CaseSensitivity cs, TFoldLineStates *lineStarts)
{
    QList<TFoldLevel> levels;
    TFoldLineState state;
    const qsizetype n = text.size();
    // Room for lines of some 20 characters, more when they are shorter.
    const qsizetype lines = n / 20 + 1;
    levels.reserve(lines);
    if (lineStarts)
        lineStarts->reserve(lineStarts->size() + lines);
    qsizetype from = 0;
    for (;;) {
        // The line ends at the next LF or at a CR before it.
        qsizetype eol = text.find('\n', from);
        if (eol < 0)
            eol = n;
        const qsizetype cr = text.find('\r', from, eol);
        if (cr >= 0)
            eol = cr;
        // Stored before the scan changes it: the entry is what the line begins with, which is what
        // a later scan starting at this line needs.
        if (lineStarts)
            lineStarts->append(state);
        levels.append(scanFoldLine(text.mid(from, eol - from), state, cs));
        // Checked after the line was added, so an empty text gives one level, and a text ending in
        // a line break gives one for the empty line after it.
        if (eol >= n)
            break;
        // CR LF is one break: in "a\r\nb" the line ends at 1 and the next starts at 3.
        from = eol + (text.unit(eol) == '\r' && eol + 1 < n && text.unit(eol + 1) == '\n' ? 2 : 1);
    }
    return levels;
}

} // namespace

TFoldLevel ScanFoldLine(QStringView line, TFoldLineState &state, bool caseSensitive)
{
    return scanFoldLine(TUtf16Line{line}, state, caseSensitivity(caseSensitive));
}

TFoldLevel ScanFoldLine(QByteArrayView utf8Line, TFoldLineState &state, bool caseSensitive)
{
    // The bytes are read as unsigned because a signed char of 0x80 or more would be negative, pass
    // the test for ASCII and index the table out of range.
    return scanFoldLine(TUtf8Line{reinterpret_cast<const unsigned char *>(utf8Line.data()), utf8Line.size()}, state,
                        caseSensitivity(caseSensitive));
}

// Lets a state be the key of a hash. The order of the open regions counts, as it does when closing
// them.
size_t qHash(const TFoldLineState &state, size_t seed)
{
    return qHashMulti(seed, state.Lexer, qHashRange(state.Open.cbegin(), state.Open.cend()));
}

void TFoldLineStates::clear()
{
    m_lines.clear();
    m_states.clear();
    m_numbers.clear();
    // Zero names no state while the list is empty; number checks the range before it uses either
    // value.
    m_last = m_before = 0;
}

void TFoldLineStates::insertUnscanned(qsizetype line, qsizetype count)
{
    // The scanner leaves no lexer value of -1, so this state differs from each one it produces and
    // marks lines still to be scanned.
    m_lines.insert(line, count, number(TFoldLineState{{}, -1}));
}

// Gives equal states the same number, which is their index in m_states. The two numbers used last
// are tried before the hash, since neighbouring lines mostly begin alike.
quint32 TFoldLineStates::number(const TFoldLineState &state)
{
    if (m_last < quint32(m_states.size()) && m_states.at(m_last) == state)
        return m_last;
    // Lines inside a block go in and out of a nested one: the state before
    // the last comes back.
    std::swap(m_last, m_before);
    // After the swap m_last is the number before the last one and m_before the last. For lines in
    // states A, B, A, B each change is answered here without hashing. If neither fits, m_last is
    // overwritten below and m_before is already right.
    if (m_last < quint32(m_states.size()) && m_states.at(m_last) == state)
        return m_last;
    const auto found = m_numbers.constFind(state);
    if (found != m_numbers.cend())
        return m_last = found.value();
    // States are only appended, so numbers given out earlier stay valid until clear.
    m_last = quint32(m_states.size());
    m_states.append(state);
    m_numbers.insert(state, m_last);
    return m_last;
}

QList<TFoldLevel> ComputeFoldLevels(const QString &text, bool caseSensitive, TFoldLineStates *lineStarts)
{
    return computeFoldLevels(TUtf16Line{text}, caseSensitivity(caseSensitive), lineStarts);
}

QList<TFoldLevel> ComputeFoldLevels(QByteArrayView utf8, bool caseSensitive, TFoldLineStates *lineStarts)
{
    // Gives the same levels as the UTF-16 overload for the same text, without converting it first.
    return computeFoldLevels(TUtf8Line{reinterpret_cast<const unsigned char *>(utf8.data()), utf8.size()},
                             caseSensitivity(caseSensitive), lineStarts);
}

// ---------------------------------------------------------------------------

TDebugLineLook DebugLineLook(bool executionLine, bool markedLine, const toolchain::TBreakPoint *bp)
{
    constexpr int red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF, gray = 0x808080, lime = 0x00FF00,
                  silver = 0xC0C0C0, black = 0x000000;
    TDebugLineLook look;
    // The image and the colours are chosen separately because their order of precedence differs: a
    // breakpoint wins the image, the execution line wins the colours. A disabled breakpoint on the
    // execution line shows its disabled image on a blue band. Without a breakpoint, bp is null.
    if (bp) {
        switch (bp->State) {
        case toolchain::TBreakPoint::bsNoCode: look.Image = diBreakpointNoCode; break;
        case toolchain::TBreakPoint::bsDisabled: look.Image = diBreakpointDisabled; break;
        default: look.Image = executionLine ? diBreakpointOnExecutionLine : diBreakpoint; break;
        }
    } else if (executionLine || markedLine) {
        look.Image = diExecutionLine;
    }

    // The execution line is drawn over a breakpoint's band (its gutter
    // image still shows the breakpoint).
    if (executionLine) {
        look.Background = blue;
        look.Foreground = white;
    } else if (bp) {
        switch (bp->State) {
        case toolchain::TBreakPoint::bsNoCode:
            look.Background = gray;
            look.Foreground = lime;
            break;
        case toolchain::TBreakPoint::bsDisabled:
            look.Background = silver;
            look.Foreground = black;
            break;
        // Every state other than no code and disabled shows as an active breakpoint, in line with
        // the image chosen above.
        default:
            look.Background = red;
            look.Foreground = white;
            break;
        }
    } else if (markedLine) {
        // A line a message points to, in a colour of its own.
        look.Background = MarkedLineColour;
        look.Foreground = black;
    }
    return look;
}

} // namespace velmora::shell
