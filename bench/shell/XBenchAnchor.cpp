// The anchor of the benches run on a real X server (bench_x11): a main window
// holding a QsciScintilla set up as an application would (the Pascal lexer in
// the program's editor font, line numbers, a boxed fold bar), in the size the
// program's main window takes on a 1366x768 screen.
//
// It stays open and takes commands, one a line, on its standard input and
// from the local socket named by its argument `--listen NAME`:
//   open PATH   reads the file and puts its text into the editor (setText)
//   quit        ends the program (so does the end of the input)
//
// `bench_x11_anchor send NAME LINE` is the anchor of a second start: with Qt
// Core alone it connects to NAME, sends the line and ends once it is written.

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QSocketNotifier>

#include <memory>

#include <unistd.h>

namespace {

int send(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    QLocalSocket socket;
    socket.connectToServer(args[2]);
    if (!socket.waitForConnected(5000))
        return 1;
    socket.write(args[3].toLocal8Bit() + '\n');
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(5000))
            return 1;
    socket.disconnectFromServer();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "send") == 0)
        return send(argc, argv);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Anchor"));
    auto *editor = new QsciScintilla(&window);
    auto *lexer = new QsciLexerPascal(editor);
    // The program's editor font: the first of its families installed, 13 pixels.
    QFont fixed(QStringLiteral("Courier New"));
    for (const char *family : {"Courier New", "Liberation Mono", "DejaVu Sans Mono"})
        if (QFontDatabase::hasFamily(QLatin1String(family))) {
            fixed = QFont(QLatin1String(family));
            break;
        }
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPointSizeF(13 * 72.0 / 96.0);
    lexer->setDefaultFont(fixed);
    lexer->setFont(fixed);
    editor->setUtf8(true);
    editor->setLexer(lexer);
    editor->setMarginLineNumbers(0, true);
    editor->setMarginWidth(0, 60);
    editor->setFolding(QsciScintilla::BoxedTreeFoldStyle);
    window.setCentralWidget(editor);
    window.resize(1280, 768);
    window.show();
    editor->setFocus();

    const auto command = [&](const QByteArray &line) {
        if (line == "quit") {
            QCoreApplication::quit();
        } else if (line.startsWith("open ")) {
            QFile file(QString::fromLocal8Bit(line.mid(5)));
            if (file.open(QIODevice::ReadOnly))
                editor->setText(QString::fromUtf8(file.readAll()));
        }
    };
    // Whole lines of `pending` go to `command`.
    const auto takeLines = [&](QByteArray &pending) {
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            command(line);
        }
    };

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, int(n));
        takeLines(pending);
    });

    QLocalServer server;
    const QStringList args = app.arguments();
    const int listen = int(args.indexOf(QStringLiteral("--listen")));
    if (listen > 0 && listen + 1 < args.size()) {
        QLocalServer::removeServer(args[listen + 1]);
        if (!server.listen(args[listen + 1]))
            return 1;
        QObject::connect(&server, &QLocalServer::newConnection, &app, [&] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer, &takeLines] {
                    buffer->append(socket->readAll());
                    takeLines(*buffer);
                });
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    return app.exec();
}
