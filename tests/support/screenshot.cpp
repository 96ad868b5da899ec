/*
 * Paints a widget into a PNG under the test output folder without putting it on the screen.
 */
#include "support/screenshot.h"

#include "support/test_env.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

QString saveScreenshot(QWidget* widget, const QString& name, QSize size)
{
    if (size.isValid())
        widget->resize(size);
    widget->setAttribute(Qt::WA_DontShowOnScreen, true);
    widget->show();
    // Runs pending layout and paint events first, so the image below takes the settled size.
    QApplication::processEvents();
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image);
    const QString path = TestEnv::outputDir(QStringLiteral("screens")) + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}
