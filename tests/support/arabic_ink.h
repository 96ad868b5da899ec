#pragma once

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QWidget>

#include <functional>

// The widget drawn alone (no children, no window background) on a clear image.
inline QImage drawnAlone(const QWidget* widget)
{
    QImage canvas(widget->size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const_cast<QWidget*>(widget)->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    return canvas;
}

// The box around what `widget` itself draws; empty when it draws nothing.
inline QRect inkBounds(const QWidget* widget)
{
    const QImage canvas = drawnAlone(widget);
    QRect box;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (qAlpha(canvas.pixel(x, y)) > 48)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Whether `widget` paints ink on its own outermost pixels: its text, drawn alone on
// a clear background (no children, no window background), reaches its box's edge,
// which is where a mark or a letter that does not fit is cut. Text set with room to
// spare never touches the edge. Answers the sides touched ("top", "bottom", "left",
// "right"), none when the ink lies inside.
inline QStringList inkTouchingEdges(const QWidget* widget)
{
    const QImage canvas = drawnAlone(widget);
    // Faint antialiasing of a glyph inside the box is not ink at the edge.
    const auto inked = [&canvas](int x, int y) { return qAlpha(canvas.pixel(x, y)) > 48; };
    QStringList sides;
    const int w = canvas.width();
    const int h = canvas.height();
    if (w == 0 || h == 0)
        return sides;
    const auto rowInked = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (inked(x, y))
                return true;
        return false;
    };
    const auto columnInked = [&](int x) {
        for (int y = 0; y < h; ++y)
            if (inked(x, y))
                return true;
        return false;
    };
    if (rowInked(0))
        sides << QStringLiteral("top");
    if (rowInked(h - 1))
        sides << QStringLiteral("bottom");
    if (columnInked(0))
        sides << QStringLiteral("left");
    if (columnInked(w - 1))
        sides << QStringLiteral("right");
    return sides;
}

// The visible widgets under `root` picked by `isArabic` whose ink reaches their edge,
// each named by its text (or object name) and the sides it touches.
inline QStringList arabicInkCut(const QWidget* root, const std::function<bool(const QWidget*)>& isArabic)
{
    QStringList cut;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || !isArabic(widget))
            continue;
        const QStringList sides = inkTouchingEdges(widget);
        if (sides.isEmpty())
            continue;
        const auto* label = qobject_cast<const QLabel*>(widget);
        const QString name = label ? label->text().left(30) : widget->objectName();
        cut << QStringLiteral("\"%1\" (%2 px high, %3 px wide) touches its %4")
                   .arg(name)
                   .arg(widget->height())
                   .arg(widget->width())
                   .arg(sides.join(QLatin1Char('/')));
    }
    return cut;
}
