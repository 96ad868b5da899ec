/*
 * Reads ISO date-time text into local time and writes instants back as fixed-width text.
 * parseIsoDateTime moves a Reader through the date, the optional time and the optional zone from
 * left to right, and refuses leftovers. The local formatters add the zone offset to the epoch
 * count first, then split the sum into a civil date and a time of day and fill a stack buffer
 * digit by digit. AppClock::zone() decides what local means in both directions.
 */
#include "utils/iso_time.h"

#include "engine/app_clock.h"
#include "utils/astronomy/civil_day.h"

#include <QTimeZone>

namespace {

// A cursor over the text that reads fixed-width digit groups.
class Reader {
public:
    explicit Reader(QStringView text) : _text(text) {}

    bool atEnd() const { return _pos >= _text.size(); }
    // The null character given at the end matches none of the characters the parser accepts, so
    // accept fails there without a bounds check of its own.
    QChar peek() const { return atEnd() ? QChar() : _text[_pos]; }
    bool accept(QChar c)
    {
        if (peek() != c)
            return false;
        ++_pos;
        return true;
    }
    bool acceptAny(std::initializer_list<char16_t> chars)
    {
        for (char16_t c : chars) {
            if (accept(QChar(c)))
                return true;
        }
        return false;
    }
    // All or nothing: the cursor and value change only after every digit has been read. Only ASCII
    // digits count, not those of other scripts.
    bool digits(int count, int& value)
    {
        if (_pos + count > _text.size())
            return false;
        int v = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = _text[_pos + i];
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c.unicode() - u'0');
        }
        _pos += count;
        value = v;
        return true;
    }
    bool isDigit() const { return !atEnd() && peek() >= u'0' && peek() <= u'9'; }

private:
    QStringView _text;
    qsizetype _pos = 0;
};

QTimeZone localZone() { return AppClock::zone(); }

// Fills from the right and pads with zeros, so 7 in width 2 becomes "07"; digits beyond the width
// are dropped from the left.
void putDigits(char16_t* out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    }
}

// "yyyy-MM-ddTHH:mm" into 16 characters.
void putMinute(char16_t* out, const astronomy::CivilDate& date, int hour, int minute)
{
    putDigits(out, date.year, 4);
    out[4] = u'-';
    putDigits(out + 5, date.month, 2);
    out[7] = u'-';
    putDigits(out + 8, date.day, 2);
    out[10] = u'T';
    putDigits(out + 11, hour, 2);
    out[13] = u':';
    putDigits(out + 14, minute, 2);
}

// C++ division truncates toward zero, which would put times before 1970 on the wrong day. Rounding
// down puts second -1 on day -1, leaving 86399 as the second of the day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

QString formatWallClockMillis(std::int64_t wallClockMs, bool zulu)
{
    // The floored quotient keeps the remainder within 0 to 999: -1 ms becomes second -1 and 999
    // ms, written as 1969-12-31T23:59:59.999.
    const std::int64_t seconds = floorDiv(wallClockMs, 1000);
    const auto millis = static_cast<int>(wallClockMs - seconds * 1000);
    const std::int64_t days = floorDiv(seconds, 86400);
    const auto secondOfDay = static_cast<int>(seconds - days * 86400);
    char16_t buffer[24];
    putMinute(buffer, astronomy::civilFromDays(days), secondOfDay / 3600, secondOfDay / 60 % 60);
    buffer[16] = u':';
    putDigits(buffer + 17, secondOfDay % 60, 2);
    buffer[19] = u'.';
    putDigits(buffer + 20, millis, 3);
    buffer[23] = u'Z';
    // The buffer has no terminator, so the length is passed explicitly; 23 leaves off the final Z.
    return QString(reinterpret_cast<const QChar*>(buffer), zulu ? 24 : 23);
}

}  // namespace

std::optional<IsoDateTime> parseIsoDateTime(QStringView text)
{
    Reader in(text.trimmed());
    int year = 0, month = 0, day = 0;
    if (!in.digits(4, year) || !in.accept(u'-') || !in.digits(2, month) || !in.accept(u'-') || !in.digits(2, day))
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;

    // A bare date keeps these zeros and means midnight. A zone directly after the date is refused,
    // because a separator and a time must come first.
    int hour = 0, minute = 0, second = 0, millis = 0;
    if (!in.atEnd()) {
        if (!in.acceptAny({u'T', u't', u' '}))
            return std::nullopt;
        if (!in.digits(2, hour) || !in.accept(u':') || !in.digits(2, minute))
            return std::nullopt;
        if (in.accept(u':')) {
            if (!in.digits(2, second))
                return std::nullopt;
            if (in.acceptAny({u'.', u','})) {
                if (!in.isDigit())
                    return std::nullopt;
                // Each digit is worth a tenth of the one before: ".5" gives 500 and ".1239" gives
                // 123, as the scale has reached 0 by the fourth digit.
                int scale = 100;
                int digit = 0;
                while (in.isDigit()) {
                    in.digits(1, digit);
                    millis += digit * scale;
                    scale /= 10;
                }
            }
        }
    }
    // QTime refuses hour 24 and second 60, so neither end-of-day 24:00 nor a leap second is read.
    const QTime time(hour, minute, second, millis);
    if (!time.isValid())
        return std::nullopt;

    // Empty means no designator was found, which has to stay distinct from the 0 that Z gives.
    std::optional<int> offsetSeconds;
    if (in.acceptAny({u'Z', u'z'})) {
        offsetSeconds = 0;
    } else if (!in.atEnd() && (in.peek() == u'+' || in.peek() == u'-')) {
        const int sign = in.accept(u'-') ? -1 : 1;
        in.accept(u'+');
        int offsetHours = 0, offsetMinutes = 0;
        if (!in.digits(2, offsetHours))
            return std::nullopt;
        if (in.accept(u':')) {
            if (!in.digits(2, offsetMinutes))
                return std::nullopt;
        } else if (in.isDigit() && !in.digits(2, offsetMinutes)) {
            // Minutes without a colon need both digits: "+0530" passes, "+053" does not, and "+05"
            // leaves them at 0.
            return std::nullopt;
        }
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: "-03:30" is -(10800 + 1800) = -12600
        // seconds.
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    if (!in.atEnd())
        return std::nullopt;

    if (offsetSeconds) {
        const QDateTime instant(date, time, QTimeZone(*offsetSeconds));
        return IsoDateTime{instant.toTimeZone(localZone()), true};
    }
    return IsoDateTime{QDateTime(date, time, localZone()), false};
}

QString formatWallClockMinute(std::int64_t wallClockSeconds)
{
    const std::int64_t days = floorDiv(wallClockSeconds, 86400);
    const auto secondOfDay = static_cast<int>(wallClockSeconds - days * 86400);
    char16_t buffer[16];
    putMinute(buffer, astronomy::civilFromDays(days), secondOfDay / 3600, secondOfDay / 60 % 60);
    return QString(reinterpret_cast<const QChar*>(buffer), 16);
}

QString formatLocalMinute(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    // The offset is looked up for this very instant, so the result follows daylight saving
    // changes. A zone at +05:30 adds 19800 seconds.
    return formatWallClockMinute(utc.toSecsSinceEpoch() + localZone().offsetFromUtc(utc));
}

QString formatLocalMillis(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return formatWallClockMillis(utc.toMSecsSinceEpoch() + std::int64_t{localZone().offsetFromUtc(utc)} * 1000, false);
}

QString formatUtcMillis(const QDateTime& time) { return formatWallClockMillis(time.toMSecsSinceEpoch(), true); }
