/*
 * Builds each preset by filling in a default PageTransition, then hands it to Route::page together
 * with the page and its settings. Whatever a preset leaves alone keeps its default.
 */
#include "engine/page_transitions.h"

PageTransition PageTransitions::journeyStepTransition()
{
    // scaleFrom stays 1.0 here, so scales() is false and scaleAt answers 1.0 without consulting a
    // curve.
    PageTransition t;
    t.forwardMs = 350;
    t.reverseMs = 300;
    t.opacityCurve = Curve::easeOut();
    t.opacityReverseCurve = Curve::easeIn();
    return t;
}

PageTransition PageTransitions::fadeScaleTransition()
{
    PageTransition t;
    t.forwardMs = 600;
    t.reverseMs = 400;
    t.opacityCurve = t.scaleCurve = Curve::easeOutQuart();
    t.opacityReverseCurve = t.scaleReverseCurve = Curve::easeInQuart();
    t.scaleFrom = 0.95;
    return t;
}

PageTransition PageTransitions::zoomFadeTransition()
{
    PageTransition t;
    t.forwardMs = 450;
    t.reverseMs = 350;
    // The fade has no reverse curve of its own: it runs back through the same interval.
    t.opacityCurve = t.opacityReverseCurve = Curve::easeOut().interval(0.0, 0.65);
    t.scaleFrom = 0.88;
    // This curve passes 1 before it ends, which carries the page beyond full size: a progress of
    // 1.1 gives 0.88 + 0.12 × 1.1 = 1.012.
    t.scaleCurve = Curve::easeOutBack();
    t.scaleReverseCurve = Curve::easeIn();
    return t;
}

Route* PageTransitions::journeyStep(QWidget* page, RouteSettings settings)
{
    return Route::page(page, std::move(settings), journeyStepTransition());
}

Route* PageTransitions::fadeScale(QWidget* page, RouteSettings settings)
{
    return Route::page(page, std::move(settings), fadeScaleTransition());
}

Route* PageTransitions::zoomFade(QWidget* page, RouteSettings settings)
{
    return Route::page(page, std::move(settings), zoomFadeTransition());
}
