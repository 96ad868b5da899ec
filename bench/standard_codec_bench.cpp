/*
 * Times the standard message codec in both directions on a small map of strings, and decoding
 * alone on long lists of doubles. The messages are built before the loops, so only the codec's own
 * work is measured.
 */
#include "engine/standard_codec.h"

#include <benchmark/benchmark.h>

namespace {

// The widget-data message: about thirty string pairs, sent on every reload.
EncodableValue widgetData()
{
    EncodableMap map;
    // Minutes are padded to two digits, so 7 becomes 07 and all thirty values have the same
    // length.
    for (int i = 0; i < 30; ++i)
        map.emplace(QStringLiteral("widget_key_%1").arg(i), QStringLiteral("2026-03-01T04:%1:00.000").arg(i, 2, 10, QLatin1Char('0')));
    return map;
}

void encodeWidgetData(benchmark::State& state)
{
    const EncodableValue value = widgetData();
    for (auto _ : state)
        benchmark::DoNotOptimize(StandardMessageCodec::encode(value));
}
BENCHMARK(encodeWidgetData);

void decodeWidgetData(benchmark::State& state)
{
    const QByteArray bytes = StandardMessageCodec::encode(widgetData());
    for (auto _ : state)
        benchmark::DoNotOptimize(StandardMessageCodec::decode(bytes));
}
BENCHMARK(decodeWidgetData);

void decodeFloat64List(benchmark::State& state)
{
    const QByteArray bytes = StandardMessageCodec::encode(std::vector<double>(static_cast<size_t>(state.range(0)), 0.5));
    for (auto _ : state)
        benchmark::DoNotOptimize(StandardMessageCodec::decode(bytes));
    // Counts the whole encoded message, so the throughput includes its header; 1024 doubles alone
    // are 8192 bytes.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(decodeFloat64List)->Arg(1024)->Arg(1 << 16);

} // namespace
