#include "ui/features/tasbih/views/bead_string_painter.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// One frame of the bead string half way through a move, at the counter's usual size.
void paintMoveFrame(QImage& frame, const BeadStyle& style)
{
    frame.fill(Qt::transparent);
    QPainter p(&frame);
    RealTasbihPainter{12, 0.5, true, style.primary, style.secondary, style.highlight, QColor(90, 90, 90, 100), style.beadType}
        .paint(p, QSizeF(420, 300));
}

// The blurred touches are already rendered, as on every frame after the first.
void BM_BeadFrameWarm(benchmark::State& state)
{
    QImage frame(420, 300, QImage::Format_ARGB32_Premultiplied);
    const BeadStyle& style = beadStyles()[int(state.range(0))];
    paintMoveFrame(frame, style);
    for (auto _ : state) {
        paintMoveFrame(frame, style);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_BeadFrameWarm)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The first frame: every blur is rendered afresh.
void BM_BeadFrameCold(benchmark::State& state)
{
    QImage frame(420, 300, QImage::Format_ARGB32_Premultiplied);
    const BeadStyle& style = beadStyles()[int(state.range(0))];
    for (auto _ : state) {
        BeadMaterial::clearCache();
        paintMoveFrame(frame, style);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_BeadFrameCold)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
