/*
 * Supplies the painting and recolouring shared by mushaf pages: the theme's ink, gold and green,
 * the framed surah header, the conversion of a page drawing for a dark background and the notice
 * for a page that failed to load. The functions keep no state; callers pass in the painter, image
 * or button pointer to work on. Colours from MushafColors::of and text from surahHeaderText go
 * into paintSurahHeader, which draws the text only when it gets no usable name drawing.
 */
#include "ui/features/quran/views/mushaf/mushaf_style.h"

#include "ui/core/theme/app_fonts.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

MushafColors MushafColors::of(bool isDark)
{
    if (isDark)
        return { QColor(0xF5, 0xF5, 0xF5), QColor(0xE3, 0xC6, 0x66), QColor(0x4A, 0xDE, 0x80) };
    return { QColor(0x1A, 0x2C, 0x29), QColor(0xAD, 0x7F, 0x17), QColor(0x15, 0x80, 0x3D) };
}

QString surahHeaderText(int surah, const QString& arabicName)
{
    if (!arabicName.isEmpty())
        return QStringLiteral("سورة ") + arabicName;
    QString digits = QString::number(surah);
    // U+0660 is the Arabic zero, so adding a digit's value gives its Arabic form: 12 becomes
    // U+0661 U+0662.
    for (QChar& digit : digits)
        digit = QChar(0x0660 + digit.digitValue());
    return QStringLiteral("سورة ") + digits;
}

void paintSurahHeader(QPainter& painter, const QRectF& row, const QString& name, double size, const MushafColors& colors,
    QSvgRenderer* nameGlyph)
{
    const double glyphHeight = 1.2 * size;
    // An empty view box is refused here because its height is a divisor in contentWidth below.
    const bool drawn = nameGlyph && nameGlyph->isValid() && !nameGlyph->viewBoxF().isEmpty();
    QFont font(AppFonts::tanzilHafs);
    font.setPixelSize(std::max(1, int(0.7 * glyphHeight)));
    const QSizeF viewBox = drawn ? nameGlyph->viewBoxF().size() : QSizeF();
    const double contentWidth
        = drawn ? glyphHeight * viewBox.width() / viewBox.height() : QFontMetricsF(font).horizontalAdvance(name);
    // With size 20 the glyph is 24 high, and the frame is 32.8 high and 36 wider than its content.
    const QSizeF box(contentWidth + 1.8 * size, glyphHeight + 0.44 * size);
    // The cap of 1.0 means a header is only ever shrunk: a frame 32.8 high in a row of 24.6 is
    // drawn at 0.75.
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
    if (drawn) {
        // Every painted pixel of the drawing takes the gold.
        const QRectF glyph(-contentWidth / 2, -glyphHeight / 2, contentWidth, glyphHeight);
        // The transform already holds the scale set above, so the image gets one pixel per device
        // pixel and stays sharp. A glyph 24 high at scale 0.75 on a display of ratio 2 needs 36
        // pixels.
        const double pixels = painter.device()->devicePixelRatioF() * std::abs(painter.worldTransform().m22());
        const QSize imageSize(std::max(1, int(std::ceil(glyph.width() * pixels))), std::max(1, int(std::ceil(glyph.height() * pixels))));
        QImage tinted(imageSize, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        {
            QPainter tint(&tinted);
            tint.setRenderHint(QPainter::Antialiasing);
            nameGlyph->render(&tint, QRectF(QPointF(0, 0), QSizeF(imageSize)));
            // SourceIn keeps the alpha already painted and replaces its colour, so soft edges
            // survive the tinting.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(tinted.rect(), colors.gold);
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(glyph, tinted);
    } else {
        painter.setFont(font);
        painter.setPen(colors.gold);
        painter.drawText(frame, Qt::AlignCenter, name);
    }
    painter.restore();
}

void inkDrawingForDarkPage(QImage& image, const QColor& ink)
{
    // The loop reads each scan line as 32-bit premultiplied pixels, so other formats must be
    // converted first.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    constexpr int neutralSpread = 40;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            // Premultiplied channels shrink with alpha, so half-clear white would pass for grey
            // unless this is undone before measuring.
            const QRgb plain = qUnpremultiply(pixel);
            const int high = std::max({ qRed(plain), qGreen(plain), qBlue(plain) });
            const int low = std::min({ qRed(plain), qGreen(plain), qBlue(plain) });
            if (high - low > neutralSpread)
                continue;
            // Darkness becomes opacity: opaque black keeps alpha 255, grey 128 gets 127 and white
            // gets 0.
            const int darkness = 255 - (qRed(plain) + qGreen(plain) + qBlue(plain)) / 3;
            line[x] = qPremultiply(qRgba(ink.red(), ink.green(), ink.blue(), alpha * darkness / 255));
        }
    }
}

void paintPageFailure(QPainter& painter, QWidget* page, QPushButton*& retryButton, const QColor& color,
    const QColor& buttonColor, const QString& message, const std::function<void()>& retry)
{
    // Later paints reuse the button without connecting again, so the `retry` given on the first
    // call is the one that stays in use. The page is its parent and deletes it.
    if (!retryButton) {
        retryButton = new QPushButton(QStringLiteral("Retry"), page);
        retryButton->setFlat(true);
        retryButton->setCursor(Qt::PointingHandCursor);
        QObject::connect(retryButton, &QPushButton::clicked, page, retry);
    }
    QFont icon(AppFonts::materialIconsRound);
    icon.setPixelSize(40);
    painter.setFont(icon);
    painter.setPen(color);
    const double middle = page->height() / 2.0;
    painter.drawText(QRectF(0, middle - 70, page->width(), 44), Qt::AlignCenter, QString(QChar(0xE648)));
    QFont text(AppFonts::tanzilHafs);
    text.setPixelSize(12);
    painter.setFont(text);
    painter.drawText(QRectF(16, middle - 20, page->width() - 32, 20), Qt::AlignCenter | Qt::TextWordWrap, message);
    retryButton->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(buttonColor.name()));
    retryButton->adjustSize();
    retryButton->move((page->width() - retryButton->width()) / 2, int(middle + 8));
    retryButton->show();
}
