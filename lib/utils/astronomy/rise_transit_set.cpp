#include "utils/astronomy/rise_transit_set.h"

#include "utils/astronomy/angles.h"

#include <cmath>
#include <limits>

namespace astronomy {

double altitudeOfCelestialBody(double phi, double delta, double H)
{
    const double p = radians(phi);
    const double d = radians(delta);
    return degrees(std::asin(std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::cos(radians(H))));
}

double interpolate(double y2, double y1, double y3, double n)
{
    const double a = y2 - y1;
    const double b = y3 - y2;
    const double c = b - a;
    return y2 + (n / 2.0) * (a + b + n * c);
}

double interpolateAngles(double y2, double y1, double y3, double n)
{
    const double a = unwindAngle(y2 - y1);
    const double b = unwindAngle(y3 - y2);
    const double c = b - a;
    return y2 + (n / 2.0) * (a + b + n * c);
}

double approximateTransit(double longitude, double siderealTime, double rightAscension)
{
    // Meeus counts longitude positive to the west.
    const double westLongitude = -longitude;
    return normalizeToScale((rightAscension + westLongitude - siderealTime) / 360.0, 1.0);
}

double correctedTransit(double m0, double longitude, double siderealTime, double rightAscension,
                        double previousRightAscension, double nextRightAscension)
{
    const double westLongitude = -longitude;
    const double theta = unwindAngle(siderealTime + 360.985647 * m0);
    const double alpha = unwindAngle(interpolateAngles(rightAscension, previousRightAscension, nextRightAscension, m0));
    const double H = closestAngle(theta - westLongitude - alpha);
    const double deltaM = H / -360.0;
    return (m0 + deltaM) * 24.0;
}

double correctedHourAngle(double m0, double h0, double latitude, double longitude, bool afterTransit,
                          double siderealTime, double rightAscension, double previousRightAscension,
                          double nextRightAscension, double declination, double previousDeclination,
                          double nextDeclination)
{
    const double westLongitude = -longitude;
    const double term1 = std::sin(radians(h0)) - std::sin(radians(latitude)) * std::sin(radians(declination));
    const double term2 = std::cos(radians(latitude)) * std::cos(radians(declination));
    const double cosH0 = term1 / term2;
    if (!(cosH0 >= -1.0 && cosH0 <= 1.0))
        return std::numeric_limits<double>::quiet_NaN();
    const double H0 = degrees(std::acos(cosH0));
    const double m = afterTransit ? m0 + H0 / 360.0 : m0 - H0 / 360.0;
    const double theta = unwindAngle(siderealTime + 360.985647 * m);
    const double alpha = unwindAngle(interpolateAngles(rightAscension, previousRightAscension, nextRightAscension, m));
    const double delta = interpolate(declination, previousDeclination, nextDeclination, m);
    const double H = theta - westLongitude - alpha;
    const double h = altitudeOfCelestialBody(latitude, delta, H);
    const double deltaM = (h - h0) / (360.0 * std::cos(radians(delta)) * std::cos(radians(latitude)) * std::sin(radians(H)));
    return (m + deltaM) * 24.0;
}

}  // namespace astronomy
