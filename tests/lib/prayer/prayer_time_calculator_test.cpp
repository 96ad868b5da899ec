/*
 * Checks calculated prayer times from the method table up to the finished day record. Many tests
 * compare raw instants, UTC seconds since the epoch, between two parameter sets, so that a
 * difference can be put down to one setting. Tests of the record go through calculatePrayerTimes,
 * which rounds to minutes and writes local wall-clock text, so they hold a FakeClock while it
 * runs. At high latitudes the expected bounds are rebuilt from the length of the night, which
 * needs the next day's sunrise as well.
 */
#include "data/services/prayer_time_calculator.h"
#include "support/fake_clock.h"
#include "utils/astronomy/prayer_instants.h"

#include "utils/astronomy/seasonal_twilight.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Near the equinox the sun sinks far deeper than 20 degrees below London's horizon, so the
// twilight angles are reached and the middle-of-the-night bound does not come into play.
const QDate kCalculatedDay(2024, 3, 15);
constexpr double kLondonLat = 51.5072;
constexpr double kLondonLon = -0.1276;

QDateTime utcNoon(QDate day) { return QDateTime(day, QTime(12, 0), QTimeZone::utc()); }

// Keeps the order of PrayerDayRecord::timeKeys, so index i here can be matched with timeKeys[i].
std::vector<QString> times(const PrayerDayRecord& record)
{
    std::vector<QString> out;
    for (auto key : PrayerDayRecord::timeKeys)
        out.push_back(record.text(key));
    return out;
}

// Instants before rounding to minutes. A failed day fails the test but yields default instants, so
// the caller carries on without reading an empty optional.
PrayerInstants rawInstants(const CalculationParameters& parameters, QDate day = kCalculatedDay, double lat = kLondonLat,
                           double lon = kLondonLon)
{
    const auto result = computePrayerInstants(day.year(), day.month(), day.day(), lat, lon, parameters);
    EXPECT_TRUE(result.instants.has_value());
    return result.instants.value_or(PrayerInstants{});
}

TEST(PrayerTimeCalculatorMethods, UnknownIdsCalculateAsNorthAmerica)
{
    FakeClock clock(utcNoon(kCalculatedDay));
    const auto reference = times(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, kCalculatedDay, kLondonLat, kLondonLon, 2));
    // 6 is the gap in the method table; the others lie below its first id or above its last, 15.
    // The times fall back to method 2, but the display name does not.
    for (int id : {6, 0, -3, 16, 99}) {
        EXPECT_EQ(times(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, kCalculatedDay, kLondonLat, kLondonLon, id)),
                  reference)
            << id;
        EXPECT_EQ(PrayerTimeCalculator::methodDisplayName(id), QStringLiteral("Unknown Method")) << id;
    }
    EXPECT_EQ(PrayerTimeCalculator::methodDisplayName(2), QStringLiteral("Islamic Society of North America (ISNA)"));
    EXPECT_EQ(PrayerTimeCalculator::methodDisplayName(13), QStringLiteral("Diyanet İşleri Başkanlığı, Turkey"));
}

TEST(PrayerTimeCalculatorMethods, TableCarriesTheMethodParameters)
{
    struct Case {
        int id;
        double fajr;
        double isha;
        int ishaInterval;
        PrayerAdjustments adjustments;
    };
    // Adjustments are in minutes. Methods 4 and 10 place Isha a fixed 90 minutes after sunset, so
    // their Isha angle of 0 only fills the column.
    const Case cases[] = {
        {1, 18, 18, 0, {.dhuhr = 1}},
        {2, 15, 15, 0, {.dhuhr = 1}},
        {3, 18, 17, 0, {.dhuhr = 1}},
        {4, 18.5, 0, 90, {}},
        {5, 19.5, 17.5, 0, {.dhuhr = 1}},
        {7, 17.7, 14, 0, {}},
        {8, 18.2, 18.2, 0, {.sunrise = -3, .dhuhr = 3, .asr = 3, .maghrib = 3}},
        {9, 18, 17.5, 0, {}},
        {10, 18, 0, 90, {}},
        {11, 20, 18, 0, {.dhuhr = 1}},
        {12, 12, 12, 0, {}},
        {13, 18, 17, 0, {.sunrise = -7, .dhuhr = 5, .asr = 4, .maghrib = 7}},
        {14, 16, 15, 0, {}},
        {15, 18, 18, 0, {.dhuhr = 5, .maghrib = 3}},
    };
    for (const Case& c : cases) {
        const CalculationParameters p = PrayerTimeCalculator::parametersForMethod(c.id);
        EXPECT_EQ(p.fajrAngle, c.fajr) << c.id;
        EXPECT_EQ(p.ishaIntervalMinutes, c.ishaInterval) << c.id;
        // With a fixed interval the angle plays no part, so it is compared only for the other
        // methods.
        if (c.ishaInterval == 0)
            EXPECT_EQ(p.ishaAngle, c.isha) << c.id;
        EXPECT_TRUE(p.methodAdjustments.fajr == c.adjustments.fajr && p.methodAdjustments.sunrise == c.adjustments.sunrise
                    && p.methodAdjustments.dhuhr == c.adjustments.dhuhr && p.methodAdjustments.asr == c.adjustments.asr
                    && p.methodAdjustments.maghrib == c.adjustments.maghrib
                    && p.methodAdjustments.isha == c.adjustments.isha)
            << c.id;
        // Method 7 alone has a Maghrib angle and method 15 alone the seasonal twilight; a new
        // method with either has to be added to these conditions.
        EXPECT_EQ(p.maghribAngle.has_value(), c.id == 7) << c.id;
        EXPECT_EQ(p.seasonalTwilight, c.id == 15) << c.id;
        // The table always gives the standard shadow factor; the Hanafi choice is made separately,
        // through the last argument of calculatePrayerTimes.
        EXPECT_EQ(p.shadowFactor, 1) << c.id;
    }
    EXPECT_EQ(PrayerTimeCalculator::parametersForMethod(7).maghribAngle, 4.5);
}

TEST(PrayerTimeCalculatorMethods, CustomAnglesSetOnlyTheTwilightAngles)
{
    // Id 12 against the ISNA day: different Fajr and Isha, Dhuhr without ISNA's minute.
    const PrayerInstants custom = rawInstants(PrayerTimeCalculator::parametersForMethod(12));
    const PrayerInstants isna = rawInstants(PrayerTimeCalculator::parametersForMethod(2));
    // Both start from the same solar noon, and method 2 adds one minute, or 60 seconds, to Dhuhr.
    EXPECT_EQ(custom.dhuhr, isna.dhuhr - 60);
    EXPECT_EQ(custom.sunrise, isna.sunrise);
    EXPECT_EQ(custom.asr, isna.asr);
    EXPECT_EQ(custom.maghrib, isna.maghrib);
    EXPECT_GT(custom.fajr, isna.fajr);  // 12 degrees is reached later than 15
    // In the evening the order turns round: the sun passes 12 degrees before it gets to 15, so the
    // smaller angle gives the earlier Isha.
    EXPECT_LT(custom.isha, isna.isha);

    // Id 14 equals a bare 16/15 degree calculation.
    EXPECT_EQ(rawInstants(PrayerTimeCalculator::parametersForMethod(14)), rawInstants(customAngleParameters(16, 15)));
    const PrayerInstants russia = rawInstants(PrayerTimeCalculator::parametersForMethod(14));
    EXPECT_EQ(russia.isha, isna.isha);  // both 15 degrees, no Isha adjustment in either
    // 16 degrees below the horizon comes before 15 in the morning, so the larger angle gives the
    // earlier Fajr.
    EXPECT_LT(russia.fajr, isna.fajr);
}

TEST(PrayerTimeCalculatorMethods, FixedIntervalIshaIsNinetyMinutesAfterSunset)
{
    for (int id : {4, 10}) {
        const PrayerInstants t = rawInstants(PrayerTimeCalculator::parametersForMethod(id), kCalculatedDay, 21.4225, 39.8262);
        // Exact equality works because the instants are unrounded and neither method adjusts
        // Maghrib or Isha, which makes Maghrib the sunset itself.
        EXPECT_EQ(t.isha - t.maghrib, 90 * 60) << id;
    }
}

TEST(PrayerTimeCalculatorMethods, MaghribAngleFollowsTheSunBelowTheHorizon)
{
    const PrayerInstants tehran = rawInstants(PrayerTimeCalculator::parametersForMethod(7), kCalculatedDay, 35.6892, 51.3890);
    CalculationParameters withoutAngle = PrayerTimeCalculator::parametersForMethod(7);
    // Without the angle Maghrib falls back to sunset. Nothing else in the copy changes, so the gap
    // between the two results is the angle's doing.
    withoutAngle.maghribAngle.reset();
    const PrayerInstants plain = rawInstants(withoutAngle, kCalculatedDay, 35.6892, 51.3890);
    // 4.5 degrees below the horizon comes some 15-20 minutes after sunset at this latitude.
    EXPECT_GT(tehran.maghrib - plain.maghrib, 12 * 60);
    // Near the equinox the sun sinks about 15 × cos 35.7° = 12.2 degrees an hour here. From 0.83
    // degrees at sunset to 4.5 takes about 18 minutes, inside both bounds.
    EXPECT_LT(tehran.maghrib - plain.maghrib, 25 * 60);
    // Isha has its own angle of 14 degrees and is not counted from Maghrib, so moving Maghrib
    // leaves it alone.
    EXPECT_EQ(tehran.isha, plain.isha);
}

TEST(PrayerTimeCalculatorAsr, HanafiMovesOnlyAsrLater)
{
    FakeClock clock(utcNoon(kCalculatedDay));
    // Method 15 is included so that the seasonal twilight and larger adjustments are covered too.
    for (int id : {2, 3, 15}) {
        const auto standard = times(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, kCalculatedDay, kLondonLat, kLondonLon, id));
        const auto hanafi =
            times(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, kCalculatedDay, kLondonLat, kLondonLon, id, true));
        for (size_t i = 0; i < standard.size(); ++i) {
            // The texts have a fixed width and run from year to minute, so comparing them as
            // strings compares them as times.
            if (PrayerDayRecord::timeKeys[i] == "asr")
                EXPECT_GT(hanafi[i], standard[i]) << id;
            else
                EXPECT_EQ(hanafi[i], standard[i]) << id << ' ' << PrayerDayRecord::timeKeys[i];
        }
    }
}

TEST(PrayerTimeCalculatorRounding, HalfMinuteRoundsUp)
{
    const auto at = [](int h, int m, int s) { return std::int64_t{h} * 3600 + m * 60 + s; };
    struct Case {
        std::int64_t in;
        std::int64_t out;
    };
    // Rounding is upwards from the half minute on both sides of zero: -30 becomes 0 and -31
    // becomes -60. Division that truncates towards zero would turn -31 into 0. 23:59:30 is 86370
    // seconds and goes to 86400, the next midnight, without wrapping.
    for (const Case& c : {Case{at(5, 12, 30), at(5, 13, 0)}, Case{at(5, 12, 29), at(5, 12, 0)},
                          Case{at(5, 12, 0), at(5, 12, 0)}, Case{at(5, 12, 59), at(5, 13, 0)},
                          Case{at(23, 59, 30), at(24, 0, 0)}, Case{-30, 0}, Case{-31, -60}}) {
        EXPECT_EQ(roundToNearestMinute(c.in), c.out) << c.in;
    }
}

TEST(PrayerTimeCalculatorRecord, KeysOrderCityAndMinuteText)
{
    FakeClock clock(utcNoon(kCalculatedDay));
    const PrayerDayRecord local = PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, kCalculatedDay, kLondonLat, kLondonLon, 3);
    std::vector<std::string> keys;
    // The order is checked as well as the names, so the JSON object must keep its fields in
    // insertion order; sorted by name, asr would come first.
    for (const auto& item : local.toJson().items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"date", "city", "fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha", "hijri"}));
    // With no city name given, the record calls the place "Local".
    EXPECT_EQ(local.city(), QStringLiteral("Local"));
    EXPECT_EQ(local.date(), QStringLiteral("2024-03-15"));
    for (auto key : PrayerDayRecord::timeKeys)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$")).match(local.text(key)).hasMatch());
    // Day and month carry no leading zeros.
    EXPECT_EQ(local.hijri()->date, QStringLiteral("5-9-1445"));

    const PrayerDayRecord named =
        PrayerTimeCalculator::calculatePrayerTimes(QStringLiteral("London"), kCalculatedDay, kLondonLat, kLondonLon, 3);
    EXPECT_EQ(named.city(), QStringLiteral("London"));
    // Only the calendar day of a date-time counts, whatever its zone and hour.
    const QDateTime lateInTokyo(kCalculatedDay, QTime(23, 30), QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(times(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, lateInTokyo, kLondonLat, kLondonLon, 3)),
              times(local));
}

// The same instants, written in the device's zone: London's MWL day of 15 March
// 2024 seen from UTC, London (still GMT), Santiago (UTC-3 in March) and Tokyo.
TEST(PrayerTimeCalculatorZones, TimesAreDeviceLocalWallClock)
{
    // Rounded first and shifted afterwards, to give the minutes the record is expected to show.
    const PrayerInstants utc = roundedToMinutes(rawInstants(PrayerTimeCalculator::parametersForMethod(3)));
    const auto text = [](std::int64_t s, int offset) {
        // Adding the offset and then formatting as UTC yields the local wall clock without a zone
        // conversion: 19:00 UTC with an offset of 32400 seconds reads 04:00 on the next day.
        return QDateTime::fromSecsSinceEpoch(s + offset, QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm"));
    };
    for (const char* zoneId : {"UTC", "Europe/London", "America/Santiago", "Asia/Tokyo"}) {
        const QTimeZone zone(zoneId);
        FakeClock clock(utcNoon(kCalculatedDay), zone);
        const PrayerDayRecord record =
            PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, kCalculatedDay, kLondonLat, kLondonLon, 3);
        // One offset taken at noon serves the whole day, since none of these zones changes its
        // clocks around 15 March 2024.
        const int offset = zone.offsetFromUtc(utcNoon(kCalculatedDay));
        EXPECT_EQ(record.text("fajr"), text(utc.fajr, offset)) << zoneId;
        EXPECT_EQ(record.text("isha"), text(utc.isha, offset)) << zoneId;
        // The record keeps the day that was asked for, even where a time's own text falls on the
        // next date.
        EXPECT_EQ(record.date(), QStringLiteral("2024-03-15")) << zoneId;
    }
    // Tokyo is nine hours ahead: London's Isha falls on Tokyo's next morning.
    FakeClock tokyo(utcNoon(kCalculatedDay), QTimeZone("Asia/Tokyo"));
    EXPECT_TRUE(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, kCalculatedDay, kLondonLat, kLondonLon, 3)
                    .text("isha")
                    .startsWith(QStringLiteral("2024-03-16T04:")));
}

// Days around daylight-saving changes: each instant takes the offset in force at
// that instant, not the offset of the day's start.
TEST(PrayerTimeCalculatorZones, DaylightSavingChangesApplyPerInstant)
{
    struct Case {
        const char* zone;
        QDate day;
        double lat, lon;
    };
    const Case cases[] = {
        {"Europe/London", QDate(2024, 3, 31), kLondonLat, kLondonLon},     // clocks forward at 01:00 UTC
        {"Europe/London", QDate(2024, 10, 27), kLondonLat, kLondonLon},    // clocks back at 01:00 UTC
        {"America/Santiago", QDate(2024, 4, 6), -33.4489, -70.6693},       // back at 24:00 local (03:00 UTC)
        {"America/Santiago", QDate(2024, 9, 7), -33.4489, -70.6693},       // forward at 24:00 local (04:00 UTC)
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        FakeClock clock(utcNoon(c.day), zone);
        // Takes the day before, the day itself and the day after, so both offsets are met. On 31
        // March London's clocks change at 01:00 UTC, before Fajr, so its times are already in
        // summer time although the day began in GMT.
        for (QDate day = c.day.addDays(-1); day <= c.day.addDays(1); day = day.addDays(1)) {
            const PrayerDayRecord record = PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, day, c.lat, c.lon, 3);
            const PrayerInstants utc = roundedToMinutes(rawInstants(PrayerTimeCalculator::parametersForMethod(3), day, c.lat, c.lon));
            for (auto [key, instant] : {std::pair{"fajr", utc.fajr}, std::pair{"maghrib", utc.maghrib}, std::pair{"isha", utc.isha}}) {
                // The conversion looks up the offset at this very instant, so each of the three
                // times is checked on its own side of the change.
                const QDateTime expected = QDateTime::fromSecsSinceEpoch(instant, QTimeZone::utc()).toTimeZone(zone);
                EXPECT_EQ(record.text(key), expected.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm")))
                    << c.zone << ' ' << day.toString(Qt::ISODate).toStdString() << ' ' << key;
            }
        }
    }
}

TEST(PrayerTimeCalculatorFailures, PolarDaysFail)
{
    FakeClock clock(utcNoon(kCalculatedDay));
    struct Case {
        QDate day;
        double lat, lon;
    };
    // Tromsø in its polar night and in its midnight sun; Longyearbyen likewise.
    for (const Case& c : {Case{QDate(2024, 12, 21), 69.6492, 18.9553}, Case{QDate(2024, 6, 21), 69.6492, 18.9553},
                          Case{QDate(2024, 1, 5), 78.2232, 15.6267}, Case{QDate(2024, 6, 1), -78.0, 0.0}}) {
        // A day that cannot be calculated is an exception at this level, whereas
        // computePrayerInstants reports it through an empty optional and a failure value. The case
        // at 78 degrees south is a polar night, as June is winter there.
        EXPECT_THROW(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, c.day, c.lat, c.lon, 3),
                     PrayerCalculationException)
            << c.day.toString(Qt::ISODate).toStdString();
    }
    // The same place on an ordinary spring day still works.
    EXPECT_NO_THROW(PrayerTimeCalculator::calculatePrayerTimes(std::nullopt, QDate(2024, 3, 15), 69.6492, 18.9553, 3));
}

TEST(PrayerTimeCalculatorHighLatitude, MiddleOfTheNightBoundsFajrAndIsha)
{
    // London in June: the sun never reaches 18 degrees below the horizon.
    const QDate june(2024, 6, 21);
    const PrayerInstants t = rawInstants(PrayerTimeCalculator::parametersForMethod(3), june);
    const auto next = computePrayerInstants(2024, 6, 22, kLondonLat, kLondonLon, PrayerTimeCalculator::parametersForMethod(3));
    // The night runs from this sunset to the next day's sunrise. Method 3 adjusts neither Maghrib
    // nor sunrise, so both can be used as they are.
    const std::int64_t night = next.instants->sunrise - t.maghrib;
    // A night of roughly 7 h 22 min puts Fajr about 3 h 41 min before sunrise and Isha as long
    // after sunset, both close to midnight UTC. The two seconds of tolerance absorb rounding.
    EXPECT_NEAR(static_cast<double>(t.fajr), static_cast<double>(t.sunrise - night / 2), 2);
    EXPECT_NEAR(static_cast<double>(t.isha), static_cast<double>(t.maghrib + night / 2), 2);
}

TEST(PrayerTimeCalculatorSeasonal, MoonsightingCommitteeBoundsAndTheFiftyFiveDegreeRule)
{
    const CalculationParameters mc = PrayerTimeCalculator::parametersForMethod(15);
    // London, midsummer: the angles are never reached, so the seasonal twilight decides.
    {
        const PrayerInstants t = rawInstants(mc, QDate(2024, 6, 21));
        const int doy = QDate(2024, 6, 21).dayOfYear();
        // The twilight function answers in minutes; it is turned into seconds before rounding,
        // because the comparison below is exact.
        const auto morning = std::llround(astronomy::seasonAdjustedMorningTwilightMinutes(kLondonLat, doy, 2024) * 60);
        const auto evening =
            std::llround(astronomy::seasonAdjustedEveningTwilightMinutes(kLondonLat, doy, 2024, Shafaq::General) * 60);
        EXPECT_EQ(t.fajr, t.sunrise - morning);
        EXPECT_EQ(t.isha, t.maghrib - 3 * 60 + evening);  // Maghrib carries the method's +3
    }
    // Edinburgh (55.95 N) in winter: angle times are replaced by a seventh of the night,
    // then bounded by the seasonal twilight.
    {
        const QDate day(2024, 1, 10);
        // Just above 55 degrees, where the seventh-of-the-night rule takes over; London lies below
        // that limit.
        const double lat = 55.9533, lon = -3.1883;
        const PrayerInstants t = rawInstants(mc, day, lat, lon);
        const auto tomorrow = computePrayerInstants(2024, 1, 11, lat, lon, mc);
        // Takes the method's three-minute adjustment off again, since the night and Isha are
        // measured from the real sunset.
        const std::int64_t sunset = t.maghrib - 3 * 60;
        const std::int64_t night = tomorrow.instants->sunrise - sunset;
        const auto morning =
            std::llround(astronomy::seasonAdjustedMorningTwilightMinutes(lat, day.dayOfYear(), 2024) * 60);
        const auto evening =
            std::llround(astronomy::seasonAdjustedEveningTwilightMinutes(lat, day.dayOfYear(), 2024, Shafaq::General) * 60);
        // Of the two candidates the later one wins for Fajr and the earlier one for Isha, so both
        // stay close to the daylight. A night of about 16.6 hours makes a seventh of it about 142
        // minutes.
        EXPECT_EQ(t.fajr, std::max(t.sunrise - std::llround(night / 7.0), t.sunrise - morning));
        EXPECT_EQ(t.isha, std::min(sunset + std::llround(night / 7.0), sunset + evening));
        // The angle-based Fajr (18 degrees) would come earlier than a seventh of the night.
        CalculationParameters plain = mc;
        plain.seasonalTwilight = false;
        EXPECT_LT(rawInstants(plain, day, lat, lon).fajr, t.fajr);
    }
}

TEST(PrayerTimeCalculatorSeasonal, DaysSinceSolsticeByHemisphere)
{
    struct Case {
        int dayOfYear, year;
        double lat;
        int expected;
    };
    // In the north the count is the day of the year plus 10, starting again at the December
    // solstice: day 1 gives 11, and day 355 of 2023 gives 365, which wraps to 0. In the south it
    // starts at day 172, so day 1 gives 1 - 172 + 365 = 194. In a leap year both starting days
    // move on by one.
    for (const Case& c : {Case{1, 2023, 51.5, 11}, Case{355, 2023, 51.5, 0}, Case{356, 2024, 51.5, 0},
                          Case{172, 2023, -33.9, 0}, Case{173, 2024, -33.9, 0}, Case{1, 2023, -33.9, 194}}) {
        EXPECT_EQ(astronomy::daysSinceSolstice(c.dayOfYear, c.year, c.lat), c.expected)
            << c.dayOfYear << ' ' << c.year << ' ' << c.lat;
    }
}

TEST(PrayerTimeCalculatorHijri, UmmAlQuraObjectAndOutOfRange)
{
    const HijriDateRecord h = PrayerTimeCalculator::getHijriDate(QDate(2025, 3, 5));  // a Wednesday
    EXPECT_EQ(h.date, QStringLiteral("5-9-1446"));
    EXPECT_EQ(h.format, QStringLiteral("DD-MM-YYYY"));
    EXPECT_EQ(h.day, QStringLiteral("5"));
    EXPECT_EQ(h.weekdayEn, QStringLiteral("Wednesday"));
    EXPECT_EQ(h.weekdayAr, QStringLiteral("Wednesday"));
    EXPECT_EQ(h.monthNumber, 9);
    EXPECT_EQ(h.monthEn, QStringLiteral("Ramadan"));
    EXPECT_EQ(h.monthAr, QStringLiteral("Ramadan"));
    EXPECT_EQ(h.year, QStringLiteral("1446"));
    // The first day of 1447, so this also checks the step into a new Hijri year.
    EXPECT_EQ(PrayerTimeCalculator::getHijriDate(QDate(2025, 6, 26)).monthEn, QStringLiteral("Muharram"));
    // One date before and one after the supported range: both are refused with an exception
    // instead of being given an approximate date.
    EXPECT_THROW(PrayerTimeCalculator::getHijriDate(QDate(1937, 3, 13)), HijriDateOutOfRangeException);
    EXPECT_THROW(PrayerTimeCalculator::getHijriDate(QDate(2080, 1, 1)), HijriDateOutOfRangeException);
}

}  // namespace
