// How long the calendar reader takes on feeds of the sizes it accepts (up to
// 10 MiB): it runs on the event loop on every follow-up plan with a new feed.
#include "data/services/calendar/ics_calendar.h"

#include <QDateTime>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {

// `events` weekly meetings in London time, a tenth of them with an exception.
QString feedWith(int events)
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n");
    for (int i = 0; i < events; ++i) {
        text += QStringLiteral("BEGIN:VEVENT\r\nUID:e%1\r\nSUMMARY:Meeting number %1 with a longer title\r\n"
                               "DESCRIPTION:Agenda for the meeting\\, folded over\r\n  a second line\r\n"
                               "DTSTART;TZID=Europe/London:20250106T%2\r\nDURATION:PT45M\r\n"
                               "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n")
                    .arg(i)
                    .arg(QStringLiteral("%1%200").arg(8 + i % 9, 2, 10, QLatin1Char('0')).arg((i * 7) % 60, 2, 10, QLatin1Char('0')));
        if (i % 10 == 0)
            text += QStringLiteral("EXDATE;TZID=Europe/London:20260302T090000\r\n");
        text += QStringLiteral("END:VEVENT\r\n");
    }
    return text + QStringLiteral("END:VCALENDAR\r\n");
}

void BM_BusyBlocksOverTwoDays(benchmark::State& state)
{
    const QString feed = feedWith(static_cast<int>(state.range(0)));
    const QDateTime from(QDate(2026, 3, 2), QTime(0, 0), QTimeZone::utc());
    for (auto _ : state)
        benchmark::DoNotOptimize(IcsCalendar::busyBlocks(feed, from, from.addDays(2)));
    state.SetBytesProcessed(state.iterations() * feed.size() * 2);
    state.counters["feed_kib"] = feed.size() / 1024.0;
}
BENCHMARK(BM_BusyBlocksOverTwoDays)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
