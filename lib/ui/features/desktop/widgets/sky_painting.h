#pragma once

#include <QColor>
#include <QRectF>

#include <cstdint>
#include <random>

class QImage;
class QPainter;

// Drawing helpers shared by the two painted skies.
namespace SkyPainting {

// Uniform draws in [0, 1) from a fixed seed; the same seed gives the same
// sequence on every platform, so star fields need not be stored.
class Draws {
public:
    explicit Draws(std::uint32_t seed) : _engine(seed) { }
    double next() { return static_cast<double>(_engine()) / 4294967296.0; }

private:
    std::mt19937 _engine;
};

// An ellipse in `color` softened by a gaussian blur of `sigma` logical pixels.
// Rendered into a small offscreen image (downscaled for wide blurs), so the
// result depends only on the inputs and the painter's device pixel ratio.
void blurredEllipse(QPainter& painter, const QRectF& rect, const QColor& color, double sigma);

// Separable gaussian blur of a premultiplied ARGB32 image, in place; pixels
// beyond the edges count as transparent.
void gaussianBlur(QImage& image, double sigma);

} // namespace SkyPainting
