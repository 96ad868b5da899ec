/*
 * Checks how the bead string is laid out and painted: where beads stand at rest and in the frames
 * of a move, which bead types look alike, and which changes call for a repaint. Geometry is tested
 * on the placement list alone, while painting is tested by drawing into a transparent image and
 * looking at its pixels. The box and the bead radius derived from it are shared, so expected sizes
 * can be written as ratios.
 */
#include "ui/features/tasbih/views/bead_string_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QSizeF kBox(420, 300);
const double kRadius = RealTasbihPainter::radiusOfWidth * kBox.width();

QImage render(const std::function<void(QPainter&)>& paint, QSize size = QSize(420, 300))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The image starts fully transparent because a new QImage holds undefined pixels, and isBlank
    // takes any non-zero alpha as something drawn.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p);
    return image;
}

bool isBlank(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

RealTasbihPainter string(double progress, bool animating, const QString& beadType = QStringLiteral("solid"))
{
    const BeadStyle& style = beadStyles()[0];
    return RealTasbihPainter{3, progress, animating, style.primary, style.secondary, style.highlight, QColor(0, 0, 0, 100),
                             beadType};
}

struct MoveCase {
    double t;
    int beads; // at t = 0 and 1 the fading beads stand at full opacity

    // The radius of the last bead in the list, as a multiple of the resting radius. The values
    // rise and fall evenly, as 1.01 + 0.48 * min(t, 1 - t): t = 0.05 gives 1.034, t = 0.5 gives
    // 1.25, and t = 0.95 is back at 1.034.
    double movingRadiusOfR;
    bool fadingIn;
    bool fadingOut;
};

class BeadMove : public testing::TestWithParam<MoveCase> {};

TEST_P(BeadMove, DrawsTheBeadsOfTheFrame)
{
    const MoveCase& c = GetParam();
    const QList<BeadPlacement> beads = RealTasbihPainter::placements(kBox, c.t, true);
    // Asserted, not just expected, because the lines below index from both ends of the list.
    ASSERT_EQ(beads.size(), c.beads) << "t = " << c.t;
    EXPECT_NEAR(beads.last().radius / kRadius, c.movingRadiusOfR, 1e-9) << "t = " << c.t;
    // The order of the list carries meaning: a bead fading in comes first, one fading out is next
    // to last, and the moving bead is last. Halfway through both fading beads are present, which
    // makes nine; near either end one of them is left out, which makes eight.
    EXPECT_EQ(beads.first().opacity < 1, c.fadingIn) << "t = " << c.t;
    EXPECT_EQ(beads[beads.size() - 2].opacity < 1, c.fadingOut) << "t = " << c.t;
    // A bead fading in has the progress itself as its opacity: 0.5 at half way, 0.95 near the end.
    if (c.fadingIn)
        EXPECT_DOUBLE_EQ(beads.first().opacity, c.t);
}

INSTANTIATE_TEST_SUITE_P(Frames, BeadMove,
                         testing::Values(MoveCase{0, 8, 1.01, false, false}, MoveCase{0.05, 8, 1.034, false, true},
                                         MoveCase{0.5, 9, 1.25, true, true}, MoveCase{0.95, 8, 1.034, true, false},
                                         MoveCase{1, 8, 1.01, false, false}));

TEST(BeadString, AtRestEightBeadsStandOnTheirPlacesAndTheTopIsEmpty)
{
    // The progress of 0.3 must have no effect, since the string is not animating.
    const QList<BeadPlacement> rest = RealTasbihPainter::placements(kBox, 0.3, false);
    ASSERT_EQ(rest.size(), 8);
    for (const BeadPlacement& bead : rest) {
        EXPECT_DOUBLE_EQ(bead.radius, kRadius);
        EXPECT_DOUBLE_EQ(bead.opacity, 1);
        // The gap at the top, in numbers: 0.2 * 420 = 84, so no bead centre may lie between x =
        // 126 and x = 294.
        EXPECT_GT(std::abs(bead.centre.x() - kBox.width() / 2), 0.2 * kBox.width());
    }
    // The ends of a move land on the rest places: no jump when it resets.
    const QList<BeadPlacement> start = RealTasbihPainter::placements(kBox, 0, true);
    const QList<BeadPlacement> end = RealTasbihPainter::placements(kBox, 1, true);
    for (const BeadPlacement& bead : start + end) {
        // Positions alone are compared, with a small tolerance for rounding; the radius is left
        // out because the moving bead is at 1.01 times the resting size at both ends.
        const bool onAPlace = std::any_of(rest.begin(), rest.end(), [&](const BeadPlacement& place) {
            return QLineF(place.centre, bead.centre).length() < 1e-6;
        });
        EXPECT_TRUE(onAPlace) << bead.centre.x() << "," << bead.centre.y();
    }
}

TEST(BeadString, AnEmptyBoxDrawsNothing)
{
    // Zero width, zero height and a negative width. The image itself keeps its 420 by 300 size, so
    // a blank result means the painter drew nothing.
    for (const QSizeF& box : {QSizeF(0, 300), QSizeF(420, 0), QSizeF(-1, 300)}) {
        EXPECT_TRUE(RealTasbihPainter::placements(box, 0.5, true).isEmpty());
        EXPECT_TRUE(isBlank(render([&](QPainter& p) { string(0.5, true).paint(p, box); })));
    }
}

TEST(BeadString, AnUnknownBeadTypeIsDrawnAsAGem)
{
    EXPECT_EQ(BeadMaterial::bodyOf(QStringLiteral("marble")), BeadMaterial::Body::gem);
    EXPECT_EQ(BeadMaterial::bodyOf(QString()), BeadMaterial::Body::gem);
    EXPECT_EQ(BeadMaterial::bodyOf(QStringLiteral("pearl")), BeadMaterial::Body::pearl);
    // Whole images are compared, so the unknown type has to match pixel for pixel. Amber is the
    // counter-check: it shows that the bead type does change the picture at this frame.
    const QImage unknown = render([](QPainter& p) { string(0.4, true, QStringLiteral("marble")).paint(p, kBox); });
    const QImage gem = render([](QPainter& p) { string(0.4, true, QStringLiteral("solid")).paint(p, kBox); });
    const QImage amber = render([](QPainter& p) { string(0.4, true, QStringLiteral("amber")).paint(p, kBox); });
    EXPECT_EQ(unknown, gem);
    EXPECT_NE(amber, gem);
}

TEST(BeadString, RepaintsOnlyWhenItsDrivingInputsChange)
{
    const RealTasbihPainter base = string(0.25, true);
    // Each case changes at most one field of a copy and asks whether it must repaint against the
    // base. Secondary, highlight and string colour do not trigger a repaint on their own, whereas
    // primary does.
    const struct {
        const char* what;
        std::function<void(RealTasbihPainter&)> change;
        bool repaint;
    } cases[] = {
        {"nothing", [](RealTasbihPainter&) {}, false},
        {"count", [](RealTasbihPainter& p) { p.count = 4; }, true},
        {"progress", [](RealTasbihPainter& p) { p.progress = 0.3; }, true},
        {"animating", [](RealTasbihPainter& p) { p.animating = false; }, true},
        {"primary", [](RealTasbihPainter& p) { p.primary = Qt::red; }, true},
        {"bead type", [](RealTasbihPainter& p) { p.beadType = QStringLiteral("onyx"); }, true},
        {"secondary", [](RealTasbihPainter& p) { p.secondary = Qt::red; }, false},
        {"highlight", [](RealTasbihPainter& p) { p.highlight = Qt::red; }, false},
        {"string colour", [](RealTasbihPainter& p) { p.stringColor = Qt::red; }, false},
    };
    for (const auto& c : cases) {
        RealTasbihPainter next = base;
        c.change(next);
        EXPECT_EQ(next.shouldRepaint(base), c.repaint) << c.what;
    }
    BeadThumbnailPainter thumb{QStringLiteral("pearl"), Qt::white, Qt::gray, Qt::white};
    BeadThumbnailPainter other = thumb;
    EXPECT_FALSE(other.shouldRepaint(thumb));
    // Unlike the string, the thumbnail does repaint when its highlight alone changes.
    other.highlight = Qt::yellow;
    EXPECT_TRUE(other.shouldRepaint(thumb));
}

TEST(BeadString, AFadingBeadIsFainterThanAWholeOne)
{
    const BeadStyle& style = beadStyles()[2];
    // Paints one bead in the middle of a transparent image, so the alpha read there comes from the
    // bead's own layers.
    const auto centreAlpha = [&](double opacity) {
        const QImage image = render(
            [&](QPainter& p) {
                BeadMaterial::_paintBeadMaterial(p, QPointF(50, 50), style.beadType, style.highlight, style.primary,
                                                 style.secondary, 30, opacity);
            },
            QSize(100, 100));
        return qAlpha(image.pixel(50, 50));
    };
    EXPECT_EQ(centreAlpha(1), 255);
    // Every layer is scaled on its own, so the shadow under the body adds a little.
    EXPECT_GT(centreAlpha(0.5), 127);
    // One layer at half opacity gives about 127 of 255, and two full layers at half would stack to
    // about 191. The bound of 160 leaves room for the faint shadow but not for a second solid
    // layer.
    EXPECT_LT(centreAlpha(0.5), 160);
    EXPECT_EQ(centreAlpha(0), 0);
}

} // namespace
