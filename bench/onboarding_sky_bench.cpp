#include "ui/features/onboarding/views/widgets/onboarding_sky.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// One frame of the journey sky at the phone window's size, as painted on every
// tick of a 900 ms sweep: gradient, 70 stars, the blurred halo and glow, the orb.

namespace {

void journeySkyFrame(benchmark::State& state)
{
    const double progress = static_cast<double>(state.range(0)) / 100.0;
    QImage image(430, 932, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&image);
        OnboardingSky::paintFrame(p, QSizeF(430, 932), progress);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

// Pre-dawn (stars), afternoon (none) and night (stars and the crescent).
BENCHMARK(journeySkyFrame)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
