#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The sky of one prayer time as the popover's header paints it. The values are
// the desktop's sky-scene table without the day-arc position, which the host
// does not use.
struct SkyScene {
    std::array<std::uint32_t, 4> stops; // 0xRRGGBB, top of the sky to the horizon
    std::uint32_t orb;                  // 0xRRGGBB
    double orbX;                        // −1 left edge to 1 right edge
    double orbY;                        // −1 top to 1 bottom
    double nightness;                   // amount of stars; 0 is a daytime sky with clouds
    bool moon;                          // night: a dimmer halo and the crescent

    // "Fajr", "Dhuhr", "Asr" or "Maghrib", compared exactly; anything else is Isha.
    static const SkyScene& named(const QString& name);

    // Whether the horizon (the fourth stop) is light by the WCAG relative luminance above 0.45.
    bool horizonIsLight() const;
};

// WCAG 2 relative luminance of a 0xRRGGBB colour.
double relativeLuminance(std::uint32_t rgb);
