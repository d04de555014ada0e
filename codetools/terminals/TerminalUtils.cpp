/*
 * Prepares what a terminal sends, shows and records, working only on strings and bytes. Outgoing
 * text gets its line ends in SendBytes(). Received bytes can go two ways: TerminalDisplayText()
 * decodes them into text such as a TBoundedText holds, which keeps the newest part, while
 * TSessionLog stores them raw and keeps the oldest part. The decoding state between two reads
 * lives with the caller, in afterCR and pending. A log session runs from start() through addLine()
 * and addReceived() to write(), which replaces the file with everything gathered.
 */
#include "codetools/terminals/TerminalUtils.h"

#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::codetools {

// A caption's position is the index that LineEndBytes() and SendBytes() take, so this order and
// the cases there must change together.
QStringList LineEndCaptions()
{
    return {QStringLiteral("none"), QStringLiteral("CR + LF ($0D + $0A)"), QStringLiteral("CR only ($0D)"),
            QStringLiteral("LF only ($0A)")};
}

QByteArray LineEndBytes(int index)
{
    switch (index) {
    case 1: return QByteArrayLiteral("\r\n");
    case 2: return QByteArrayLiteral("\r");
    case 3: return QByteArrayLiteral("\n");
    default: return {};
    }
}

// With index 2, "a\r\nb" gives a, CR, b, CR: one CR for the break and one for the end of the text.
QByteArray SendBytes(const QString &text, int index)
{
    const QByteArray lineEnd = LineEndBytes(index);
    const QByteArray lineBreak = lineEnd.isEmpty() ? QByteArrayLiteral("\n") : lineEnd;
    const QByteArray bytes = text.toLatin1();
    QByteArray out;
    // The extra eighth is room for breaks that grow from one byte to CR LF; a text with more of
    // them just reallocates.
    out.reserve(bytes.size() + bytes.size() / 8 + lineEnd.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\r' || c == '\n') {
            // Steps over the LF of a CR LF, so that the pair counts as one break.
            if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
                ++i;
            out += lineBreak;
        } else {
            out += c;
        }
    }
    return out + lineEnd;
}

// Each word ends in a blank because SocketErrorText() puts the "n" and the number right behind it.
QString SocketErrorKindWord(TSocketErrorKind kind)
{
    switch (kind) {
    case TSocketErrorKind::Send: return QStringLiteral("Writing ");
    case TSocketErrorKind::Receive: return QStringLiteral("Reading ");
    case TSocketErrorKind::Connect: return QStringLiteral("Connecting ");
    case TSocketErrorKind::Disconnect: return QStringLiteral("Disconnecting ");
    case TSocketErrorKind::Accept: return QStringLiteral("Accepting ");
    case TSocketErrorKind::General: break;
    }
    return QStringLiteral("Unknown ");
}

QString SocketErrorMessage(int code)
{
    struct Entry {
        int code;
        const char *message;
    };
    static const Entry table[] = {
        {10004, "Interrupted function call."},
        {10013, "Permission Refusée."},
        {10014, "Mauvaise adresse."},
        {10022, "Arguments Invalides."},
        {10024, "Trop de fichiers ouverts."},
        {10035, "Resource temporarily unavailable."},
        {10036, "Operation en cours."},
        {10037, "Operation déjà en cours."},
        {10038, "Socket operation on non-socket."},
        {10039, "Destination address required."},
        {10040, "Message trop long."},
        {10041, "Protocol wrong type for socket."},
        {10042, "Bad protocol option."},
        {10043, "Protocol not supported."},
        {10044, "Socket type not supported."},
        {10045, "Operation not supported."},
        {10046, "Protocol family not supported."},
        {10047, "Address family not supported by protocol family."},
        {10048, "Address already in use."},
        {10049, "Cannot assign requested address."},
        {10050, "Network is down."},
        {10051, "Network is unreachable."},
        {10052, "Network dropped connection on reset."},
        {10053, "Software caused connection abort."},
        {10054, "Connection reset by peer."},
        {10055, "No buffer space available."},
        {10056, "Socket is already connected."},
        {10057, "Socket is not connected."},
        {10058, "Cannot send after socket shutdown."},
        {10060, "Connection timed out."},
        {10061, "Connection refused."},
        {10064, "Host is down."},
        {10065, "No route to host."},
        {10067, "Too many processes."},
        {10091, "Network subsystem is unavailable."},
        {10092, "WINSOCK.DLL version out of range."},
        {10093, "Successful WSAStartup not yet performed."},
        {10094, "Graceful shutdown in progress."},
        {11001, "Host not found."},
        {11002, "Non-authoritative host not found."},
        {11003, "This is a non-recoverable error."},
        {11004, "Valid name, no data record of requested type."},
    };
    // The messages hold accented letters as UTF-8, hence fromUtf8(). A code without an entry, such
    // as 10059, gets the general text.
    for (const Entry &e : table)
        if (e.code == code)
            return QString::fromUtf8(e.message);
    return QStringLiteral("Unknown socket error.");
}

QString SocketErrorText(TSocketErrorKind kind, int code)
{
    return SocketErrorKindWord(kind) + QStringLiteral("n\u00B0") + QString::number(code) + QStringLiteral(" : ") +
           SocketErrorMessage(code);
}

QString PeerAddressText(const QString &address)
{
    static const QString mapped = QStringLiteral("::ffff:");
    // The prefix alone is not enough: a mapped address can also be written in hexadecimal groups,
    // without a point, and such a text stays as it is.
    if (address.startsWith(mapped, Qt::CaseInsensitive) && address.indexOf(QLatin1Char('.')) > 0)
        return address.mid(mapped.size());
    return address;
}

namespace {

// The length of the valid UTF-8 sequence at `at` (0 when the bytes there are
// none, -1 when they are the valid start of one that the text cuts off), and
// its code point.
int utf8Sequence(const QByteArray &bytes, qsizetype at, char32_t *code)
{
    const uchar b = uchar(bytes.at(at));
    int length = 0;
    uchar low = 0x80, high = 0xBF; // the second byte's range
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0; // no overlong form
        else if (b == 0xED)
            high = 0x9F; // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F; // up to U+10FFFF
    } else {
        return 0;
    }
    // Keeps the payload bits of the lead byte: 5, 4 or 3 for a length of 2, 3 or 4. For C3 A9, C3
    // & 1F gives 3, and (3 << 6) | 29 gives E9.
    char32_t c = b & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        // The bytes before the cut have passed the range check, so -1 means a start that further
        // bytes can still complete.
        if (at + i >= bytes.size())
            return -1;
        const uchar n = uchar(bytes.at(at + i));
        if (n < (i == 1 ? low : 0x80) || n > (i == 1 ? high : 0xBF))
            return 0;
        c = (c << 6) | (n & 0x3F);
    }
    *code = c;
    return length;
}

} // namespace

QString TerminalDisplayText(const QByteArray &received, bool *afterCR, QByteArray *pending)
{
    QByteArray joined;
    if (pending && !pending->isEmpty()) {
        // The held bytes go in front of the new piece and are cleared at once; if the sequence is
        // still incomplete, the loop stores it again.
        joined = *pending + received;
        pending->clear();
    }
    const QByteArray &bytes = joined.isEmpty() ? received : joined;
    QString out;
    out.reserve(bytes.size());
    bool cr = afterCR && *afterCR;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes.at(i));
        if (b >= 0x80) {
            char32_t code = 0;
            const int length = utf8Sequence(bytes, i, &code);
            // At most three bytes are held back. Without `pending` the cut sequence falls through
            // and its bytes are shown one by one as ISO-8859-1.
            if (length < 0 && pending) {
                *pending = bytes.mid(i);
                break;
            }
            if (length > 0) {
                cr = false;
                // C2 80 to C2 9F are valid UTF-8 but encode control characters, so they get the
                // same dot as the single bytes 80 to 9F below.
                if (code < 0xA0) // a C1 control
                    out += QChar(0x00B7);
                else
                    out += QString::fromUcs4(&code, 1);
                i += length - 1;
                continue;
            }
        }
        const bool lf = b == '\n';
        // The CR has already written the line break. Clearing `cr` here lets a second LF count: CR
        // LF LF gives two breaks.
        if (lf && cr) {
            cr = false;
            continue;
        }
        cr = b == '\r';
        if (cr) {
            out += QLatin1Char('\n');
            continue;
        }
        if ((b < 0x20 && b != '\t' && b != '\n') || b == 0x7F || (b >= 0x80 && b < 0xA0))
            out += QChar(0x00B7);
        else
            out += QChar(b);
    }
    if (afterCR)
        *afterCR = cr;
    return out;
}

// --- TBoundedText ------------------------------------------------------------

QString TBoundedText::append(const QString &text)
{
    // Returning before m_afterStatus is touched keeps the status line closed, so the next text
    // that is not empty still starts a new line.
    if (text.isEmpty())
        return {};
    const bool breakFirst = m_afterStatus && m_lineLength > 0;
    m_afterStatus = false;
    return add(breakFirst ? QLatin1Char('\n') + text : text);
}

// m_lineLength carries over from earlier calls, so a line that arrives in pieces is broken at the
// same place as one that arrives whole. With m_maxLine 4, "abcdef" on an empty line becomes
// "abcd\nef" and leaves a length of 2.
QString TBoundedText::add(const QString &text)
{
    QString added;
    added.reserve(text.size() + text.size() / qMax(1, m_maxLine));
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            m_lineLength = 0;
        } else if (++m_lineLength > m_maxLine) {
            added += QLatin1Char('\n');
            m_lineLength = 1;
        }
        added += c;
    }
    m_text += added;
    bound();
    // This is the text before trimming: a view that mirrors the pane appends it and then removes
    // trimmed() characters from its front.
    return added;
}

QString TBoundedText::addLine(const QString &line)
{
    if (m_text.isEmpty())
        m_lineLength = 0;
    const QString added = add(m_text.isEmpty() ? line : QLatin1Char('\n') + line);
    m_afterStatus = true;
    return added;
}

// With a cap of 100 and 130 characters, cut is 30. A line break at 35 is less than 10 further on,
// so cut becomes 36 and 94 characters stay; a break at 45 would be too far, and the text would
// start in the middle of a line.
void TBoundedText::bound()
{
    m_trimmed = 0;
    if (m_text.size() <= m_cap)
        return;
    qsizetype cut = m_text.size() - m_cap;
    const qsizetype lineStart = m_text.indexOf(QLatin1Char('\n'), cut);
    // Keep whole lines when a line break lies in the oldest tenth of the rest.
    if (lineStart >= 0 && lineStart - cut < m_cap / 10)
        cut = lineStart + 1;
    m_text.remove(0, cut);
    m_trimmed = int(cut);
}

// --- TSessionLog -------------------------------------------------------------

QString TSessionLog::LogFullLine()
{
    return QStringLiteral("> Log full: further received data is not logged");
}

QString TSessionLog::checkLogFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Asked first because exists() and isFile() follow a link and would judge its target. A name
    // that does not exist yet passes both tests.
    if (info.isSymLink())
        return fileName + QStringLiteral(": the log file is a link; a log is written to a regular file only");
    if (info.exists() && !info.isFile())
        return fileName + QStringLiteral(": the log file is not a regular file");
    return {};
}

QString TSessionLog::start(const QString &fileName, bool append)
{
    clear();
    // The name is set again only after every check has passed, so a refused session keeps an empty
    // name and write() does nothing for it.
    m_file.clear();
    if (fileName.isEmpty())
        return {};
    if (QString error = checkLogFile(fileName); !error.isEmpty())
        return error;
    if (append && QFileInfo::exists(fileName)) {
        // Read through the checked reader: a regular file of at most the
        // log's own size, or the reason.
        QByteArray bytes;
        if (const QString error = platform::readRegularFile(fileName, platform::TReadKind{"session log", m_cap}, bytes);
            !error.isEmpty()) {
            clear();
            return error;
        }
        // write() replaces the whole file, so the old content has to be held here to survive a
        // continued session.
        m_bytes = bytes;
    }
    m_file = fileName;
    return {};
}

void TSessionLog::clear()
{
    m_bytes.clear();
    m_full = false;
}

void TSessionLog::addLine(const QString &line)
{
    // Ends the current reception, so that bytes received after this line start on a line of their
    // own. The cap is not checked here: status lines are still recorded when the log is full.
    m_receiving = false;
    if (!m_bytes.isEmpty() && !m_bytes.endsWith('\n') && !m_bytes.endsWith('\r'))
        m_bytes += "\r\n";
    m_bytes += line.toLatin1();
    m_bytes += "\r\n";
}

bool TSessionLog::addReceived(const QByteArray &bytes)
{
    if (m_full)
        return false;
    if (!m_receiving && !m_bytes.isEmpty() && !m_bytes.endsWith('\n') && !m_bytes.endsWith('\r'))
        m_bytes += "\r\n";
    m_receiving = true;
    // Status lines or a smaller cap from setCap() can leave the log larger than m_cap, hence the
    // lower bound of 0. A line end added just above already counts against the room.
    const qsizetype room = qMax<qsizetype>(0, m_cap - m_bytes.size());
    if (bytes.size() <= room) {
        m_bytes += bytes;
        return false;
    }
    // With room for 3 bytes, a piece of 5 keeps its first 3. Only this call returns true; later
    // ones stop at m_full, so the caller is told once.
    m_bytes += bytes.left(room);
    m_full = true;
    addLine(LogFullLine());
    return true;
}

QString TSessionLog::write() const
{
    if (m_file.isEmpty())
        return {};
    // Checked again because the path may have become a link or something else since start().
    if (QString error = checkLogFile(m_file); !error.isEmpty())
        return error;
    return platform::writeFileAtomically(m_file, m_bytes);
}

} // namespace velmora::codetools
