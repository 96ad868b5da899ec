#pragma once

#include "domain/models/dua.h"

#include <QColor>
#include <QList>
#include <QString>

#include <array>

// The rules of the dua categories screen, with no widget.
namespace DuaCategories {

// The first run of digits as a number, saturating instead of overflowing; 9999 without digits.
qint64 number(const QString& name);
// Sorted by number, keeping the pack's order among equal numbers.
QList<DuaCategory> sorted(QList<DuaCategory> categories);
// "12. Travel" -> "Travel", "3) Home" -> "Home"; other names unchanged.
QString displayName(const QString& name);
// Lower case, a to z and 0 to 9 only.
QString normalizedKey(const QString& text);
// The Arabic word of a card.
QString arabicWord(const QString& name);
// The card gradient of a position.
std::array<QColor, 2> gradient(int position);

} // namespace DuaCategories
