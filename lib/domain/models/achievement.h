#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// A glyph of an icon font: its code point, family and the package the font
// comes from (none for the app's own fonts).
struct AchievementIcon {
    static constexpr int typeId = 201;
    // The glyphs an achievement read from an older release can carry.
    static constexpr int starCodePoint = 0xE838;
    static constexpr int homeCodePoint = 0xE88A;

    int codePoint = starCodePoint;
    std::optional<QString> fontFamily;
    std::optional<QString> fontPackage;

    // A glyph of the badge font.
    static AchievementIcon glyph(int codePoint);

    bool operator==(const AchievementIcon&) const = default;
};

// A fixed goal that unlocks once its measure reaches the target. Immutable in use.
struct Achievement {
    static constexpr int typeId = 1;
    // The value layout of a badge colour: one ARGB integer.
    static constexpr int colorTypeId = 200;
    static constexpr QRgb defaultColor = 0xFFFFD700;

    QString id;
    QString title;
    QString description;
    AchievementIcon icon = AchievementIcon::glyph(AchievementIcon::starCodePoint);
    QColor color = QColor::fromRgba(defaultColor);
    int target = 1;
    int current = 0;
    bool isUnlocked = false;
    std::optional<QDateTime> unlockedDate;
    QString category = QStringLiteral("general");

    bool operator==(const Achievement&) const = default;
};

// The built-in catalogue of 54 achievements in its fixed order, built afresh.
QList<Achievement> achievementCatalogue();

Q_DECLARE_METATYPE(AchievementIcon)
Q_DECLARE_METATYPE(Achievement)
