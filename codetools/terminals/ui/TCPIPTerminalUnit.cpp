#include "codetools/terminals/ui/TCPIPTerminalUnit.h"

#include "codetools/terminals/TerminalUtils.h"
#include "codetools/terminals/ui/TerminalPane.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

namespace {

QPointer<TTCPIPTerminalForm> &lastForm()
{
    static QPointer<TTCPIPTerminalForm> form;
    return form;
}

const char kPeerText[] = "velmoraPeer";

// "IP: <ip> - Socket ID: <id>", remembered when the client connects (the
// handle is gone once it has disconnected).
QString peerText(const QTcpSocket *socket)
{
    return socket->property(kPeerText).toString();
}

// The port of the port box: 1 to 65535, else 0.
quint16 portNumber(const QString &text)
{
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok, 10);
    return ok && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

} // namespace

int WinsockErrorCode(QAbstractSocket::SocketError error)
{
    struct Entry {
        QAbstractSocket::SocketError error;
        int code;
    };
    static const Entry table[] = {
        {QAbstractSocket::ConnectionRefusedError, 10061},
        {QAbstractSocket::RemoteHostClosedError, 10054},
        {QAbstractSocket::HostNotFoundError, 11001},
        {QAbstractSocket::SocketAccessError, 10013},
        {QAbstractSocket::SocketResourceError, 10055},
        {QAbstractSocket::SocketTimeoutError, 10060},
        {QAbstractSocket::DatagramTooLargeError, 10040},
        {QAbstractSocket::NetworkError, 10050},
        {QAbstractSocket::AddressInUseError, 10048},
        {QAbstractSocket::SocketAddressNotAvailableError, 10049},
        {QAbstractSocket::UnsupportedSocketOperationError, 10045},
        {QAbstractSocket::OperationError, 10036},
        {QAbstractSocket::TemporaryError, 10035},
    };
    for (const Entry &e : table)
        if (e.error == error)
            return e.code;
    return 0;
}

TTCPIPTerminalForm::TTCPIPTerminalForm(QWidget *parent)
    : QWidget(parent, Qt::Window), m_server(new QTcpServer(this)), m_client(new QTcpSocket(this)),
      m_socketTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("TCPIPTerminalForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("TCP/IP Terminal"));
    resize(620, 600);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    QWidget *header = MakeToolHeader(QStringLiteral("Simple TCP/IP Terminal"), QStringLiteral("Connected as"), this);
    m_modeLabel = new QLabel(QStringLiteral("Not connected"), header);
    m_modeLabel->setObjectName(QStringLiteral("ModeLabel"));
    QFont bold = m_modeLabel->font();
    bold.setBold(true);
    m_modeLabel->setFont(bold);
    header->layout()->addWidget(m_modeLabel);
    layout->addWidget(header);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    layout->addLayout(body, 1);

    auto *settings = new QGroupBox(QStringLiteral(" Connection Settings "), this);
    auto *grid = new QGridLayout(settings);
    m_serverChoice = new QRadioButton(QStringLiteral("Server"), settings);
    m_serverChoice->setObjectName(QStringLiteral("ServerButton"));
    m_serverChoice->setChecked(true);
    m_clientChoice = new QRadioButton(QStringLiteral("Client"), settings);
    m_clientChoice->setObjectName(QStringLiteral("ClientButton"));
    m_portEdit = new QLineEdit(settings);
    m_portEdit->setObjectName(QStringLiteral("PortEdit"));
    m_portEdit->setMaximumWidth(90);
    m_ipLabel = new QLabel(QStringLiteral("IP Address :"), settings);
    m_ipAddressEdit = new QLineEdit(settings);
    m_ipAddressEdit->setObjectName(QStringLiteral("IPAddressEdit"));
    m_numLabel = new QLabel(settings);
    m_numLabel->setObjectName(QStringLiteral("NumLabel"));
    m_connectButton = new QPushButton(QStringLiteral("Connect"), settings);
    m_connectButton->setObjectName(QStringLiteral("ConnectButton"));
    grid->addWidget(m_serverChoice, 0, 0);
    grid->addWidget(m_clientChoice, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Port :"), settings), 0, 1);
    grid->addWidget(m_portEdit, 0, 2);
    grid->addWidget(m_ipLabel, 1, 1);
    grid->addWidget(m_ipAddressEdit, 1, 2);
    grid->addWidget(m_numLabel, 1, 1, 1, 2);
    grid->addWidget(m_connectButton, 0, 3, 2, 1);
    grid->setColumnStretch(2, 1);
    body->addWidget(settings);

    auto *send = new QGroupBox(QStringLiteral(" Send "), this);
    auto *sendLayout = new QVBoxLayout(send);
    m_sendMemo = new QPlainTextEdit(send);
    m_sendMemo->setObjectName(QStringLiteral("SendMemo"));
    m_sendMemo->setMaximumHeight(90);
    sendLayout->addWidget(m_sendMemo);
    auto *sendRow = new QHBoxLayout;
    m_newLineBox = new QComboBox(send);
    m_newLineBox->setObjectName(QStringLiteral("NewLineBox"));
    m_newLineBox->addItems(LineEndCaptions());
    m_newLineBox->setEditable(true);
    m_newLineBox->setCurrentIndex(-1);
    m_newLineBox->setEditText(QStringLiteral("none"));
    m_newLineBox->lineEdit()->setReadOnly(true);
    auto *sendButton = new QPushButton(QStringLiteral("Send"), send);
    sendButton->setObjectName(QStringLiteral("SendButton"));
    sendRow->addWidget(m_newLineBox);
    sendRow->addStretch(1);
    sendRow->addWidget(sendButton);
    sendLayout->addLayout(sendRow);
    body->addWidget(send);

    auto *receive = new QGroupBox(QStringLiteral(" Receive "), this);
    auto *receiveLayout = new QVBoxLayout(receive);
    m_receiveMemo = new TTerminalPane(receive);
    m_receiveMemo->setObjectName(QStringLiteral("ReceiveMemo"));
    receiveLayout->addWidget(m_receiveMemo, 1);
    auto *clearButton = new QPushButton(QStringLiteral("Clear"), receive);
    clearButton->setObjectName(QStringLiteral("ClearButton"));
    auto *clearRow = new QHBoxLayout;
    clearRow->addStretch(1);
    clearRow->addWidget(clearButton);
    receiveLayout->addLayout(clearRow);
    body->addWidget(receive, 1);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeRow->addWidget(closeButton);
    body->addLayout(closeRow);

    connect(m_serverChoice, &QRadioButton::toggled, this, &TTCPIPTerminalForm::ModeChange);
    connect(m_connectButton, &QPushButton::clicked, this, &TTCPIPTerminalForm::ConnectButtonClick);
    connect(sendButton, &QPushButton::clicked, this, &TTCPIPTerminalForm::SendButtonClick);
    connect(clearButton, &QPushButton::clicked, this, &TTCPIPTerminalForm::ClearButtonClick);
    connect(closeButton, &QPushButton::clicked, this, &TTCPIPTerminalForm::CloseButtonClick);
    connect(m_socketTimer, &QTimer::timeout, this, &TTCPIPTerminalForm::SocketTimerTimer);
    connect(m_server, &QTcpServer::newConnection, this, &TTCPIPTerminalForm::ServerSocketAccept);
    connect(m_client, &QTcpSocket::connected, this, &TTCPIPTerminalForm::ClientSocketConnect);
    connect(m_client, &QTcpSocket::disconnected, this, &TTCPIPTerminalForm::ClientSocketDisconnect);
    connect(m_client, &QTcpSocket::readyRead, this, &TTCPIPTerminalForm::ClientSocketRead);
    connect(m_client, &QTcpSocket::errorOccurred, this, &TTCPIPTerminalForm::ClientSocketError);
    m_client->setReadBufferSize(kReadBufferBytes);
    m_socketTimer->setInterval(100);
    m_socketTimer->start();

    FormCreate();
}

TTCPIPTerminalForm::~TTCPIPTerminalForm()
{
    // The sockets close with the window and report nothing any more.
    m_client->blockSignals(true);
    for (QTcpSocket *c : std::as_const(m_clients))
        c->blockSignals(true);
}

TTCPIPTerminalForm *TCPIPTerminalForm()
{
    return lastForm();
}

TTCPIPTerminalForm *ShowTCPIPTerminal()
{
    auto *form = new TTCPIPTerminalForm;
    lastForm() = form;
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void TTCPIPTerminalForm::FormCreate()
{
    core::ApplyTheme(this);
    m_clientMode = false;
    m_connected = false;
    ModeChange();
    UpdateConnectionCount();
}

void TTCPIPTerminalForm::ModeChange()
{
    m_clientMode = !m_serverChoice->isChecked();
    m_ipLabel->setVisible(m_clientMode);
    m_ipAddressEdit->setVisible(m_clientMode);
    m_numLabel->setVisible(!m_clientMode);
}

void TTCPIPTerminalForm::addLine(const QString &line)
{
    m_receiveMemo->addLine(line);
}

void TTCPIPTerminalForm::closeSockets()
{
    if (m_clientMode) {
        m_connecting = false;
        m_client->abort();
        return;
    }
    m_server->close();
    const QList<QTcpSocket *> clients = m_clients;
    for (QTcpSocket *c : clients)
        c->abort();
}

void TTCPIPTerminalForm::enableSettings()
{
    m_serverChoice->setEnabled(!m_connected);
    m_clientChoice->setEnabled(!m_connected);
    m_ipAddressEdit->setEnabled(!m_connected);
    m_portEdit->setEnabled(!m_connected);
}

void TTCPIPTerminalForm::ConnectButtonClick()
{
    if (m_connected) {
        closeSockets();
        m_connected = false;
        m_connectButton->setText(QStringLiteral("Connect"));
        m_modeLabel->setText(QStringLiteral("Not connected"));
    } else {
        const quint16 port = portNumber(m_portEdit->text());
        if (port == 0) {
            // Not a port number: nothing is opened.
            addLine(QStringLiteral("> Not a port : \"%1\" (a port is a number from 1 to 65535)")
                        .arg(m_portEdit->text()));
            return;
        }
        if (!m_clientMode) {
            m_modeLabel->setText(QStringLiteral("SERVER"));
            if (m_server->listen(m_listenAddress, port)) {
                addLine(QStringLiteral("> Server Listening..."));
                addLine(QStringLiteral("> Bound to %1:%2")
                            .arg(PeerAddressText(m_server->serverAddress().toString()))
                            .arg(m_server->serverPort()));
                m_connected = true;
                m_connectButton->setText(QStringLiteral("Disconnect"));
            } else {
                addLine(QStringLiteral("> Socket Error ") +
                        SocketErrorText(TSocketErrorKind::General, WinsockErrorCode(m_server->serverError())));
                m_modeLabel->setText(QStringLiteral("Not connected"));
            }
        } else {
            m_client->abort();
            m_connecting = true;
            m_modeLabel->setText(QStringLiteral("CLIENT"));
            m_client->connectToHost(m_ipAddressEdit->text().trimmed(), port);
        }
    }
    enableSettings();
    UpdateConnectionCount();
}

void TTCPIPTerminalForm::sendTo(QTcpSocket *socket, const QByteArray &bytes)
{
    if (socket->bytesToWrite() + bytes.size() > kMaxPendingBytes) {
        addLine(QStringLiteral("> Send dropped: %1 bytes wait for a peer that does not read").arg(socket->bytesToWrite()));
        return;
    }
    socket->write(bytes);
}

void TTCPIPTerminalForm::SendButtonClick()
{
    const QByteArray bytes = SendBytes(m_sendMemo->toPlainText(), m_newLineBox->currentIndex());
    if (!m_clientMode) {
        for (QTcpSocket *c : std::as_const(m_clients))
            sendTo(c, bytes);
    } else if (m_client->state() == QAbstractSocket::ConnectedState) {
        sendTo(m_client, bytes);
    }
}

void TTCPIPTerminalForm::ClearButtonClick()
{
    m_receiveMemo->clearText();
}

void TTCPIPTerminalForm::CloseButtonClick()
{
    close();
}

void TTCPIPTerminalForm::SocketTimerTimer()
{
    // A client whose connection ended without its disconnection reaching us
    // (an error, a reset) is no client any more.
    const QList<QTcpSocket *> clients = m_clients;
    for (QTcpSocket *c : clients)
        if (c->state() == QAbstractSocket::UnconnectedState)
            ServerSocketClientDisconnect(c);
    UpdateConnectionCount();
}

void TTCPIPTerminalForm::UpdateConnectionCount()
{
    m_numLabel->setText(QStringLiteral("Number of connection : ") + QString::number(m_clients.size()));
}

QString TTCPIPTerminalForm::receiveText() const
{
    return m_receiveMemo->text();
}

quint16 TTCPIPTerminalForm::serverPort() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

// --- server ------------------------------------------------------------------

void TTCPIPTerminalForm::ServerSocketAccept()
{
    while (QTcpSocket *c = m_server->nextPendingConnection()) {
        c->setParent(this);
        c->setReadBufferSize(kReadBufferBytes);
        c->setProperty(kPeerText, QStringLiteral("IP: %1 - Socket ID: %2")
                                      .arg(PeerAddressText(c->peerAddress().toString()))
                                      .arg(c->socketDescriptor()));
        m_clients.append(c);
        connect(c, &QTcpSocket::readyRead, this, [this, c] { ServerSocketClientRead(c); });
        connect(c, &QTcpSocket::disconnected, this, [this, c] { ServerSocketClientDisconnect(c); });
        connect(c, &QTcpSocket::errorOccurred, this,
                [this, c](QAbstractSocket::SocketError e) { ServerSocketClientError(c, e); });
        addLine(QStringLiteral("> Client Connection Accepted..."));
        addLine(QStringLiteral("> New Client Connection (") + peerText(c) + QLatin1Char(')'));
        UpdateConnectionCount();
    }
}

void TTCPIPTerminalForm::ServerSocketClientDisconnect(QTcpSocket *client)
{
    if (!m_clients.removeOne(client))
        return;
    addLine(QStringLiteral("> Client Disconnect (") + peerText(client) + QLatin1Char(')'));
    client->deleteLater();
    UpdateConnectionCount();
}

void TTCPIPTerminalForm::ServerSocketClientRead(QTcpSocket *client)
{
    const QByteArray bytes = client->readAll();
    if (bytes.isEmpty())
        return;
    addLine(QStringLiteral("> Client Message Reception (") + peerText(client) + QLatin1Char(')'));
    addLine(QStringLiteral("> ") + TerminalDisplayText(bytes));
}

void TTCPIPTerminalForm::ServerSocketClientError(QTcpSocket *, QAbstractSocket::SocketError error)
{
    if (error == QAbstractSocket::RemoteHostClosedError)
        return; // the disconnection line says it
    addLine(QStringLiteral("> Socket Error ") + SocketErrorText(TSocketErrorKind::Receive, WinsockErrorCode(error)));
}

// --- client ------------------------------------------------------------------

void TTCPIPTerminalForm::ClientSocketConnect()
{
    m_connecting = false;
    m_connected = true;
    m_connectButton->setText(QStringLiteral("Disconnect"));
    enableSettings();
    addLine(QStringLiteral("> New Connection"));
}

void TTCPIPTerminalForm::ClientSocketDisconnect()
{
    m_connected = false;
    m_connecting = false;
    m_connectButton->setText(QStringLiteral("Connect"));
    enableSettings();
    addLine(QStringLiteral("> Disconnection"));
    m_modeLabel->setText(QStringLiteral("Not connected"));
}

void TTCPIPTerminalForm::ClientSocketRead()
{
    const QByteArray bytes = m_client->readAll();
    if (bytes.isEmpty())
        return;
    addLine(QStringLiteral("> Message Reception from : ") + PeerAddressText(m_client->peerAddress().toString()));
    addLine(QStringLiteral("> ") + TerminalDisplayText(bytes));
}

void TTCPIPTerminalForm::ClientSocketError(QAbstractSocket::SocketError error)
{
    TSocketErrorKind kind = TSocketErrorKind::Receive;
    if (error == QAbstractSocket::HostNotFoundError)
        kind = TSocketErrorKind::General; // the name look-up
    else if (m_connecting && !m_connected)
        kind = TSocketErrorKind::Connect;
    else if (error == QAbstractSocket::RemoteHostClosedError)
        return; // a normal close: the disconnection line says it
    addLine(QStringLiteral("> Socket Error ") + SocketErrorText(kind, WinsockErrorCode(error)));
}

} // namespace velmora::codetools::ui
