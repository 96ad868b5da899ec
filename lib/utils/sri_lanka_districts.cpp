/*
 * Keeps a fixed table of named points and finds the one closest to a position by measuring every
 * row with haversineKm. The table is handed out as a view of its own storage, while the nearest
 * name is returned as a new QString. A separate check compares a country name with
 * kSriLankaCountry.
 */
#include "utils/sri_lanka_districts.h"

#include "utils/geo.h"

#include <array>
#include <limits>

namespace {

// Order matters, because the first row is the fallback and earlier rows win ties. The size must
// match the rows: with fewer, the rest would be zeroed entries with a null name that still take
// part in the search.
constexpr std::array<SriLankaDistrictPoint, 28> kDistricts{{
    {"Colombo District", 6.9271, 79.8612},
    {"Gampaha District", 7.0917, 79.9999},
    {"Kalutara District", 6.5854, 79.9607},
    {"Jaffna District", 9.6615, 80.0255},
    {"Nallur", 9.6779, 80.0349},
    {"Mullaitivu District", 9.2671, 80.8142},
    {"Kilinochchi District", 9.3957, 80.4029},
    {"Vavuniya District", 8.7514, 80.4971},
    {"Mannar District", 8.981, 79.9044},
    {"Puttalam District", 8.0408, 79.8394},
    {"Anuradhapura District", 8.3114, 80.4037},
    {"Polonnaruwa District", 7.9403, 81.0188},
    {"Kurunegala District", 7.4863, 80.3623},
    {"Kandy District", 7.2906, 80.6337},
    {"Matale District", 7.4675, 80.6234},
    {"Nuwara Eliya District", 6.9497, 80.7891},
    {"Batticaloa District", 7.717, 81.7},
    {"Ampara District", 7.2978, 81.6748},
    {"Trincomalee District", 8.5874, 81.2152},
    {"Badulla District", 6.9934, 81.055},
    {"Monaragala District", 6.8728, 81.3507},
    {"Padiyatalawa", 7.3267, 81.35},
    {"Dehiaththakandiya", 7.5764, 81.0907},
    {"Ratnapura District", 6.6828, 80.4036},
    {"Kegalle District", 7.2513, 80.3464},
    {"Galle District", 6.0535, 80.221},
    {"Matara District", 5.9549, 80.555},
    {"Hambantota District", 6.1241, 81.1185},
}};

}  // namespace

// The array has static storage, so the span stays valid as long as the program runs.
std::span<const SriLankaDistrictPoint> sriLankaDistrictPoints() { return kDistricts; }

QString nearestSriLankaDistrict(double latitude, double longitude)
{
    const SriLankaDistrictPoint* best = &kDistricts.front();
    // Infinity lets the first defined distance win, however large. For 6.93, 79.86 the first row
    // measures about 0.35 km and no later row is closer.
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const auto& district : kDistricts) {
        const double distance = haversineKm(district.latitude, district.longitude, latitude, longitude);
        // A NaN distance never compares less, so undefined points keep the first entry.
        if (distance < bestDistance) {
            best = &district;
            bestDistance = distance;
        }
    }
    return QString::fromUtf8(best->name);
}

bool isSriLankaCountry(const QString& country)
{
    // Only letter case is ignored; a leading or trailing blank makes the names differ.
    return country.compare(kSriLankaCountry, Qt::CaseInsensitive) == 0;
}
