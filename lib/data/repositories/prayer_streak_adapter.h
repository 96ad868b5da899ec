#pragma once

#include "domain/models/prayer_streak.h"
#include "platform/box_store/box_adapter.h"

#include <cstddef>

// Writes the streak record as 5 numbered fields: 0 current run, 1 longest run,
// 2 the record's day, 3 today's flags, 4 the counted days. On read a missing 0
// or 1 is 0, a missing 3 or 4 is empty, and a record without 2 is refused.
class PrayerStreakAdapter final : public BoxAdapter<PrayerStreak> {
public:
    explicit PrayerStreakAdapter(int typeId = PrayerStreak::typeId) : _typeId(typeId) {}

    int typeId() const override { return _typeId; }
    nlohmann::json write(const PrayerStreak& streak) const override;
    PrayerStreak read(const nlohmann::json& data) const override;

    // Any two streak adapters are alike; the hash follows the type id.
    bool operator==(const PrayerStreakAdapter&) const { return true; }
    std::size_t hash() const;

private:
    int _typeId;
};
