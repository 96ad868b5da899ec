#include <QApplication>
#include <QLibrary>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunor"));
    QMainWindow window;
    window.resize(1100, 760);
    window.show();
    return app.exec();
}
