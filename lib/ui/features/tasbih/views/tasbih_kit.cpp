/*
 * Supplies the icons, fonts and colours that the tasbih screens draw with. Icon names are kept as
 * strings: one static list offers them for choosing, and a separate table turns a name into a code
 * point of the icon font. Drawing a glyph goes through that table, so a stored name from outside
 * the list still paints as the default dot.
 */
#include "ui/features/tasbih/views/tasbih_kit.h"

#include <QHash>
#include <QPainter>

namespace {

// The rounded Material icon face and the Quran text face, as the font files register them.
const QString kIconFamily = QStringLiteral("Material Icons Round");
const QString kArabicFamily = QStringLiteral("TanzilHafs");

} // namespace

namespace TasbihKit {

const QList<IconChoice>& iconChoices()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const QList<IconChoice> choices{
        {QStringLiteral("radio_button_checked"), QStringLiteral("Default")},
        {QStringLiteral("mosque"), QStringLiteral("Mosque")},
        {QStringLiteral("schedule"), QStringLiteral("Daily")},
        {QStringLiteral("wb_sunny"), QStringLiteral("Morning")},
        {QStringLiteral("nights_stay"), QStringLiteral("Evening")},
        {QStringLiteral("auto_awesome"), QStringLiteral("Dhikr")},
        {QStringLiteral("menu_book"), QStringLiteral("Quran")},
        {QStringLiteral("favorite"), QStringLiteral("Heart")},
        {QStringLiteral("star"), QStringLiteral("Star")},
        {QStringLiteral("self_improvement"), QStringLiteral("Dua")},
    };
    return choices;
}

bool isIconChoice(const QString& name)
{
    for (const IconChoice& choice : iconChoices())
        if (choice.name == name)
            return true;
    return false;
}

QChar categoryGlyph(const QString& iconName)
{
    // The keys repeat the names in iconChoices. A choice added there without an entry here would
    // be drawn as the default 0xE837.
    static const QHash<QString, char16_t> codePoints{
        {QStringLiteral("radio_button_checked"), 0xE837}, {QStringLiteral("mosque"), 0xEA12},
        {QStringLiteral("schedule"), 0xE8B5},             {QStringLiteral("wb_sunny"), 0xE430},
        {QStringLiteral("nights_stay"), 0xEA46},          {QStringLiteral("auto_awesome"), 0xE65F},
        {QStringLiteral("menu_book"), 0xEA19},            {QStringLiteral("favorite"), 0xE87D},
        {QStringLiteral("star"), 0xE838},                 {QStringLiteral("self_improvement"), 0xEA78},
    };
    return QChar(codePoints.value(iconName, 0xE837));
}

void paintCategoryGlyph(QPainter& painter, const QRectF& box, const QString& iconName, const QColor& color)
{
    QFont font(kIconFamily);
    // QFont needs a pixel size above zero: a 24-pixel box gives 24, while a height of 0.3 rounds
    // to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(box.height())));
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, QString(categoryGlyph(iconName)));
    painter.restore();
}

QFont arabicTextFont(double pixelSize)
{
    QFont font(kArabicFamily);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

QList<QColor> headerGradient()
{
    return {QColor::fromRgba(0xFF0B1437), QColor::fromRgba(0xFF1A2A6C), QColor::fromRgba(0xFF27408B)};
}

} // namespace TasbihKit
