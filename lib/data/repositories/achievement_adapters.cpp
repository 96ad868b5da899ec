/*
 * Turns achievements, badge colours and glyphs into the JSON kept in boxes, and back. The
 * achievement adapter is the outer layer: it writes its values by position and hands icon and
 * colour to the other two adapters, tagging their output with a type id that reading asks for
 * again. Positions are therefore the stored format, and reordering them would misread existing
 * records.
 */
#include "data/repositories/achievement_adapters.h"

#include "data/repositories/box_record.h"
#include "platform/box_store/box_store.h"

#include <functional>

// The value is unsigned, so opaque red (0xFFFF0000) is stored as 4294901760.
nlohmann::json ColorAdapter::write(const QColor& color) const { return color.rgba(); }

QColor ColorAdapter::read(const nlohmann::json& data) const
{
    if (!data.is_number_integer())
        throw BoxStoreError("A stored colour is not an integer");
    // An opaque colour exceeds a signed 32-bit int, hence the 64-bit read before narrowing.
    // fromRgba keeps the alpha byte, which the plain QRgb constructor of QColor would ignore.
    return QColor::fromRgba(QRgb(data.get<qint64>()));
}

std::size_t ColorAdapter::hash() const { return std::hash<int>{}(_typeId); }

nlohmann::json IconDataAdapter::write(const AchievementIcon& icon) const
{
    // A missing family or package becomes an empty string, so the array keeps the three elements
    // that read insists on.
    return nlohmann::json::array({icon.codePoint, icon.fontFamily.value_or(QString()).toStdString(),
                                  icon.fontPackage.value_or(QString()).toStdString()});
}

AchievementIcon IconDataAdapter::read(const nlohmann::json& data) const
{
    // The array and size tests come first, so the indexing after them stays in range.
    if (!data.is_array() || data.size() != 3 || !data[0].is_number_integer() || !data[1].is_string() || !data[2].is_string())
        throw BoxStoreError("A stored icon is not a code point, family and package");
    const auto optionalText = [](const nlohmann::json& value) -> std::optional<QString> {
        const QString text = QString::fromStdString(value.get<std::string>());
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    };
    return {data[0].get<int>(), optionalText(data[1]), optionalText(data[2])};
}

std::size_t IconDataAdapter::hash() const { return std::hash<int>{}(_typeId); }

nlohmann::json AchievementAdapter::write(const Achievement& achievement) const
{
    // A locked achievement writes null for its date, which holds position 8 and leaves the
    // category at 9.
    return boxRecord({
        achievement.id.toStdString(),
        achievement.title.toStdString(),
        achievement.description.toStdString(),
        boxNested(AchievementIcon::typeId, IconDataAdapter().write(achievement.icon)),
        boxNested(Achievement::colorTypeId, ColorAdapter().write(achievement.color)),
        achievement.target,
        achievement.current,
        achievement.isUnlocked,
        achievement.unlockedDate ? boxDateTime(*achievement.unlockedDate) : nlohmann::json(nullptr),
        achievement.category.toStdString(),
    });
}

Achievement AchievementAdapter::read(const nlohmann::json& data) const
{
    const BoxRecordFields fields(data, "Achievement");
    Achievement achievement;
    achievement.id = fields.has(0) ? fields.text(0) : QString();
    achievement.title = fields.has(1) ? fields.text(1) : QString();
    achievement.description = fields.has(2) ? fields.text(2) : QString();
    // Without a stored icon or colour, the value the model was constructed with stays.
    if (fields.has(3))
        achievement.icon = IconDataAdapter().read(fields.nested(3, AchievementIcon::typeId));
    if (fields.has(4))
        achievement.color = ColorAdapter().read(fields.nested(4, Achievement::colorTypeId));
    achievement.target = fields.has(5) ? int(fields.integer(5)) : 1;
    achievement.current = fields.has(6) ? int(fields.integer(6)) : 0;
    achievement.isUnlocked = fields.has(7) && fields.boolean(7);
    if (fields.has(8))
        achievement.unlockedDate = fields.dateTime(8);
    achievement.category = fields.has(9) ? fields.text(9) : QStringLiteral("general");
    return achievement;
}

std::size_t AchievementAdapter::hash() const { return std::hash<int>{}(_typeId); }
