#pragma once

#include "engine/route_observer.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;
class QVariantAnimation;
class Route;

// One sky of the first-run journey: a four-colour gradient, the orb's colour,
// how many stars show (0..1) and whether the orb is the crescent moon.
struct JourneyScene {
    std::array<QColor, 4> colors;
    QColor orb;
    double stars = 0;
    bool night = false;

    static JourneyScene lerp(const JourneyScene& a, const JourneyScene& b, double t);
    // Pre-dawn at 0, morning at 0.25, afternoon at 0.5, sunset at 0.75, night at 1.
    static JourneyScene at(double progress);
};

// The animated backdrop of the journey: one progress (0..1) picks the sky and
// places the sun, or the crescent at night, on an arc from left to right. Every
// new sky sweeps from where the previous one was heading, so the steps read as
// one day; coming back to a page sweeps back from the closed page's target.
class OnboardingSky final : public QWidget, public RouteAware {
    Q_OBJECT
public:
    static constexpr int sweepMs = 900;

    explicit OnboardingSky(double progress, QWidget* parent = nullptr);
    ~OnboardingSky() override;

    double progress() const { return _progress; }
    // A new progress sweeps there from the value shown now.
    void setProgress(double progress);
    // The progress drawn this frame.
    double shownProgress() const;
    // Starts a sweep to `target` from `from` (default: the value shown now).
    void animateTo(double target, std::optional<double> from = std::nullopt);
    QVariantAnimation* sweep() const { return _sweep; }

    // The target of the latest sweep of any sky in the process.
    static std::optional<double> lastTarget();
    static void resetForTesting();

    // The glow around the disc: text must stay out of this radius.
    static constexpr double glowRadius = 17;

    // One frame at `progress` over `size`; with a ceiling the orb's glow stays above that line.
    static void paintFrame(QPainter& painter, const QSizeF& size, double progress, std::optional<double> orbCeiling = std::nullopt);
    // Keeps the orb's glow above `y` (a screen whose text starts there); none: the full arc.
    void setOrbCeiling(std::optional<double> y);
    // The orb's centre this frame.
    QPointF orbCentre() const;
    static QPointF orbCentreFor(const QSizeF& size, double progress, std::optional<double> orbCeiling);

    struct Star {
        QPointF centre;
        double radius;
        double alpha;
    };
    // The star field of a frame: none at 0.01 or less, else the same 70 stars faded by `amount`.
    static QList<Star> stars(const QSizeF& size, double amount);
    // The orb's centre at t on its arc.
    static QPointF arcPoint(const QSizeF& size, double t);

    void didPopNext() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _subscribe();

    double _progress;
    double _from;
    double _to;
    QVariantAnimation* _sweep;
    Route* _route = nullptr;
    std::optional<double> _orbCeiling;
};
