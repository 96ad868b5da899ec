/*
 * Turns the animation value t into an opacity and a scale, using the curve of the direction it
 * runs in.
 */
#include "engine/page_transition.h"

double PageTransition::opacityAt(double t, bool reverse) const
{
    return (reverse ? opacityReverseCurve : opacityCurve).transform(t);
}

double PageTransition::scaleAt(double t, bool reverse) const
{
    if (!scales())
        return 1.0;
    const double progress = (reverse ? scaleReverseCurve : scaleCurve).transform(t);
    // With scaleFrom 0.88, a progress of 0.5 gives 0.94.
    return scaleFrom + (1.0 - scaleFrom) * progress;
}
