#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <array>
#include <cstdint>

class QPainter;

// The colour a fraction t of the way from 0xRRGGBB a to b, t not clamped.
QColor mix(std::uint32_t a, std::uint32_t b, double t);
// 0xRRGGBB at an opacity.
QColor widgetColor(std::uint32_t rgb, double opacity = 1.0);

// The sky of one prayer time; this program keeps its own copy of the table.
struct SkyScene {
    std::array<std::uint32_t, 4> stops; // top of the sky to the horizon
    std::uint32_t orb;
    double orbX; // −1 left edge .. 1 right edge
    double orbY; // −1 top .. 1 bottom
    double nightness;
    bool moon;

    // "Fajr", "Dhuhr", "Jummah", "Asr", "Maghrib" exactly; anything else is Isha's sky.
    static const SkyScene& named(const QString& name);
    bool horizonIsLight() const;
};

// Paints a sky into a rectangle: gradient, stars or clouds, the orb and the mosque.
struct SkyBackground {
    const SkyScene& scene;
    double orbMinX;
    bool drawOrb;
    bool silhouette;

    void paint(QPainter& painter, const QRectF& rect) const;
    // The same picture, drawn once per size and kept: the widgets repaint every second
    // while a countdown runs, and the sky does not change between entries.
    void paintCached(QPainter& painter, const QRectF& rect) const;

    // The star field's fixed sequence: centre fractions, radius and opacity before nightness.
    struct Star {
        double fx, fy, radius, opacity;
    };
    static std::array<Star, 26> stars();
    // Where the orb's centre falls, as fractions of the width and height.
    QPointF orbCentreFraction() const;
};

// The outline of the mosque in its 300 × 110 design box.
QPainterPath mosquePath();

// Tonight's moon: lit on the right while waxing, on the left while waning.
void paintMoonPhase(QPainter& painter, const QRectF& rect, double illumination, bool waxing, const QColor& light,
    const QColor& shadow);
