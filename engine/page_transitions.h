#pragma once

#include "engine/page_transition.h"
#include "engine/route.h"

class QWidget;

// The custom page routes of the guided flows: the page fades (and for two of
// them scales) in instead of appearing at once.
class PageTransitions {
public:
    // Every forward step of sign-in and onboarding: fade 350 ms ease-out in, 300 ms ease-in out.
    static Route* journeyStep(QWidget* page, RouteSettings settings = {});
    // Hand-over to the splash screen: fade and scale 0.95 → 1, 600 ms in, 400 ms out (quartic).
    static Route* fadeScale(QWidget* page, RouteSettings settings = {});
    // Splash to main screen: opaque after 65 % of 450 ms while the scale 0.88 → 1 overshoots and settles.
    static Route* zoomFade(QWidget* page, RouteSettings settings = {});

    static PageTransition journeyStepTransition();
    static PageTransition fadeScaleTransition();
    static PageTransition zoomFadeTransition();
};
