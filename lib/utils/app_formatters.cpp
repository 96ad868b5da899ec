/*
 * Turns dates, times and numbers into text. Fixed forms go through dayKey() and Qt, while free
 * patterns go through ICU formatters that each thread builds once per pattern and keeps. The
 * warm-up runs one pattern on a pool thread and drops the text; the formatter stays with that
 * thread, so other threads still build their own and gain only the library data already loaded.
 */
#include "utils/app_formatters.h"

#include "utils/day_key.h"

#include <QThreadPool>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>

namespace {

// Formatters are costly to build and not safe to share between threads.
icu::SimpleDateFormat* formatterFor(const QString& datePattern)
{
    thread_local std::map<QString, std::unique_ptr<icu::SimpleDateFormat>> cache;
    auto& slot = cache[datePattern];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString icuPattern(reinterpret_cast<const char16_t*>(datePattern.utf16()), int32_t(datePattern.size()));
        auto formatter = std::make_unique<icu::SimpleDateFormat>(icuPattern, icu::Locale("en", "US"), status);
        // The slot stays null after a failure, so the next call with this pattern tries again, and
        // pattern() returns an empty string meanwhile.
        if (U_FAILURE(status))
            return nullptr;
        // The formatter takes ownership of the zone, so it must not be deleted here.
        formatter->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        slot = std::move(formatter);
    }
    return slot.get();
}

} // namespace

QString AppFormatters::date(const QDateTime& t) { return dayKey(t.date()); }

QString AppFormatters::date(QDate day) { return dayKey(day); }

QString AppFormatters::isoDateTime(const QDateTime& t)
{
    return dayKey(t.date()) + QLatin1Char('T') + t.time().toString(QStringLiteral("HH:mm"));
}

QString AppFormatters::pattern(const QDateTime& t, const QString& datePattern)
{
    icu::SimpleDateFormat* formatter = formatterFor(datePattern);
    if (!formatter || !t.isValid())
        return {};
    // The wall-clock fields are formatted as a UTC instant in a UTC formatter,
    // so no zone of the machine or of `t` shifts them.
    const QDateTime wall(t.date(), t.time(), QTimeZone::utc());
    icu::UnicodeString out;
    formatter->format(UDate(wall.toMSecsSinceEpoch()), out);
    return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
}

void AppFormatters::warmUpInBackground()
{
    QThreadPool::globalInstance()->start([] { pattern(QDateTime::currentDateTimeUtc(), QStringLiteral("EEEE, d MMMM y h:mm a")); });
}

QString AppFormatters::countdown(qint64 seconds)
{
    // Hours are neither padded nor wrapped at a day: 90061 seconds gives "25:01:01".
    seconds = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString AppFormatters::shortestDecimal(double value)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, written.ptr - buffer);
    // 7 becomes "7.0", while "1e+20" is left alone; the 'n' test keeps "nan" and "inf" from
    // gaining a suffix.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}
