/*
 * Turns raw gdb output into typed records. feed gathers bytes in m_pending until a line is
 * complete, and parseInto then runs the static parseLine on it and relabels the lines found in
 * m_printed. parseLine peels off leading prompts and splits at an annotation; parseText picks one
 * form for the remaining text by how it begins. A form parser answers false when the line does not
 * fit, and the caller then falls back to a plain record, so damaged output still reaches the
 * session as text.
 */
#include "toolchain/debug/GdbOutputParser.h"

#include <initializer_list>

namespace velmora::toolchain {

namespace {

// The trailing blank belongs to the prompt: "(gdb)" without it is not yet complete and does not
// match.
const QByteArray PromptBytes = QByteArrayLiteral("(gdb) ");
const QByteArray AnnotationBytes = QByteArrayLiteral("\032\032");

// ASCII digits only. QChar::isDigit would let digits of other scripts through, and parseNumber
// subtracts '0' from what passes here. Empty text is no number.
bool isDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A decimal line or offset number that fits an int (qint64 for offsets).
bool parseDecimal(QStringView s, qint64 &value)
{
    // 18 digits stay below the qint64 maximum of about 9.22e18, so toLongLong cannot overflow. The
    // length counts leading zeros too.
    if (!isDigits(s) || s.size() > 18)
        return false;
    value = s.toLongLong();
    return true;
}

// Also reads breakpoint numbers, frame levels and location counts. The output is untouched on
// failure, which lets parseHit keep its -1 for a missing location.
bool parseLineNumber(QStringView s, int &line)
{
    qint64 v;
    // 2147483647 passes and 2147483648 is refused, so the cast to int below is exact.
    if (!parseDecimal(s, v) || v > 0x7fffffff)
        return false;
    line = int(v);
    return true;
}

// A number that may carry a minus sign; negative ones in two's complement.
bool parseSigned(QStringView s, quint64 &value)
{
    const bool negative = s.startsWith(QLatin1Char('-'));
    // parseNumber takes no sign, so "--5" fails here. "-5" is read as 5 and becomes
    // 0xFFFFFFFFFFFFFFFB.
    if (!TGdbOutputParser::parseNumber(negative ? s.mid(1) : s, value))
        return false;
    if (negative)
        value = 0 - value;
    return true;
}

TGdbRecord plain(const QString &text)
{
    TGdbRecord r;
    r.kind = TGdbRecord::PlainText;
    r.text = text;
    return r;
}

// "\032\032FULLPATH:LINE:OFFSET:beg:0xADDR" with the two bytes taken off.
bool parseAnnotation(const QString &text, QStringView body, TGdbRecord &r)
{
    // Works from the right because the path may hold colons. For "/a:b/m.pas:12:340:beg:0x1f4" the
    // fields become 0x1f4, beg, 340 and 12, and "/a:b/m.pas" is left as the path.
    qsizetype end = body.size();
    QStringView fields[4];
    for (int i = 0; i < 4; ++i) {
        // The search stops before the colon found in the previous round, so the fields cannot
        // overlap.
        const qsizetype colon = body.left(end).lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        fields[i] = body.mid(colon + 1, end - colon - 1);
        end = colon;
    }
    const QStringView path = body.left(end);
    quint64 address;
    int line;
    qint64 offset;
    // The "0x" is asked for separately because parseNumber would also take a decimal address.
    // Nothing is written to r until every field has passed.
    if (path.trimmed().isEmpty() || !fields[0].startsWith(QLatin1String("0x"))
        || !TGdbOutputParser::parseNumber(fields[0], address)
        || (fields[1] != QLatin1String("beg") && fields[1] != QLatin1String("middle"))
        || !parseDecimal(fields[2], offset) || !parseLineNumber(fields[3], line))
        return false;
    r.kind = TGdbRecord::StopLocation;
    r.text = text;
    r.file = path.toString();
    r.line = line;
    r.offset = offset;
    r.atBeginning = fields[1] == QLatin1String("beg");
    r.hasAddress = true;
    r.address = address;
    return true;
}

// "FILE:LINE" at the end of a location; the file may hold colons.
bool parseFileLine(QStringView s, QString &file, int &line)
{
    const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
    // A colon at position 0 would mean an empty file name. "C:\m.pas:12" gives "C:\m.pas" and 12,
    // since the last colon is the one that counts.
    if (colon <= 0 || !parseLineNumber(s.mid(colon + 1), line))
        return false;
    file = s.left(colon).toString();
    return true;
}

// "[0xADDR in ]FUNC (ARGS)[ at FILE:LINE]", as a frame or a breakpoint hit
// writes it.
bool parseFrameText(QStringView s, TGdbRecord &r)
{
    if (s.startsWith(QLatin1String("0x"))) {
        const qsizetype in = s.indexOf(QLatin1String(" in "));
        quint64 address;
        if (in < 0 || !TGdbOutputParser::parseNumber(s.left(in), address))
            return false;
        r.hasAddress = true;
        r.address = address;
        s = s.mid(in + 4);
    }
    // The first " (" ends the function name; a position of 0 would leave the name empty.
    const qsizetype open = s.indexOf(QLatin1String(" ("));
    if (open <= 0)
        return false;
    r.function = s.left(open).toString();
    // The last ") at " is taken, so the same characters inside an argument's value do not start
    // the location.
    const qsizetype at = s.lastIndexOf(QLatin1String(") at "));
    if (at >= open) {
        if (!parseFileLine(s.mid(at + 5), r.file, r.line))
            return false;
    } else if (!s.endsWith(QLatin1Char(')')) && s.indexOf(QLatin1String(") from "), open) < 0) {
        // Without a location the text must close its argument list or name a library with ") from
        // "; a frame cut off in the middle of its arguments is refused.
        return false;
    }
    return true;
}

// "N" or "N.M" followed by ", ".
bool parseHit(QStringView s, TGdbRecord &r)
{
    const qsizetype comma = s.indexOf(QLatin1String(", "));
    if (comma <= 0)
        return false;
    const QStringView number = s.left(comma);
    // "1.2" gives number 1 and location 2; a plain "1" leaves the location at -1.
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    int n, m = -1;
    if (!parseLineNumber(dot < 0 ? number : number.left(dot), n)
        || (dot >= 0 && !parseLineNumber(number.mid(dot + 1), m)))
        return false;
    // Built apart from r, so that a failure in parseFrameText leaves the caller's record as it
    // was. The whole line's text is carried over from r before r is replaced.
    TGdbRecord hit;
    hit.kind = TGdbRecord::BreakpointHit;
    hit.number = n;
    hit.location = m;
    if (!parseFrameText(s.mid(comma + 2), hit))
        return false;
    hit.text = r.text;
    r = hit;
    return true;
}

// What follows "Breakpoint " (or one of its kin) on a line.
bool parseBreakpoint(QStringView s, TGdbRecord &r)
{
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank <= 0)
        return parseHit(s, r);
    int number;
    // The comma tells the two forms apart: in "3, MAIN () ..." the first word is "3,", which is no
    // number, so the line is read as a hit. "3 at 0x1c0" goes on as a breakpoint that was set.
    if (!parseLineNumber(s.left(blank), number))
        return parseHit(s, r);
    QStringView rest = s.mid(blank + 1);
    TGdbRecord set;
    set.kind = TGdbRecord::BreakpointSet;
    set.text = r.text;
    set.number = number;
    if (rest.startsWith(QLatin1Char('(')) && rest.endsWith(QLatin1String(") pending."))) {
        set.pending = true;
        // 11 is the opening bracket plus the 10 characters of ") pending.", so "(m.pas:12)
        // pending." gives "m.pas:12". The location is kept whole in function, and file and line
        // stay unset.
        set.function = rest.mid(1, rest.size() - 11).toString();
        r = set;
        return true;
    }
    if (!rest.startsWith(QLatin1String("at 0x")))
        return false;
    // Drops "at " but keeps the "0x", which makes parseNumber read hexadecimal.
    rest = rest.mid(3);
    // Without debug information there is no ": ", and the record carries just the number and the
    // address.
    const qsizetype colon = rest.indexOf(QLatin1String(": "));
    quint64 address;
    if (!TGdbOutputParser::parseNumber(colon < 0 ? rest : rest.left(colon), address))
        return false;
    set.hasAddress = true;
    set.address = address;
    if (colon >= 0) {
        QStringView where = rest.mid(colon + 2);
        if (where.endsWith(QLatin1String(" locations)"))) {
            const qsizetype open = where.lastIndexOf(QLatin1String(". ("));
            int count;
            // 14 is the 3 characters of ". (" plus the 11 of " locations)". In "main. (2
            // locations)" open is 4 and the size 19, so one character, "2", is taken from position
            // 7.
            if (open < 0 || !parseLineNumber(where.mid(open + 3, where.size() - open - 14), count))
                return false;
            // The cut below keeps the full stop after the place, so both branches that follow see
            // the same ending as for a single location.
            set.locations = count;
            where = where.left(open + 1);
        }
        if (where.startsWith(QLatin1String("file ")) && where.endsWith(QLatin1Char('.'))) {
            const QStringView body = where.mid(5, where.size() - 6);
            // The last ", line " is used, so a file name may contain those characters.
            const qsizetype comma = body.lastIndexOf(QLatin1String(", line "));
            if (comma < 0 || !parseLineNumber(body.mid(comma + 7), set.line))
                return false;
            set.file = body.left(comma).toString();
        } else {
            if (where.endsWith(QLatin1Char('.')))
                where.chop(1);
            // "main" or a linespec "FILE:LINE" for several locations.
            QString file;
            int line;
            if (parseFileLine(where, file, line)) {
                set.file = file;
                set.line = line;
            } else {
                set.function = where.toString();
            }
        }
    }
    // r is replaced in one step at the end; an early return leaves it as the caller passed it.
    r = set;
    return true;
}

// length is set only when a word matches; the caller uses it to cut that word off.
bool startsWithAny(QStringView s, std::initializer_list<const char *> words, qsizetype &length)
{
    for (const char *w : words) {
        const QLatin1String word(w);
        if (s.startsWith(word)) {
            length = word.size();
            return true;
        }
    }
    return false;
}

bool isRegisterName(QStringView s)
{
    if (s.isEmpty() || s.size() > 32 || !s.front().isLetter())
        return false;
    // isLetterOrNumber accepts letters of other scripts, hence the extra limit to ASCII.
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    return true;
}

// "NAME   RAW   NATURAL": info registers.
bool parseRegister(const QString &text, TGdbRecord &r)
{
    const QStringView s(text);
    qsizetype i = 0;
    while (i < s.size() && !s[i].isSpace())
        ++i;
    const QStringView name = s.left(i);
    if (!isRegisterName(name) || i == s.size())
        return false;
    while (i < s.size() && s[i].isSpace())
        ++i;
    qsizetype j = i;
    while (j < s.size() && !s[j].isSpace())
        ++j;
    const QStringView raw = s.mid(i, j - i);
    quint64 value;
    // A blank must follow the raw value, as before the natural column; a line that stops right
    // after the value is not taken for a register. "r0  0x10  16" gives name r0, value "0x10" and
    // integer 16.
    if (!raw.startsWith(QLatin1String("0x")) || !TGdbOutputParser::parseNumber(raw, value) || j == s.size())
        return false;
    r.kind = TGdbRecord::RegisterRow;
    r.text = text;
    r.name = name == QLatin1String("xpsr") ? QStringLiteral("cpsr") : name.toString();
    r.value = raw.toString();
    r.hasInteger = true;
    r.integer = value;
    return true;
}

// "N: [/FMT ]EXPR = VALUE": display.
bool parseDisplay(const QString &text, TGdbRecord &r)
{
    const QStringView s(text);
    const qsizetype colon = s.indexOf(QLatin1String(": "));
    int number;
    if (colon <= 0 || !parseLineNumber(s.left(colon), number))
        return false;
    QStringView rest = s.mid(colon + 2);
    // The format is dropped, so "2: /x COUNTER = 0x10" has the name COUNTER, the same as a display
    // without a format.
    if (rest.startsWith(QLatin1Char('/'))) {
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        if (blank < 0)
            return false;
        rest = rest.mid(blank + 1);
    }
    const qsizetype eq = rest.indexOf(QLatin1String(" = "));
    if (eq <= 0)
        return false;
    r.kind = TGdbRecord::DisplayRow;
    r.text = text;
    r.number = number;
    r.name = rest.left(eq).toString();
    r.value = rest.mid(eq + 3).trimmed().toString();
    // A value with more than a number in it, such as "65 'A'", keeps its text and leaves
    // hasInteger false.
    r.hasInteger = parseSigned(r.value, r.integer);
    return true;
}

// "0xADDR[ <SYMBOL>]:\tWORDS": x.
bool parseMemory(const QString &text, TGdbRecord &r)
{
    const QStringView s(text);
    const qsizetype colon = s.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    QStringView head = s.left(colon);
    QString symbol;
    const qsizetype blank = head.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        const QStringView sym = head.mid(blank + 1);
        // After the address only a symbol in angle brackets is accepted. "0x1000 <buf+4>:" gives
        // the name "buf+4"; other words there make the line plain text.
        if (!sym.startsWith(QLatin1Char('<')) || !sym.endsWith(QLatin1Char('>')))
            return false;
        symbol = sym.mid(1, sym.size() - 2).toString();
        head = head.left(blank);
    }
    quint64 address;
    if (!TGdbOutputParser::parseNumber(head, address))
        return false;
    r.kind = TGdbRecord::MemoryRow;
    r.text = text;
    r.hasAddress = true;
    r.address = address;
    r.name = symbol;
    // Trimming removes the tab after the colon; the tabs between the words stay in the value.
    r.value = s.mid(colon + 1).trimmed().toString();
    return true;
}

// "LOCAL_VAR:NAME=N:ADDR=A:HEX=H[:DEC=D]" (A and H hexadecimal without
// "0x", D decimal with an optional minus sign).
bool parseLocalVariable(const QString &text, qsizetype at, TGdbRecord &r)
{
    // Starts at the marker, so program output in front of it on the same line does no harm; r.text
    // still holds the whole line. The split gives the marker as f[0].
    const QList<QStringView> f = QStringView(text).mid(at).split(QLatin1Char(':'));
    if ((f.size() != 4 && f.size() != 5) || !f[1].startsWith(QLatin1String("NAME="))
        || !f[2].startsWith(QLatin1String("ADDR=")) || !f[3].startsWith(QLatin1String("HEX=")))
        return false;
    QString decimal;
    if (f.size() == 5) {
        // A fifth field that is not "DEC=" yields an empty view, which isDigits refuses, and so
        // the whole row is refused.
        const QStringView d = f[4].startsWith(QLatin1String("DEC=")) ? f[4].mid(4).trimmed() : QStringView();
        if (!isDigits(d.startsWith(QLatin1Char('-')) ? d.mid(1) : d))
            return false;
        decimal = d.toString();
    }
    quint64 address, value;
    const QStringView a = f[2].mid(5).trimmed(), h = f[3].mid(4).trimmed();
    // "0x" is put in front because these digits come without it: "10" has to be read as 16, not
    // 10.
    if (a.isEmpty() || h.isEmpty() || !TGdbOutputParser::parseNumber(QString(QLatin1String("0x") + a.toString()), address)
        || !TGdbOutputParser::parseNumber(QString(QLatin1String("0x") + h.toString()), value))
        return false;
    r.kind = TGdbRecord::LocalVariable;
    r.text = text;
    r.name = f[1].mid(5).trimmed().toString();
    r.hasAddress = true;
    r.address = address;
    r.hasInteger = true;
    // This is the value of the hexadecimal digits, not the signed one: "HEX=ff:DEC=-1" gives
    // integer 255 and decimal "-1".
    r.integer = value;
    r.value = h.toString();
    r.decimal = decimal;
    return !r.name.isEmpty();
}

// One line of text without prompts and annotation.
TGdbRecord parseText(const QString &text)
{
    TGdbRecord r = plain(text);
    const QStringView s(text);
    if (s.isEmpty())
        return r;
    qsizetype length;
    // The tests run in a fixed order, and the first opening that matches settles the form. A line
    // that then fails to parse becomes plain text and is not tried as another form.
    if (startsWithAny(s, {"Breakpoint ", "Temporary breakpoint ", "Hardware assisted breakpoint ", "Dprintf "},
                      length)) {
        if (parseBreakpoint(s.mid(length), r))
            return r;
        return plain(text);
    }
    if (s.startsWith(QLatin1String("Make breakpoint pending on future shared library load?"))) {
        // An "[answered Y;" line stays plain text, because the pending breakpoint is reported on a
        // line of its own.
        if (s.contains(QLatin1String("[answered N;")))
            r.kind = TGdbRecord::BreakpointFailed;
        return r;
    }
    if (s.startsWith(QLatin1String("No source file named ")) && s.endsWith(QLatin1Char('.'))) {
        r.kind = TGdbRecord::NoSourceFile;
        // 21 is the length of the opening words and 22 adds the final full stop: "No source file
        // named m.pas." has 27 characters and leaves the 5 of "m.pas".
        r.file = s.mid(21, s.size() - 22).trimmed().toString();
        return r;
    }
    if (s.startsWith(QLatin1Char('#'))) {
        qsizetype i = 1;
        while (i < s.size() && s[i].isDigit())
            ++i;
        int level;
        TGdbRecord frame;
        // The digits must be followed by a blank. parseFrameText gets the scratch frame, so r is
        // still a plain record when the line does not fit.
        if (i < s.size() && s[i] == QLatin1Char(' ') && parseLineNumber(s.mid(1, i - 1), level)
            && parseFrameText(s.mid(i).trimmed(), frame)) {
            frame.kind = TGdbRecord::Frame;
            frame.text = text;
            frame.number = level;
            return frame;
        }
        return r;
    }
    if (s.startsWith(QLatin1Char('$'))) {
        const qsizetype eq = s.indexOf(QLatin1String(" = "));
        int number;
        // eq > 1 requires something between "$" and " = "; "$3 = 16" gives number 3 and integer
        // 16.
        if (eq > 1 && parseLineNumber(s.mid(1, eq - 1), number)) {
            r.kind = TGdbRecord::ValueRow;
            r.number = number;
            r.value = s.mid(eq + 3).trimmed().toString();
            r.hasInteger = parseSigned(r.value, r.integer);
        }
        return r;
    }
    const qsizetype local = s.indexOf(QLatin1String("LOCAL_VAR:"));
    if (local >= 0) {
        TGdbRecord var;
        if (parseLocalVariable(text, local, var))
            return var;
        return r;
    }
    // Must come before the test for a leading digit: "0x" starts with the digit 0, and memory rows
    // would otherwise go to parseDisplay and end as plain text.
    if (s.startsWith(QLatin1String("0x"))) {
        if (parseMemory(text, r))
            return r;
        return plain(text);
    }
    // front() needs a non-empty line, which the return near the top guarantees.
    if (s.front().isDigit()) {
        if (parseDisplay(text, r))
            return r;
        return plain(text);
    }
    // Tried last, since a register row has no opening mark of its own to tell it by.
    if (parseRegister(text, r))
        return r;
    return plain(text);
}

} // namespace

// value is written only on success, so a caller's default survives a refused text.
bool TGdbOutputParser::parseNumber(QStringView text, quint64 &value)
{
    quint64 v = 0;
    if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))) {
        const QStringView digits = text.mid(2);
        // 16 hexadecimal digits fill 64 bits exactly, so the shift below loses nothing. Leading
        // zeros count towards the limit.
        if (digits.isEmpty() || digits.size() > 16)
            return false;
        for (QChar c : digits) {
            const int d = c >= QLatin1Char('0') && c <= QLatin1Char('9')   ? c.unicode() - '0'
                          : c >= QLatin1Char('a') && c <= QLatin1Char('f') ? c.unicode() - 'a' + 10
                          : c >= QLatin1Char('A') && c <= QLatin1Char('F') ? c.unicode() - 'A' + 10
                                                                           : -1;
            if (d < 0)
                return false;
            v = (v << 4) | quint64(d);
        }
    } else {
        if (!isDigits(text) || text.size() > 20)
            return false;
        for (QChar c : text) {
            const quint64 d = quint64(c.unicode() - '0');
            // Checks before multiplying that v * 10 + d still fits. With v at 1844674407370955161,
            // d = 5 gives the largest quint64 and passes; for d = 6 the bound drops to
            // 1844674407370955160 and the number is refused.
            if (v > (~quint64(0) - d) / 10)
                return false;
            v = v * 10 + d;
        }
    }
    value = v;
    return true;
}

void TGdbOutputParser::parseLine(const QByteArray &bytes, QList<TGdbRecord> &records)
{
    qsizetype start = 0;
    // The size test comes first because sliced needs a range that lies inside the data.
    while (bytes.size() - start >= PromptBytes.size()
           && QByteArrayView(bytes).sliced(start, PromptBytes.size()) == PromptBytes) {
        TGdbRecord prompt;
        prompt.kind = TGdbRecord::Prompt;
        prompt.text = QString::fromLatin1(PromptBytes);
        records.append(prompt);
        start += PromptBytes.size();
    }
    QByteArrayView rest = QByteArrayView(bytes).sliced(start);
    // The CR is removed here and not in feed, so a CR and LF that arrive in different chunks are
    // still handled as one line end.
    if (rest.endsWith('\r'))
        rest.chop(1);
    if (rest.isEmpty())
        return; // an empty line says nothing
    // Searched in the raw bytes: 0x1A is ASCII and cannot be part of a longer UTF-8 sequence, so
    // cutting here does not split a character.
    const qsizetype mark = rest.indexOf(AnnotationBytes);
    if (mark < 0) {
        records.append(parseText(QString::fromUtf8(rest)));
        return;
    }
    if (mark > 0)
        records.append(parseText(QString::fromUtf8(rest.first(mark))));
    const QString text = QString::fromUtf8(rest.sliced(mark));
    TGdbRecord r;
    // The record's text keeps the two marker bytes; parseAnnotation gets a view that starts after
    // them. A damaged annotation is passed on as plain text.
    if (!parseAnnotation(text, QStringView(text).mid(2), r))
        r = plain(text);
    records.append(r);
}

QList<TGdbRecord> TGdbOutputParser::parseLine(const QByteArray &line)
{
    QList<TGdbRecord> records;
    parseLine(line, records);
    return records;
}

void TGdbOutputParser::setPrintedTexts(const QHash<QString, int> &texts)
{
    m_printed.clear();
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        // Trimmed because parseInto looks up trimmed text; a key with blanks around it would not
        // be found. The new set replaces the old one entirely.
        const QString t = it.key().trimmed();
        if (!t.isEmpty())
            m_printed.insert(t, it.value());
    }
}

void TGdbOutputParser::parseInto(const QByteArray &line, QList<TGdbRecord> &records) const
{
    // The list may already hold records of earlier lines; the loop below starts at the ones added
    // by this call.
    const qsizetype first = records.size();
    parseLine(line, records);
    if (m_printed.isEmpty())
        return;
    for (qsizetype i = first; i < records.size(); ++i) {
        TGdbRecord &r = records[i];
        if (r.kind == TGdbRecord::Prompt || r.kind == TGdbRecord::StopLocation)
            continue;
        // Compares the text and not the kind, so a log message that looks like a register or
        // display row is still recognised.
        const auto it = m_printed.constFind(r.text.trimmed());
        if (it == m_printed.constEnd())
            continue;
        // A fresh record drops the fields that were parsed from the line under its other form,
        // such as an address or a name.
        TGdbRecord printed;
        printed.kind = TGdbRecord::PrintedText;
        printed.text = r.text;
        printed.number = it.value();
        r = printed;
    }
}

// A prompt has no line end, so without this it would wait in m_pending until the next line
// arrived. Reported prompts are removed, which keeps parseLine from giving them again; a partial
// one such as "(gd" stays.
void TGdbOutputParser::takePrompts(QList<TGdbRecord> &records)
{
    qsizetype start = 0;
    while (m_pending.size() - start >= PromptBytes.size()
           && QByteArrayView(m_pending).sliced(start, PromptBytes.size()) == PromptBytes) {
        TGdbRecord prompt;
        prompt.kind = TGdbRecord::Prompt;
        prompt.text = QString::fromLatin1(PromptBytes);
        records.append(prompt);
        start += PromptBytes.size();
    }
    if (start > 0)
        m_pending.remove(0, start);
}

QList<TGdbRecord> TGdbOutputParser::feed(const QByteArray &chunk)
{
    QList<TGdbRecord> records;
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype nl = chunk.indexOf('\n', from);
        // m_pending does not grow beyond MaxLineLength, so room is not negative. When room is 0,
        // the full piece is handled as a line and the next round has the whole length again.
        const qsizetype room = MaxLineLength - m_pending.size();
        if (nl < 0 && chunk.size() - from <= room) {
            m_pending.append(chunk.constData() + from, chunk.size() - from);
            break;
        }
        // The LF is skipped but not stored. An LF just past the limit does not count here: the
        // piece is cut first and the rest of the line follows in the next round.
        if (nl >= 0 && nl - from <= room) {
            m_pending.append(chunk.constData() + from, nl - from);
            from = nl + 1;
        } else {
            // Too long: the received part of the line becomes a line of its own.
            m_pending.append(chunk.constData() + from, room);
            from += room;
        }
        parseInto(m_pending, records);
        m_pending.clear();
    }
    // Runs after the loop, when m_pending holds just the unfinished last piece. A prompt split
    // over two chunks is completed and reported here on the second call.
    takePrompts(records);
    return records;
}

QList<TGdbRecord> TGdbOutputParser::flush()
{
    QList<TGdbRecord> records;
    // The last piece goes through parseInto like a finished line, so a log message without its
    // line end is still matched. A second flush gives no records, because the piece is cleared
    // below.
    if (!m_pending.isEmpty())
        parseInto(m_pending, records);
    m_pending.clear();
    return records;
}

} // namespace velmora::toolchain
