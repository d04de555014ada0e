#include "shell/editing/EditorCommandRules.h"

#include <algorithm>
#include <cmath>

namespace velmora::shell {

bool EditorCommandEnabled(TEditorCommand command, const TEditorCommandState &state)
{
    // Without an editor the other flags are not looked at, so a caller may leave them at their
    // defaults.
    if (!state.Editor)
        return false;
    switch (command) {
    case TEditorCommand::Search:
    case TEditorCommand::Replace:
    case TEditorCommand::FindNext:
    case TEditorCommand::GotoLine:
    case TEditorCommand::SelectAll:
    case TEditorCommand::QuickSearch:
        return true;
    case TEditorCommand::Undo:
        return state.CanUndo;
    case TEditorCommand::Redo:
        return state.CanRedo;
    case TEditorCommand::Cut:
    case TEditorCommand::Copy:
    case TEditorCommand::Delete:
        return state.HasSelection;
    case TEditorCommand::Paste:
        return state.CanPaste;
    }
    // Reached by a value that has no case above: a command added to the enum stays disabled until
    // it gets one.
    return false;
}

// ---------------------------------------------------------------------------

namespace {

// Dot, slash, backslash and colon are not delimiters, so a path written in front of a file name
// stays in one piece with it.
bool isNameDelimiter(QChar c)
{
    switch (c.unicode()) {
    case ' ':
    case '\t':
    case '$':
    case '(':
    case ')':
    case ',':
    case ';':
    case '{':
    case '}':
    case '\'':
    case '"':
        return true;
    default:
        return false;
    }
}

} // namespace

// Example: word "Foo" in the line "{$I ../lib/Foo.inc}". TPS, PAS and PP find nothing; "Foo.INC"
// matches with "/" before it and "}" behind it, the start then walks back to the blank, and the
// result is "../lib/Foo.inc".
QString FileNameAtCursor(const QString &word, const QString &line)
{
    if (word.isEmpty())
        return QString();
    static const char *const extensions[] = {"TPS", "PAS", "PP", "INC"};
    for (const char *ext : extensions) {
        const QString needle = word + QLatin1Char('.') + QLatin1String(ext);
        qsizetype pos = line.indexOf(needle, 0, Qt::CaseInsensitive);
        while (pos >= 0) {
            const qsizetype end = pos + needle.size();
            // Keeps "Foo.pp" from matching inside "Foo.ppx". The size test must come first,
            // because at(end) is out of range at the end of the line.
            const bool endsToken = end == line.size() || isNameDelimiter(line.at(end));
            // A match at the start of the line counts as preceded by a blank. A slash or backslash
            // also lets the name begin, so that a path can precede it; a letter does not, so
            // "MyFoo.pas" is no match for "Foo".
            const QChar before = pos > 0 ? line.at(pos - 1) : QChar(u' ');
            const bool startsName = isNameDelimiter(before) || before == QLatin1Char('/') || before == QLatin1Char('\\');
            if (endsToken && startsName) {
                qsizetype start = pos;
                while (start > 0 && !isNameDelimiter(line.at(start - 1)))
                    --start;
                return line.mid(start, end - start);
            }
            // A rejected match does not end the search: the same extension is tried again further
            // right before the next one gets its turn.
            pos = line.indexOf(needle, pos + 1, Qt::CaseInsensitive);
        }
    }
    return word + QStringLiteral(".tps");
}

TCommentEdit AddCommentEdit(int commentStyle, const QString &lineText, bool hasSelection, const QString &selection)
{
    TCommentEdit edit;
    if (commentStyle == 1) {
        if (hasSelection) {
            edit.Kind = TCommentEdit::ReplaceSelection;
            edit.Text = QLatin1Char('{') + selection + QLatin1Char('}');
        } else {
            edit.Kind = TCommentEdit::PrefixLine;
            edit.Text = QStringLiteral("//");
        }
        return edit;
    }
    // Returns the edit still at kind None, which tells the caller to change nothing. Style 1 has
    // returned before this test, so there a further "//" can be added.
    if (lineText.startsWith(QLatin1String("//")))
        return edit;
    if (hasSelection) {
        edit.Kind = TCommentEdit::ReplaceSelection;
        edit.Text = QStringLiteral("//") + selection;
    } else {
        edit.Kind = TCommentEdit::PrefixLine;
        edit.Text = QStringLiteral("//");
    }
    return edit;
}

// ---------------------------------------------------------------------------

QPoint ConfirmReplacePosition(const QRect &area, const QSize &dialog, int x, int matchTop, int matchBottom)
{
    const int w = area.width();
    const int h = area.height();
    // One past the last pixel. QRect::right() would give one less and shift the dialog by a pixel.
    const int right = area.left() + w;
    int left = x;
    // A dialog at least as wide as the area is centred over it and sticks out evenly: width 500
    // over an area of 400 starting at 0 gives left -50. A narrower one starts at x and is pushed
    // left only as far as its right edge needs.
    if (dialog.width() >= w)
        left = area.left() - (dialog.width() - w) / 2;
    else if (x + dialog.width() > right)
        left = right - dialog.width();
    // Two thirds of the height, rounded to the nearest pixel.
    const int twoThirds = int(std::lround(double(h) * 2.0 / 3.0));
    // The dialog goes below the match unless the match ends in the lowest third. With top 0 and
    // height 900 the limit is 600: a match ending at 500 puts the dialog at 504, while one from
    // 684 to 700 puts a dialog of height 120 at 684 - 120 - 4 = 560.
    const int top = matchBottom > area.top() + twoThirds ? matchTop - dialog.height() - 4 : matchBottom + 4;
    return QPoint(left, top);
}

QString ConfirmReplaceQuestion(const QString &searchText)
{
    return QStringLiteral("Replace this occurence of \"%1\" ?").arg(searchText);
}

// ---------------------------------------------------------------------------

void PushHistory(QStringList &list, const QString &text, int limit)
{
    if (text.isEmpty())
        return;
    // Removing the text first turns a repeated entry into a move to the top instead of a
    // duplicate. The comparison is case-sensitive.
    list.removeAll(text);
    list.prepend(text);
    while (list.size() > limit)
        list.removeLast();
}

int ParseLineNumber(const QString &text, int lineCount)
{
    bool ok = false;
    // toInt also fails on a number too large for int and on trailing letters, so both end as 0,
    // like a number out of range.
    const int line = text.trimmed().toInt(&ok, 10);
    if (!ok || line < 1 || line > lineCount)
        return 0;
    return line;
}

QString LineNumberRangeText(int lineCount)
{
    return QStringLiteral("Line number is between 1 and %1").arg(lineCount);
}

// ---------------------------------------------------------------------------

bool IsWebLink(const QString &address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QList<TLinkSpan> FindWebLinks(const QString &line)
{
    QList<TLinkSpan> links;
    qsizetype pos = 0;
    while (true) {
        const qsizetype at = line.indexOf(QLatin1String("http"), pos, Qt::CaseInsensitive);
        if (at < 0)
            break;
        // Moves past this "http" before any test, so the continue below cannot find the same place
        // again and loop forever.
        pos = at + 4;
        const QStringView rest = QStringView(line).mid(at);
        qsizetype schemeLength = 0;
        if (rest.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
            schemeLength = 7;
        else if (rest.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            schemeLength = 8;
        // A letter, digit or underscore directly before the scheme means that it is the tail of a
        // longer word, not the start of an address.
        if (schemeLength == 0 || (at > 0 && (line.at(at - 1).isLetterOrNumber() || line.at(at - 1) == QLatin1Char('_'))))
            continue;
        qsizetype end = at + schemeLength;
        while (end < line.size()) {
            const QChar c = line.at(end);
            if (c.isSpace() || c.unicode() < 0x20 || QStringView(u"\"'<>{}()[]`").contains(c))
                break;
            ++end;
        }
        // Punctuation that ends a sentence is not part of the address.
        while (end > at + schemeLength && QStringView(u".,;:!?").contains(line.at(end - 1)))
            --end;
        // A scheme with nothing behind it is not a link.
        if (end > at + schemeLength) {
            links.append({int(at), int(end - at), line.mid(at, end - at)});
        }
        pos = end;
    }
    return links;
}

// ---------------------------------------------------------------------------

QString MacroNameError(const QString &name)
{
    // Trimming serves this test only; the checks below see the name as typed, blanks included.
    if (name.trimmed().isEmpty())
        return QStringLiteral("Enter a name please.");
    bool control = false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            control = true;
    if (control || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1String("..")) || name.startsWith(QLatin1Char('.')))
        return QStringLiteral("\"%1\" cannot be a macro name: a name holds no \"/\", \"\\\", \"..\" or control "
                              "character and does not start with \".\".")
            .arg(name);
    return QString();
}

namespace {

// The editor messages a recording holds: the key commands, typing, the
// clipboard and the search commands. Nothing that takes a pointer the
// recording does not bring, or that changes the editor's settings.
bool isRecordableMessage(unsigned msg)
{
    if (msg >= 2300 && msg <= 2349)
        return true;
    // A list of what is allowed: a message missing here makes MacroRecordingError refuse the whole
    // recording.
    switch (msg) {
    case 2001: case 2003: case 2004: case 2013: case 2024: case 2025: case 2170:
    case 2177: case 2178: case 2179: case 2180: case 2282:
    case 2354: case 2366: case 2367: case 2368:
    case 2390: case 2391: case 2392: case 2393: case 2395: case 2396: case 2404:
    case 2413: case 2414: case 2415: case 2416: case 2469: case 2518:
    case 2619: case 2620: case 2621: case 2628: case 2629:
        return true;
    default:
        return (msg >= 2426 && msg <= 2442) || (msg >= 2450 && msg <= 2455);
    }
}

} // namespace

QString MacroRecordingError(const QString &content)
{
    // Each record is three numbers, message, parameter and text length, followed by one text field
    // when the length is not 0. "2170 0 3 abc 2300 0 0" is thus two records: the first takes four
    // fields, the second three.
    const QStringList fields = content.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.isEmpty())
        return QStringLiteral("it holds no recording");
    int f = 0;
    while (f < fields.size()) {
        if (f + 3 > fields.size())
            return QStringLiteral("it is truncated");
        bool ok1 = false;
        bool ok2 = false;
        bool ok3 = false;
        const unsigned msg = fields.at(f).toUInt(&ok1);
        const qulonglong param = fields.at(f + 1).toULongLong(&ok2);
        const unsigned length = fields.at(f + 2).toUInt(&ok3);
        f += 3;
        if (!ok1 || !ok2 || !ok3)
            return QStringLiteral("it is not a recording");
        if (!isRecordableMessage(msg))
            return QStringLiteral("it holds a command that is not a recording's (%1)").arg(msg);
        // Adding and appending text read as many bytes as their parameter says.
        if ((msg == 2001 || msg == 2282) && param > length)
            return QStringLiteral("it is not a recording");
        // The text field is stepped over, not read as a number. Without this step its content
        // would be taken for the next message.
        if (length > 0) {
            if (f >= fields.size())
                return QStringLiteral("it is truncated");
            ++f;
        }
    }
    return QString();
}

QList<int> BookmarkMenuLines(const QList<int> &bookmarkLines)
{
    QList<int> lines;
    // Walks from the end, where the newest bookmark is expected: of 12 entries it returns the
    // twelfth down to the third.
    for (int i = int(bookmarkLines.size()) - 1; i >= 0 && lines.size() < 10; --i)
        lines.append(bookmarkLines.at(i));
    return lines;
}

} // namespace velmora::shell
