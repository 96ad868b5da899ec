#pragma once

// An easing curve over 0..1: a cubic Bézier from (0,0) to (1,1) through two
// control points, optionally squeezed into an interval of the animation
// (0 before it, 1 after it).
class Curve {
public:
    constexpr Curve() = default;
    static constexpr Curve cubic(double x1, double y1, double x2, double y2) { return Curve(x1, y1, x2, y2, 0, 1, false); }

    static constexpr Curve linear() { return Curve(); }
    static constexpr Curve easeIn() { return cubic(0.42, 0.0, 1.0, 1.0); }
    static constexpr Curve easeOut() { return cubic(0.0, 0.0, 0.58, 1.0); }
    static constexpr Curve easeOutCubic() { return cubic(0.215, 0.61, 0.355, 1.0); }
    static constexpr Curve easeInQuart() { return cubic(0.895, 0.03, 0.685, 0.22); }
    static constexpr Curve easeOutQuart() { return cubic(0.165, 0.84, 0.44, 1.0); }
    // Overshoots slightly past 1 before settling.
    static constexpr Curve easeOutBack() { return cubic(0.175, 0.885, 0.32, 1.275); }

    constexpr Curve interval(double begin, double end) const
    {
        return Curve(_x1, _y1, _x2, _y2, begin, end, _isLinear);
    }

    double transform(double t) const;

    // The emphasized ease-in-out: two cubic Béziers joined at (0.166666, 0.4),
    // (0,0)-(0.05,0)-(0.133333,0.06)-(0.166666,0.4) then
    // (0.166666,0.4)-(0.208333,0.82)-(0.25,1)-(1,1). Slow start, fast rise, long settle.
    static double emphasized(double t);

private:
    constexpr Curve(double x1, double y1, double x2, double y2, double begin, double end, bool isLinear)
        : _x1(x1), _y1(y1), _x2(x2), _y2(y2), _begin(begin), _end(end), _isLinear(isLinear) {}

    double _x1 = 0, _y1 = 0, _x2 = 1, _y2 = 1;
    double _begin = 0, _end = 1;
    bool _isLinear = true;
};
