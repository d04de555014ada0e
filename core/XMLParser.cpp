/*
 * Reads an XML document into a tree of items, lets callers edit the tree and writes it back as
 * Latin-1 bytes. A tokenizer cuts the input into tags and text; parse follows them with a pointer
 * to the open item, adding children on start tags and stepping up on end tags. An item owns its
 * children, and the parser owns the root, which itself takes the role of the document element.
 * Loading first uses a limited buffer and, after a parse error, starts again with the whole input
 * in memory. Saving walks the tree recursively and escapes text and attribute values.
 */
#include "core/XMLParser.h"

#include "core/AtomicSave.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace velmora::core {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Counts levels below the root: the 1000th nested start tag is still accepted, the 1001st makes
// parse throw.
constexpr int kMaxDepth = 1000;

// Code units up to 32 count as blank, which takes in tabs, line breaks and other control
// characters; a no-break space (160) counts as text. An empty string is blank.
bool isBlankText(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

// Does not return, so callers can use the index directly after their range check.
[[noreturn]] void raiseListIndex(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

inline bool isBlankByte(char c)
{
    // Without the cast, a platform with signed char would see Latin-1 letters such as 0xE9 as
    // negative numbers and treat them as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

// ---------------------------------------------------------------------------
// Escaping

namespace {

// Text content writes a CR LF pair as "<br/>"; attribute values write every
// CR and LF as a character reference, since a tag ends at the first ">".
QString escape(const QString &value, bool attribute)
{
    const QChar *p = value.constData();
    const qsizetype n = value.size();
    auto special = [&](qsizetype i) {
        const ushort c = p[i].unicode();
        if (c == '&' || c == '<' || c == '>' || c == '"')
            return true;
        if (attribute)
            return c == '\r' || c == '\n';
        return c == '\r' && i + 1 < n && p[i + 1] == u'\n';
    };
    // A string with nothing to escape is returned as it is, without building a new one. Otherwise
    // the plain prefix is copied in one go and the loop starts at the first special character.
    qsizetype i = 0;
    while (i < n && !special(i))
        ++i;
    if (i == n)
        return value;
    QString out;
    out.reserve(n + 16);
    out.append(p, i);
    for (; i < n; ++i) {
        const QChar c = p[i];
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\r':
            if (attribute) {
                out += QLatin1String("&#13;");
            } else if (i + 1 < n && p[i + 1] == u'\n') {
                out += QLatin1String("<br/>");
                // Skips the LF of the pair, which the "<br/>" already stands for; otherwise the
                // next round would write it again. A lone CR or LF in text content passes through
                // unchanged.
                ++i;
            } else {
                out += c;
            }
            break;
        case '\n':
            if (attribute)
                out += QLatin1String("&#10;");
            else
                out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// A character reference "&#13;" or "&#x0D;" at p[i]: its length, with the
// character in `ch`; 0 when there is none (the text then stays as it is).
int characterReference(const QChar *p, qsizetype i, qsizetype n, char32_t &ch)
{
    qsizetype k = i + 2;
    // Testing k first also makes p[i + 1] a valid read, as it lies just before k.
    if (k >= n || p[i + 1] != u'#')
        return 0;
    const bool hex = p[k] == u'x' || p[k] == u'X';
    if (hex)
        ++k;
    const qsizetype digitsStart = k;
    char32_t value = 0;
    // Seven digits are enough for the largest code point, 1114111 in decimal or 10FFFF in hex, and
    // cannot overflow 32 bits. With an eighth digit the loop stops before the ";", so the
    // reference is rejected below.
    for (; k < n && k - digitsStart < 7; ++k) {
        const ushort c = p[k].unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * (hex ? 16 : 10) + char32_t(digit);
    }
    if (k == digitsStart || k >= n || p[k] != u';')
        return 0;
    // Zero, surrogate halves and values past the Unicode range are refused, so the caller never
    // turns them into text.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    ch = value;
    // Counts from the "&" through the ";": for "&#13;" k stops 4 past i, which gives 5.
    return int(k + 1 - i);
}

} // namespace

QString XMLEscape(const QString &value)
{
    return escape(value, false);
}

QString XMLEscapeAttribute(const QString &value)
{
    return escape(value, true);
}

QString XMLUnescape(const QString &value)
{
    const QChar *p = value.constData();
    const qsizetype n = value.size();
    qsizetype i = 0;
    for (; i < n; ++i)
        if (p[i] == u'&' || p[i] == u'<')
            break;
    if (i == n)
        return value;
    // One pass from left to right gives the same result as replacing
    // "<br/>", "&lt;", "&gt;", "&quot;" and "&amp;" in turn, since no
    // replacement can form a new match. Character references ("&#10;") are
    // read too: attribute values carry their line breaks that way.
    struct Entity { const char *text; int length; const char *by; };
    static const Entity entities[] = {
        {"<br/>", 5, "\r\n"}, {"&lt;", 4, "<"}, {"&gt;", 4, ">"}, {"&quot;", 6, "\""}, {"&amp;", 5, "&"},
    };
    QString out;
    out.reserve(n);
    out.append(p, i);
    while (i < n) {
        const QChar c = p[i];
        bool done = false;
        if (c == u'&' || c == u'<') {
            for (const Entity &e : entities) {
                // The length test keeps the comparison inside the string when an entity is cut off
                // at its end, as in "&am".
                if (e.text[0] != c.unicode() || i + e.length > n)
                    continue;
                bool match = true;
                for (int k = 1; k < e.length; ++k)
                    if (p[i + k].unicode() != ushort(e.text[k])) {
                        match = false;
                        break;
                    }
                if (match) {
                    out += QLatin1String(e.by);
                    i += e.length;
                    done = true;
                    break;
                }
            }
            char32_t ch = 0;
            if (!done && c == u'&') {
                if (const int length = characterReference(p, i, n, ch)) {
                    // Characters above 0xFFFF become a surrogate pair here, so one reference can
                    // add two code units.
                    out += QString::fromUcs4(&ch, 1);
                    i += length;
                    done = true;
                }
            }
        }
        // An "&" or "<" that begins nothing known is copied literally, and scanning goes on with
        // the next character.
        if (!done) {
            out += c;
            ++i;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// TXMLItem

TXMLItem::TXMLItem(TXMLParser *document) : m_document(document) {}

// Unlinks the item from its parent first, so deleting a child directly leaves no dangling pointer
// in the parent's list. The children are owned and go with the item.
TXMLItem::~TXMLItem()
{
    if (m_parent) {
        auto &siblings = m_parent->m_items;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
        m_parent = nullptr;
    }
    for (TXMLItem *item : m_items) {
        // With the parent link still set, the child's destructor would erase itself from m_items
        // while this loop is iterating over it.
        item->m_parent = nullptr;
        delete item;
    }
}

// Stays silent when the item's m_notify is off, when it has no document or when no handler is set.
// parse takes the handler away while it loads, so the setters it calls report nothing.
void TXMLItem::changed()
{
    if (m_notify && m_document && m_document->XMLItemChanged)
        m_document->XMLItemChanged(m_document, this);
}

void TXMLItem::SetName(const QString &name)
{
    m_name = name;
    changed();
}

void TXMLItem::SetText(const QString &text)
{
    m_text = text;
    changed();
}

void TXMLItem::SetParams(const QStringList &params)
{
    m_params = params;
    changed();
}

// Parameters are kept as "name=value" lines and split at the first "=", so "href=a=b" has the name
// "href" and the value "a=b". A line without "=" is all name. Case is ignored and the first match
// wins.
int TXMLItem::indexOfParam(const QString &name) const
{
    for (int i = 0; i < m_params.size(); ++i) {
        const QString &line = m_params.at(i);
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Returns an empty string both for a missing parameter and for one without a value; indexOfParam
// tells the two apart.
QString TXMLItem::paramValue(const QString &name) const
{
    const int i = indexOfParam(name);
    if (i < 0)
        return QString();
    const QString &line = m_params.at(i);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// An empty value removes the parameter, the same rule readTag applies to repeated attributes. An
// existing line is replaced in place, so the order of the others is kept, and the name takes the
// new spelling.
void TXMLItem::setParamValue(const QString &name, const QString &value)
{
    const int i = indexOfParam(name);
    if (value.isEmpty()) {
        if (i >= 0)
            m_params.removeAt(i);
        return;
    }
    const QString line = name + u'=' + value;
    if (i >= 0)
        m_params[i] = line;
    else
        m_params.append(line);
}

void TXMLItem::removeParam(const QString &name)
{
    const int i = indexOfParam(name);
    if (i >= 0)
        m_params.removeAt(i);
}

TXMLItem *TXMLItem::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        raiseListIndex(index);
    return m_items[size_t(index)];
}

// Climbs from the given item to the top of its tree; an item counts as its own ancestor here, so
// SetParent also refuses to hang an item under itself.
bool TXMLItem::isSelfOrAncestorOf(const TXMLItem *item) const
{
    for (const TXMLItem *p = item; p; p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

void TXMLItem::setDocumentRecursive(TXMLParser *document)
{
    m_document = document;
    for (TXMLItem *item : m_items)
        item->setDocumentRecursive(document);
}

void TXMLItem::SetParent(TXMLItem *parent)
{
    if (parent == m_parent)
        return;
    // Hanging an item below its own descendant would form a cycle, and the recursive functions
    // would then never end. The request is ignored, without an error.
    if (parent && isSelfOrAncestorOf(parent))
        return;
    if (m_parent) {
        auto &siblings = m_parent->m_items;
        auto it = std::find(siblings.begin(), siblings.end(), this);
        if (it != siblings.end())
            siblings.erase(it);
    }
    m_parent = parent;
    if (parent) {
        parent->m_items.push_back(this);
        // The subtree may come from another parser's tree, and changed() reports through
        // m_document, so every level has to follow. With a null parent the item keeps its old
        // document but no longer belongs to an owner that deletes it.
        setDocumentRecursive(parent->m_document);
    }
}

void TXMLItem::Clear()
{
    m_notify = false;
    std::vector<TXMLItem *> items;
    // Moves the children to a local list first, so m_items is already empty while they are being
    // deleted. The item itself stays valid and keeps its parent and document.
    items.swap(m_items);
    for (TXMLItem *item : items) {
        item->m_parent = nullptr;
        delete item;
    }
    m_params.clear();
    m_name.clear();
    m_text.clear();
    m_notify = true;
}

// The new item belongs to this one, which deletes it in Clear, Delete or its destructor. The
// notification names this item, the parent, since the child still has no name or content.
TXMLItem *TXMLItem::New()
{
    auto *item = new TXMLItem(m_document);
    item->m_parent = this;
    m_items.push_back(item);
    changed();
    return item;
}

void TXMLItem::Delete(int index)
{
    if (index < 0 || index >= Count())
        raiseListIndex(index);
    TXMLItem *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    // The list entry is already gone, so clearing the link spares the destructor a pointless
    // search. Any pointer the caller holds to the item or its descendants is invalid afterwards.
    item->m_parent = nullptr;
    delete item;
    changed();
}

void TXMLItem::Move(TXMLItem *item, int newIndex)
{
    const int from = IndexOf(item);
    if (from < 0)
        raiseListIndex(from);
    if (newIndex < 0 || newIndex >= Count())
        raiseListIndex(newIndex);
    if (from == newIndex)
        return;
    // newIndex is the final position, counted after the removal. Moving a to 2 in [a, b, c] first
    // leaves [b, c], and inserting at 2 gives [b, c, a].
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + newIndex, item);
}

int TXMLItem::IndexOf(const TXMLItem *item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

// Passing the last hit plus 1 as start finds the next item of the same name. A negative start
// means 0, and one past the end yields -1.
int TXMLItem::IndexOfName(const QString &name, int start) const
{
    for (int i = std::max(start, 0); i < Count(); ++i)
        if (m_items[size_t(i)]->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

TXMLItem *TXMLItem::FindItem(const QString &name) const
{
    const int i = IndexOfName(name, 0);
    return i < 0 ? nullptr : m_items[size_t(i)];
}

namespace {

void appendItem(const TXMLItem *item, QString &out, int indent, bool crlf)
{
    // Without line breaks the step is 0, so nested items use the same indent as the first one; an
    // indent of 0 then writes everything on a single line.
    const int step = crlf ? 2 : 0;
    const QString indentText(indent, u' ');
    out += indentText;
    out += u'<';
    out += item->Name();
    for (const QString &line : item->Params()) {
        const qsizetype eq = line.indexOf(u'=');
        out += u' ';
        if (eq < 0) {
            out += line;
            out += QLatin1String("=\"\"");
            continue;
        }
        // Only the value is escaped, and it runs from the first "=" to the end of the line, so
        // later "=" signs stay part of it.
        out += QStringView(line).left(eq);
        out += QLatin1String("=\"");
        out += XMLEscapeAttribute(line.mid(eq + 1));
        out += u'"';
    }
    const bool hasText = !isBlankText(item->Text());
    const int count = item->Count();
    // Blank text counts as no text, so an item holding only spaces and no children is written as
    // "<name/>" and its spaces are not kept.
    if (!hasText && count == 0) {
        out += QLatin1String("/>");
        if (crlf)
            out += kCrLf;
        return;
    }
    out += u'>';
    // In this form the text follows the ">" directly and the end tag gets no indent of its own.
    // Otherwise text, children and end tag each start on a separate indented line, which loading
    // undoes by trimming blanks around text.
    if (item->oneLine()) {
        if (hasText)
            out += XMLEscape(item->Text());
        for (int i = 0; i < count; ++i)
            appendItem(item->GetItem(i), out, indent + step, crlf);
    } else {
        if (crlf)
            out += kCrLf;
        if (hasText) {
            out += QString(indent + step, u' ');
            out += XMLEscape(item->Text());
            if (crlf)
                out += kCrLf;
        }
        for (int i = 0; i < count; ++i)
            appendItem(item->GetItem(i), out, indent + step, crlf);
        out += indentText;
    }
    out += QLatin1String("</");
    out += item->Name();
    out += u'>';
    if (crlf)
        out += kCrLf;
}

} // namespace

void TXMLItem::appendAsText(QString &out, int indent) const
{
    // The flag of the item the call starts from applies to the whole subtree; the flags of its
    // descendants are not consulted.
    appendItem(this, out, indent, m_crLfInAsString);
}

QString TXMLItem::AsText(int indent) const
{
    QString out;
    appendAsText(out, indent);
    return out;
}

// ---------------------------------------------------------------------------
// Tokenizers

TXMLTokenizer::TXMLTokenizer(QIODevice *stream, qint64 bufferSize)
    : m_stream(stream), m_buffer(size_t(std::max<qint64>(bufferSize, 1)))
{
}

// Gives back what was buffered but not consumed, so the stream ends up just after the last token.
// With 100 bytes read and m_pos at 60 it goes back 40. A sequential device cannot seek, so its
// surplus is lost.
TXMLTokenizer::~TXMLTokenizer()
{
    const qint64 unused = m_end - m_pos;
    if (m_stream && unused > 0 && !m_stream->isSequential())
        m_stream->seek(m_stream->pos() - unused);
}

void TXMLTokenizer::useWholeInput()
{
    if (!m_stream)
        return;
    if (m_stream->isSequential()) {
        const QByteArray all = m_stream->readAll();
        m_buffer.assign(all.constData(), all.constData() + all.size());
        // Keeps the buffer at one byte or more for empty input; m_end remains 0, so Next reports
        // the end at once.
        if (m_buffer.empty())
            m_buffer.resize(1);
        m_end = all.size();
        m_lineEnd = m_end;
        m_pos = 0;
        m_streamEnded = true;
        return;
    }
    const qint64 remaining = m_stream->size() - m_stream->pos();
    // Only makes room here; the first refill does the reading. As the buffer holds all that
    // remains, that read normally reaches the end of the stream, and the line length limit in
    // refill does not apply.
    m_buffer.assign(size_t(std::max<qint64>(remaining, 1)), '\0');
}

void TXMLTokenizer::raise(const QString &message) const
{
    throw EXMLParseError(QStringLiteral("%1 à la ligne %2").arg(message).arg(m_line));
}

bool TXMLTokenizer::refill()
{
    char *buf = m_buffer.data();
    const qint64 size = qint64(m_buffer.size());
    // Next calls this once m_pos has reached m_lineEnd, so what is kept is the unfinished line
    // behind it. It moves to the front and new bytes are added after it, which invalidates
    // pointers into the buffer.
    const qint64 keep = m_end - m_pos;
    if (keep > 0 && m_pos > 0)
        std::memmove(buf, buf + m_pos, size_t(keep));
    m_end = keep > 0 ? keep : 0;
    m_pos = 0;
    if (!m_streamEnded && m_stream && m_end < size) {
        const qint64 got = m_stream->read(buf + m_end, size - m_end);
        if (got <= 0)
            m_streamEnded = true;
        else
            m_end += got;
        if (m_stream->atEnd())
            m_streamEnded = true;
    }
    if (m_end == size && !m_streamEnded) {
        // A full buffer ends after its last line feed; the rest waits for
        // the next refill.
        const char *last = nullptr;
        for (qint64 i = m_end - 1; i >= 0; --i)
            if (buf[i] == '\n') {
                last = buf + i;
                break;
            }
        if (!last)
            raise(QStringLiteral("Ligne trop longue"));
        // Next may use bytes only up to here. If a full 8-byte buffer holds two short lines ending
        // at byte 6, m_lineEnd is 6 and the last 2 bytes are moved to the front by the next
        // refill.
        m_lineEnd = (last - buf) + 1;
    } else {
        m_lineEnd = m_end;
    }
    return m_lineEnd > m_pos;
}

// Skips blanks, then returns either a text run or a tag. The token data points into the buffer or
// into m_spanned and is valid only until the next call, which may move or clear both.
TXMLTokenizer::TokenKind TXMLTokenizer::Next()
{
    m_tokenData = nullptr;
    m_tokenLength = 0;
    m_spanned.clear();
    const char *buf = m_buffer.data();
    for (;;) {
        while (m_pos < m_lineEnd && isBlankByte(buf[m_pos])) {
            if (buf[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
        if (m_pos < m_lineEnd)
            break;
        if (!refill())
            return m_kind = tkEndOfInput;
        buf = m_buffer.data();
    }

    if (buf[m_pos] != '<') {
        const char *start = buf + m_pos;
        const char *lt = static_cast<const char *>(std::memchr(start, '<', size_t(m_lineEnd - m_pos)));
        // Text stops at the next "<" or at the end of the usable bytes, so a long run can arrive
        // as several text tokens, which parse joins with CR LF.
        const char *stop = lt ? lt : buf + m_lineEnd;
        m_pos = stop - buf;
        // Trailing blanks are cut after m_pos has moved past them, so they are consumed but not
        // delivered. Blanks written as character references survive, as they are decoded only
        // later.
        while (stop > start && isBlankByte(stop[-1]))
            --stop;
        m_tokenData = start;
        m_tokenLength = int(stop - start);
        return m_kind = tkText;
    }

    // A tag runs to the next '>' across line breaks and refills.
    qint64 start = m_pos;
    for (;;) {
        const char *gt = static_cast<const char *>(
            std::memchr(buf + m_pos, '>', size_t(m_lineEnd - m_pos)));
        if (gt) {
            const qint64 after = (gt - buf) + 1;
            if (m_spanned.isEmpty()) {
                m_tokenData = buf + start;
                m_tokenLength = int(after - start);
            } else {
                m_spanned.append(buf + start, after - start);
            }
            m_pos = after;
            break;
        }
        // The refill overwrites the buffer, so the part read so far must be copied first. "<a" and
        // a line feed, followed by "b=1>" after the refill, are put together in m_spanned as one
        // tag.
        m_spanned.append(buf + start, m_lineEnd - start);
        m_pos = m_lineEnd;
        if (!refill())
            break; // the input ends inside the tag
        buf = m_buffer.data();
        start = m_pos;
    }
    if (!m_spanned.isEmpty()) {
        m_tokenData = m_spanned.constData();
        m_tokenLength = int(m_spanned.size());
    }
    const char *t = m_tokenData;
    const int n = m_tokenLength;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
    // The order of these tests matters: a comment ending in "/>" must not pass as an empty tag.
    // The prefix test also matches "<?xml-stylesheet", so parse receives both kinds of line as
    // tkDeclaration.
    if (n >= 5 && t[1] == '?' && upper(t[2]) == 'X' && upper(t[3]) == 'M' && upper(t[4]) == 'L')
        return m_kind = tkDeclaration;
    if (n >= 4 && t[1] == '!' && t[2] == '-' && t[3] == '-')
        return m_kind = tkComment;
    if (n >= 2 && t[n - 2] == '/' && t[n - 1] == '>')
        return m_kind = tkEmptyTag;
    if (n >= 2 && t[1] == '/')
        return m_kind = tkEndTag;
    return m_kind = tkStartTag;
}

// The one-byte buffer given to the base class is only a placeholder that useWholeInput replaces.
TXMLLargeTokenizer::TXMLLargeTokenizer(QIODevice *stream) : TXMLTokenizer(stream, 1)
{
    useWholeInput();
}

// ---------------------------------------------------------------------------
// TXMLParser

TXMLParser::TXMLParser(QObject *owner) : QObject(owner), m_root(new TXMLItem(this)) {}

TXMLParser::~TXMLParser()
{
    delete m_root;
}

// BeforeClear can refuse by setting allow to false, and then OnCleared is not called either. The
// root object survives the clearing, so pointers to it stay valid while those to its descendants
// do not.
void TXMLParser::Clear()
{
    bool allow = true;
    if (BeforeClear)
        BeforeClear(this, allow);
    if (!allow)
        return;
    m_root->Clear();
    if (OnCleared)
        OnCleared(this);
}

// Name and attributes of a start or empty-element tag.
void TXMLParser::readTag(const char *t, int n, TXMLItem *item)
{
    // Drop '<'; the name ends before the first blank, else before '/',
    // else before '>'.
    int nameEnd = -1;
    for (int i = 1; i < n; ++i)
        if (isBlankByte(t[i])) {
            nameEnd = i;
            break;
        }
    const bool hasBlank = nameEnd >= 0;
    if (!hasBlank) {
        // For "<item/>" the slash is at 5, so the name is the 4 bytes after "<". If the input
        // ended inside the tag and there is no ">" either, the name runs to the end of the token.
        const char *slash = static_cast<const char *>(std::memchr(t + 1, '/', size_t(std::max(n - 1, 0))));
        if (slash) {
            nameEnd = int(slash - t);
        } else {
            const char *gt = static_cast<const char *>(std::memchr(t + 1, '>', size_t(std::max(n - 1, 0))));
            nameEnd = gt ? int(gt - t) : n;
        }
    }
    item->SetName(QString::fromLatin1(t + 1, std::max(nameEnd - 1, 0)));
    if (!hasBlank)
        return;

    // Attributes run from after the blank to the first '>', less a '/'
    // right before it; blanks outside double quotes separate them.
    int attrEnd = n;
    const char *gt = static_cast<const char *>(std::memchr(t + nameEnd, '>', size_t(n - nameEnd)));
    if (gt) {
        attrEnd = int(gt - t);
        if (attrEnd > nameEnd && t[attrEnd - 1] == '/')
            --attrEnd;
    }
    // A repeated attribute keeps its first place and takes the later value;
    // an empty value removes it. Names are matched ignoring case through a
    // table, so a tag with many attributes reads in one pass.
    struct Param {
        QString name;
        QString value;
        bool alive;
    };
    std::vector<Param> params;
    QHash<QString, size_t> byName;
    int i = nameEnd + 1;
    while (i < attrEnd) {
        bool quoted = false;
        int j = i;
        // Each double quote switches the state, so in b="1 2" c="3" the blank between 1 and 2 does
        // not split and the one before c does. Several blanks in a row give empty pieces, which
        // are skipped.
        for (; j < attrEnd; ++j) {
            const char c = t[j];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && isBlankByte(c))
                break;
        }
        if (j > i) {
            const char *line = t + i;
            const int len = j - i;
            const char *eq = static_cast<const char *>(std::memchr(line, '=', size_t(len)));
            QString name;
            QString value;
            if (eq) {
                name = QString::fromLatin1(line, int(eq - line));
                const char *v = eq + 1;
                int vlen = int(line + len - v);
                if (vlen > 2) {
                    if (v[0] == '"') {
                        ++v;
                        --vlen;
                    }
                    if (vlen > 0 && v[vlen - 1] == '"')
                        --vlen;
                }
                // Decoding comes after splitting and after removing the quotes, so a quote or line
                // break written as a reference stays part of the value instead of ending it.
                value = XMLUnescape(QString::fromLatin1(v, vlen));
            } else {
                name = QString::fromLatin1(line, len);
            }
            const QString key = name.toCaseFolded();
            const auto found = byName.constFind(key);
            if (found != byName.cend()) {
                Param &param = params[found.value()];
                if (value.isEmpty()) {
                    // The entry is only marked dead, because erasing it would shift the indexes
                    // stored in byName. If the name turns up again it gets a new entry at the end.
                    param.alive = false;
                    byName.erase(found);
                } else {
                    param.name = name;
                    param.value = value;
                }
            } else if (!value.isEmpty()) {
                byName.insert(key, params.size());
                params.push_back({name, value, true});
            }
        }
        i = j + 1;
    }
    QStringList lines;
    lines.reserve(qsizetype(byName.size()));
    for (const Param &param : params)
        if (param.alive)
            lines.append(param.name + u'=' + param.value);
    item->m_params = std::move(lines);
}

namespace {

// Setting bit 0x20 turns the capitals into small letters, so "<BR/>" matches as well. "<br />"
// with a blank is 6 bytes long and is read as an ordinary element.
bool isLineBreakTag(const char *t, int n)
{
    return n == 5 && t[0] == '<' && (t[1] | 0x20) == 'b' && (t[2] | 0x20) == 'r' && t[3] == '/' && t[4] == '>';
}

} // namespace

void TXMLParser::parse(TXMLTokenizer &tokenizer)
{
    bool allow = true;
    if (BeforeLoad)
        BeforeLoad(this, allow);
    if (!allow)
        return;

    // Loading fires no item notifications.
    auto handler = std::move(XMLItemChanged);
    XMLItemChanged = nullptr;
    // Puts the handler back on every way out, including an exception from the tokenizer. OnLoaded
    // still runs before that, so edits made there are not reported, and a handler assigned during
    // loading is replaced.
    struct Restore {
        TXMLParser *p;
        std::function<void(TXMLParser *, TXMLItem *)> &h;
        ~Restore() { p->XMLItemChanged = std::move(h); }
    } restore{this, handler};

    // From here on the old content is gone, even if parsing fails later. It also discards the
    // half-built tree of a first pass when LoadFromStream tries again.
    m_root->Clear();
    TXMLItem *current = m_root;
    bool rootClosed = false;   // tokens after the document element are ignored
    bool afterLineBreak = false;
    int depth = 0;

    for (;;) {
        const TXMLTokenizer::TokenKind kind = tokenizer.Next();
        if (kind == TXMLTokenizer::tkEndOfInput)
            break;
        const char *t = tokenizer.tokenData();
        const int n = tokenizer.tokenLength();
        switch (kind) {
        case TXMLTokenizer::tkDeclaration: {
            // The capitals serve only for searching. Conversion keeps the length, so positions
            // found in upper are valid in t, from which the address is copied with its case
            // intact.
            const QByteArray upper = QByteArray(t, n).toUpper();
            if (upper.contains("XML-STYLESHEET")) {
                const qsizetype href = upper.indexOf("HREF=\"");
                if (href >= 0) {
                    // Skips the 6 bytes of href=" to reach the address; without a closing quote it
                    // runs to the end of the token.
                    const qsizetype from = href + 6;
                    qsizetype to = upper.indexOf('"', from);
                    if (to < 0)
                        to = n;
                    m_styleSheet = QString::fromLatin1(t + from, int(to - from));
                }
            }
            break;
        }
        case TXMLTokenizer::tkComment:
            afterLineBreak = false;
            break;
        case TXMLTokenizer::tkStartTag:
            if (rootClosed)
                break;
            // While the root has no name, the start tag fills the root itself instead of adding a
            // child, which is how the document element comes to be m_root.
            if (!isBlankText(current->m_name)) {
                // The program's files nest a few levels; a hostile file
                // must not exhaust the stack of the recursive tree code.
                if (++depth > kMaxDepth)
                    throw EXMLParseError(QStringLiteral("Imbrication trop profonde à la ligne %1").arg(tokenizer.line()));
                current = current->New();
            }
            current->m_params.clear();
            readTag(t, n, current);
            afterLineBreak = false;
            break;
        case TXMLTokenizer::tkEmptyTag:
            if (rootClosed)
                break;
            if (isLineBreakTag(t, n) && !isBlankText(current->m_name)) {
                // A line break inside element content: one CR LF each.
                current->m_text += kCrLf;
                afterLineBreak = true;
                break;
            }
            readTag(t, n, current->New());
            afterLineBreak = false;
            break;
        case TXMLTokenizer::tkEndTag:
            if (rootClosed)
                break;
            if (current == m_root) {
                // A stray end tag before any element is ignored; the end of
                // the document element ends the document.
                if (!isBlankText(m_root->m_name))
                    rootClosed = true;
            } else {
                // Steps up by position alone; the name in the end tag is not compared. depth falls
                // together with current, so it remains the number of levels below the root.
                current = current->m_parent;
                --depth;
            }
            afterLineBreak = false;
            break;
        case TXMLTokenizer::tkText: {
            if (rootClosed)
                break;
            const QString text = XMLUnescape(QString::fromLatin1(t, n));
            // After a "<br/>" the line break is already in m_text, so "a<br/>b" gives a, CR LF, b
            // with one break. Without it, two runs separated by a child element are joined by a CR
            // LF of their own.
            if (afterLineBreak)
                current->m_text += text;
            else if (isBlankText(current->m_text))
                current->m_text = text;
            else
                current->m_text += kCrLf + text;
            afterLineBreak = false;
            break;
        }
        case TXMLTokenizer::tkEndOfInput:
            break;
        }
    }

    if (OnLoaded)
        OnLoaded(this);
}

void TXMLParser::LoadFromStream(QIODevice &stream)
{
    // A device that cannot go back is read whole first, so a document with
    // lines longer than the tokenizer's buffer gets its second pass too.
    if (stream.isSequential()) {
        QBuffer whole;
        whole.setData(stream.readAll());
        whole.open(QIODevice::ReadOnly);
        // The buffer is not sequential, so this recursion goes one level deep.
        LoadFromStream(whole);
        return;
    }
    const qint64 start = stream.pos();
    try {
        TXMLTokenizer tokenizer(&stream);
        parse(tokenizer);
    } catch (const EXMLParseError &) {
        // The failed tokenizer has already moved the stream in its destructor, so the position is
        // set from the saved start. If that fails, the first error goes on to the caller. An error
        // not caused by line length, such as too deep nesting, is thrown again by the second pass.
        if (!stream.seek(start))
            throw;
        TXMLLargeTokenizer tokenizer(&stream);
        parse(tokenizer);
    }
}

void TXMLParser::LoadFromFile(const QString &fileName)
{
    LoadFromFile(fileName, platform::DataFileRead);
}

void TXMLParser::LoadFromFile(const QString &fileName, const platform::TReadKind &kind)
{
    QBuffer file;
    // The file's bytes are fetched in full before LoadFromStream clears the present tree.
    file.setData(LoadBytesFromFile(fileName, kind));
    file.open(QIODevice::ReadOnly);
    LoadFromStream(file);
}

QByteArray TXMLParser::saveToBytes(bool isStyleSheet)
{
    QString out;
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
    const QString sheet = m_styleSheet.trimmed();
    // A file that is itself a style sheet gets no reference to one, even if m_styleSheet is set.
    if (!isStyleSheet && !sheet.isEmpty()) {
        out += QLatin1String("<?xml-stylesheet type=\"text/xsl\" href=\"");
        out += m_styleSheet;
        out += QLatin1String("\"?>\r\n");
    }
    m_root->appendAsText(out, 0);
    // Must agree with the encoding declared in the first line and with the fromLatin1 calls in
    // readTag and parse; changing one means changing them all.
    return out.toLatin1();
}

bool TXMLParser::writeDocument(QIODevice &stream, bool isStyleSheet)
{
    bool allow = true;
    if (BeforeSave)
        BeforeSave(this, allow);
    if (!allow)
        return false;
    const QByteArray bytes = saveToBytes(isStyleSheet);
    // A partial write counts as a failure too, so true means the device took every byte.
    if (stream.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Stream write error: %1").arg(stream.errorString()));
    return true;
}

void TXMLParser::SaveToStream(QIODevice &stream, bool isStyleSheet)
{
    // OnSaved is called only when the document was really written: a refusal returns false and a
    // write error leaves by exception.
    if (writeDocument(stream, isStyleSheet) && OnSaved)
        OnSaved(this);
}

void TXMLParser::SaveToFile(const QString &fileName)
{
    // Asks BeforeSave here rather than through writeDocument, as the bytes go to SaveBytesToFile
    // and not to a device. The handler is thus asked once per save, before the document is built.
    bool allow = true;
    if (BeforeSave)
        BeforeSave(this, allow);
    if (!allow)
        return; // refused: the old file stays as it was
    // The extension decides, in either case: "layout.xsl" is saved as a style sheet, "layout.xml"
    // is not.
    const bool isStyleSheet = QFileInfo(fileName).suffix().toUpper() == QLatin1String("XSL");
    SaveBytesToFile(fileName, saveToBytes(isStyleSheet));
    if (OnSaved)
        OnSaved(this);
}

} // namespace velmora::core
