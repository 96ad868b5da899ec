/*
 * Picks one of five fixed skies by prayer name and judges whether a sky's horizon is light.
 * named() returns references to constants in this file, so callers share them and never own them.
 */
#include "host/sky_scene.h"

#include <cmath>

namespace {

const SkyScene kFajrSky{{0x0A0F2E, 0x232A63, 0x6E4A86, 0xC97B8B}, 0xF5C9C0, -0.62, 0.72, 0.75, false};
const SkyScene kDhuhrSky{{0x2E71C2, 0x4A90D9, 0x86BCE8, 0xC8E4F5}, 0xFFF3D6, 0.0, -0.45, 0.0, false};
const SkyScene kAsrSky{{0x2E5580, 0x5B7BA6, 0xC79A6B, 0xE9B36A}, 0xFFDDA1, 0.48, 0.05, 0.0, false};
const SkyScene kMaghribSky{{0x191547, 0x52356E, 0xA84A4E, 0xE8934C}, 0xFF9E5E, 0.72, 0.78, 0.25, false};
const SkyScene kIshaSky{{0x04060D, 0x0A0F26, 0x141C3E, 0x1F2A52}, 0xE8ECF8, 0.55, -0.5, 1.0, true};

constexpr double kLightHorizonLuminance = 0.45;

double linearChannel(std::uint32_t byte)
{
    // Undoes the sRGB curve: byte 10 (0.0392) still takes the straight branch, byte 11 (0.0431)
    // the power branch.
    const double v = byte / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

const SkyScene& SkyScene::named(const QString& name)
{
    if (name == QLatin1String("Fajr"))
        return kFajrSky;
    if (name == QLatin1String("Dhuhr"))
        return kDhuhrSky;
    if (name == QLatin1String("Asr"))
        return kAsrSky;
    if (name == QLatin1String("Maghrib"))
        return kMaghribSky;
    return kIshaSky;
}

double relativeLuminance(std::uint32_t rgb)
{
    return 0.2126 * linearChannel((rgb >> 16) & 0xFF) + 0.7152 * linearChannel((rgb >> 8) & 0xFF)
        + 0.0722 * linearChannel(rgb & 0xFF);
}

// With these tables Dhuhr (about 0.74) and Asr (about 0.51) are light; Maghrib, at about 0.39, is
// not.
bool SkyScene::horizonIsLight() const { return relativeLuminance(stops[3]) > kLightHorizonLuminance; }
