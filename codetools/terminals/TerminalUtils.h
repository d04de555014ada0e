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
// Text to send with the line end of `index`: every line break of the text
// ("\n", "\r\n" or "\r") becomes that line end, and one ends the text; with
// no line end chosen the text's breaks are sent as LF and nothing is added.
QByteArray SendBytes(const QString &text, int index);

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

// Received bytes as plain text: the bytes that form valid UTF-8 as UTF-8,
// every other byte as ISO-8859-1; CR LF, CR and LF each end a line ("\n");
// every other control character but tab shown as a middle dot, so binary
// input stays visible and harmless. `afterCR` carries a CR that ended the
// previous piece, so a CR LF split between two reads ends one line;
// `pending` the start of a UTF-8 sequence that the piece ended in, so that a
// character split between two reads shows once it is whole.
QString TerminalDisplayText(const QByteArray &bytes, bool *afterCR = nullptr, QByteArray *pending = nullptr);

// The text a terminal pane shows, at most `cap` characters: when an append
// passes the cap, the oldest text is dropped, up to a line start when one
// lies in the part to drop, and `trimmed()` tells how many characters went.
// A line longer than `maxLine` characters is broken ("\n") so that no single
// line of megabytes has to be laid out. Lines added with addLine() are status
// lines and stand on their own: text appended after one starts a new line
// unless the status line ended with a line break itself.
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
    void clear()
    {
        m_text.clear();
        m_lineLength = 0;
        m_afterStatus = false;
    }
    const QString &text() const { return m_text; }
    // Characters dropped by the last append (0 when nothing went).
    int trimmed() const { return m_trimmed; }
    int cap() const { return m_cap; }

private:
    QString add(const QString &text);
    void bound();
    QString m_text;
    int m_cap;
    int m_maxLine;
    int m_lineLength = 0; // characters of the last line
    bool m_afterStatus = false; // the last line is a status line
    int m_trimmed = 0;
};

// The serial terminal's session log of one connection: the bytes its log
// file gets. Status lines ("> Connection", ...) stand on lines of their own
// ending in CR LF; between them the received bytes are kept exactly as they
// came, in order. A session continued on an existing file starts with that
// file's bytes. The log holds at most `cap` bytes: the piece that passes the
// cap is cut there, the line LogFullLine() follows and further bytes are left
// out (isFull(); the window says so), so a flood cannot exhaust memory.
//
// Only regular files are read and written: a log path that is a link or names
// anything else is refused with its reason, and so is a file too large to be
// continued; the log of such a session is not written (writeTo() is empty).
class TSessionLog
{
public:
    explicit TSessionLog(qsizetype cap = 8 << 20) : m_cap(cap) {}
    static QString LogFullLine();

    // Begins a session for `fileName` (none when empty): the log is emptied;
    // when `append` is set and the file exists, its bytes come first.
    // Returns "" or "<file>: <reason>" when the file cannot be used.
    QString start(const QString &fileName, bool append);
    void clear();
    void addLine(const QString &line);
    // Adds received bytes; true when this piece filled the log. The pieces
    // of one reception make one line: a reception after a line, or after
    // endReception, begins a line of its own.
    bool addReceived(const QByteArray &bytes);
    // What arrives next is another reception (the user sent something).
    void endReception() { m_receiving = false; }
    bool isFull() const { return m_full; }
    void setCap(qsizetype cap) { m_cap = cap; }
    const QByteArray &bytes() const { return m_bytes; }
    // The file the session is written to ("" when none or refused).
    const QString &writeTo() const { return m_file; }
    // Replaces the session's file with the log; "" or "<file>: <reason>".
    QString write() const;

    // "" when `fileName` may be read and replaced, else "<file>: <reason>".
    static QString checkLogFile(const QString &fileName);

private:
    QByteArray m_bytes;
    QString m_file;
    qsizetype m_cap;
    bool m_full = false;
    bool m_receiving = false;
};

} // namespace velmora::codetools
