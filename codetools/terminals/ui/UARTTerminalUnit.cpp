/*
 * Runs one serial session at a time behind a single top-level window. Connecting copies the texts
 * of the setting boxes into the QSerialPort, opens it and starts a session log; from then on the
 * port's signals drive the form. Received bytes go two ways, decoded to the pane and raw to the
 * log, while sent lines are echoed before they are written. Each way out of a session (button,
 * port error, window frame, destruction) first checks that the port is open, so the log is written
 * once per session. FormCreate() loads the settings and closeEvent() saves them.
 */
#include "codetools/terminals/ui/UARTTerminalUnit.h"

#include "codetools/terminals/ui/TerminalPane.h"
#include "core/settings/ApplicationSettings.h"
#include "core/base/Prompter.h"
#include "core/theme/ui/ThemeStyle.h"
#include "core/data/ui/TovalekUiUtils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace velmora::codetools::ui {

namespace {

const QString kCaption = QStringLiteral("UART Terminal");

// Holds the replacement enumerator, empty until setSerialPortEnumerator() is called. As a
// function-local static it is built on first use, so it does not depend on the order in which
// other globals are initialised.
TSerialPortEnumerator &enumerator()
{
    static TSerialPortEnumerator e;
    return e;
}

// Appends to `ports` without clearing it, so the caller passes an empty list. Only a replacement
// enumerator can report failure; the system path returns true even when it finds no port.
bool listPorts(QStringList &ports)
{
    if (enumerator())
        return enumerator()(ports);
    // systemLocation() gives the device path rather than the short name, so listed entries have
    // the same form as a path typed by hand.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports << info.systemLocation();
    return true;
}

// The QPointer turns null by itself when the form is deleted, which WA_DeleteOnClose brings about.
// A plain pointer would dangle after the window closes.
QPointer<TUARTTerminalForm> &theForm()
{
    static QPointer<TUARTTerminalForm> form;
    return form;
}

// The port box: any device path may be typed in; the list of ports is read
// anew each time it drops down, so a port plugged in later shows up.
class TPortBox : public QComboBox
{
public:
    explicit TPortBox(QWidget *parent) : QComboBox(parent)
    {
        setEditable(true);
        // Without NoInsert, pressing Enter in the box would add the typed path to the list.
        setInsertPolicy(QComboBox::NoInsert);
    }
    // Lists the ports again, keeping the text shown; false when they cannot
    // be enumerated.
    bool refresh()
    {
        // The text has to be saved first: clear() empties the edit field, and adding items to an
        // empty box selects the first one, which would replace the user's port with whichever is
        // listed first.
        const QString text = currentText();
        QStringList ports;
        const bool ok = listPorts(ports);
        clear();
        addItems(ports);
        setEditText(text);
        return ok;
    }
    void showPopup() override
    {
        // The list must be rebuilt before the base class opens the popup, or the old entries would
        // be shown. A failed enumeration is ignored here; the popup then shows whatever was filled
        // in.
        refresh();
        QComboBox::showPopup();
    }
};

QComboBox *makeBox(const QStringList &items, const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

// Shows the text when the box lists it, else the box's default.
void showValue(QComboBox *box, const QString &text, const QString &fallback)
{
    int i = box->findText(text, Qt::MatchExactly);
    if (i < 0)
        i = box->findText(fallback, Qt::MatchExactly);
    box->setCurrentIndex(i);
}

// Any text other than "5", "6" or "7" means 8 data bits, the same default that FormCreate() shows.
// The texts compared here must stay equal to those in DataBitsTexts().
QSerialPort::DataBits dataBitsOf(const QString &t)
{
    return t == QLatin1String("5") ? QSerialPort::Data5
           : t == QLatin1String("6") ? QSerialPort::Data6
           : t == QLatin1String("7") ? QSerialPort::Data7
                                     : QSerialPort::Data8;
}

// The texts are matched one by one because the enum values do not follow them: OneAndHalfStop is 3
// while TwoStop is 2, so converting the text to a number and casting it would pick the wrong
// setting.
QSerialPort::StopBits stopBitsOf(const QString &t)
{
    return t == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
           : t == QLatin1String("2") ? QSerialPort::TwoStop
                                     : QSerialPort::OneStop;
}

// Matching is case sensitive. "None" has no branch of its own and reaches NoParity as the
// fallback, so a renamed entry in ParityTexts() would silently turn parity off.
QSerialPort::Parity parityOf(const QString &t)
{
    return t == QLatin1String("Odd")     ? QSerialPort::OddParity
           : t == QLatin1String("Even")  ? QSerialPort::EvenParity
           : t == QLatin1String("Mark")  ? QSerialPort::MarkParity
           : t == QLatin1String("Space") ? QSerialPort::SpaceParity
                                         : QSerialPort::NoParity;
}

// As with parity, "None" and any unmatched text end in no flow control.
QSerialPort::FlowControl flowOf(const QString &t)
{
    return t == QLatin1String("Hardware")   ? QSerialPort::HardwareControl
           : t == QLatin1String("Software") ? QSerialPort::SoftwareControl
                                            : QSerialPort::NoFlowControl;
}

} // namespace

// Takes effect at the next listPorts() call; a port box that is already filled keeps its entries
// until it is refreshed.
void setSerialPortEnumerator(TSerialPortEnumerator e)
{
    enumerator() = std::move(e);
}

// These texts serve as box entries, as stored settings and as input to toInt() in
// applyBoxesToPort(), so each must remain a plain decimal number.
QStringList BaudRateTexts()
{
    return {"110",   "300",   "600",   "1200",   "2400",   "4800",   "9600",  "14400",
            "19200", "38400", "56000", "57600", "115200", "128000", "230400", "256000", "460800", "921600"};
}
QStringList DataBitsTexts() { return {"5", "6", "7", "8"}; }
QStringList StopBitsTexts() { return {"1", "1.5", "2"}; }
QStringList ParityTexts() { return {"None", "Odd", "Even", "Mark", "Space"}; }
QStringList FlowControlTexts() { return {"None", "Hardware", "Software"}; }

// --- TStatusLamp -------------------------------------------------------------

TStatusLamp::TStatusLamp(const QString &caption, const QColor &color, QWidget *parent)
    : QWidget(parent), m_caption(caption), m_color(color), m_off(new QTimer(this))
{
    // Single shot: one timeout ends one flash. A lamp driven only by setLit(), such as the
    // connected lamp, never starts this timer and stays as it was set.
    m_off->setSingleShot(true);
    m_off->setInterval(150);
    connect(m_off, &QTimer::timeout, this, [this] { setLit(false); });
}

void TStatusLamp::setLit(bool lit)
{
    // Skipping an unchanged state spares a repaint for every received piece while the lamp is
    // already lit.
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

void TStatusLamp::flash()
{
    setLit(true);
    // start() on a running timer begins the 150 ms again, so steady traffic keeps the lamp lit
    // without flicker and it goes out 150 ms after the last piece.
    m_off->start();
}

QSize TStatusLamp::sizeHint() const
{
    // The 26 pixels cover the lamp and the gaps that paintEvent() draws: the text begins at x =
    // 19, which leaves the caption its own width plus 7. The minimum height of 18 leaves 3 pixels
    // above and below the 12 pixel lamp.
    return QSize(fontMetrics().horizontalAdvance(m_caption) + 26, qMax(18, fontMetrics().height() + 4));
}

void TStatusLamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int d = 12;
    const QRect lamp(2, (height() - d) / 2, d, d);
    p.setPen(QColor(0x60, 0x60, 0x60));
    // darker(300) divides the brightness by three, so an unlit lamp still shows its own hue.
    p.setBrush(m_lit ? m_color : m_color.darker(300));
    p.drawEllipse(lamp);
    p.setPen(palette().color(QPalette::WindowText));
    // right() of a QRect is its last pixel, here 2 + 12 - 1 = 13, hence the text starts at 19.
    p.drawText(QRect(lamp.right() + 6, 0, width() - lamp.right() - 6, height()), Qt::AlignVCenter, m_caption);
}

// --- TUARTTerminalForm -------------------------------------------------------

TUARTTerminalForm::TUARTTerminalForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("UARTTerminalForm"));
    // Closing deletes the form, which also empties theForm(), so pointers obtained from
    // ShowUARTTerminal() must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(kCaption);
    resize(640, 560);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(MakeToolHeader(QStringLiteral("Simple UART Terminal"),
                                     QStringLiteral("Send and Receive Frames from UART"), this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    layout->addLayout(body, 1);

    // Port settings.
    auto *portGroup = new QGroupBox(QStringLiteral(" COM Port Settings "), this);
    auto *grid = new QGridLayout(portGroup);
    // This box must really be a TPortBox: FormCreate() casts the QComboBox pointer back with
    // static_cast, which checks nothing at run time.
    m_portBox = new TPortBox(portGroup);
    m_portBox->setObjectName(QStringLiteral("COMPortBox"));
    m_portBox->setMinimumContentsLength(14);
    m_baudBox = makeBox(BaudRateTexts(), QStringLiteral("BaudrateBox"), portGroup);
    m_dataBitsBox = makeBox(DataBitsTexts(), QStringLiteral("DatabitsBox"), portGroup);
    m_stopBitsBox = makeBox(StopBitsTexts(), QStringLiteral("StopbitsBox"), portGroup);
    m_parityBox = makeBox(ParityTexts(), QStringLiteral("ParityBox"), portGroup);
    m_flowBox = makeBox(FlowControlTexts(), QStringLiteral("FlowControlBox"), portGroup);
    const std::pair<const char *, QComboBox *> rows[] = {
        {"Port :", m_portBox},         {"Baud rate :", m_baudBox}, {"Data bits :", m_dataBitsBox},
        {"Stop bits :", m_stopBitsBox}, {"Parity :", m_parityBox},  {"Flow control :", m_flowBox}};
    // Three label and box pairs fit in a row. Parity, r = 4, lands in grid row 1 with its label in
    // column 2 and its box in column 3.
    int r = 0;
    for (const auto &[label, box] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), portGroup), r / 3, (r % 3) * 2);
        grid->addWidget(box, r / 3, (r % 3) * 2 + 1);
        ++r;
    }
    body->addWidget(portGroup);

    // Terminal.
    auto *termGroup = new QGroupBox(QStringLiteral(" Terminal "), this);
    auto *term = new QVBoxLayout(termGroup);
    m_dataMemo = new TTerminalPane(termGroup);
    m_dataMemo->setObjectName(QStringLiteral("DataMemo"));
    term->addWidget(m_dataMemo, 1);
    auto *sendRow = new QHBoxLayout;
    m_sendEdit = new QLineEdit(termGroup);
    m_sendEdit->setObjectName(QStringLiteral("SendEdit"));
    m_newLineBox = makeBox(LineEndCaptions(), QStringLiteral("NewLineBox"), termGroup);
    // The box is editable only so that it can show a text without a selected entry; lineEdit()
    // further down would be null otherwise.
    m_newLineBox->setEditable(true);
    // With no entry selected the index is -1, and SendButtonClick() passes that index on to
    // LineEndBytes(). setEditText() changes the visible text but not the index.
    m_newLineBox->setCurrentIndex(-1);
    m_newLineBox->setEditText(QStringLiteral("none"));
    // Read-only, so a line end can be picked from the list but not typed.
    m_newLineBox->lineEdit()->setReadOnly(true);
    m_sendButton = new QPushButton(QStringLiteral("Send"), termGroup);
    m_sendButton->setObjectName(QStringLiteral("SendButton"));
    // Sending stays off until ComPortOpen() enables it; ComPortClose() turns it off again.
    m_sendButton->setEnabled(false);
    auto *clearButton = new QPushButton(QStringLiteral("Clear"), termGroup);
    clearButton->setObjectName(QStringLiteral("ClearButton"));
    sendRow->addWidget(m_sendEdit, 1);
    sendRow->addWidget(m_newLineBox);
    sendRow->addWidget(m_sendButton);
    sendRow->addWidget(clearButton);
    term->addLayout(sendRow);
    body->addWidget(termGroup, 1);

    // Controls and logging.
    auto *bottom = new QHBoxLayout;
    auto *controls = new QGroupBox(QStringLiteral(" Controls "), this);
    auto *lamps = new QHBoxLayout(controls);
    m_connectedLamp = new TStatusLamp(QStringLiteral("Connected"), QColor(0x20, 0xD0, 0x20), controls);
    m_txLamp = new TStatusLamp(QStringLiteral("Transmitting"), QColor(0xF0, 0x30, 0x30), controls);
    m_rxLamp = new TStatusLamp(QStringLiteral("Receiving"), QColor(0xF0, 0xC0, 0x20), controls);
    lamps->addWidget(m_connectedLamp);
    lamps->addWidget(m_txLamp);
    lamps->addWidget(m_rxLamp);
    bottom->addWidget(controls);
    m_connectButton = new QPushButton(QStringLiteral("Connect"), this);
    m_connectButton->setObjectName(QStringLiteral("ConnectButton"));
    m_connectButton->setMinimumHeight(40);
    bottom->addWidget(m_connectButton);
    body->addLayout(bottom);

    auto *logGroup = new QGroupBox(QStringLiteral(" Logging "), this);
    auto *logRow = new QHBoxLayout(logGroup);
    m_overwriteBox = new QCheckBox(QStringLiteral("Overwrite file"), logGroup);
    m_overwriteBox->setObjectName(QStringLiteral("OverwriteBox"));
    m_logFileEdit = new QLineEdit(logGroup);
    m_logFileEdit->setObjectName(QStringLiteral("LogFileEdit"));
    QPushButton *browse = core::NewBrowseButton(logGroup);
    browse->setObjectName(QStringLiteral("GetLogFileButton"));
    logRow->addWidget(m_overwriteBox);
    logRow->addWidget(m_logFileEdit, 1);
    logRow->addWidget(browse);
    body->addWidget(logGroup);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeRow->addWidget(closeButton);
    body->addLayout(closeRow);

    connect(m_connectButton, &QPushButton::clicked, this, &TUARTTerminalForm::ConnectButtonClick);
    connect(m_sendButton, &QPushButton::clicked, this, &TUARTTerminalForm::SendButtonClick);
    // Enter does not go through the button, so its enabled state is checked here to keep a line
    // from being echoed while disconnected.
    connect(m_sendEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_sendButton->isEnabled())
            SendButtonClick();
    });
    connect(clearButton, &QPushButton::clicked, this, &TUARTTerminalForm::ClearButtonClick);
    connect(closeButton, &QPushButton::clicked, this, &TUARTTerminalForm::CloseButtonClick);
    connect(browse, &QPushButton::clicked, this, &TUARTTerminalForm::GetLogFileButtonClick);
    connect(m_overwriteBox, &QCheckBox::clicked, this, &TUARTTerminalForm::OverwriteBoxClick);
    connect(m_portBox, &QComboBox::editTextChanged, this, &TUARTTerminalForm::updateConnectEnabled);
    // A typed log name is kept like a browsed one.
    connect(m_logFileEdit, &QLineEdit::textChanged, this, [](const QString &name) {
        if (core::TSettings *s = core::IDESettings())
            s->LogFileName = name;
    });
    connect(&m_port, &QSerialPort::readyRead, this, &TUARTTerminalForm::ComPortRxChar);
    connect(&m_port, &QSerialPort::errorOccurred, this, &TUARTTerminalForm::portError);
    // The lamp follows bytes the port has actually taken, not the click on Send. The signal's byte
    // count is dropped because flash() takes no argument.
    connect(&m_port, &QSerialPort::bytesWritten, m_txLamp, &TStatusLamp::flash);

    // Comes last because it fills the widgets created above and sets off the signals connected
    // above, such as the port box's editTextChanged.
    FormCreate();
}

TUARTTerminalForm::~TUARTTerminalForm()
{
    // Freed without being closed (the program ends): the session's log is
    // written once, without a disconnection line.
    if (m_port.isOpen()) {
        // From here the port must not call back into a form that is being torn down: closing could
        // otherwise lead to portError() or ComPortRxChar(). The signals stay blocked, since the
        // port is destroyed next.
        m_port.blockSignals(true);
        writeLog();
        m_port.close();
    }
}

TUARTTerminalForm *UARTTerminalForm()
{
    return theForm();
}

TUARTTerminalForm *ShowUARTTerminal()
{
    if (!theForm())
        theForm() = new TUARTTerminalForm;
    theForm()->show();
    theForm()->raise();
    theForm()->activateWindow();
    return theForm();
}

void TUARTTerminalForm::FormCreate()
{
    core::ApplyTheme(this);
    // Stands in when there are no loaded settings. It has to live as long as `s`, which may refer
    // to it.
    const core::TSettings defaults;
    const core::TSettings &s = core::IDESettings() ? *core::IDESettings() : defaults;

    // The configured port is shown even when the enumeration misses it.
    static_cast<TPortBox *>(m_portBox)->refresh();
    m_portBox->setEditText(s.COMPort);

    showValue(m_baudBox, s.Baudrate, QStringLiteral("9600"));
    showValue(m_dataBitsBox, s.Databits, QStringLiteral("8"));
    showValue(m_stopBitsBox, s.Stopbits, QStringLiteral("1"));
    showValue(m_parityBox, s.Parity, QStringLiteral("None"));
    showValue(m_flowBox, s.FlowControl, QStringLiteral("None"));
    // Gives the port a valid configuration before the first connection; ConnectButtonClick()
    // applies the boxes again before opening.
    applyBoxesToPort();

    m_overwriteBox->setChecked(s.OverwriteFile);
    m_logFileEdit->setText(s.LogFileName);
    m_log.clear();
    updateConnectEnabled();
}

void TUARTTerminalForm::updateConnectEnabled()
{
    // Disconnecting is always possible; connecting needs a port name.
    m_connectButton->setEnabled(m_port.isOpen() || !portName().isEmpty());
}

// The boxes are read only here, so a setting changed during a session has no effect until the next
// connection.
void TUARTTerminalForm::applyBoxesToPort()
{
    m_port.setPortName(portName());
    m_port.setBaudRate(m_baudBox->currentText().toInt());
    m_port.setDataBits(dataBitsOf(m_dataBitsBox->currentText()));
    m_port.setStopBits(stopBitsOf(m_stopBitsBox->currentText()));
    m_port.setParity(parityOf(m_parityBox->currentText()));
    m_port.setFlowControl(flowOf(m_flowBox->currentText()));
}

void TUARTTerminalForm::ConnectButtonClick()
{
    // One button serves both directions, and the port's own state decides which, not the button's
    // caption.
    if (m_port.isOpen()) {
        closePort();
        return;
    }
    applyBoxesToPort();
    if (!m_port.open(QIODevice::ReadWrite)) {
        // The reason has to be read before clearError() resets it. The session methods are not
        // reached, so no log is started and the button still reads "Connect".
        m_dataMemo->addLine(QStringLiteral("> Connection failed : ") + portName() + QStringLiteral(": ") +
                            m_port.errorString());
        m_port.clearError();
        return;
    }
    // DTR on, RTS off; a pseudo-terminal has neither line.
    m_port.setDataTerminalReady(true);
    m_port.setRequestToSend(false);
    // Drops an error left by a refused DTR or RTS line, so that it does not linger in the new
    // session.
    m_port.clearError();
    ComPortOpen();
}

// Ends a session with a disconnection line. Calling it with the port closed does nothing, so a
// queued call from portError() is harmless after the user has already disconnected.
void TUARTTerminalForm::closePort()
{
    if (!m_port.isOpen())
        return;
    m_port.close();
    m_port.clearError();
    ComPortClose();
}

void TUARTTerminalForm::ComPortOpen()
{
    // Each connection has its own log, written to the file named now.
    const QString logError = m_log.start(m_logFileEdit->text(), !m_overwriteBox->isChecked());
    m_connectButton->setText(QStringLiteral("Disconnect"));
    m_dataMemo->addLine(QStringLiteral("> Connection"));
    if (!logError.isEmpty())
        m_dataMemo->addLine(QStringLiteral("> Not logged : ") + logError);
    m_log.addLine(QStringLiteral("> Connection"));
    m_sendButton->setEnabled(true);
    m_connectedLamp->setLit(true);
    updateConnectEnabled();
}

// Expects the port to be closed already: updateConnectEnabled() then disables the button if the
// port name was emptied during the session.
void TUARTTerminalForm::ComPortClose()
{
    m_connectButton->setText(QStringLiteral("Connect"));
    m_dataMemo->addLine(QStringLiteral("> Disconnection"));
    m_log.addLine(QStringLiteral("> Disconnection"));
    m_sendButton->setEnabled(false);
    m_connectedLamp->setLit(false);
    updateConnectEnabled();
    // Last, so that the disconnection line above is part of the written file.
    writeLog();
}

void TUARTTerminalForm::writeLog()
{
    const QString error = m_log.write();
    if (!error.isEmpty())
        core::showError(kCaption, QStringLiteral("The log file could not be written.\n") + error);
}

void TUARTTerminalForm::ComPortRxChar()
{
    const QByteArray bytes = m_port.readAll();
    if (bytes.isEmpty())
        return;
    m_rxLamp->flash();
    // A read can end anywhere, so both members carry the decoder's state to the next call. If "é"
    // arrives as C3 in one read and A9 in the next, the first byte waits in m_pendingUtf8. The log
    // receives the undecoded bytes.
    m_dataMemo->appendText(TerminalDisplayText(bytes, &m_afterCR, &m_pendingUtf8));
    if (m_log.addReceived(bytes))
        m_dataMemo->addLine(TSessionLog::LogFullLine());
}

void TUARTTerminalForm::portError(QSerialPort::SerialPortError error)
{
    // The port went away (unplugged, the other end closed): end the session
    // once, as a disconnection. Refused DTR/RTS lines and the like are no
    // reason to stop.
    const bool gone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                      error == QSerialPort::PermissionError;
    if (!gone || !m_port.isOpen() || m_closing)
        return;
    // Further errors can arrive before the queued close runs; the flag keeps them from adding more
    // lines or queuing more closes.
    m_closing = true;
    m_dataMemo->addLine(QStringLiteral("> ") + m_port.errorString());
    // Queued because this runs inside a signal of the port, where closing it would pull the port
    // down beneath its own code. With `this` as context, the call is dropped if the form is
    // deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_closing = false;
            closePort();
        },
        Qt::QueuedConnection);
}

void TUARTTerminalForm::SendButtonClick()
{
    const int lineEnd = m_newLineBox->currentIndex();
    // The text goes out as one byte per character, so "é" is sent as the single byte E9, followed
    // by the chosen line end.
    const QByteArray bytes = m_sendEdit->text().toLatin1() + LineEndBytes(lineEnd);
    m_dataMemo->addLine(QStringLiteral("> Send : ") + TerminalDisplayText(bytes));
    // What arrives after a send is another reception: a line of its own in
    // the log as on the screen.
    m_log.endReception();
    if (!m_port.isOpen())
        return;
    // The bound counts what already waits plus the new line: with 4194300 bytes waiting, 4 more
    // reach the limit of 4194304 exactly and are accepted, while 5 are dropped. A line is sent
    // whole or not at all, though its echo is already on screen.
    if (m_port.bytesToWrite() + bytes.size() > kMaxPendingBytes) {
        m_dataMemo->addLine(QStringLiteral("> Send dropped: %1 bytes wait for a port that does not take them")
                                .arg(m_port.bytesToWrite()));
        return;
    }
    // write() only buffers; the bytes leave through the event loop, and bytesWritten then flashes
    // the lamp.
    m_port.write(bytes);
}

// Empties the pane only; the session log keeps everything collected so far.
void TUARTTerminalForm::ClearButtonClick()
{
    m_dataMemo->clearText();
}

void TUARTTerminalForm::CloseButtonClick()
{
    // Closing the port first makes this an orderly disconnection, logged as such. closeEvent()
    // then finds the port closed and only saves the settings.
    closePort();
    close();
}

void TUARTTerminalForm::GetLogFileButtonClick()
{
    const QString name = QFileDialog::getSaveFileName(this, QString(), m_logFileEdit->text());
    // An empty name means the dialog was cancelled; the current log name is kept.
    if (name.isEmpty())
        return;
    m_logFileEdit->setText(name);
    if (core::TSettings *s = core::IDESettings())
        s->LogFileName = name;
}

void TUARTTerminalForm::OverwriteBoxClick()
{
    if (core::TSettings *s = core::IDESettings())
        s->OverwriteFile = m_overwriteBox->isChecked();
}

QString TUARTTerminalForm::portName() const
{
    return m_portBox->currentText().trimmed();
}

QString TUARTTerminalForm::terminalText() const
{
    return m_dataMemo->text();
}

void TUARTTerminalForm::closeEvent(QCloseEvent *event)
{
    // Closed by its frame while connected: the log is written once, without
    // a disconnection line, and the port closes with the window.
    if (m_port.isOpen()) {
        // As in the destructor, keeps port signals away from a form that is about to be deleted.
        m_port.blockSignals(true);
        writeLog();
        m_port.close();
    }
    // The log name and overwrite flag are already in the settings, put there as they were edited;
    // this adds the port values and saves them all together.
    if (core::TSettings *s = core::IDESettings()) {
        s->COMPort = portName();
        s->Baudrate = m_baudBox->currentText();
        s->Databits = m_dataBitsBox->currentText();
        s->Stopbits = m_stopBitsBox->currentText();
        s->Parity = m_parityBox->currentText();
        s->FlowControl = m_flowBox->currentText();
        try {
            s->SaveSettings();
        } catch (const std::exception &e) {
            core::showError(kCaption, QString::fromUtf8(e.what()));
        }
    }
    event->accept();
}

} // namespace velmora::codetools::ui
