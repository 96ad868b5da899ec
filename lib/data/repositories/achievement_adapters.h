#pragma once

#include "domain/models/achievement.h"
#include "platform/box_store/box_adapter.h"

#include <cstddef>

// A badge colour: one 32-bit ARGB integer.
class ColorAdapter final : public BoxAdapter<QColor> {
public:
    explicit ColorAdapter(int typeId = Achievement::colorTypeId) : _typeId(typeId) {}
    int typeId() const override { return _typeId; }
    nlohmann::json write(const QColor& color) const override;
    QColor read(const nlohmann::json& data) const override;
    bool operator==(const ColorAdapter&) const { return true; }
    std::size_t hash() const;

private:
    int _typeId;
};

// A glyph: code point, font family and font package; an empty text reads back as none.
class IconDataAdapter final : public BoxAdapter<AchievementIcon> {
public:
    explicit IconDataAdapter(int typeId = AchievementIcon::typeId) : _typeId(typeId) {}
    int typeId() const override { return _typeId; }
    nlohmann::json write(const AchievementIcon& icon) const override;
    AchievementIcon read(const nlohmann::json& data) const override;
    bool operator==(const IconDataAdapter&) const { return true; }
    std::size_t hash() const;

private:
    int _typeId;
};

// The achievement as 10 numbered fields: id, title, description, icon (201),
// colour (200), target, current, unlocked, unlock date, category. On read an
// absent field takes the record's default (star glyph, gold, target 1, "general").
class AchievementAdapter : public BoxAdapter<Achievement> {
public:
    explicit AchievementAdapter(int typeId = Achievement::typeId) : _typeId(typeId) {}
    int typeId() const override { return _typeId; }
    nlohmann::json write(const Achievement& achievement) const override;
    Achievement read(const nlohmann::json& data) const override;
    bool operator==(const AchievementAdapter&) const { return true; }
    std::size_t hash() const;

private:
    int _typeId;
};
