#include "ui/features/quran/views/mushaf/mushaf_style.h"

#include "ui/core/theme/app_fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

MushafColors MushafColors::of(bool isDark)
{
    if (isDark)
        return { QColor(0xF5, 0xF5, 0xF5), QColor(0xE3, 0xC6, 0x66), QColor(0x4A, 0xDE, 0x80) };
    return { QColor(0x1A, 0x2C, 0x29), QColor(0xAD, 0x7F, 0x17), QColor(0x15, 0x80, 0x3D) };
}

void paintSurahHeader(QPainter& painter, const QRectF& row, int surah, double size, const MushafColors& colors)
{
    // No name drawing is shipped: the header names the surah in text.
    const QString name = QStringLiteral("سورة ") + QString::number(surah);
    const double glyphHeight = 1.2 * size;
    QFont font(AppFonts::tanzilHafs);
    font.setPixelSize(std::max(1, int(0.7 * glyphHeight)));
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(name);
    const QSizeF box(textWidth + 1.8 * size, glyphHeight + 0.44 * size);
    const double scale = std::min({ 1.0, row.width() / box.width(), row.height() / box.height() });
    painter.save();
    painter.translate(row.center());
    painter.scale(scale, scale);
    const QRectF frame(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    QColor fill = colors.gold;
    fill.setAlphaF(0.12);
    QColor outline = colors.gold;
    outline.setAlphaF(0.65);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline, 1.5));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 14, 14);
    painter.setFont(font);
    painter.setPen(colors.gold);
    painter.drawText(frame, Qt::AlignCenter, name);
    painter.restore();
}
