#pragma once

#include <cmath>
#include <numbers>

// Degree arithmetic shared by the solar formulas.
namespace astronomy {

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;

inline double radians(double degrees) { return degrees * kDegreesToRadians; }
inline double degrees(double radians) { return radians * kRadiansToDegrees; }

// Brings a value into [0, max).
inline double normalizeToScale(double value, double max) { return value - max * std::floor(value / max); }

// An angle in [0, 360).
inline double unwindAngle(double angle) { return normalizeToScale(angle, 360.0); }

// The same direction as `angle`, but within [-180, 180] (Meeus' quadrant shift).
inline double closestAngle(double angle)
{
    if (angle >= -180.0 && angle <= 180.0)
        return angle;
    return angle - 360.0 * std::round(angle / 360.0);
}

}  // namespace astronomy
