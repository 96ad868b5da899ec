/*
 * Computes the distance between two points on a sphere with the haversine formula, keeping no
 * state.
 */
#include "utils/geo.h"

#include <cmath>
#include <numbers>

double haversineKm(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double toRadians = std::numbers::pi / 180.0;
    constexpr double earthDiameterKm = 12742.0;
    const double phi1 = lat1 * toRadians;
    const double phi2 = lat2 * toRadians;
    const double halfDeltaPhi = (lat2 - lat1) * toRadians / 2.0;
    const double halfDeltaLambda = (lon2 - lon1) * toRadians / 2.0;
    const double a = std::sin(halfDeltaPhi) * std::sin(halfDeltaPhi)
        + std::cos(phi1) * std::cos(phi2) * std::sin(halfDeltaLambda) * std::sin(halfDeltaLambda);
    // The central angle is twice this atan2, and the diameter supplies that factor: opposite
    // points on the equator give a = 1, pi / 2 and about 20015 km.
    return earthDiameterKm * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}
