#include <QPalette>
#include <QWidget>

// Entry the host resolves after loading the library; returns 0 when the UI root is up.
// Until the desktop sections exist the root is an empty window in the desktop's base colour.
extern "C" Q_DECL_EXPORT int velunorAppMain()
{
    auto* root = new QWidget;
    root->setAttribute(Qt::WA_DeleteOnClose);
    root->setWindowTitle(QStringLiteral("Velunor"));
    root->setAccessibleName(QStringLiteral("Velunor"));
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(0xF7, 0xF5, 0xF0));
    root->setPalette(palette);
    root->setAutoFillBackground(true);
    root->resize(1100, 760);
    root->show();
    return 0;
}
