#include "core/xml/XMLParser.h"

#include "core/base/AtomicSave.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace velmora::core {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxDepth = 1000;

bool isBlankText(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

[[noreturn]] void raiseListIndex(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

inline bool isBlankByte(char c)
{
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

inline char16_t unit(char c)
{
    return char16_t(static_cast<unsigned char>(c));
}

inline char16_t unit(char16_t c)
{
    return c;
}

// A character reference "&#13;" or "&#x0D;" at p[i]: its length, with the
// character in `ch`; 0 when there is none (the text then stays as it is).
template <typename Char>
int characterReference(const Char *p, qsizetype i, qsizetype n, char32_t &ch)
{
    qsizetype k = i + 2;
    if (k >= n || unit(p[i + 1]) != u'#')
        return 0;
    const bool hex = unit(p[k]) == u'x' || unit(p[k]) == u'X';
    if (hex)
        ++k;
    const qsizetype digitsStart = k;
    char32_t value = 0;
    for (; k < n && k - digitsStart < 7; ++k) {
        const char16_t c = unit(p[k]);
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
    if (k == digitsStart || k >= n || unit(p[k]) != u';')
        return 0;
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    ch = value;
    return int(k + 1 - i);
}

// The index of the first '&' or '<' in p[i, n), eight bytes at a time; n
// when there is none.
inline qsizetype nextEscape(const char *p, qsizetype i, qsizetype n)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t highs = 0x8080808080808080ull;
    auto hasByte = [](std::uint64_t w, unsigned char b) {
        const std::uint64_t x = w ^ (ones * b);
        return ((x - ones) & ~x & highs) != 0;
    };
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (hasByte(w, '&') || hasByte(w, '<'))
            break;
    }
    for (; i < n; ++i)
        if (p[i] == '&' || p[i] == '<')
            return i;
    return n;
}

inline qsizetype nextEscape(const char16_t *p, qsizetype i, qsizetype n)
{
    for (; i < n; ++i)
        if (p[i] == u'&' || p[i] == u'<')
            return i;
    return n;
}

inline bool hasEscape(const char *p, qsizetype n)
{
    return nextEscape(p, 0, n) < n;
}

// ISO-8859-1 bytes to UTF-16 units.
inline void widen(const char *p, qsizetype n, char16_t *out)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n; ++i)
        out[i] = unit(p[i]);
}

inline void widen(const char16_t *p, qsizetype n, char16_t *out)
{
    std::copy(p, p + n, out);
}

// Whether p[i, n) starts with text.
template <typename Char>
bool startsWith(const Char *p, qsizetype i, qsizetype n, const char *text, int length)
{
    if (i + length > n)
        return false;
    for (int k = 0; k < length; ++k)
        if (unit(p[i + k]) != char16_t(text[k]))
            return false;
    return true;
}

// Writes the unescaped text of p[0, n) (bytes taken as ISO-8859-1, or
// UTF-16 units) to out, which has room for n units: no escape is shorter
// than what it stands for. Returns the number of units written.
//
// One pass from left to right gives the same result as replacing "<br/>",
// "&lt;", "&gt;", "&quot;" and "&amp;" in turn, since no replacement can form
// a new match. Character references ("&#10;") are read too: attribute values
// carry their line breaks that way.
template <typename Char>
qsizetype unescapeInto(const Char *p, qsizetype n, char16_t *out)
{
    char16_t *o = out;
    qsizetype i = 0;
    while (i < n) {
        const qsizetype run = nextEscape(p, i, n);
        widen(p + i, run - i, o);
        o += run - i;
        i = run;
        if (i == n)
            break;
        // An escape or a character reference; anything else stays as it is.
        char32_t ch = 0;
        int length = 0;
        if (unit(p[i]) == u'<') {
            if (startsWith(p, i, n, "<br/>", 5)) {
                *o++ = u'\r';
                ch = u'\n';
                length = 5;
            }
        } else if (i + 1 < n) {
            switch (unit(p[i + 1])) {
            case u'l': length = startsWith(p, i, n, "&lt;", 4) ? 4 : 0; ch = u'<'; break;
            case u'g': length = startsWith(p, i, n, "&gt;", 4) ? 4 : 0; ch = u'>'; break;
            case u'q': length = startsWith(p, i, n, "&quot;", 6) ? 6 : 0; ch = u'"'; break;
            case u'a': length = startsWith(p, i, n, "&amp;", 5) ? 5 : 0; ch = u'&'; break;
            case u'#': length = characterReference(p, i, n, ch); break;
            default: break;
            }
        }
        if (length == 0) {
            *o++ = unit(p[i]);
            ++i;
        } else if (ch > 0xFFFF) {
            *o++ = QChar::highSurrogate(ch);
            *o++ = QChar::lowSurrogate(ch);
            i += length;
        } else {
            *o++ = char16_t(ch);
            i += length;
        }
    }
    return o - out;
}

// The unescaped text of bytes taken as ISO-8859-1.
QString unescapeLatin1(const char *p, qsizetype n)
{
    QString out(n, Qt::Uninitialized);
    out.resize(unescapeInto(p, n, reinterpret_cast<char16_t *>(out.data())));
    return out;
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
    const char16_t *p = reinterpret_cast<const char16_t *>(value.constData());
    const qsizetype n = value.size();
    qsizetype i = 0;
    for (; i < n; ++i)
        if (p[i] == u'&' || p[i] == u'<')
            break;
    if (i == n)
        return value;
    QString out(n, Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    std::copy(p, p + i, d);
    out.resize(i + unescapeInto(p + i, n - i, d + i));
    return out;
}

// ---------------------------------------------------------------------------
// TXMLItem

TXMLItem::TXMLItem(TXMLParser *document) : m_document(document) {}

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
        item->m_parent = nullptr;
        delete item;
    }
}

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

QString TXMLItem::paramValue(const QString &name) const
{
    const int i = indexOfParam(name);
    if (i < 0)
        return QString();
    const QString &line = m_params.at(i);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QString() : line.mid(eq + 1);
}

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
        setDocumentRecursive(parent->m_document);
    }
}

void TXMLItem::Clear()
{
    m_notify = false;
    std::vector<TXMLItem *> items;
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
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + newIndex, item);
}

int TXMLItem::IndexOf(const TXMLItem *item) const
{
    auto it = std::find(m_items.begin(), m_items.end(), item);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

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
        out += QStringView(line).left(eq);
        out += QLatin1String("=\"");
        out += XMLEscapeAttribute(line.mid(eq + 1));
        out += u'"';
    }
    const bool hasText = !isBlankText(item->Text());
    const int count = item->Count();
    if (!hasText && count == 0) {
        out += QLatin1String("/>");
        if (crlf)
            out += kCrLf;
        return;
    }
    out += u'>';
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
        if (m_buffer.empty())
            m_buffer.resize(1);
        m_end = all.size();
        m_lineEnd = m_end;
        m_pos = 0;
        m_streamEnded = true;
        return;
    }
    const qint64 remaining = m_stream->size() - m_stream->pos();
    m_buffer.assign(size_t(std::max<qint64>(remaining, 1)), '\0');
}

void TXMLTokenizer::raise(const QString &message) const
{
    throw EXMLParseError(QStringLiteral("%1 à la ligne %2").arg(message).arg(m_line));
}

void TXMLTokenizer::raiseCutTag() const
{
    // The tag read so far, up to its first blank: "<TARGET", "<?pi".
    const QByteArray &tag = m_spanned;
    QString what;
    if (tag.startsWith("<!--")) {
        what = QStringLiteral("a comment");
    } else {
        qsizetype end = 0;
        while (end < tag.size() && end < 40 && !isBlankByte(tag.at(end)))
            ++end;
        what = QStringLiteral("the tag ") + QString::fromLatin1(tag.constData(), end);
    }
    throw EXMLParseError(QStringLiteral("the file ends inside %1 opened at line %2").arg(what).arg(m_tokenLine));
}

bool TXMLTokenizer::refill()
{
    char *buf = m_buffer.data();
    const qint64 size = qint64(m_buffer.size());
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
        m_lineEnd = (last - buf) + 1;
    } else {
        m_lineEnd = m_end;
    }
    return m_lineEnd > m_pos;
}

TXMLTokenizer::TokenKind TXMLTokenizer::Next()
{
    m_tokenData = nullptr;
    m_tokenLength = 0;
    if (!m_spanned.isEmpty())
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
    m_tokenLine = m_line;

    if (buf[m_pos] != '<') {
        const char *start = buf + m_pos;
        const char *lt = static_cast<const char *>(std::memchr(start, '<', size_t(m_lineEnd - m_pos)));
        const char *stop = lt ? lt : buf + m_lineEnd;
        m_pos = stop - buf;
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
        m_spanned.append(buf + start, m_lineEnd - start);
        m_pos = m_lineEnd;
        if (!refill())
            raiseCutTag();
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

namespace {

// Attribute names are matched ignoring case as QString::toCaseFolded() does;
// each ISO-8859-1 character folds to one UTF-16 unit, so a name folds byte by
// byte through this table.
struct FoldTable {
    char16_t units[256];
    FoldTable()
    {
        for (int c = 0; c < 256; ++c) {
            const QString folded = QString(QChar(char16_t(c))).toCaseFolded();
            units[c] = folded.size() == 1 ? folded.at(0).unicode() : char16_t(c);
        }
    }
};

const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}


// The tables below hash with Qt's seeded hash, so that no file can choose
// names that all fall on one slot.
inline std::uint32_t fold32(std::size_t h)
{
    return std::uint32_t(std::uint64_t(h) ^ (std::uint64_t(h) >> 32));
}

// Entries found by a 32-bit hash through open addressing, for the tables
// of one load below; it stops taking entries at a number of them.
template <typename Entry, std::uint32_t MaxEntries>
class THashedEntries
{
public:
    // The entry with that hash that same() accepts; nullptr when there is
    // none, and add() may then take one.
    template <typename Same>
    const Entry *find(std::uint32_t hash, Same same)
    {
        if (m_slots.empty())
            m_slots.assign(1024, 0);
        const std::size_t mask = m_slots.size() - 1;
        std::size_t pos = hash & mask;
        for (;; pos = (pos + 1) & mask) {
            const std::uint64_t slot = m_slots[pos];
            if (slot == 0)
                break;
            if (std::uint32_t(slot >> 32) != hash)
                continue;
            const Entry &entry = m_entries[std::size_t(std::uint32_t(slot) - 1)];
            if (same(entry))
                return &entry;
        }
        m_free = pos;
        m_freeHash = hash;
        return nullptr;
    }

    // Adds an entry with the hash of the find() that has just found none.
    void add(Entry entry)
    {
        if (m_entries.size() >= MaxEntries)
            return;
        m_entries.push_back(std::move(entry));
        m_slots[m_free] = (std::uint64_t(m_freeHash) << 32) | std::uint64_t(m_entries.size());
        if (m_entries.size() * 2 > m_slots.size())
            grow();
    }

private:
    void grow()
    {
        std::vector<std::uint64_t> grown(m_slots.size() * 2, 0);
        const std::size_t mask = grown.size() - 1;
        for (const std::uint64_t slot : m_slots) {
            if (slot == 0)
                continue;
            std::size_t pos = std::uint32_t(slot >> 32) & mask;
            while (grown[pos] != 0)
                pos = (pos + 1) & mask;
            grown[pos] = slot;
        }
        m_slots.swap(grown);
    }

    std::vector<Entry> m_entries;
    std::vector<std::uint64_t> m_slots; // hash << 32 | entry index + 1; 0 is free
    std::size_t m_free = 0;
    std::uint32_t m_freeHash = 0;
};

// The bytes compared; an empty range (its pointer may be null) is equal.
bool sameBytes(const char *a, const char *b, int length)
{
    return length <= 0 || std::memcmp(a, b, size_t(length)) == 0;
}

// Strings already made during one load, by the bytes they were read from,
// so that a repeated element name, short text or attribute line is one
// shared QString. Short texts only, up to a number of entries; anything else
// is made afresh.
class TStringTable
{
public:
    static constexpr int kMaxLength = 64;

    // The unescaped text of head + "=" + tail (of just head when tail is
    // null), ISO-8859-1 bytes; head holds no '&' or '<' when there is a tail.
    QString get(const char *head, int headLength, const char *tail = nullptr, int tailLength = 0)
    {
        const int length = headLength + (tail ? 1 + tailLength : 0);
        std::size_t h = qHash(QByteArrayView(head, headLength), QHashSeed::globalSeed());
        if (tail)
            h = qHash(QByteArrayView(tail, tailLength), h);
        const Entry *found = m_index.find(fold32(h), [&](const Entry &e) {
            const char *key = m_keys.data() + e.key;
            return e.length == length && sameBytes(key, head, headLength)
                && (!tail || (key[headLength] == '=' && sameBytes(key + headLength + 1, tail, tailLength)));
        });
        if (found)
            return found->text;
        QString s(length, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(s.data());
        qsizetype made = unescapeInto(head, headLength, d);
        if (tail) {
            d[made++] = u'=';
            made += unescapeInto(tail, tailLength, d + made);
        }
        s.resize(made);
        const std::size_t key = m_keys.size();
        m_keys.insert(m_keys.end(), head, head + headLength);
        if (tail) {
            m_keys.push_back('=');
            m_keys.insert(m_keys.end(), tail, tail + tailLength);
        }
        m_index.add({s, key, length});
        return s;
    }

private:
    struct Entry {
        QString text;
        std::size_t key; // its ISO-8859-1 bytes in m_keys
        int length;
    };

    THashedEntries<Entry, (1u << 15)> m_index;
    std::vector<char> m_keys;
};

// Attribute lists already made during one load: an element whose lines are
// the very strings of an earlier list (shared through TStringTable) shares
// that list. Short lists only, up to a number of entries.
class TListTable
{
public:
    static constexpr std::size_t kMaxLines = 16;

    // The list of lines; lines is left empty.
    QStringList get(std::vector<QString> &lines)
    {
        if (lines.empty() || lines.size() > kMaxLines)
            return take(lines);
        std::size_t h = QHashSeed::globalSeed();
        for (const QString &line : lines)
            h = qHash(reinterpret_cast<quintptr>(line.constData()), h);
        // The same string objects, not just equal texts: a list kept here
        // keeps its strings alive, so their addresses stay theirs.
        const QStringList *found = m_index.find(fold32(h), [&](const QStringList &list) {
            if (list.size() != qsizetype(lines.size()))
                return false;
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (list.at(qsizetype(i)).constData() != lines[i].constData())
                    return false;
            return true;
        });
        if (found) {
            lines.clear();
            return *found;
        }
        QStringList list = take(lines);
        m_index.add(list);
        return list;
    }

private:
    static QStringList take(std::vector<QString> &lines)
    {
        QStringList list;
        list.reserve(qsizetype(lines.size()));
        for (QString &line : lines)
            list.append(std::move(line));
        lines.clear();
        return list;
    }

    THashedEntries<QStringList, (1u << 14)> m_index;
};

} // namespace

struct TXMLParser::LoadState {
    // One attribute of the tag being read: name and value as byte ranges of
    // the tag, the value still escaped and without its quotes.
    struct Attribute {
        int nameStart;
        int nameLength;
        int valueStart;
        int valueLength; // 0: no value
        std::uint32_t hash; // of the folded name
        bool alive;
    };
    std::vector<Attribute> attributes;
    std::vector<char16_t> folded; // the name being hashed
    std::vector<int> byName; // open addressing over the folded names
    std::vector<QString> lines;
    TStringTable strings;
    TListTable lists;

    // Names are taken as they are written, texts and values unescaped.
    QString name(const char *p, int n)
    {
        if (n <= TStringTable::kMaxLength && !hasEscape(p, n))
            return strings.get(p, n);
        return QString::fromLatin1(p, n);
    }

    QString text(const char *p, int n)
    {
        if (n <= TStringTable::kMaxLength && !hasEscape(p, n))
            return strings.get(p, n);
        return unescapeLatin1(p, n);
    }

    QString line(const char *t, const Attribute &a)
    {
        const char *name = t + a.nameStart;
        const char *value = t + a.valueStart;
        if (a.nameLength + 1 + a.valueLength <= TStringTable::kMaxLength && !hasEscape(t + a.nameStart, a.valueStart + a.valueLength - a.nameStart))
            return strings.get(name, a.nameLength, value, a.valueLength);
        QString s(a.nameLength + 1 + a.valueLength, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(s.data());
        widen(name, a.nameLength, d);
        d[a.nameLength] = u'=';
        s.resize(a.nameLength + 1 + unescapeInto(value, a.valueLength, d + a.nameLength + 1));
        return s;
    }
};

// Name and attributes of a start or empty-element tag.
void TXMLParser::readTag(const char *t, int n, TXMLItem *item, LoadState &state)
{
    using Attribute = LoadState::Attribute;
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
        const char *slash = static_cast<const char *>(std::memchr(t + 1, '/', size_t(std::max(n - 1, 0))));
        if (slash) {
            nameEnd = int(slash - t);
        } else {
            const char *gt = static_cast<const char *>(std::memchr(t + 1, '>', size_t(std::max(n - 1, 0))));
            nameEnd = gt ? int(gt - t) : n;
        }
    }
    item->m_name = state.name(t + 1, std::max(nameEnd - 1, 0));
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
    const char16_t *fold = foldTable().units;
    std::vector<Attribute> &found = state.attributes;
    found.clear();
    int i = nameEnd + 1;
    while (i < attrEnd) {
        int j = i;
        for (; j < attrEnd; ++j) {
            const char c = t[j];
            if (c == '"') {
                // Blanks inside double quotes belong to the value.
                const char *close = static_cast<const char *>(std::memchr(t + j + 1, '"', size_t(attrEnd - j - 1)));
                if (!close) {
                    j = attrEnd;
                    break;
                }
                j = int(close - t);
            } else if (isBlankByte(c)) {
                break;
            }
        }
        if (j > i) {
            const int len = j - i;
            const char *eq = static_cast<const char *>(std::memchr(t + i, '=', size_t(len)));
            Attribute a{i, len, j, 0, 0, true};
            if (eq) {
                a.nameLength = int(eq - (t + i));
                int v = int(eq - t) + 1;
                int vlen = j - v;
                if (vlen > 2) {
                    if (t[v] == '"') {
                        ++v;
                        --vlen;
                    }
                    if (vlen > 0 && t[v + vlen - 1] == '"')
                        --vlen;
                }
                a.valueStart = v;
                a.valueLength = vlen;
            }
            std::vector<char16_t> &folded = state.folded;
            folded.resize(size_t(a.nameLength));
            for (int k = 0; k < a.nameLength; ++k)
                folded[size_t(k)] = fold[static_cast<unsigned char>(t[a.nameStart + k])];
            a.hash = fold32(qHash(QStringView(folded.data(), a.nameLength), QHashSeed::globalSeed()));
            found.push_back(a);
        }
        i = j + 1;
    }

    // A repeated attribute keeps its first place and takes the later value;
    // an empty value removes it. Names are matched ignoring case through a
    // table, so a tag with many attributes reads in one pass.
    auto sameName = [&](const Attribute &a, const Attribute &b) {
        if (a.hash != b.hash || a.nameLength != b.nameLength)
            return false;
        for (int k = 0; k < a.nameLength; ++k)
            if (fold[static_cast<unsigned char>(t[a.nameStart + k])] !=
                fold[static_cast<unsigned char>(t[b.nameStart + k])])
                return false;
        return true;
    };
    const std::size_t count = found.size();
    std::size_t alive = count;
    if (count > 1) {
        std::size_t size = 4;
        while (size < count * 2)
            size *= 2;
        std::vector<int> &table = state.byName;
        if (table.size() < size)
            table.resize(size);
        std::fill(table.begin(), table.begin() + std::ptrdiff_t(size), -1);
        const std::size_t mask = size - 1;
        std::size_t kept = 0; // attributes [0, kept) are the table's entries
        for (std::size_t k = 0; k < count; ++k) {
            const Attribute a = found[k];
            std::size_t pos = a.hash & mask;
            while (table[pos] >= 0 && !sameName(found[std::size_t(table[pos])], a))
                pos = (pos + 1) & mask;
            if (table[pos] >= 0 && found[std::size_t(table[pos])].alive) {
                Attribute &first = found[std::size_t(table[pos])];
                if (a.valueLength == 0) {
                    first.alive = false;
                } else {
                    first.nameStart = a.nameStart;
                    first.valueStart = a.valueStart;
                    first.valueLength = a.valueLength;
                }
            } else if (a.valueLength > 0) {
                found[kept] = a;
                table[pos] = int(kept);
                ++kept;
            }
        }
        found.resize(kept);
        alive = 0;
        for (const Attribute &a : found)
            alive += a.alive ? 1 : 0;
    } else if (count == 1 && found[0].valueLength == 0) {
        alive = 0;
    }
    std::vector<QString> &lines = state.lines;
    lines.reserve(alive);
    for (const Attribute &a : found)
        if (a.alive && a.valueLength > 0)
            lines.push_back(state.line(t, a));
    item->m_params = state.lists.get(lines);
}

namespace {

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
    struct Restore {
        TXMLParser *p;
        std::function<void(TXMLParser *, TXMLItem *)> &h;
        ~Restore() { p->XMLItemChanged = std::move(h); }
    } restore{this, handler};

    m_root->Clear();
    LoadState state;
    TXMLItem *current = m_root;
    bool rootOpen = false;     // the document element's start tag was read
    bool rootClosed = false;   // tokens after the document element are ignored
    bool afterLineBreak = false;
    int depth = 0;
    // The line of each open element's start tag, the document element first:
    // a file cut short is told by the element it ends in.
    std::vector<int> openedAt;

    for (;;) {
        const TXMLTokenizer::TokenKind kind = tokenizer.Next();
        if (kind == TXMLTokenizer::tkEndOfInput)
            break;
        const char *t = tokenizer.tokenData();
        const int n = tokenizer.tokenLength();
        switch (kind) {
        case TXMLTokenizer::tkDeclaration: {
            const QByteArray upper = QByteArray(t, n).toUpper();
            if (upper.contains("XML-STYLESHEET")) {
                const qsizetype href = upper.indexOf("HREF=\"");
                if (href >= 0) {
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
            if (!isBlankText(current->m_name)) {
                // The program's files nest a few levels; a hostile file
                // must not exhaust the stack of the recursive tree code.
                if (++depth > kMaxDepth)
                    throw EXMLParseError(QStringLiteral("Elements nested too deeply at line %1").arg(tokenizer.line()));
                current = current->New();
            }
            rootOpen = true;
            openedAt.push_back(tokenizer.tokenLine());
            current->m_params.clear();
            readTag(t, n, current, state);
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
            readTag(t, n, current->New(), state);
            afterLineBreak = false;
            break;
        case TXMLTokenizer::tkEndTag:
            if (rootClosed)
                break;
            if (current == m_root) {
                // A stray end tag before any element is ignored; the end of
                // the document element ends the document.
                if (rootOpen)
                    rootClosed = true;
            } else {
                current = current->m_parent;
                --depth;
            }
            if (!openedAt.empty())
                openedAt.pop_back();
            afterLineBreak = false;
            break;
        case TXMLTokenizer::tkText: {
            if (rootClosed)
                break;
            if (!rootOpen)
                throw EXMLParseError(QStringLiteral("text outside any element at line %1").arg(tokenizer.tokenLine()));
            const QString text = state.text(t, n);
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
    if (rootOpen && !rootClosed) {
        const QString name = current->m_name.left(40);
        throw EXMLParseError(QStringLiteral("the file ends inside <%1> opened at line %2").arg(name).arg(openedAt.back()));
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
        LoadFromStream(whole);
        return;
    }
    const qint64 start = stream.pos();
    try {
        TXMLTokenizer tokenizer(&stream);
        parse(tokenizer);
    } catch (const EXMLParseError &) {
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
    file.setData(LoadBytesFromFile(fileName, kind));
    file.open(QIODevice::ReadOnly);
    try {
        LoadFromStream(file);
    } catch (const EXMLParseError &e) {
        // The reason names the file it comes from, as the reader's do.
        throw EXMLParseError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
}

namespace {

// The text in ISO-8859-1; a character the encoding cannot hold is written as
// a decimal character reference ("&#1055;"), a surrogate pair as one
// reference to its character. The reader turns them back.
QByteArray latin1WithReferences(const QString &text)
{
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && p[i] <= 0xFF)
        ++i;
    if (i == n)
        return text.toLatin1();
    QByteArray out = QStringView(p, i).toLatin1();
    out.reserve(n + 64);
    for (; i < n; ++i) {
        char32_t c = p[i];
        if (c <= 0xFF) {
            out += char(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), p[++i]);
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter; // half a pair has no character
        out += "&#";
        out += QByteArray::number(uint(c));
        out += ';';
    }
    return out;
}

} // namespace

QByteArray TXMLParser::saveToBytes(bool isStyleSheet)
{
    QString out;
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n");
    const QString sheet = m_styleSheet.trimmed();
    if (!isStyleSheet && !sheet.isEmpty()) {
        out += QLatin1String("<?xml-stylesheet type=\"text/xsl\" href=\"");
        out += m_styleSheet;
        out += QLatin1String("\"?>\r\n");
    }
    m_root->appendAsText(out, 0);
    return latin1WithReferences(out);
}

bool TXMLParser::writeDocument(QIODevice &stream, bool isStyleSheet)
{
    bool allow = true;
    if (BeforeSave)
        BeforeSave(this, allow);
    if (!allow)
        return false;
    const QByteArray bytes = saveToBytes(isStyleSheet);
    if (stream.write(bytes) != bytes.size())
        throw EFileError(QStringLiteral("Stream write error: %1").arg(stream.errorString()));
    return true;
}

void TXMLParser::SaveToStream(QIODevice &stream, bool isStyleSheet)
{
    if (writeDocument(stream, isStyleSheet) && OnSaved)
        OnSaved(this);
}

void TXMLParser::SaveToFile(const QString &fileName)
{
    bool allow = true;
    if (BeforeSave)
        BeforeSave(this, allow);
    if (!allow)
        return; // refused: the old file stays as it was
    const bool isStyleSheet = QFileInfo(fileName).suffix().toUpper() == QLatin1String("XSL");
    SaveBytesToFile(fileName, saveToBytes(isStyleSheet));
    if (OnSaved)
        OnSaved(this);
}

} // namespace velmora::core
