#pragma once

// The TCP/IP terminal: listens on a TCP port and talks to every client that
// connects (server mode), or connects to an address and port (client mode).
// Connection events, received text and socket errors go to the receive pane;
// typed text is sent with a chosen line end (to every client in server mode).
//
// Socket errors are shown as "> Socket Error " and the text of
// SocketErrorText; Qt's error codes map to the system's numeric codes in one
// table (WinsockErrorCode). The kind word comes from what the window was
// doing: a refused connection arrives when the socket is already unconnected,
// so the window's own "connecting" state names it. A normal close by the
// peer gives the disconnection line only. A listen that fails (port in use)
// shows its error line and leaves the window not connected; the port must be
// a number from 1 to 65535, other text is said not to be a port. Every line
// break of the sent text is the chosen line end (SendBytes). Received bytes are plain text, never markup; the
// pane is bounded, and text for a peer that does not read is dropped with a
// line once kMaxPendingBytes wait for it. Reads are bounded by
// kReadBufferBytes and the pane shows them at most every 50 ms, so a flood
// keeps the window turning; a client whose connection ended is counted out
// by the next tick of the 100 ms timer at the latest.
//
// Every command opens a further window (ShowTCPIPTerminal); each is freed
// when closed, its sockets with it.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace velmora::codetools::ui {

class TTerminalPane;

// The system's numeric code of a Qt socket error (0 when it has none).
int WinsockErrorCode(QAbstractSocket::SocketError error);

class TTCPIPTerminalForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxPendingBytes = 4 << 20;
    // What a socket takes from the system before the window has read it: a
    // peer sending faster than the window shows waits (the system's flow
    // control), so memory stays bounded and each read burst short.
    static constexpr qint64 kReadBufferBytes = 256 * 1024;

    explicit TTCPIPTerminalForm(QWidget *parent = nullptr);
    ~TTCPIPTerminalForm() override;

    void ModeChange();
    void ConnectButtonClick();
    void SendButtonClick();
    void ClearButtonClick();
    void CloseButtonClick();
    void SocketTimerTimer();
    void UpdateConnectionCount();

    // The address the server listens on: every local address unless set
    // (tests listen on 127.0.0.1 only).
    void setListenAddress(const QHostAddress &address) { m_listenAddress = address; }
    bool isClientMode() const { return m_clientMode; }
    bool isConnected() const { return m_connected; }
    QString receiveText() const;
    // The port the server listens on (0 while it does not).
    quint16 serverPort() const;
    int clientCount() const { return int(m_clients.size()); }

private:
    void FormCreate();
    void ServerSocketAccept();
    void ServerSocketClientDisconnect(QTcpSocket *client);
    void ServerSocketClientRead(QTcpSocket *client);
    void ServerSocketClientError(QTcpSocket *client, QAbstractSocket::SocketError error);
    void ClientSocketConnect();
    void ClientSocketDisconnect();
    void ClientSocketRead();
    void ClientSocketError(QAbstractSocket::SocketError error);
    void closeSockets();
    void enableSettings();
    void addLine(const QString &line);
    void sendTo(QTcpSocket *socket, const QByteArray &bytes);

    QTcpServer *m_server;
    QTcpSocket *m_client;
    QList<QTcpSocket *> m_clients;
    QTimer *m_socketTimer;
    QHostAddress m_listenAddress = QHostAddress::Any;
    bool m_clientMode = false;
    bool m_connected = false;
    bool m_connecting = false;

    QLabel *m_modeLabel;
    QRadioButton *m_serverChoice;
    QRadioButton *m_clientChoice;
    QLineEdit *m_portEdit;
    QLabel *m_ipLabel;
    QLineEdit *m_ipAddressEdit;
    QLabel *m_numLabel;
    QPushButton *m_connectButton;
    QPlainTextEdit *m_sendMemo;
    QComboBox *m_newLineBox;
    TTerminalPane *m_receiveMemo;
};

// The last terminal window created (nullptr when it was closed).
TTCPIPTerminalForm *TCPIPTerminalForm();
// Creates and shows a further terminal window.
TTCPIPTerminalForm *ShowTCPIPTerminal();

} // namespace velmora::codetools::ui
