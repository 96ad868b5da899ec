/*
 * Checks the sky scenes and the widgets that draw them: the living sky, the sky layer, the moon
 * phase, the swatch and the icon tile. Most of it works on pixels: a widget is rendered into a
 * transparent image and compared with the bare gradient, with a second rendering or with a colour
 * computed from the scene. The expected positions come from the widgets' static geometry
 * functions, which have tests of their own with plain numbers. A last group of checks counts paint
 * events to show that setting an unchanged value costs no repaint.
 */
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/theme/desktop_palette.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/widgets/desktop_icon_tile.h"
#include "ui/features/desktop/widgets/living_sky.h"
#include "ui/features/desktop/widgets/moon_phase.h"
#include "ui/features/desktop/widgets/sky_layer.h"
#include "ui/features/desktop/widgets/sky_swatch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The names that have a scene of their own; tests loop over this list, so a new scene has to be
// added here to be covered.
const QStringList kPrayers{"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};

// Works on a widget that was not shown. The image starts out transparent, so pixels the widget
// leaves alone, such as cut corners, read back with alpha 0.
QImage renderWidget(QWidget& widget, QSize size)
{
    widget.resize(size);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

// Uses a new widget for each call, so nothing cached from an earlier size or scene can enter the
// result.
QImage renderSky(const SkyScene& scene, QSize size, qreal rightInset = 0)
{
    LivingSky sky;
    sky.setScene(scene);
    sky.setRightInset(rightInset);
    return renderWidget(sky, size);
}

// The bare gradient, to tell what was painted over it.
QImage gradientOnly(const SkyScene& scene, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.fillRect(image.rect(), skyGradient(scene, QRectF(image.rect())));
    return image;
}

// The largest difference in a single channel, with alpha ignored: (10, 20, 30) against (12, 15,
// 30) gives 5. A limit of 3 therefore means that no channel is off by more than 3.
int channelDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// Median of a 5 × 5 patch per channel: the sky behind a star.
QColor background(const QImage& image, int x, int y)
{
    // Needs two pixels of image on each side of the point. The callers keep to that: in a height
    // of 260 the lowest row asked for is 256, which reads down to 258.
    std::vector<int> r, g, b;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(x + dx, y + dy);
            r.push_back(c.red());
            g.push_back(c.green());
            b.push_back(c.blue());
        }
    // Index 12 is the middle of 25 sorted values, so a star covering up to 12 pixels of the patch
    // cannot pull the result outside the range of the sky around it.
    for (auto* v : {&r, &g, &b})
        std::nth_element(v->begin(), v->begin() + 12, v->end());
    return QColor(r[12], g[12], b[12]);
}

// A plain sum of the channels from 0 to 765, without weights; a difference of 6 equals 2 in each
// channel.
double brightness(QColor c) { return c.red() + c.green() + c.blue(); }

} // namespace

TEST(SkyScenes, NamesPickTheirSharedScene)
{
    struct Case {
        QString name;
        QString expected;
    };
    const Case cases[] = {
        {"Fajr", "Fajr"}, {"Dhuhr", "Dhuhr"}, {"Asr", "Asr"}, {"Maghrib", "Maghrib"}, {"Isha", "Isha"},
        {"Jummah", "Isha"}, {"Sunrise", "Isha"}, {"isha", "Isha"}, {"DHUHR", "Isha"}, {"", "Isha"}, {QString(), "Isha"},
    };
    // Compares addresses, not values. Lookups must return the same shared object, because
    // LivingSky takes a scene at another address for a change.
    for (const Case& c : cases)
        EXPECT_EQ(&skySceneFor(c.name), &skySceneFor(c.expected)) << c.name.toStdString();
    // Five distinct objects.
    for (int i = 0; i < kPrayers.size(); ++i)
        for (int j = i + 1; j < kPrayers.size(); ++j)
            EXPECT_NE(&skySceneFor(kPrayers[i]), &skySceneFor(kPrayers[j]));
}

TEST(SkyScenes, TableValues)
{
    // Pins samples of the table, enough to notice swapped stops or rows; the geometry and pixel
    // tests build on these values.
    const SkyScene& fajr = skySceneFor("Fajr");
    EXPECT_EQ(fajr.stops[0], QColor(0x0A0F2E));
    EXPECT_EQ(fajr.stops[3], QColor(0xC97B8B));
    EXPECT_DOUBLE_EQ(fajr.orbX, -0.62);
    EXPECT_DOUBLE_EQ(fajr.orbY, 0.72);
    EXPECT_DOUBLE_EQ(fajr.nightness, 0.75);
    const SkyScene& isha = skySceneFor("Isha");
    EXPECT_TRUE(isha.moon);
    EXPECT_EQ(isha.orb, QColor(0xE8ECF8));
    EXPECT_DOUBLE_EQ(isha.arcPosition, 0.97);
    EXPECT_EQ(skySceneFor("Maghrib").stops[1], QColor(0x52356E));
    EXPECT_DOUBLE_EQ(skySceneFor("Asr").orbX, 0.48);
    for (const QString& name : {"Fajr", "Dhuhr", "Asr", "Maghrib"})
        EXPECT_FALSE(skySceneFor(name).moon) << name.toStdString();
}

TEST(SkyScenes, OnlyDhuhrAndAsrHaveALightHorizon)
{
    const std::pair<QString, bool> cases[] = {
        {"Fajr", false}, {"Dhuhr", true}, {"Asr", true}, {"Maghrib", false}, {"Isha", false}};
    // This flag picks both the ink for text over the sky and the opacity of the mosque, so a
    // changed answer alters more than one thing on screen.
    for (const auto& [name, light] : cases)
        EXPECT_EQ(skyHorizonIsLight(skySceneFor(name)), light) << name.toStdString();
}

TEST(SkyScenes, GradientRunsTopToBottomThroughTheStops)
{
    const SkyScene& asr = skySceneFor("Asr");
    // With 1001 rows the centre of row 450 lies at 450.5 / 1001 = 0.450 and that of row 780 at
    // 0.780, where the two inner stops are expected. The ends allow a difference of 1, the inner
    // stops 2 for interpolation.
    const QImage image = gradientOnly(asr, QSize(40, 1001));
    EXPECT_LE(channelDistance(image.pixelColor(20, 0), asr.stops[0]), 1);
    EXPECT_LE(channelDistance(image.pixelColor(20, 450), asr.stops[1]), 2);
    EXPECT_LE(channelDistance(image.pixelColor(20, 780), asr.stops[2]), 2);
    EXPECT_LE(channelDistance(image.pixelColor(20, 1000), asr.stops[3]), 1);
    // Horizontal position makes no difference.
    EXPECT_EQ(image.pixelColor(0, 600), image.pixelColor(39, 600));
}

TEST(LivingSkyGeometry, OrbCentreRadiusAndSilhouetteScale)
{
    // The inset of 340 leaves 560 of the 900 pixels, so an orb in the middle sits at 280. Isha's
    // orbX of 0.55 moves it to 560 × 0.698 = 390.88.
    const QSizeF hero(900, 200);
    // High orb: centred in the width left of the inset.
    EXPECT_EQ(LivingSky::orbCenterFor(hero, skySceneFor("Dhuhr"), 340, std::nullopt), QPointF(280, 55));
    const QPointF isha = LivingSky::orbCenterFor(hero, skySceneFor("Isha"), 340, std::nullopt);
    EXPECT_NEAR(isha.x(), 560 * (0.55 * 0.36 + 0.5), 1e-9);
    EXPECT_NEAR(isha.y(), 50, 1e-9);
    // Low orb (orbY above 0.3): near the silhouette, the inset ignored.
    const QPointF maghrib = LivingSky::orbCenterFor(hero, skySceneFor("Maghrib"), 340, std::nullopt);
    // Computed from the full width of 900, which gives 565.92; taking off the inset first would
    // give about 352.
    EXPECT_NEAR(maghrib.x(), 900 * (1.72 * 0.04 + 0.56), 1e-9);
    EXPECT_NEAR(maghrib.y(), 178, 1e-9);
    // Asr's orbY 0.05 is still a high orb.
    EXPECT_NEAR(LivingSky::orbCenterFor(hero, skySceneFor("Asr"), 0, std::nullopt).x(), 900 * (0.48 * 0.36 + 0.5), 1e-9);
    // A fixed alignment wins over the scene.
    const QPointF fixed = LivingSky::orbCenterFor(QSizeF(900, 420), skySceneFor("Fajr"), 340, QPointF(-0.5, 0.42));
    // An alignment runs from -1 to 1 across each side: 450 × (1 - 0.5) = 225 and 210 × (1 + 0.42)
    // = 298.2.
    EXPECT_NEAR(fixed.x(), 225, 1e-9);
    EXPECT_NEAR(fixed.y(), 298.2, 1e-9);

    // At 200 the radius is 0.12 of the height. The same share of 500 would be 60, so the expected
    // 46 shows that growth stops before that.
    EXPECT_DOUBLE_EQ(LivingSky::orbRadiusFor(200), 24);
    EXPECT_DOUBLE_EQ(LivingSky::orbRadiusFor(500), 46);
    // The mosque is 110 units tall in its own drawing. At 200 it takes 0.34 of the height, 68
    // pixels; at 500 that would be 170, but it is held at 130.
    EXPECT_DOUBLE_EQ(LivingSky::mosqueScaleFor(200), 0.34 * 200 / 110);
    EXPECT_DOUBLE_EQ(LivingSky::mosqueScaleFor(500), 130.0 / 110);
}

TEST(LivingSkyPixels, GradientAtTopAndBottom)
{
    const QSize size(600, 260);
    for (const QString& name : kPrayers) {
        const SkyScene& scene = skySceneFor(name);
        const QImage image = renderSky(scene, size);
        // Left of the orb's halo, inside the rounded corners, away from clouds.
        const QImage plain = gradientOnly(scene, size);
        // Sampled at row 3 because the patch reaches two rows up, and as a median so that a star
        // at this spot does not matter.
        EXPECT_LE(channelDistance(background(image, 40, 3), plain.pixelColor(40, 3)), 3) << name.toStdString();
        EXPECT_LE(channelDistance(plain.pixelColor(40, 0), scene.stops[0]), 1);
        // Scenes with a nightness of 0 have clouds here, so the bare gradient is no measure for
        // their lower edge.
        if (scene.nightness != 0) { // no clouds over the bottom left
            const int y = size.height() - 4;
            EXPECT_LE(channelDistance(background(image, 40, y), plain.pixelColor(40, y)), 3) << name.toStdString();
            EXPECT_LE(channelDistance(plain.pixelColor(40, size.height() - 1), scene.stops[3]), 1);
        }
    }
    // The corners are cut round.
    const QImage image = renderSky(skySceneFor("Dhuhr"), size);
    // Opposite corners are tested along with a point on the top edge, to show that only the
    // corners are cut and not the whole border.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(599, 259).alpha(), 0);
    EXPECT_EQ(image.pixelColor(300, 0).alpha(), 255);
}

namespace {

// The sky cut by one antialiased rounded mask over the whole card.
QImage cutByWholeMask(const SkyScene& scene, QSize size, qreal radius, qreal rightInset)
{
    // The reference for the corner test: the square sky is painted first and then multiplied by
    // the alpha of a separate mask, so edge pixels get exactly the mask's coverage.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    LivingSky::paintSky(p, size, scene, rightInset, std::nullopt);
    QImage mask(size, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // The inner block ends this painter before the mask is drawn, so the mask is complete and
        // no longer being painted on.
        QPainter m(&mask);
        m.setRenderHint(QPainter::Antialiasing);
        m.setPen(Qt::NoPen);
        m.setBrush(Qt::black);
        m.drawRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    }
    // Keeps what is already painted in proportion to the alpha of what is drawn next: full inside
    // the mask, partial on its edge, nothing outside.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    return image;
}

} // namespace

TEST(LivingSkyPixels, TheCornersAreCutExactlyAsByAWholeCardMask)
{
    struct Case {
        const char* scene;
        QSize size;
        qreal radius;
    };
    // In the 50 × 40 case two corners of 28 need 56 pixels, more than either side has, so the
    // radius must be limited in the same way on both paths.
    const Case cases[] = {
        {"Dhuhr", {600, 260}, 28},   // the hero's radius
        {"Isha", {901, 419}, 12.5},  // odd sizes, a radius between pixels
        {"Maghrib", {50, 40}, 28},   // corners that meet
        {"Fajr", {300, 200}, 0},     // square corners
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + std::to_string(c.size.width()) + " r" + std::to_string(c.radius));
        LivingSky sky;
        sky.setScene(skySceneFor(c.scene));
        sky.setCornerRadius(c.radius);
        // Has to equal the inset given to cutByWholeMask below, or the orb would stand in
        // different places.
        sky.setRightInset(120);
        const QImage painted = renderWidget(sky, c.size);
        const QImage expected = cutByWholeMask(skySceneFor(c.scene), c.size, c.radius, 120);
        // Exact equality without a tolerance: the widget may cut its corners in its own way, but
        // no edge pixel may differ.
        EXPECT_EQ(painted, expected);
    }
}

TEST(LivingSkyPixels, OrbSitsAtItsCentreWithItsRadius)
{
    struct Case {
        QString scene;
        QSize size;
        double radius;
    };
    // Uses the two scenes with a sun high in the sky, where neither the moon's cover nor the
    // silhouette hides the rim. The heights cover a proportional and a limited radius.
    const Case cases[] = {
        {"Dhuhr", {900, 200}, 24}, {"Dhuhr", {900, 500}, 46}, {"Asr", {600, 200}, 24}, {"Asr", {900, 500}, 46}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene.toStdString() + " " + std::to_string(c.size.height()));
        const SkyScene& scene = skySceneFor(c.scene);
        LivingSky sky;
        sky.setScene(scene);
        sky.setRightInset(340);
        const QImage image = renderWidget(sky, c.size);
        const QPointF centre = sky.orbCenter();
        // Ties the widget to the static function, so the pixel checks below and the geometry test
        // speak of the same centre.
        EXPECT_EQ(centre, LivingSky::orbCenterFor(c.size, scene, 340, std::nullopt));
        // White at the heart of the disc.
        EXPECT_LE(channelDistance(image.pixelColor(centre.toPoint()), Qt::white), 3);
        // Just inside the rim the disc is close to the orb colour; just outside
        // only the halo remains, a good deal darker.
        const QColor inside = image.pixelColor((centre + QPointF(c.radius - 2, 0)).toPoint());
        // The samples lie two pixels on either side of the rim, at 22 and 26 for a radius of 24.
        // That leaves room for antialiasing but still catches a radius that is off by a few
        // pixels.
        const QColor outside = image.pixelColor((centre + QPointF(c.radius + 2, 0)).toPoint());
        EXPECT_LE(channelDistance(inside, scene.orb), 24);
        EXPECT_GT(channelDistance(outside, scene.orb), 40);
    }
}

TEST(LivingSkyPixels, StarsFollowNightnessAndCloudsOnlyAtZero)
{
    const QSize size(900, 420);
    for (const QString& name : kPrayers) {
        SCOPED_TRACE(name.toStdString());
        const SkyScene& scene = skySceneFor(name);
        LivingSky sky;
        sky.setScene(scene);
        const QImage image = renderWidget(sky, size);
        const QImage plain = gradientOnly(scene, size);
        const QPointF orb = sky.orbCenter();
        // Pixels within this distance are left out because the orb's glow would count as stars.
        // For a radius of 46 that is 4.2 × 46 + 2 = 195.2 pixels.
        const double halo = 4.2 * LivingSky::orbRadiusFor(size.height()) + 2;
        int starPixels = 0;
        // Looks at the upper 40 percent only, 168 rows of 420, above the clouds and the mosque.
        // The 30 pixels left out at the sides keep clear of the rounded corners.
        for (int y = 2; y < size.height() * 0.4; ++y)
            for (int x = 30; x < size.width() - 30; ++x) {
                if (QLineF(orb, QPointF(x, y)).length() < halo)
                    continue;
                // Counts a pixel as part of a star if it is brighter than the bare gradient by
                // more than 6 in total, which rounding alone does not reach.
                if (brightness(image.pixelColor(x, y)) - brightness(plain.pixelColor(x, y)) > 6)
                    ++starPixels;
            }
        if (scene.nightness > 0.01)
            EXPECT_GT(starPixels, 10);
        else
            EXPECT_EQ(starPixels, 0);

        // Inside the first two clouds, clear of the orb and the silhouette.
        const QPoint cloud(static_cast<int>(0.25 * size.width()), static_cast<int>(0.8 * size.height()));
        // Measures how much the clouds brighten the gradient at (225, 336). A night scene must
        // leave the point nearly as it was, within 4.
        const double lift = brightness(image.pixelColor(cloud)) - brightness(plain.pixelColor(cloud));
        if (scene.nightness == 0)
            EXPECT_GT(lift, 30);
        else
            EXPECT_LT(std::abs(lift), 4);
    }
}

TEST(LivingSkyPixels, OnlyIshaShowsACrescent)
{
    for (const QSize size : {QSize(900, 200), QSize(900, 500)}) {
        for (const QString& name : kPrayers) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(size.height()));
            const SkyScene& scene = skySceneFor(name);
            LivingSky sky;
            sky.setScene(scene);
            const QImage image = renderWidget(sky, size);
            const double r = LivingSky::orbRadiusFor(size.height());
            const QPointF centre = sky.orbCenter();
            // Both points lie inside the disc, about 0.50 and 0.76 of the radius from its centre.
            // The first is up to the right, where the moon's cover falls, the second down to the
            // left on the part that stays lit.
            const QColor covered = image.pixelColor((centre + QPointF(0.42 * r, -0.28 * r)).toPoint());
            const QColor horn = image.pixelColor((centre + QPointF(-0.7 * r, 0.3 * r)).toPoint());
            if (scene.moon) {
                // The cover is painted in the colour halfway between the first two stops, so that
                // it passes for sky; the disc colour must not show there.
                EXPECT_LE(channelDistance(covered, ColorUtils::lerp(scene.stops[0], scene.stops[1], 0.5)), 2);
                EXPECT_LE(channelDistance(horn, scene.orb), 40);
            } else {
                // The disc shows where the moon's cover would be (the low
                // Maghrib sun is partly behind the silhouette).
                EXPECT_GT(channelDistance(covered, ColorUtils::lerp(scene.stops[0], scene.stops[1], 0.5)), 60);
            }
        }
    }
}

TEST(LivingSkyPixels, SilhouetteIsLighterOverALightHorizon)
{
    const QSize size(900, 420);
    // Repeats the mosque's placement: a drawing of 300 × 110 units whose right edge lies at 97.5
    // percent of the width and whose foot is one pixel below the card.
    const double s = LivingSky::mosqueScaleFor(size.height());
    const double left = size.width() * 0.975 - 300 * s;
    const double top = size.height() + 1 - 110 * s;
    // Turns units of the drawing into pixels. At a scale of 130 / 110 the point (254, 80) becomes
    // pixel (823, 385).
    const auto at = [&](double dx, double dy) { return QPoint(int(left + dx * s), int(top + dy * s)); };
    for (const QString& name : kPrayers) {
        SCOPED_TRACE(name.toStdString());
        const SkyScene& scene = skySceneFor(name);
        const QImage image = renderSky(scene, size);
        const QColor ink = ColorUtils::lerp(scene.stops[0], Qt::black, 0.45);
        // Inside the right minaret and just right of it, above the roof.
        const QColor over = image.pixelColor(at(254, 80));
        const QColor beside = image.pixelColor(at(266, 80));
        // Solves the blend for its opacity, taking the sky beside the minaret as the sky behind
        // it. With 400 beside, 100 for the ink and 286 over it, the result is 114 / 300 = 0.38.
        const double alpha = (brightness(beside) - brightness(over)) / (brightness(beside) - brightness(ink));
        EXPECT_NEAR(alpha, skyHorizonIsLight(scene) ? 0.38 : 0.78, 0.04);
        // The main building's overlaps with a minaret are painted once.
        const QColor body = image.pixelColor(at(266, 104));
        const QColor overlap = image.pixelColor(at(254, 104));
        // Parts painted one after the other would darken where they overlap: twice 0.38 covers 1 -
        // 0.62 × 0.62 = 0.62 of the sky. Equal colours show that the shape is filled as one.
        EXPECT_LE(channelDistance(body, overlap), 3);
    }
}

// The mosque stands in front of the sky: a sun set right behind it does not show through its walls.
TEST(LivingSkyPixels, TheSunBehindTheMosqueDoesNotShowThroughIt)
{
    const QSize size(900, 420);
    const double s = LivingSky::mosqueScaleFor(size.height());
    const double left = size.width() * 0.975 - 300 * s;
    const double top = size.height() + 1 - 110 * s;
    const auto at = [&](double dx, double dy) { return QPointF(left + dx * s, top + dy * s); };
    const auto render = [&](const SkyScene& scene, QPointF orb) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // Goes from a pixel to the alignment that paintSky takes: on a width of 900, x = 60
        // becomes (60 - 450) / 450 = -0.87.
        const QPointF alignment((orb.x() - size.width() / 2.0) / (size.width() / 2.0),
            (orb.y() - size.height() / 2.0) / (size.height() / 2.0));
        LivingSky::paintSky(p, QSizeF(size), scene, 0, alignment);
        return image;
    };
    for (const QString& name : {"Dhuhr", "Maghrib"}) {
        SCOPED_TRACE(name.toStdString());
        // The same scene is painted twice with nothing changed but the place of the sun, so a
        // difference inside the mosque can only come from the sun or its glow.
        const QImage behind = render(skySceneFor(name), at(150, 62));
        const QImage away = render(skySceneFor(name), QPointF(60, 60));
        // In the dome and in the walls below it.
        for (const QPointF design : {QPointF(150, 62), QPointF(125, 90), QPointF(175, 90)}) {
            const QPoint point = at(design.x(), design.y()).toPoint();
            // The silhouette is translucent, so this does not hold by itself: a bright disc
            // painted beneath it would raise these pixels well beyond 3.
            EXPECT_LE(channelDistance(behind.pixelColor(point), away.pixelColor(point)), 3) << design.x() << "," << design.y();
        }
    }
}

TEST(LivingSkyPixels, RepaintsAreIdentical)
{
    // Compares separate widgets, which shows that the stars and clouds are placed the same way
    // each time and not at random per instance.
    for (const QString& name : {"Fajr", "Dhuhr", "Isha"}) {
        const QImage first = renderSky(skySceneFor(name), QSize(600, 260), 120);
        const QImage second = renderSky(skySceneFor(name), QSize(600, 260), 120);
        EXPECT_EQ(first, second) << name.toStdString();
    }
    // The same widget painted again after its cache was dropped.
    LivingSky sky;
    sky.setScene(skySceneFor("Maghrib"));
    const QImage first = renderWidget(sky, QSize(500, 240));
    // Another scene at the same size comes in between, so a cache that looked at the size alone
    // would give the wrong sky in the last comparison.
    sky.setScene(skySceneFor("Fajr"));
    renderWidget(sky, QSize(500, 240));
    sky.setScene(skySceneFor("Maghrib"));
    EXPECT_EQ(renderWidget(sky, QSize(500, 240)), first);
}

// The first sky is drawn ahead on a worker when the size is known; what is
// painted is always the sky of the size and scene at painting time.
TEST(LivingSkyPixels, ASkyDrawnAheadIsShownOnlyForItsOwnSizeAndScene)
{
    LivingSky sky;
    sky.setScene(skySceneFor("Asr"));
    sky.setAttribute(Qt::WA_DontShowOnScreen);
    // The size is set before show() and changed right after it without running the event loop, so
    // a sky begun for 700 × 300 may still be in work when the widget is rendered at 520 × 240.
    sky.resize(700, 300);
    sky.show();
    sky.resize(520, 240);
    QImage resized(QSize(520, 240), QImage::Format_ARGB32_Premultiplied);
    resized.fill(Qt::transparent);
    sky.render(&resized);
    // The reference comes from a widget that was not shown, so the two skies take different ways
    // to what must be the same pixels.
    EXPECT_EQ(resized, renderSky(skySceneFor("Asr"), QSize(520, 240)));

    sky.resize(640, 280);
    // The scene changes after the size, so a sky prepared for the right size but for Asr must be
    // turned down as well.
    sky.setScene(skySceneFor("Fajr"));
    QImage rescened(QSize(640, 280), QImage::Format_ARGB32_Premultiplied);
    rescened.fill(Qt::transparent);
    sky.render(&rescened);
    EXPECT_EQ(rescened, renderSky(skySceneFor("Fajr"), QSize(640, 280)));
}

namespace {

// Counts the paint events sent to the watched widget. Returning false passes the event on, so the
// widget still paints as usual.
class PaintCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Shown offscreen, drained of pending paints, then watched.
struct Watched {
    // Not owned. The tests declare the widget before its Watched, so the filter is destroyed first
    // and Qt detaches it from the widget.
    QWidget* widget;
    PaintCounter counter;
    // The filter is installed after the first paints have been handled, so the count starts from a
    // widget at rest.
    explicit Watched(QWidget* w) : widget(w)
    {
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        widget->show();
        settle();
        widget->installEventFilter(&counter);
    }
    // Runs the event loop several times because handling one event can post another, such as a
    // paint request that follows a layout.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Starts the count anew, makes the change and drains the loop. An update() only schedules a
    // paint, so without the draining the count would be 0 even for a real change.
    int paintsAfter(const std::function<void()>& change)
    {
        counter.count = 0;
        change();
        settle();
        return counter.count;
    }
};

} // namespace

TEST(LivingSkyRepaint, UnchangedInputsScheduleNoPaint)
{
    LivingSky sky;
    sky.resize(400, 200);
    sky.setScene(skySceneFor("Dhuhr"));
    sky.setRightInset(40);
    sky.setOrbAlignment(QPointF(-0.5, 0.42));
    Watched watched(&sky);

    EXPECT_EQ(watched.paintsAfter([&] { sky.setScene(skySceneFor("Dhuhr")); }), 0);
    EXPECT_EQ(watched.paintsAfter([&] { sky.setRightInset(40); }), 0);
    EXPECT_EQ(watched.paintsAfter([&] { sky.setOrbAlignment(QPointF(-0.5, 0.42)); }), 0);
    // The radius was not set in this test, so the expected 0 also pins 28 as the value a new sky
    // starts with.
    EXPECT_EQ(watched.paintsAfter([&] { sky.setCornerRadius(28); }), 0);

    // The changes that do show come last and prove that the counter works; without them the zeros
    // above would also hold for a widget that does not paint at all.
    EXPECT_GT(watched.paintsAfter([&] { sky.setScene(skySceneFor("Asr")); }), 0);
    // Two calls must give the same address, so scene() hands out a reference to what it keeps and
    // not a temporary.
    EXPECT_EQ(&sky.scene(), &sky.scene());
    EXPECT_EQ(sky.scene(), skySceneFor("Asr"));
    EXPECT_GT(watched.paintsAfter([&] { sky.setRightInset(0); }), 0);
    EXPECT_GT(watched.paintsAfter([&] { sky.setOrbAlignment(std::nullopt); }), 0);
}

TEST(LivingSkyRepaint, ACopyOfASceneIsAnotherObject)
{
    LivingSky sky;
    sky.resize(400, 200);
    sky.setScene(skySceneFor("Fajr"));
    Watched watched(&sky);
    const SkyScene copy = skySceneFor("Fajr");
    // The copy has equal values and still causes a paint, since the comparison goes by address.
    // Passing the same copy again does not.
    EXPECT_GT(watched.paintsAfter([&] { sky.setScene(copy); }), 0);
    EXPECT_EQ(watched.paintsAfter([&] { sky.setScene(copy); }), 0);
}

TEST(SkyLayerTest, ArcAndCrescent)
{
    const QSizeF size(800, 500);
    // The arc starts and ends 20 pixels outside the sides, so the orb is off the picture at
    // position 0 and at position 1.
    EXPECT_EQ(SkyLayer::arcPoint(size, 0), QPointF(-20, 440));
    EXPECT_EQ(SkyLayer::arcPoint(size, 1), QPointF(820, 440));
    const QPointF mid = SkyLayer::arcPoint(size, 0.5);
    EXPECT_NEAR(mid.x(), 400, 1e-9);
    // A quadratic curve at its middle weighs its ends by a quarter and its control point by a
    // half: 110 + 45 + 110 = 265.
    EXPECT_NEAR(mid.y(), 0.25 * 440 + 0.5 * 90 + 0.25 * 440, 1e-9);

    for (const QString& name : kPrayers) {
        SCOPED_TRACE(name.toStdString());
        const SkyScene& scene = skySceneFor(name);
        SkyLayer layer(scene);
        const QImage image = renderWidget(layer, size.toSize());
        const QPointF p = SkyLayer::arcPoint(size, scene.arcPosition);
        // Two points inside the disc, one towards the side a crescent's cover lies on and one away
        // from it. In the sun scenes both must show the orb colour.
        const QColor cover = image.pixelColor((p + QPointF(3.5, -2.5)).toPoint());
        const QColor horn = image.pixelColor((p + QPointF(-6, 3)).toPoint());
        EXPECT_LE(channelDistance(horn, scene.orb), 3);
        if (scene.moon)
            EXPECT_LE(channelDistance(cover, scene.stops[1]), 3);
        else
            EXPECT_LE(channelDistance(cover, scene.orb), 3);
        // Reproducible.
        SkyLayer again(scene);
        EXPECT_EQ(renderWidget(again, size.toSize()), image);
    }
}

TEST(SkyLayerTest, StarsOnlyAtNight)
{
    const QSize size(800, 500);
    for (const QString& name : kPrayers) {
        SCOPED_TRACE(name.toStdString());
        const SkyScene& scene = skySceneFor(name);
        SkyLayer layer(scene);
        const QImage image = renderWidget(layer, size);
        const QImage plain = gradientOnly(scene, size);
        const QPointF orb = SkyLayer::arcPoint(size, scene.arcPosition);
        int starPixels = 0;
        // Covers the upper 70 percent, 350 of 500 rows, and leaves out 120 pixels around the orb
        // for its glow.
        for (int y = 0; y < size.height() * 0.7; ++y)
            for (int x = 0; x < size.width(); ++x)
                if (QLineF(orb, QPointF(x, y)).length() > 120
                    && brightness(image.pixelColor(x, y)) - brightness(plain.pixelColor(x, y)) > 6)
                    ++starPixels;
        if (scene.nightness > 0.01)
            EXPECT_GT(starPixels, 10);
        else
            EXPECT_EQ(starPixels, 0);
    }
}

TEST(SkyLayerTest, SceneChangesThatDoNotShowScheduleNoPaint)
{
    SkyLayer layer(skySceneFor("Isha"));
    layer.resize(300, 200);
    Watched watched(&layer);
    SkyScene moved = skySceneFor("Isha");
    // The layer places its orb by arcPosition and does not use orbX, so this difference cannot be
    // seen. Unlike LivingSky it does not take another address alone for a change.
    moved.orbX = 0.1;
    EXPECT_EQ(watched.paintsAfter([&] { layer.setScene(moved); }), 0);
    EXPECT_GT(watched.paintsAfter([&] { layer.setScene(skySceneFor("Fajr")); }), 0);
}

namespace {

// Share of each half of the disc that is lit, read back from a dark-set moon.
struct LitShares {
    // Each share runs from 0 for a half in full shadow to 1 for a half that is lit throughout; the
    // mean of both is the lit part of the disc.
    double left;
    double right;
};

// The size must be well above 3, or the rim allowance leaves no pixels to divide by. Thin
// crescents need a large size to cover enough pixels.
LitShares litShares(int day, int size = 200)
{
    MoonPhase moon(day, true, size);
    const QImage image = renderWidget(moon, QSize(size, size));
    const QColor shadow = MoonPhase::shadowColor(true);
    const QColor light = MoonPhase::lightColor(true);
    // The distance between full shadow and full light. In the dark set these add up to 95 and 676,
    // so the span is 581 and a pixel of 385.5 counts as half lit.
    const double span = brightness(light) - brightness(shadow);
    const double r = size / 2.0;
    double lit[2] = {0, 0};
    int count[2] = {0, 0};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Takes the centre of the pixel, so the two halves get the same number of pixels and
            // no pixel lies on the dividing line.
            const QPointF at(x + 0.5, y + 0.5);
            // Clear of the outline along the rim.
            if (QLineF(QPointF(r, r), at).length() > r - 1.5)
                continue;
            const int half = at.x() < r ? 0 : 1;
            // Antialiased pixels on the edge of the light count in part. The clamp keeps rounding
            // slightly past either colour from adding more than 1 or less than 0.
            lit[half] += std::clamp((brightness(image.pixelColor(x, y)) - brightness(shadow)) / span, 0.0, 1.0);
            ++count[half];
        }
    return {lit[0] / count[0], lit[1] / count[1]};
}

} // namespace

TEST(MoonPhaseTest, LitSideAndShapeFollowTheDay)
{
    for (const int day : {1, 4, 7, 8, 12, 15, 16, 20, 22, 23, 29}) {
        SCOPED_TRACE(day);
        const double k = MoonPhase::illuminatedFraction(day);
        // The lit half is full once past a half moon; the other half holds the rest.
        const double near = std::min(1.0, 2 * k);
        // The lit part k is the mean of the two halves. On day 7, k = 0.46 gives 0.92 and 0; on
        // day 8, 0.57 gives 1 and 0.14.
        const double far = std::max(0.0, 2 * k - 1);
        const LitShares shares = litShares(day);
        // Up to day 15 the light grows from the right, from day 16 on it shrinks towards the left,
        // so the halves trade roles in the two checks below.
        const bool waxing = day < 16;
        EXPECT_NEAR(waxing ? shares.right : shares.left, near, 0.03);
        EXPECT_NEAR(waxing ? shares.left : shares.right, far, 0.03);
    }
}

TEST(MoonPhaseTest, NamedDays)
{
    EXPECT_LT(MoonPhase::illuminatedFraction(1), 0.02);
    EXPECT_LT(MoonPhase::illuminatedFraction(29), 0.02);
    EXPECT_NEAR(MoonPhase::illuminatedFraction(7), 0.46, 0.01);
    EXPECT_NEAR(MoonPhase::illuminatedFraction(8), 0.57, 0.01);
    EXPECT_GT(MoonPhase::illuminatedFraction(15), 0.99);
    EXPECT_TRUE(MoonPhase::isWaxing(15));
    EXPECT_FALSE(MoonPhase::isWaxing(16));

    // Thin crescents, large enough to see: some light on their own side only.
    const LitShares first = litShares(1, 1000);
    // The dark side is compared with exactly 0, which works because the clamp removes rounding
    // below the shadow colour.
    EXPECT_GT(first.right, 0.01);
    EXPECT_EQ(first.left, 0);
    const LitShares last = litShares(29, 1000);
    // The limit is much lower than for day 1, since the crescent of day 29 is the thinner of the
    // two.
    EXPECT_GT(last.left, 0.0005);
    EXPECT_EQ(last.right, 0);
    // Day 7 a crescent a little under half, day 8 a gibbous a little over.
    const LitShares seventh = litShares(7);
    // Twice 0.46 is 0.92, so the right half must still lack some light, while on day 8 it is full
    // and light has crossed to the left.
    EXPECT_LT(seventh.right, 0.97);
    EXPECT_EQ(seventh.left, 0);
    const LitShares eighth = litShares(8);
    EXPECT_GT(eighth.right, 0.97);
    EXPECT_GT(eighth.left, 0.05);
    // Day 15 almost full and day 16 almost full, the dark sliver switching sides.
    const LitShares fifteenth = litShares(15);
    EXPECT_GT(fifteenth.left, 0.98);
    EXPECT_GT(fifteenth.right, 0.99);
    const LitShares sixteenth = litShares(16);
    EXPECT_GT(sixteenth.left, 0.99);
    // Compared with the other half instead of a fixed limit, because the sliver is so thin that
    // only its side can be told reliably.
    EXPECT_LT(sixteenth.right, sixteenth.left);
}

TEST(MoonPhaseTest, ColourSetsAndUnchangedSetters)
{
    EXPECT_EQ(MoonPhase::shadowColor(true), QColor(0x1A2520));
    EXPECT_EQ(MoonPhase::lightColor(true), QColor(0xEFE6CF));
    EXPECT_EQ(MoonPhase::shadowColor(false), QColor(0xE6E1D5));
    EXPECT_EQ(MoonPhase::lightColor(false), QColor(0xD2B677));

    MoonPhase moon(14, false, 44);
    EXPECT_EQ(moon.sizeHint(), QSize(44, 44));
    const QImage light = renderWidget(moon, QSize(44, 44));
    // On day 14 the light reaches past the middle, so the centre pixel shows the light colour
    // unmixed.
    EXPECT_LE(channelDistance(light.pixelColor(22, 22), MoonPhase::lightColor(false)), 2);
    Watched watched(&moon);
    EXPECT_EQ(watched.paintsAfter([&] { moon.setDay(14); }), 0);
    EXPECT_EQ(watched.paintsAfter([&] { moon.setDark(false); }), 0);
    EXPECT_GT(watched.paintsAfter([&] { moon.setDark(true); }), 0);
    EXPECT_GT(watched.paintsAfter([&] { moon.setDay(2); }), 0);
}

TEST(SkySwatchTest, OtherNamesShowTheIshaSky)
{
    SkySwatch jummah("Jummah", 40);
    SkySwatch isha("Isha", 40);
    SkySwatch dhuhr("Dhuhr", 40);
    // Checked by address: an unknown name gets the shared Isha scene itself and not a copy of it.
    EXPECT_EQ(&jummah.scene(), &skySceneFor("Isha"));
    const QImage a = renderWidget(jummah, QSize(40, 40));
    EXPECT_EQ(a, renderWidget(isha, QSize(40, 40)));
    EXPECT_NE(a, renderWidget(dhuhr, QSize(40, 40)));
    // Gradient inside, round outside.
    const QImage plain = gradientOnly(skySceneFor("Isha"), QSize(40, 40));
    // Allows a difference of 1 at the centre, so apart from its rim the swatch is the plain
    // gradient, without stars or an orb there.
    EXPECT_LE(channelDistance(a.pixelColor(20, 20), plain.pixelColor(20, 20)), 1);
    EXPECT_EQ(a.pixelColor(0, 0).alpha(), 0);
    // A faint white rim.
    const QImage d = renderWidget(dhuhr, QSize(40, 40));
    const QImage dPlain = gradientOnly(skySceneFor("Dhuhr"), QSize(40, 40));
    // Dhuhr is used for the rim and the middle of the top edge for the sample, where the round
    // shape touches the border of the image.
    EXPECT_GT(brightness(d.pixelColor(20, 0)), brightness(dPlain.pixelColor(20, 0)));

    Watched watched(&jummah);
    // Jummah and Sunrise resolve to the same scene, so a new name alone is no reason to paint.
    EXPECT_EQ(watched.paintsAfter([&] { jummah.setPrayer("Sunrise"); }), 0);
    EXPECT_GT(watched.paintsAfter([&] { jummah.setPrayer("Asr"); }), 0);
    EXPECT_EQ(&jummah.scene(), &skySceneFor("Asr"));
}

TEST(DesktopIconTileTest, SquareTileInTheFillColour)
{
    AppFonts::registerAll();
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
        // Declared before the root widget that uses it, so it is destroyed after it.
        DesktopThemeProvider provider;
        QCoreApplication::sendPostedEvents(&provider);
        provider.setThemeMode(mode);
        QWidget root;
        ThemeProvider::provide(&root, &provider);
        auto* layout = new QHBoxLayout(&root);
        auto* tile = new DesktopIconTile(Glyph::named("bell"));
        layout->addWidget(tile);
        layout->addStretch();
        root.resize(200, 80);
        root.setAttribute(Qt::WA_DontShowOnScreen);
        root.show();
        // Lets the layout place the tile, so that the size checked next is the one it gets in a
        // row and not its initial one.
        QApplication::processEvents();
        EXPECT_EQ(tile->size(), QSize(34, 34));
        EXPECT_EQ(tile->sizeHint(), QSize(34, 34));

        const DesktopPalette palette = DesktopPalette::of(tile);
        // Over the page's base, since the fill is translucent.
        QImage image(tile->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(palette.base);
        // Passing DrawChildren alone leaves out the widget's background, which would otherwise be
        // painted over the base colour filled in above.
        tile->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
        expected.fill(palette.base);
        // The painter is a temporary that ends with this statement, so the pixel is finished
        // before it is read. It lets Qt do the blending of the translucent fill instead of
        // repeating the formula.
        QPainter(&expected).fillRect(expected.rect(), palette.fill);
        EXPECT_EQ(palette.isDark, mode == ThemeMode::dark);
        EXPECT_EQ(image.pixelColor(0, 0), palette.base); // rounded corner
        // Column 3 at half height is inside the tile but left of the glyph, so the fill is seen
        // there by itself.
        EXPECT_LE(channelDistance(image.pixelColor(3, 17), expected.pixelColor(0, 0)), 1);
        // With a fully transparent fill the comparison above would pass even if the tile painted
        // nothing.
        EXPECT_NE(palette.fill.alpha(), 0);
        // The glyph is drawn in the middle in text2.
        int glyphPixels = 0;
        // The 20 × 20 box in the middle of the 34 pixel tile, from 7 to 26. Pixels clearly
        // different from the fill belong to the glyph, and more than ten are needed so that a
        // missing glyph fails.
        for (int y = 7; y < 27; ++y)
            for (int x = 7; x < 27; ++x)
                if (channelDistance(image.pixelColor(x, y), expected.pixelColor(0, 0)) > 20)
                    ++glyphPixels;
        EXPECT_GT(glyphPixels, 10);
    }
}
