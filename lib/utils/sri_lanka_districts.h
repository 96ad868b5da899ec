#pragma once

#include <QString>

#include <span>

// The `user_country` value that selects the Sri Lankan timetable and the announced Hijri months.
inline const QString kSriLankaCountry = QStringLiteral("Sri Lanka");

struct SriLankaDistrictPoint {
    const char* name;
    double latitude;
    double longitude;
};

// The 28 district points, in table order; their names are the `user_city`
// values in Sri Lanka and the `city_name` keys of `city_zone_map`.
std::span<const SriLankaDistrictPoint> sriLankaDistrictPoints();

// Name of the nearest district point; ties keep the earlier entry, and a point
// whose distances are all undefined answers the first entry.
QString nearestSriLankaDistrict(double latitude, double longitude);

// "Sri Lanka" in any letter case: the catalogue, the built-in country list and
// a resolved position may spell the country differently.
bool isSriLankaCountry(const QString& country);
