/*
 * Paints the sky and its orb from a single progress value. Each sweep goes through animateTo,
 * which stores its two ends and restarts the animation. Its ticks only request a repaint;
 * paintEvent then asks shownProgress for the eased position and hands it to the static paintFrame,
 * which derives gradient, stars and orb from it. The latest target is shared by all skies in the
 * process, so a new or uncovered one can start from where another was heading.
 */
#include "ui/features/onboarding/views/widgets/onboarding_sky.h"

#include "data/services/navigation_service.h"
#include "engine/curve.h"
#include "engine/navigator.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/page_route.h"
#include "ui/features/desktop/widgets/sky_painting.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Empty until the first sky is built, then overwritten by every animateTo. It outlives the
// widgets.
std::optional<double> g_lastTarget;

// The scenes sit a quarter of the progress apart. JourneyScene::at relies on there being five, so
// its factor 4 and its index limit 3 must change along with this table.
const JourneyScene kScenes[5] = {
    // pre-dawn
    {{QColor(0xFF0A0F2E), QColor(0xFF232A63), QColor(0xFF6E4A86), QColor(0xFFC97B8B)}, QColor(0xFFF5C9C0), 0.65, false},
    // morning
    {{QColor(0xFF2E71C2), QColor(0xFF4A90D9), QColor(0xFF86BCE8), QColor(0xFFC8E4F5)}, QColor(0xFFFFF3D6), 0.0, false},
    // afternoon
    {{QColor(0xFF2E5580), QColor(0xFF5B7BA6), QColor(0xFFC79A6B), QColor(0xFFE9B36A)}, QColor(0xFFFFDDA1), 0.0, false},
    // sunset
    {{QColor(0xFF191547), QColor(0xFF52356E), QColor(0xFFA84A4E), QColor(0xFFE8934C)}, QColor(0xFFFF9E5E), 0.25, false},
    // night
    {{QColor(0xFF04060D), QColor(0xFF0A0F26), QColor(0xFF141C3E), QColor(0xFF1F2A52)}, QColor(0xFFE8ECF8), 1.0, true},
};

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    // Rounds to the nearest step: from 10 to 20 at 0.25 gives 12.5, stored as 13.
    const auto mix = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

QColor withAlpha(QColor colour, double alpha)
{
    // Replaces the colour's own alpha instead of multiplying it; the clamp keeps it in the range
    // QColor accepts.
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

} // namespace

JourneyScene JourneyScene::lerp(const JourneyScene& a, const JourneyScene& b, double t)
{
    JourneyScene scene;
    for (size_t i = 0; i < scene.colors.size(); ++i)
        scene.colors[i] = lerpColor(a.colors[i], b.colors[i], t);
    scene.orb = lerpColor(a.orb, b.orb, t);
    scene.stars = a.stars + (b.stars - a.stars) * t;
    // A flag cannot be blended, so it flips halfway: between sunset and night the crescent appears
    // at progress 0.875.
    scene.night = t < 0.5 ? a.night : b.night;
    return scene;
}

JourneyScene JourneyScene::at(double progress)
{
    const double t = std::clamp(progress, 0.0, 1.0) * 4;
    // Stopping at 3 keeps i + 1 inside the table: progress 1 gives t = 4, i = 3 and a fraction of
    // 1, which is exactly night. Progress 0.6 gives t = 2.4, so 40% of the way from afternoon to
    // sunset.
    const int i = std::clamp(static_cast<int>(std::floor(t)), 0, 3);
    return lerp(kScenes[i], kScenes[i + 1], t - i);
}

OnboardingSky::OnboardingSky(double progress, QWidget* parent)
    : QWidget(parent)
    , _progress(progress)
    , _from(progress)
    , _to(progress)
    , _sweep(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("OnboardingSky"));
    // Qt skips clearing the background, which holds only while paintFrame fills the whole widget
    // with opaque colours.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _sweep->setDuration(sweepMs);
    _sweep->setStartValue(0.0);
    _sweep->setEndValue(1.0);
    connect(_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The first sky of the process starts still; later ones come from where the last was heading.
    animateTo(progress, g_lastTarget.value_or(progress));
}

// Leaves the observer first, so it cannot call didPopNext on a destroyed sky.
OnboardingSky::~OnboardingSky() { appRouteObserver().unsubscribe(this); }

std::optional<double> OnboardingSky::lastTarget() { return g_lastTarget; }
void OnboardingSky::resetForTesting() { g_lastTarget.reset(); }

double OnboardingSky::shownProgress() const
{
    // A sweep that has not begun has no elapsed time to ease. A finished one is also stopped, but
    // its time stands at the end, so it takes the path below.
    if (_sweep->state() == QAbstractAnimation::Stopped && _sweep->currentTime() == 0)
        return _to == _from || !Motion::enabled() ? _to : _from;
    const double t = static_cast<double>(_sweep->currentTime()) / sweepMs;
    return _from + (_to - _from) * Curve::emphasized(t);
}

void OnboardingSky::setProgress(double progress)
{
    if (progress == _progress)
        return;
    _progress = progress;
    animateTo(progress);
}

void OnboardingSky::animateTo(double target, std::optional<double> from)
{
    // Must be read before the stop and before the ends are overwritten, since shownProgress
    // depends on them. A sweep caught at 0.4 on its way to 0.5 then runs on from 0.4 to the new
    // target without a jump.
    const double start = from.value_or(shownProgress());
    _sweep->stop();
    _from = start;
    _to = target;
    g_lastTarget = target;
    if (!Motion::enabled()) {
        // Without motion the clock is put at its end, so shownProgress takes the whole step at
        // once.
        _sweep->setCurrentTime(sweepMs);
        update();
        return;
    }
    _sweep->setCurrentTime(0);
    _sweep->start();
    update();
}

void OnboardingSky::didPopNext() { animateTo(_progress, g_lastTarget.value_or(_progress)); }

void OnboardingSky::showEvent(QShowEvent* event)
{
    // Done on show and not in the constructor, where the sky may not yet sit inside its page.
    _subscribe();
    QWidget::showEvent(event);
}

void OnboardingSky::_subscribe() { followEnclosingPageRoute(this, this, _route); }

void OnboardingSky::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter, size(), shownProgress(), _orbCeiling);
}

void OnboardingSky::setOrbCeiling(std::optional<double> y)
{
    if (y == _orbCeiling)
        return;
    _orbCeiling = y;
    update();
}

QPointF OnboardingSky::orbCentre() const { return orbCentreFor(size(), shownProgress(), _orbCeiling); }

QPointF OnboardingSky::orbCentreFor(const QSizeF& size, double progress, std::optional<double> orbCeiling)
{
    QSizeF arc = size;
    // The arc is lowest (0.34 of its height) at its ends: scaled so even there the glow clears the ceiling.
    if (orbCeiling)
        arc.setHeight(std::clamp((*orbCeiling - glowRadius) / 0.34, 0.0, size.height()));
    return arcPoint(arc, progress);
}

QList<OnboardingSky::Star> OnboardingSky::stars(const QSizeF& size, double amount)
{
    QList<Star> field;
    if (amount <= 0.01)
        return field;
    // Restarting with the same argument every frame keeps the stars in place during a sweep. The
    // order of draws matters too: one more in the loop would move the stars after it.
    SkyPainting::Draws draws(11);
    for (int i = 0; i < 70; ++i) {
        const double x = draws.next() * size.width();
        const double y = draws.next() * size.height() * 0.6;
        const double radius = draws.next() * 1.2 + 0.5;
        const double alpha = std::clamp((draws.next() * 0.65 + 0.2) * amount, 0.0, 1.0);
        field.append({QPointF(x, y), radius, alpha});
    }
    return field;
}

QPointF OnboardingSky::arcPoint(const QSizeF& size, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double w = size.width();
    const double h = size.height();
    const double r = 1 - t;
    // A quadratic Bezier curve whose ends lie 24 outside the left and right edges, beyond the
    // glow's radius. The middle control point at 0.06 of the height is not reached: at t = 0.5 the
    // orb is at 0.2 of the height.
    return {r * r * -24 + 2 * r * t * (w / 2) + t * t * (w + 24), r * r * 0.34 * h + 2 * r * t * 0.06 * h + t * t * 0.34 * h};
}

void OnboardingSky::paintFrame(QPainter& painter, const QSizeF& size, double progress, std::optional<double> orbCeiling)
{
    const JourneyScene scene = JourneyScene::at(progress);
    QLinearGradient gradient(size.width() / 2, 0, size.width() / 2, size.height());
    const double stops[4] = {0.0, 0.42, 0.75, 1.0};
    for (int i = 0; i < 4; ++i)
        gradient.setColorAt(stops[i], scene.colors[static_cast<size_t>(i)]);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const Star& star : stars(size, scene.stars)) {
        painter.setBrush(withAlpha(Qt::white, star.alpha));
        painter.drawEllipse(star.centre, star.radius, star.radius);
    }

    const QPointF centre = orbCentreFor(size, progress, orbCeiling);
    const auto circle = [&centre](double radius) { return QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)); };
    // Painted from the widest and faintest halo inwards, so the sharp disc ends up on top.
    SkyPainting::blurredEllipse(painter, circle(36), withAlpha(scene.orb, 0.3), 28);
    SkyPainting::blurredEllipse(painter, circle(glowRadius), withAlpha(scene.orb, 0.55), 10);
    painter.setBrush(scene.orb);
    painter.drawEllipse(circle(10));
    if (scene.night) {
        painter.setBrush(scene.colors[1]);
        // Covers part of the disc with a sky colour. The shift is 5 long and 5 + 8.5 exceeds the
        // disc's radius of 10, so the bite breaks through the upper right edge and leaves a
        // crescent 6.5 thick at its widest.
        painter.drawEllipse(centre + QPointF(4, -3), 8.5, 8.5);
    }
    painter.restore();
}
