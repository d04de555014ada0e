// The anchor of the benches run on a real X server (bench_x11): a main window
// holding a QsciScintilla set up as an application would (the Pascal lexer in
// the program's editor font, line numbers, a boxed fold bar), in the size the
// program's main window takes on a 1366x768 screen.
//
// It stays open and takes commands, one a line, on its standard input:
//   open PATH   reads the file and puts its text into the editor (setText)
//   quit        ends the program (so does the end of the input)

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QMainWindow>
#include <QSocketNotifier>

#include <unistd.h>

int main(int argc, char *argv[])
{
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
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "quit") {
                QCoreApplication::quit();
            } else if (line.startsWith("open ")) {
                QFile file(QString::fromLocal8Bit(line.mid(5)));
                if (file.open(QIODevice::ReadOnly))
                    editor->setText(QString::fromUtf8(file.readAll()));
            }
        }
    });
    return app.exec();
}
