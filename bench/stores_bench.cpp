/*
 * Times single operations of the preferences and box stores, and the formatting of the desktop
 * clock's time. Each store benchmark opens its own database in a new temporary directory, so none
 * sees another's data. The directory is declared before the store, so the store is destroyed
 * before its files are removed.
 */
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "ui/features/desktop/services/desktop_clock.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Reads dominate: the Today clock and the prayer cache read preferences every tick.
void BM_PreferencesGetString(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("p.sqlite")));
    prefs.setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
    for (auto _ : state)
        benchmark::DoNotOptimize(prefs.getString(QStringLiteral("user_city")));
}
BENCHMARK(BM_PreferencesGetString);

// Every write is committed durably (fsync) before it returns.
void BM_PreferencesSetInt(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("p.sqlite")));
    // Counts up so that each write stores a new value and cannot be a repeat of the one already
    // there.
    qint64 i = 0;
    for (auto _ : state)
        prefs.setInt(QStringLiteral("counter"), ++i);
}
BENCHMARK(BM_PreferencesSetInt);

// One iteration is one transaction holding twenty writes, to compare with the single writes of
// BM_PreferencesSetInt. The keys repeat, so after the first iteration the store no longer grows.
void BM_PreferencesTransactionOfTwenty(benchmark::State& state)
{
    QTemporaryDir dir;
    Preferences prefs(dir.filePath(QStringLiteral("p.sqlite")));
    for (auto _ : state) {
        prefs.transaction([&] {
            for (int k = 0; k < 20; ++k)
                prefs.setString(QStringLiteral("widget_%1").arg(k), QStringLiteral("value"));
        });
    }
}
BENCHMARK(BM_PreferencesTransactionOfTwenty);

void BM_BoxGetMap(benchmark::State& state)
{
    QTemporaryDir dir;
    BoxStore store(dir.filePath(QStringLiteral("b.sqlite")));
    // The box is used by reference and belongs to the store, so the store has to stay alive as
    // long as the box is used.
    Box& box = store.openBox(QStringLiteral("prayer_history"));
    box.put(QStringLiteral("2026-01-01"), QVariantMap{{QStringLiteral("fajr"), true}, {QStringLiteral("dhuhr"), false},
                                                      {QStringLiteral("asr"), true}, {QStringLiteral("maghrib"), true},
                                                      {QStringLiteral("isha"), false}});
    for (auto _ : state)
        benchmark::DoNotOptimize(box.get(QStringLiteral("2026-01-01")));
}
BENCHMARK(BM_BoxGetMap);

// Writes the same key each time, so the box stays at one entry and the cost does not drift as
// iterations add up.
void BM_BoxPutMap(benchmark::State& state)
{
    QTemporaryDir dir;
    BoxStore store(dir.filePath(QStringLiteral("b.sqlite")));
    Box& box = store.openBox(QStringLiteral("prayer_history"));
    const QVariantMap day{{QStringLiteral("fajr"), true}, {QStringLiteral("isha"), false}};
    for (auto _ : state)
        box.put(QStringLiteral("2026-01-01"), day);
}
BENCHMARK(BM_BoxPutMap);

// Runs every second for the Today clock and the menu-bar title.
void BM_DesktopClockTime(benchmark::State& state)
{
    // Built once outside the loop, so only the formatting is timed.
    const QDateTime t(QDate(2026, 3, 20), QTime(17, 5));
    for (auto _ : state)
        benchmark::DoNotOptimize(DesktopClock::time(t));
}
BENCHMARK(BM_DesktopClockTime);

} // namespace
