#pragma once

// The serial terminal ("UART Terminal"): opens a serial port of the PC, shows
// what the target sends, sends typed lines with a chosen line end and keeps a
// session log that it writes to a file when the port closes.
//
// The port is a QSerialPort. The port box takes any device path (a
// pseudo-terminal, a port the enumeration misses); its list comes from an
// enumerator that tests replace and is read again each time it drops down. The port's settings are
// stored in INTERNAL_TOOLS/UART_TERMINAL as the texts the five boxes show
// ("9600", "8", "1"/"1.5"/"2", "None"/"Odd"/"Even"/"Mark"/"Space",
// "None"/"Hardware"/"Software"). A pseudo-terminal refuses the DTR and RTS
// lines; that is not an error here. Sent text waiting for the port is bounded
// (kMaxPendingBytes). A port that cannot be opened shows its name and the
// system's reason in the terminal; a port that goes away closes the session
// as a disconnection.
//
// Each connection has its own session log (TSessionLog), written when the
// port closes to the file named when it opened: the received bytes as they
// came between the status lines. A log that fills up says so in the terminal,
// and so does a log file that cannot be used; one that cannot be written is
// reported in a message box.
//
// There is one window at a time (ShowUARTTerminal); it stays on top and is
// freed when closed.

#include "codetools/terminals/TerminalUtils.h"

#include <QSerialPort>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace velmora::codetools::ui {

class TTerminalPane;

// Fills `ports` with the names of the serial ports; false when they cannot be
// enumerated. An empty function restores the system's list (QSerialPortInfo).
using TSerialPortEnumerator = std::function<bool(QStringList &ports)>;
void setSerialPortEnumerator(TSerialPortEnumerator enumerator);

// The texts of the five port settings, as the boxes list them.
QStringList BaudRateTexts();
QStringList DataBitsTexts();
QStringList StopBitsTexts();
QStringList ParityTexts();
QStringList FlowControlTexts();

// A status lamp: lit, or lit for a moment after activity.
class TStatusLamp : public QWidget
{
    Q_OBJECT
public:
    TStatusLamp(const QString &caption, const QColor &color, QWidget *parent = nullptr);
    void setLit(bool lit);
    void flash();
    bool isLit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent *) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QString m_caption;
    QColor m_color;
    bool m_lit = false;
    QTimer *m_off;
};

class TUARTTerminalForm : public QWidget
{
    Q_OBJECT
public:
    // Text waiting for a port that does not take it is bounded: past this,
    // a send is dropped with a line in the terminal.
    static constexpr qint64 kMaxPendingBytes = 4 << 20;

    explicit TUARTTerminalForm(QWidget *parent = nullptr);
    ~TUARTTerminalForm() override;

    void ConnectButtonClick();
    void SendButtonClick();
    void ClearButtonClick();
    void CloseButtonClick();
    void GetLogFileButtonClick();
    void OverwriteBoxClick();

    bool isConnected() const { return m_port.isOpen(); }
    // The port name: the port box's text without surrounding blanks.
    QString portName() const;
    QString terminalText() const;
    const TSessionLog &sessionLog() const { return m_log; }
    QSerialPort &port() { return m_port; }
    void setLogCap(qsizetype cap) { m_log.setCap(cap); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void ComPortOpen();
    void ComPortClose();
    void ComPortRxChar();
    void portError(QSerialPort::SerialPortError error);
    void applyBoxesToPort();
    void updateConnectEnabled();
    void closePort();
    void writeLog();

    QSerialPort m_port;
    TSessionLog m_log;
    QComboBox *m_portBox;
    QComboBox *m_baudBox;
    QComboBox *m_dataBitsBox;
    QComboBox *m_stopBitsBox;
    QComboBox *m_parityBox;
    QComboBox *m_flowBox;
    TTerminalPane *m_dataMemo;
    QLineEdit *m_sendEdit;
    QComboBox *m_newLineBox;
    QPushButton *m_sendButton;
    QPushButton *m_connectButton;
    QCheckBox *m_overwriteBox;
    QLineEdit *m_logFileEdit;
    TStatusLamp *m_connectedLamp;
    TStatusLamp *m_txLamp;
    TStatusLamp *m_rxLamp;
    bool m_afterCR = false;
    QByteArray m_pendingUtf8; // a character the last piece cut off
    bool m_closing = false;
};

// The open serial terminal (nullptr when none is open).
TUARTTerminalForm *UARTTerminalForm();
// Brings the open terminal to the front, or creates and shows one.
TUARTTerminalForm *ShowUARTTerminal();

} // namespace velmora::codetools::ui
