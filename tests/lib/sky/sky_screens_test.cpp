/*
 * Renders the sky widgets to image files in the themes and sizes they are used in, for a person to
 * look at. The checks only make sure that a file with some content was written, so a wrong colour
 * or a shifted shape does not fail here. Each test builds a page, gives it a theme where one
 * matters, fills it with widgets and hands it to saveScreenshot with a name that encodes the case.
 */
#include "support/screenshot.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/desktop_type.h"
#include "ui/core/widgets/styled_text.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/desktop/widgets/desktop_icon_tile.h"
#include "ui/features/desktop/widgets/living_sky.h"
#include "ui/features/desktop/widgets/moon_phase.h"
#include "ui/features/desktop/widgets/sky_layer.h"
#include "ui/features/desktop/widgets/sky_swatch.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

const QStringList kPrayers{"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"};

// A page in the palette's base colour.
class Page final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), DesktopPalette::of(this).base);
    }
};

class SkyScreens : public ::testing::Test {
protected:
    // Runs once for the suite, because the captions are set in the app's own fonts.
    static void SetUpTestSuite() { AppFonts::registerAll(); }

    // Events posted during construction are delivered before the mode is set, so they cannot
    // arrive afterwards and disturb it.
    std::unique_ptr<DesktopThemeProvider> provider(bool dark)
    {
        auto p = std::make_unique<DesktopThemeProvider>();
        QCoreApplication::sendPostedEvents(p.get());
        p->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
        return p;
    }

    static QString mode(bool dark) { return dark ? QStringLiteral("dark") : QStringLiteral("light"); }
};

// The label starts without a parent; adding it to a layout installed on a widget hands it over to
// that widget.
QLabel* caption(const QString& text, const QColor& color)
{
    auto* label = new QLabel(text);
    StyledText::apply(label, DesktopType::sans(12, 1.2, 600), color);
    return label;
}

} // namespace

TEST_F(SkyScreens, LivingSkyScenes)
{
    // Two modes, five prayers and two sizes make 20 images. The file name carries all three, so no
    // image overwrites another.
    for (const bool dark : {false, true})
    for (const QString& name : kPrayers) {
        for (const QSize size : {QSize(900, 420), QSize(600, 260)}) {
            Page page;
            auto p = provider(dark);
            ThemeProvider::provide(&page, p.get());
            auto* layout = new QVBoxLayout(&page);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* sky = new LivingSky;
            sky->setScene(skySceneFor(name));
            // The Today hero keeps room at the right for its content.
            sky->setRightInset(size.width() >= 900 ? 340 : 0);
            auto* over = new QVBoxLayout(sky);
            over->setContentsMargins(28, 24, 28, 24);
            // Picks the caption colour by the brightness of the horizon: dark ink over a light
            // one, white otherwise. The image shows whether it can be read.
            const QColor ink = skyHorizonIsLight(skySceneFor(name)) ? QColor(0x14202A) : QColor(Qt::white);
            over->addWidget(caption(name, Qt::white));
            over->addStretch();
            over->addWidget(caption(QStringLiteral("ink over the horizon"), ink));
            layout->addWidget(sky);
            const QString path = saveScreenshot(&page,
                QStringLiteral("sky_living_%1_%2x%3_%4").arg(name.toLower()).arg(size.width()).arg(size.height()).arg(mode(dark)),
                size);
            EXPECT_GT(QFileInfo(path).size(), 0);
        }
    }
    // The onboarding layout: fixed orb, no inset.
    Page page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* sky = new LivingSky;
    sky->setScene(skySceneFor("Fajr"));
    sky->setOrbAlignment(QPointF(-0.5, 0.42));
    layout->addWidget(sky);
    EXPECT_GT(QFileInfo(saveScreenshot(&page, QStringLiteral("sky_living_onboarding"), QSize(900, 420))).size(), 0);
}

// The layer is rendered by itself, without a page or a theme, since it is given nothing but its
// scene.
TEST_F(SkyScreens, SkyLayers)
{
    for (const QString& name : kPrayers) {
        SkyLayer layer(skySceneFor(name));
        const QString path = saveScreenshot(&layer, QStringLiteral("sky_layer_%1").arg(name.toLower()), QSize(900, 560));
        EXPECT_GT(QFileInfo(path).size(), 0);
    }
}

TEST_F(SkyScreens, MoonsSwatchesAndTiles)
{
    for (const bool dark : {false, true}) {
        auto p = provider(dark);
        Page page;
        ThemeProvider::provide(&page, p.get());
        // Resolved from the provider directly, because the moons and captions take their colours
        // as arguments instead of looking them up.
        const DesktopPalette palette = DesktopPalette::resolve(dark,
            dark ? p->currentTheme().dark : p->currentTheme().light, p->currentTheme().id);
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(14);

        // Days 1 to 30 at 44, then at the calendar's 12.
        for (const int size : {44, 12}) {
            auto* grid = new QGridLayout;
            // Thirty moons of 44 with 29 gaps of 8 take 1552 pixels, which fits the 1560 left
            // inside the margins of a 1600 wide image.
            grid->setHorizontalSpacing(size == 44 ? 8 : 14);
            for (int day = 1; day <= 30; ++day) {
                grid->addWidget(new MoonPhase(day, palette.isDark, size), 0, day - 1, Qt::AlignCenter);
                grid->addWidget(caption(QString::number(day), palette.text3), 1, day - 1, Qt::AlignCenter);
            }
            column->addLayout(grid);
        }

        auto* swatches = new QHBoxLayout;
        // The two extra names have no scene of their own and should look like Isha.
        for (const QString& name : kPrayers + QStringList{"Jummah", "Sunrise"}) {
            for (const int size : {20, 12})
                swatches->addWidget(new SkySwatch(name, size), 0, Qt::AlignVCenter);
            swatches->addWidget(caption(name, palette.text2));
            swatches->addSpacing(12);
        }
        swatches->addStretch();
        column->addLayout(swatches);

        auto* tiles = new QHBoxLayout;
        // The tiles are spread over the row's left end by glyph name, so a name that no longer
        // resolves shows up as an odd tile.
        for (const char* glyph : {"map-pin", "bell", "clock", "moon-stars", "speaker-high", "user-circle"})
            tiles->addWidget(new DesktopIconTile(Glyph::named(QString::fromLatin1(glyph))));
        tiles->addStretch();
        column->addLayout(tiles);
        column->addStretch();

        const QString path = saveScreenshot(&page, QStringLiteral("sky_small_%1").arg(mode(dark)), QSize(1600, 300));
        EXPECT_GT(QFileInfo(path).size(), 0);
    }
}
