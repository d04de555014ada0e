/*
 * Turns terminal choices, socket errors and received bytes into the bytes and text that are sent,
 * shown and logged. The free functions keep no state between calls; a CR split across two reads is
 * carried by the caller's flag. TBoundedText and TSessionLog each track a running length, so a
 * limit can be applied without walking the stored text again. When its limit is passed, the
 * bounded text drops its oldest part, while the session log keeps what it has and refuses new
 * pieces until it is cleared.
 */
#include "codetools/TerminalUtils.h"

#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"

#include <QFile>

namespace velmora::codetools {

// The position of a caption is the index LineEndBytes() switches on, so both must change together.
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

QString SocketErrorKindWord(TSocketErrorKind kind)
{
    switch (kind) {
    case TSocketErrorKind::Send: return QStringLiteral("Writing ");
    case TSocketErrorKind::Receive: return QStringLiteral("Reading ");
    case TSocketErrorKind::Connect: return QStringLiteral("Connecting ");
    case TSocketErrorKind::Disconnect: return QStringLiteral("Disconnecting ");
    case TSocketErrorKind::Accept: return QStringLiteral("Accepting ");
    // Leaves the switch for the common fallback below; with no default label, a compiler can still
    // warn about a kind that was added but not handled.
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
    // Codes follow Winsock numbering, so an errno value such as 111 is not found and gets the
    // fallback text.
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
    for (const Entry &e : table)
        if (e.code == code)
            return QString::fromUtf8(e.message);
    return QStringLiteral("Unknown socket error.");
}

QString SocketErrorText(TSocketErrorKind kind, int code)
{
    // Connect with 10061 gives "Connecting n°10061 : Connection refused."
    return SocketErrorKindWord(kind) + QStringLiteral("n\u00B0") + QString::number(code) + QStringLiteral(" : ") +
           SocketErrorMessage(code);
}

QString PeerAddressText(const QString &address)
{
    static const QString mapped = QStringLiteral("::ffff:");
    // The dot tells a dotted IPv4 tail from hexadecimal groups, which stay whole with their
    // prefix.
    if (address.startsWith(mapped, Qt::CaseInsensitive) && address.indexOf(QLatin1Char('.')) > 0)
        return address.mid(mapped.size());
    return address;
}

QString TerminalDisplayText(const QByteArray &bytes, bool *afterCR)
{
    QString out;
    out.reserve(bytes.size());
    // With the flag, "a\r" followed by "\nb" gives "a\n" and then "b"; without it, each call
    // starts as if no CR came before. An empty piece leaves the flag as it was.
    bool cr = afterCR && *afterCR;
    for (const char c : bytes) {
        const uchar b = uchar(c);
        const bool lf = b == '\n';
        // The CR has already produced the line break. Resetting the state here lets the second LF
        // of "\r\n\n" count as a line of its own.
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
    QString added;
    // Leaves room for one added break per full line; qMax keeps a zero line limit from dividing by
    // zero.
    added.reserve(text.size() + text.size() / qMax(1, m_maxLine));
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            m_lineLength = 0;
        } else if (++m_lineLength > m_maxLine) {
            // With a limit of 4, "abcdef" becomes "abcd\nef": e is the fifth character, so the
            // break goes before it and the count restarts at 1. The count lives across calls, so a
            // line arriving in pieces breaks at the same place.
            added += QLatin1Char('\n');
            m_lineLength = 1;
        }
        added += c;
    }
    m_text += added;
    bound();
    return added;
}

QString TBoundedText::addLine(const QString &line)
{
    // An empty text has no line to end, so no break goes before the first one; clear() leaves the
    // count alone, so it restarts here.
    if (m_text.isEmpty()) {
        m_lineLength = 0;
        return append(line);
    }
    return append(QLatin1Char('\n') + line);
}

void TBoundedText::bound()
{
    m_trimmed = 0;
    if (m_text.size() <= m_cap)
        return;
    // With a cap of 100 and 130 characters, cut is 30. A break at 35 is within 10 of it, so 36
    // characters go and the text starts on a whole line; a break at 45 is too far and exactly 30
    // go.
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

bool TSessionLog::load(const QString &fileName)
{
    clear();
    QByteArray bytes;
    // A non-empty result is the error text; the log was cleared before, so it stays empty.
    if (!platform::readRegularFile(fileName, platform::TReadKind{"session log", 64 * platform::MiB}, bytes).isEmpty())
        return false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        // Drops just the one CR before the line's end. A last line without LF is kept, and a final
        // LF adds no empty line.
        qsizetype stop = end;
        if (stop > start && bytes.at(stop - 1) == '\r')
            --stop;
        addLine(QString::fromLatin1(bytes.constData() + start, stop - start));
        start = end + 1;
    }
    return true;
}

void TSessionLog::clear()
{
    m_lines.clear();
    m_size = 0;
    m_full = false;
}

void TSessionLog::addLine(const QString &line)
{
    m_lines.append(line);
    // The 2 stands for the CR LF that bytes() puts after each line.
    m_size += line.size() + 2;
}

void TSessionLog::addReceived(const QString &piece)
{
    // Once the notice is in, even a piece small enough to fit is refused until clear(), so the log
    // has no silent gaps after it.
    if (m_full)
        return;
    if (m_size + piece.size() > m_cap) {
        m_full = true;
        addLine(LogFullLine());
        return;
    }
    addLine(piece);
}

QByteArray TSessionLog::bytes() const
{
    QByteArray out;
    out.reserve(m_size);
    for (const QString &line : m_lines) {
        out += line.toLatin1();
        out += "\r\n";
    }
    return out;
}

QString TSessionLog::write(const QString &fileName) const
{
    return platform::writeFileAtomically(fileName, bytes());
}

} // namespace velmora::codetools
