#include "engine/curve.h"

#include <algorithm>
#include <cmath>

namespace {

// One coordinate of the Bézier with end points 0 and 1 at parameter s.
double bezier(double a, double b, double s)
{
    const double r = 1.0 - s;
    return 3 * r * r * s * a + 3 * r * s * s * b + s * s * s;
}

double bezierSlope(double a, double b, double s)
{
    const double r = 1.0 - s;
    return 3 * r * r * a + 6 * r * s * (b - a) + 3 * s * s * (1.0 - b);
}

} // namespace

double Curve::transform(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (_begin > 0.0 || _end < 1.0)
        t = _end > _begin ? std::clamp((t - _begin) / (_end - _begin), 0.0, 1.0) : (t < _begin ? 0.0 : 1.0);
    if (_isLinear || t == 0.0 || t == 1.0)
        return t;

    // Find the parameter whose x is t: Newton first, bisection when it stalls.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double error = bezier(_x1, _x2, s) - t;
        if (std::abs(error) < 1e-7)
            return bezier(_y1, _y2, s);
        const double slope = bezierSlope(_x1, _x2, s);
        if (std::abs(slope) < 1e-6)
            break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double low = 0.0, high = 1.0;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = bezier(_x1, _x2, s);
        if (std::abs(x - t) < 1e-9)
            break;
        (x < t ? low : high) = s;
        s = (low + high) / 2;
    }
    return bezier(_y1, _y2, s);
}

namespace {

// A cubic Bézier between arbitrary points: y where x equals `x`, by bisection
// (x grows with the parameter on both halves of the emphasized curve).
double bezierYAtX(const double (&xs)[4], const double (&ys)[4], double x)
{
    const auto at = [](const double (&p)[4], double s) {
        const double r = 1.0 - s;
        return r * r * r * p[0] + 3 * r * r * s * p[1] + 3 * r * s * s * p[2] + s * s * s * p[3];
    };
    double low = 0.0, high = 1.0, s = 0.5;
    for (int i = 0; i < 50; ++i) {
        s = (low + high) / 2;
        (at(xs, s) < x ? low : high) = s;
    }
    return at(ys, s);
}

} // namespace

double Curve::emphasized(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    constexpr double joinX = 0.166666;
    constexpr double joinY = 0.4;
    if (t <= 0.0 || t >= 1.0)
        return t;
    if (t <= joinX)
        return bezierYAtX({0, 0.05, 0.133333, joinX}, {0, 0, 0.06, joinY}, t);
    return bezierYAtX({joinX, 0.208333, 0.25, 1}, {joinY, 0.82, 1, 1}, t);
}
