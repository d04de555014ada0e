#pragma once

// What the serial and TCP/IP terminals send, show and log, without the ports:
// the line-end choices, the socket error texts, peer addresses as IPv4 text,
// received bytes turned into plain text, a bounded terminal text and the
// serial terminal's session log.
//
// Received bytes are decoded as ISO-8859-1 (one character per byte, the same
// single-byte codec as the ASCII chart), so any byte sequence gives text and
// nothing is ever interpreted as markup. The shown text and the session log
// are bounded: a flood or a line of megabytes costs at most their caps.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::codetools {

// The captions of the line-end box, by index.
QStringList LineEndCaptions();
// The bytes appended for the line-end box's index: 1 CR LF, 2 CR, 3 LF,
// anything else (0 "none", -1 no selection) nothing.
QByteArray LineEndBytes(int index);

// The operation a socket error happened in; it picks the error text's word.
enum class TSocketErrorKind { Send, Receive, Connect, Disconnect, Accept, General };

// "Writing ", "Reading ", "Connecting ", "Disconnecting ", "Accepting ", "Unknown ".
QString SocketErrorKindWord(TSocketErrorKind kind);
// The message of a socket error code; "Unknown socket error." for a code not listed.
QString SocketErrorMessage(int code);
// The kind word, "n", the degree sign, the code, " : " and the message.
QString SocketErrorText(TSocketErrorKind kind, int code);

// An address as IPv4 text when it is an IPv4 address mapped into IPv6
// ("::ffff:a.b.c.d" gives "a.b.c.d"); other addresses unchanged.
QString PeerAddressText(const QString &address);

// Received bytes as plain text: ISO-8859-1; CR LF, CR and LF each end a line
// ("\n"); every other control character but tab shown as a middle dot, so
// binary input stays visible and harmless. `afterCR` carries a CR that ended
// the previous piece, so a CR LF split between two reads ends one line.
QString TerminalDisplayText(const QByteArray &bytes, bool *afterCR = nullptr);

// The text a terminal pane shows, at most `cap` characters: when an append
// passes the cap, the oldest text is dropped, up to a line start when one
// lies in the part to drop, and `trimmed()` tells how many characters went.
// A line longer than `maxLine` characters is broken ("\n") so that no single
// line of megabytes has to be laid out.
class TBoundedText
{
public:
    explicit TBoundedText(int cap = 1 << 20, int maxLine = 4096) : m_cap(cap), m_maxLine(maxLine) {}
    // Appends to the last line; returns what was appended (with line breaks
    // added where a line got too long).
    QString append(const QString &text);
    // Starts a new line with `line` (the first line when empty); returns what
    // was appended.
    QString addLine(const QString &line);
    void clear() { m_text.clear(); }
    const QString &text() const { return m_text; }
    // Characters dropped by the last append (0 when nothing went).
    int trimmed() const { return m_trimmed; }
    int cap() const { return m_cap; }

private:
    void bound();
    QString m_text;
    int m_cap;
    int m_maxLine;
    int m_lineLength = 0; // characters of the last line
    int m_trimmed = 0;
};

// The serial terminal's session log: lines of text, loaded from and written to
// the log file as ISO-8859-1 lines ending in CR LF. Received pieces are logged
// while the log holds less than `cap` characters; past it one line
// LogFullLine() is added and further pieces are left out, so a flood cannot
// exhaust memory; control lines ("> Connection", ...) are always added.
class TSessionLog
{
public:
    explicit TSessionLog(qsizetype cap = 8 << 20) : m_cap(cap) {}
    static QString LogFullLine();

    // Replaces the lines with those of the file; a missing or unreadable file
    // leaves the log empty and returns false.
    bool load(const QString &fileName);
    void clear();
    void addLine(const QString &line);
    void addReceived(const QString &piece);
    const QStringList &lines() const { return m_lines; }
    QByteArray bytes() const;
    // Replaces the file with the log; "" or "<file>: <reason>".
    QString write(const QString &fileName) const;

private:
    QStringList m_lines;
    qsizetype m_size = 0;
    qsizetype m_cap;
    bool m_full = false;
};

} // namespace velmora::codetools
