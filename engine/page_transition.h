#pragma once

#include "engine/curve.h"

// How a page enters (forward) and leaves (reverse). Only the incoming page
// animates: its opacity and its scale about its centre follow the animation's
// value t, from 0 (not shown) to 1 (in place). While going back, t runs from
// 1 to 0 through the reverse curves.
// Has a constructor, not an aggregate: GCC 12 destroys an aggregate temporary
// (such as a defaulted argument) inside a co_await expression twice.
struct PageTransition {
    PageTransition() = default;

    int forwardMs = 0;
    int reverseMs = 0;
    Curve opacityCurve;
    Curve opacityReverseCurve;
    double scaleFrom = 1.0;
    Curve scaleCurve;
    Curve scaleReverseCurve;

    bool isInstant() const { return forwardMs <= 0 && reverseMs <= 0; }
    bool scales() const { return scaleFrom != 1.0; }
    double opacityAt(double t, bool reverse) const;
    double scaleAt(double t, bool reverse) const;
};
