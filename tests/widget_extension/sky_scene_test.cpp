/*
 * Checks the sky drawn behind a widget from two sides: the values it is laid out from, and pixels
 * sampled from small rendered images. A scene name picks the colours through SkyScene::named,
 * SkyBackground sets orb and silhouette from that scene, and paintMoonPhase draws a separate disc.
 * The images have fixed sizes, so sample points can be worked out from layout fractions.
 */
#include "widget_extension/sky_scene.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(SkySceneTable, NamesAndLightHorizons)
{
    struct Case {
        const char* name;
        std::uint32_t top;
        bool light;
    };
    // A name that is not a scene, such as Sunrise, gets Isha's dark sky, and Jummah shares Dhuhr's
    // colours.
    const Case cases[] = {
        {"Fajr", 0x0A0F2E, false},
        {"Dhuhr", 0x2E71C2, true},
        {"Jummah", 0x2E71C2, true},
        {"Asr", 0x2E5580, true},
        {"Maghrib", 0x191547, false},
        {"Isha", 0x04060D, false},
        {"isha", 0x04060D, false},
        {"", 0x04060D, false},
        {"Sunrise", 0x04060D, false},
    };
    for (const Case& c : cases) {
        const SkyScene& scene = SkyScene::named(QString::fromLatin1(c.name));
        EXPECT_EQ(scene.stops[0], c.top) << c.name;
        EXPECT_EQ(scene.horizonIsLight(), c.light) << c.name;
    }
}

TEST(SkyBackgroundLayout, StarsRepeatAndTheOrbRespectsItsSmallestPosition)
{
    const auto first = SkyBackground::stars();
    const auto second = SkyBackground::stars();
    // Both calls must agree, or the stars would jump between repaints.
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].fx, second[i].fx);
        EXPECT_LE(first[i].fy, 0.55);
        EXPECT_GE(first[i].radius, 0.6);
        EXPECT_LE(first[i].radius, 1.6);
    }
    struct Case {
        const char* scene;
        double orbMinX;
        double fx;
        double fy;
    };
    // The second value is a floor for x, not a position: Dhuhr's 0.5 is raised to 0.82, while a
    // floor of 0.3 leaves it at 0.5.
    const Case cases[] = {
        {"Fajr", 0, 0.5752, 0.86}, {"Dhuhr", 0, 0.5, 0.275}, {"Dhuhr", 0.82, 0.82, 0.275}, {"Dhuhr", 0.3, 0.5, 0.275},
        {"Asr", 0, 0.6728, 0.525}, {"Maghrib", 0, 0.6288, 0.89}, {"Isha", 0, 0.698, 0.25},
    };
    for (const Case& c : cases) {
        const QPointF f = SkyBackground{SkyScene::named(QString::fromLatin1(c.scene)), c.orbMinX, true, false}.orbCentreFraction();
        EXPECT_NEAR(f.x(), c.fx, 1e-9) << c.scene << " " << c.orbMinX;
        EXPECT_NEAR(f.y(), c.fy, 1e-9) << c.scene;
    }
}

TEST(SkyBackgroundPaint, OnlyTheMoonHasABiteAndTheSilhouetteSitsOnTheBottom)
{
    // 200 × 110: orb radius 13.2; the Isha moon's centre at (0.698 w, 0.25 h).
    auto render = [](const char* scene, bool silhouette) {
        QImage image(200, 110, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        SkyBackground{SkyScene::named(QString::fromLatin1(scene)), 0, true, silhouette}.paint(painter, image.rect());
        return image;
    };
    const QImage isha = render("Isha", false);
    // Samples pixel (145, 24), about half a radius up and to the right of the moon's centre. That
    // lies inside the disc, so a sky colour there shows the bite.
    const QColor bite = isha.pixelColor(qRound(0.698 * 200 + 0.42 * 13.2), qRound(0.25 * 110 - 0.28 * 13.2));
    const QColor expected = mix(0x04060D, 0x0A0F26, 0.5);
    EXPECT_NEAR(bite.red(), expected.red(), 2);
    EXPECT_NEAR(bite.blue(), expected.blue(), 2);
    const QImage dhuhr = render("Dhuhr", false);
    EXPECT_GT(dhuhr.pixelColor(100, qRound(0.275 * 110)).lightness(), 200) << "the sun's centre is white";

    // The dome's top at design (150, 2): far below the sky's top at this height.
    const QImage mosque = render("Isha", true);
    // The silhouette takes 34 per cent of the height and its design is 110 high, so s is 0.34. The
    // 300-wide design then spans 102 pixels and ends 5 short of the right edge, which puts the
    // dome at 200 - 102 - 5 + 51 = 144. It starts near y = 73, so row 108 changes and row 40 does
    // not.
    const double s = 0.34 * 110 / 110;
    const int domeX = qRound(200 - 300 * s - 0.025 * 200 + 150 * s);
    EXPECT_NE(mosque.pixelColor(domeX, 108), isha.pixelColor(domeX, 108));
    EXPECT_EQ(mosque.pixelColor(domeX, 40), isha.pixelColor(domeX, 40));
}

TEST(MoonPhase, LitPartFollowsIlluminationAndDirection)
{
    struct Case {
        double illumination;
        bool waxing;
        bool leftLit;   // sampled at x = 3 of 24, on the middle line
        bool rightLit;  // x = 20
        bool centreLit; // x = 13, just right of the centre line
        bool edgeLit;   // x = 23, the thin crescent of a young moon
    };
    // Waxing lights the right side, waning the left. The lit width on the middle line is
    // illumination times 24: at 0.1 waxing it runs from 21.6 to 24, so x = 23 is lit and x = 20 is
    // not; at 0.9 waning it runs from 0 to 21.6, which reverses both.
    const Case cases[] = {
        {0.5, true, false, true, true, true},
        {0.5, false, true, false, false, false},
        {0.0, true, false, false, false, false},
        {1.0, false, true, true, true, true},
        {0.9, false, true, true, true, false},
        {0.1, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintMoonPhase(painter, QRectF(0, 0, 24, 24), c.illumination, c.waxing, Qt::white, Qt::black);
        painter.end();
        auto lit = [&](int x) { return image.pixelColor(x, 12).lightness() > 128; };
        EXPECT_EQ(lit(3), c.leftLit) << c.illumination << c.waxing;
        EXPECT_EQ(lit(20), c.rightLit) << c.illumination << c.waxing;
        EXPECT_EQ(lit(13), c.centreLit) << c.illumination << c.waxing;
        EXPECT_EQ(lit(23), c.edgeLit) << c.illumination << c.waxing;
    }
}
