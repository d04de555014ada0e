// The start-up bench's anchor: a main window holding a QsciScintilla with the
// Pascal lexer, timed over the span the program's own figure covers (from
// the entry of main() to the window shown and the events posted until then
// done), printed in the program's words, then closed.

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QMainWindow window;
    auto *editor = new QsciScintilla(&window);
    editor->setLexer(new QsciLexerPascal(editor));
    window.setCentralWidget(editor);
    window.resize(1280, 860);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        QTextStream(stdout) << "anchor: main window shown after " << clock.elapsed() << " ms\n";
        window.close();
        QCoreApplication::quit();
    });
    return app.exec();
}
