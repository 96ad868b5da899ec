#include "ui/features/desktop/widgets/living_sky.h"
#include "ui/features/desktop/widgets/sky_layer.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// One full paint of the sky card at the Today hero's size, as it happens when
// the scene or the window size changes (otherwise the painted sky is reused).

namespace {

void livingSkyPaint(benchmark::State& state, const char* prayer)
{
    const SkyScene& scene = skySceneFor(QString::fromLatin1(prayer));
    QImage image(900, 420, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        LivingSky::paintSky(p, QSizeF(900, 420), scene, 340, std::nullopt);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void skyLayerPaint(benchmark::State& state)
{
    const SkyScene& scene = skySceneFor(QStringLiteral("Isha"));
    QImage image(900, 560, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        SkyLayer::paintSky(p, QSizeF(900, 560), scene);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The card as the hero paints it when its scene or size changes: the sky into
// the card's own picture, the corners cut round, the picture onto the page.
void livingSkyCardPaint(benchmark::State& state)
{
    LivingSky sky;
    sky.setScene(skySceneFor(QStringLiteral("Dhuhr")));
    sky.setCornerRadius(28);
    sky.resize(900, 420);
    QImage image(900, 420, QImage::Format_ARGB32_Premultiplied);
    bool wider = false;
    for (auto _ : state) {
        // Another inset each time, so the card paints its sky again.
        wider = !wider;
        sky.setRightInset(wider ? 341 : 340);
        sky.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

// Dhuhr carries the three blurred clouds; Isha the stars and the crescent.
BENCHMARK_CAPTURE(livingSkyPaint, dhuhr, "Dhuhr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(livingSkyPaint, isha, "Isha")->Unit(benchmark::kMillisecond);
BENCHMARK(skyLayerPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(livingSkyCardPaint)->Unit(benchmark::kMillisecond);
