#include "ui/core/widgets/painting.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The largest difference of any channel between two images of one size.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

struct ShadowCase {
    const char* name;
    QRectF rect;
    double radius;
    BoxShadow shadow;
    QPointF shift;
    qreal ratio;
};

// A kept shadow image lands on the same pixels as the layers drawn directly,
// whatever the sub-pixel position, painter shift or pixel ratio; the second
// drawing (from the kept image) too.
TEST(BoxShadowImages, MatchTheLayersDrawnDirectly)
{
    const ShadowCase cases[] = {
        {"whole pixels", QRectF(20, 20, 120, 80), 16, {QColor(0, 0, 0, 40), QPointF(0, 2), 6, 0}, {}, 1},
        {"fractional box", QRectF(20.3, 17.6, 100.5, 60.25), 12, {QColor(0, 0, 0, 45), QPointF(0, -2), 12, 0}, {}, 1},
        {"shifted painter", QRectF(12, 14, 90, 70), 22, {QColor(20, 40, 90, 64), QPointF(0, 6), 16, 0}, {5.5, 3.25}, 1},
        {"spread, ratio 2", QRectF(30, 30, 42, 42), 21, {QColor(200, 120, 0, 128), QPointF(0, 0), 10, 1}, {0.5, 0}, 2},
        {"no blur", QRectF(25, 25, 60, 30), 4, {QColor(0, 0, 0, 46), QPointF(0, 1), 0, 0}, {}, 1.5},
        {"wide card, ratio 2", QRectF(10.5, 30.25, 170, 56), 16, {QColor(40, 90, 200, 46), QPointF(0, 10), 30, -6},
            {0.25, 0.75}, 2},
        {"narrower than its corners", QRectF(70, 10, 30, 130), 20, {QColor(0, 0, 0, 60), QPointF(2, 4), 14, 2}, {}, 1},
    };
    // On transparency the kept image holds exactly what the layers leave. On
    // paper the layers round to 8 bits differently when first blended onto
    // transparency: a few levels in the faintest pixels, more with more layers.
    const struct {
        const char* name;
        QColor paper;
        int tolerance;
    } backgrounds[] = {{"transparent", Qt::transparent, 0}, {"paper", QColor(0xF4, 0xEF, 0xE6), 6}};
    for (const auto& background : backgrounds) {
        SCOPED_TRACE(background.name);
        for (const ShadowCase& c : cases) {
            SCOPED_TRACE(c.name);
            auto canvas = [&c, &background] {
                QImage image(QSize(200, 160) * c.ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(c.ratio);
                image.fill(background.paper);
                return image;
            };
            auto paint = [&c](QImage& image, bool kept) {
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(c.shift);
                if (kept)
                    Painting::boxShadow(p, c.rect, c.radius, c.shadow);
                else
                    Painting::boxShadowLayers(p, c.rect, c.radius, c.shadow);
            };
            QImage direct = canvas();
            paint(direct, false);
            for (int drawing = 1; drawing <= 2; ++drawing) {
                SCOPED_TRACE(drawing);
                QImage kept = canvas();
                paint(kept, true);
                EXPECT_LE(largestChannelDifference(direct, kept), background.tolerance);
            }
            // And the shadow was drawn at all.
            EXPECT_GT(largestChannelDifference(direct, canvas()), 0);
        }
    }
}

} // namespace
