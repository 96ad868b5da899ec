#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QPainter;
class QRectF;

// What the tasbih screens share: the category glyphs, the Arabic face of the
// dhikr texts and the header's colours.
namespace TasbihKit {

// One icon a category can carry, as the category dialogs offer it.
struct IconChoice {
    QString name;
    QString label;
};

// The ten choices in the order offered.
const QList<IconChoice>& iconChoices();
bool isIconChoice(const QString& name);
// The glyph of a category's icon name (the font's code point); any name
// outside the choices shows the filled dot inside a ring.
QChar categoryGlyph(const QString& iconName);
void paintCategoryGlyph(QPainter& painter, const QRectF& box, const QString& iconName, const QColor& color);

// The face of a dhikr's Arabic text.
QFont arabicTextFont(double pixelSize);

// The dark-blue band at the top of the counter and management screens.
QList<QColor> headerGradient();
inline const QColor activeGold = QColor::fromRgba(0xFFE0B84Cu);

} // namespace TasbihKit
