#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorix"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
