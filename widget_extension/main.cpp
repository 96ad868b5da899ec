#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunor Widgets"));
    QLabel placeholder(QStringLiteral("Velunor"));
    placeholder.setWindowFlag(Qt::FramelessWindowHint);
    placeholder.resize(170, 170);
    placeholder.show();
    return app.exec();
}
