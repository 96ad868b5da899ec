/*
 * Draws the texts and gradient boxes of the widget previews on a painter owned by the caller. The
 * font functions share previewFace, which turns a fractional pixel size into a QFont. text and
 * paragraph first record the full string and colour in the optional ink list, then draw what fits
 * and restore the painter's state. diagonal and vertical differ only in the gradient's end point
 * and both fill through fillRounded.
 */
#include "ui/features/widgets/views/widget_preview_canvas.h"

#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/color_utils.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

QFont previewFace(const QString& family, double size, int weight, double letterSpacing)
{
    QFont font(family);
    font.setFamilies({family});
    font.setPixelSize(qMax(1, qRound(size)));
    // setPixelSize takes whole numbers, so a fractional size is set in points instead, at 96
    // pixels to 72 points: 12.5 px becomes 9.375 pt and replaces the rounded 13 px. A whole size
    // such as 13 keeps its pixel size.
    if (qAbs(size - qRound(size)) > 0.01)
        font.setPointSizeF(size * 72.0 / 96.0);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void fillRounded(QPainter& p, const QRectF& box, double radius, const QBrush& brush)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, brush);
}

} // namespace

QColor onWorld(double opacity) { return ColorUtils::withAlpha(ColorUtils::white, opacity); }

QFont PreviewCanvas::latin(double size, int weight, double letterSpacing)
{
    return previewFace(AppFonts::poppins, size, weight, letterSpacing);
}

QFont PreviewCanvas::kufi(double size, int weight) { return previewFace(AppFonts::reemKufi, size, weight, 0); }

QFont PreviewCanvas::amiri(double size, int weight) { return previewFace(AppFonts::amiri, size, weight, 0); }

QFont PreviewCanvas::system(double size, int weight) { return previewFace(AppFonts::interTabular, size, weight, 0); }

double PreviewCanvas::width(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

void PreviewCanvas::text(const QRectF& box, const QString& text, const QFont& font, const QColor& color, int flags)
{
    if (_inks)
        _inks->append({text, color});
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // The half pixel of slack keeps rounding from cutting a text that was measured to fit: in a
    // box 40 wide, a text of 40.3 stays whole. The ink list already holds the uncut text.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width() + 0.5);
    painter.drawText(box, flags | Qt::TextSingleLine, shown);
    painter.restore();
}

void PreviewCanvas::paragraph(const QRectF& box, const QString& text, const QFont& font, const QColor& color,
    int maxLines, Qt::Alignment align)
{
    if (_inks)
        _inks->append({text, color});
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WordWrap);
    if (text.isRightToLeft())
        option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QString> lines;
    int consumed = 0;
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before textStart and textLength are read, because it decides
        // where the line breaks.
        line.setLineWidth(box.width());
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    // When text is left over, it is joined to the last line and the result is elided to the box
    // width, so the cut falls at the box's edge. The isEmpty test covers a maxLines of 0, where
    // there is no last line.
    if (consumed < text.size() && !lines.isEmpty())
        lines.last() = metrics.elidedText(lines.last() + QStringLiteral(" …") + text.mid(consumed), Qt::ElideRight,
            box.width());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // Lines are stacked from the top of the box and its height is not consulted, so the caller has
    // to pick a maxLines that fits.
    double y = box.top();
    for (const QString& line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), metrics.height()), int(align) | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
    painter.restore();
}

void PreviewCanvas::diagonal(const QRectF& box, double radius, std::initializer_list<QColor> colors)
{
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    const int count = static_cast<int>(colors.size());
    int i = 0;
    for (const QColor& color : colors)
        gradient.setColorAt(count > 1 ? double(i++) / (count - 1) : 0, color);
    fillRounded(painter, box, radius, gradient);
}

void PreviewCanvas::vertical(const QRectF& box, double radius, std::initializer_list<QColor> colors)
{
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    const int count = static_cast<int>(colors.size());
    int i = 0;
    for (const QColor& color : colors)
        gradient.setColorAt(count > 1 ? double(i++) / (count - 1) : 0, color);
    fillRounded(painter, box, radius, gradient);
}
