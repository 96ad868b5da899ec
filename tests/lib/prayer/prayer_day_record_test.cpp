/*
 * Checks how Hijri dates and prayer day records are read from and written to JSON, and how ISO
 * time texts become instants and turn back into text. The JSON tests insist on key order and on
 * unknown columns surviving, because records are compared and stored as text. The time tests set
 * up a FakeClock first: it supplies the device zone in which texts without a zone are read and
 * local texts are written, so the expected values depend on it.
 */
#include "domain/models/prayer_day_record.h"
#include "support/fake_clock.h"
#include "utils/iso_time.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// An ordered_json object iterates in insertion order, so comparing this list checks the order of
// the keys as well as their presence.
std::vector<std::string> keysOf(const Json& json)
{
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    return keys;
}

TEST(HijriDateRecordJson, WritesKeysInOrderWithoutPadding)
{
    // The arguments are day, month, year and weekday: 5, 9, 1446 and 3 give "5-9-1446", Ramadan
    // and Wednesday. Day and month are written without leading zeros although the format text says
    // DD-MM.
    const HijriDateRecord hijri = HijriDateRecord::fromUmmAlQura(5, 9, 1446, 3);
    const Json json = hijri.toJson();
    EXPECT_EQ(keysOf(json), (std::vector<std::string>{"date", "format", "day", "weekday", "month", "year", "designation"}));
    EXPECT_EQ(json.dump(),
              R"({"date":"5-9-1446","format":"DD-MM-YYYY","day":"5","weekday":{"en":"Wednesday","ar":"Wednesday"},)"
              R"("month":{"number":9,"en":"Ramadan","ar":"Ramadan"},"year":"1446",)"
              R"("designation":{"abbreviated":"AH","expanded":"Anno Hegirae"}})");
    EXPECT_EQ(HijriDateRecord::fromJson(json), hijri);
    // Two encodings of equal objects compare equal as text.
    EXPECT_EQ(HijriDateRecord::fromJson(Json::parse(json.dump())).toJson().dump(), json.dump());
}

TEST(HijriDateRecordJson, ReadsAPlainMonthTextAndMissingKeys)
{
    // Here the month is a bare text instead of an object. It becomes the English name, the number
    // stays 0 because it is not looked up from the name, and the absent weekday reads as empty.
    const HijriDateRecord h = HijriDateRecord::fromJson(Json::parse(R"({"day":"12","month":"Safar","year":"1447"})"));
    EXPECT_EQ(h.day, QStringLiteral("12"));
    EXPECT_EQ(h.monthEn, QStringLiteral("Safar"));
    EXPECT_EQ(h.monthNumber, 0);
    EXPECT_EQ(h.year, QStringLiteral("1447"));
    EXPECT_TRUE(h.weekdayEn.isEmpty());
}

TEST(HijriDateRecordNames, MonthAndWeekdayNames)
{
    const QStringList months{"Muharram", "Safar", "Rabi' Al-Awwal", "Rabi' Al-Thani", "Jumada Al-Awwal", "Jumada Al-Thani",
                             "Rajab", "Sha'aban", "Ramadan", "Shawwal", "Dhu Al-Qi'dah", "Dhu Al-Hijjah"};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(HijriDateRecord::ummAlQuraMonthName(m), months[m - 1]);
    // Months run from 1 to 12; a number just outside on either side gives an empty name instead of
    // failing.
    EXPECT_TRUE(HijriDateRecord::ummAlQuraMonthName(0).isEmpty());
    EXPECT_TRUE(HijriDateRecord::ummAlQuraMonthName(13).isEmpty());
    // Weekdays count from Monday as 1 to Sunday as 7, as in QDate::dayOfWeek, and 8 is already out
    // of range.
    EXPECT_EQ(HijriDateRecord::weekdayName(1), QStringLiteral("Monday"));
    EXPECT_EQ(HijriDateRecord::weekdayName(7), QStringLiteral("Sunday"));
    EXPECT_TRUE(HijriDateRecord::weekdayName(8).isEmpty());
}

TEST(PrayerDayRecordJson, BackendRowKeepsItsColumnsAndOrder)
{
    const Json row = Json::parse(R"({"id":17,"city":"Colombo District","zone_id":1,"date":"2025-03-05",)"
                                 R"("fajr":"2025-03-05T04:58:00+05:30","sunrise":"06:21","dhuhr":"2025-03-05T12:27",)"
                                 R"("asr":"2025-03-05T15:42","maghrib":"2025-03-05T18:30","isha":"2025-03-05T19:40","hijri":null,"note":"x"})");
    PrayerDayRecord record = PrayerDayRecord::fromJson(row);
    // The row has "hijri" as null, and setting it must fill that slot in place, so the key stays
    // before "note" instead of moving to the end.
    record.setHijri(HijriDateRecord::fromUmmAlQura(5, 9, 1446, 3));
    EXPECT_EQ(keysOf(record.toJson()), (std::vector<std::string>{"id", "city", "zone_id", "date", "fajr", "sunrise", "dhuhr",
                                                                 "asr", "maghrib", "isha", "hijri", "note"}));
    // Columns the record has no use for here, such as the number in "id" and the text in "note",
    // must come through with value and type unchanged.
    EXPECT_EQ(record.toJson()["id"], 17);
    EXPECT_EQ(record.toJson()["note"], "x");

    // Encoding and decoding keeps the keys, their order and the text.
    const PrayerDayRecord again = PrayerDayRecord::fromJsonText(record.toJsonText());
    EXPECT_EQ(again, record);
    EXPECT_EQ(again.toJsonText(), record.toJsonText());

    // A row without "hijri" gets it appended.
    PrayerDayRecord plain = PrayerDayRecord::fromJson(Json::parse(R"({"fajr":"2025-03-05T04:58"})"));
    plain.setHijri(HijriDateRecord::fromUmmAlQura(5, 9, 1446, 3));
    EXPECT_EQ(keysOf(plain.toJson()), (std::vector<std::string>{"fajr", "hijri"}));
}

TEST(PrayerDayRecordJson, RejectsTextThatIsNotAnObject)
{
    // Three of these are valid JSON of the wrong kind (an array, a string, a number) and two
    // cannot be parsed at all. Both kinds must end in the same exception type, so callers need to
    // catch just one.
    for (const char* text : {"[1,2]", "\"text\"", "{broken", "", "42"})
        EXPECT_THROW(PrayerDayRecord::fromJsonText(QString::fromLatin1(text)), std::invalid_argument) << text;
}

// Zoned texts are instants shown in the device's zone; plain texts are the device's wall clock.
TEST(PrayerDayRecordReading, ZoneDesignatorMeansAUtcInstant)
{
    // The clock's second argument is the device zone, here five and a half hours ahead of UTC.
    FakeClock clock(QDateTime(QDate(2025, 3, 5), QTime(0, 0), QTimeZone::utc()), QTimeZone("Asia/Colombo"));
    const PrayerDayRecord record = PrayerDayRecord::fromJson(Json::parse(
        R"({"fajr":"2025-03-04T23:28:00Z","sunrise":"2025-03-05T06:21","dhuhr":"2025-03-05T12:27:00+05:30",)"
        R"("asr":"not a time","maghrib":42})"));
    const auto fajr = record.localTime("fajr");
    ASSERT_TRUE(fajr);
    EXPECT_EQ(fajr->timeZone(), QTimeZone("Asia/Colombo"));
    // 23:28 UTC on 4 March plus 5:30 is 04:58 on 5 March, so the date moves on as well as the
    // time.
    EXPECT_EQ(fajr->date(), QDate(2025, 3, 5));
    EXPECT_EQ(fajr->time(), QTime(4, 58));
    // No zone in the text, so 06:21 is taken as it stands.
    EXPECT_EQ(record.localTime("sunrise")->time(), QTime(6, 21));
    // The offset in the text equals the device's own, so the conversion leaves 12:27 unchanged.
    EXPECT_EQ(record.localTime("dhuhr")->time(), QTime(12, 27));
    // An unreadable text, a value that is not a string and a missing key all give no time, without
    // an exception.
    EXPECT_FALSE(record.localTime("asr"));
    EXPECT_FALSE(record.localTime("maghrib"));
    EXPECT_FALSE(record.localTime("isha"));
    EXPECT_TRUE(record.text("maghrib").isNull());
}

TEST(IsoTimeParsing, AcceptedAndRejectedForms)
{
    // London is used because its offset changes: the same wall clock text is one hour behind in
    // UTC in July and equal to UTC in January.
    FakeClock clock(QDateTime(QDate(2025, 3, 5), QTime(0, 0), QTimeZone::utc()), QTimeZone("Europe/London"));
    struct Case {
        const char* text;
        bool ok;
        qint64 utcMs;  // expected instant when ok
        bool hadZone;
    };
    // Builds the expected instants from UTC parts, so they do not pass through the parser under
    // test.
    const auto ms = [](int y, int mo, int d, int h, int mi, int s = 0, int milli = 0) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, milli), QTimeZone::utc()).toMSecsSinceEpoch();
    };
    // With an offset, the instant is the written time minus that offset: 05:12+05:30 is 23:42 UTC
    // on the day before, and 05:12-0300 is 08:12 UTC. A date alone means local midnight, so 1 July
    // in London is 23:00 UTC on 30 June. Digits beyond milliseconds are cut, so .123456 becomes
    // 123 ms. Rejected forms include a one-digit hour, hour 24, days that do not exist, a time
    // without a date and trailing text.
    const Case cases[] = {
        {"2025-07-01T05:12", true, ms(2025, 7, 1, 4, 12), false},  // BST wall clock
        {"2025-01-01T05:12", true, ms(2025, 1, 1, 5, 12), false},
        {"2025-07-01 05:12:30", true, ms(2025, 7, 1, 4, 12, 30), false},
        {"2025-07-01T05:12:30.123", true, ms(2025, 7, 1, 4, 12, 30, 123), false},
        {"2025-07-01T05:12:30.123456Z", true, ms(2025, 7, 1, 5, 12, 30, 123), true},
        {"2025-07-01T05:12Z", true, ms(2025, 7, 1, 5, 12), true},
        {"2025-07-01T05:12:00+05:30", true, ms(2025, 6, 30, 23, 42), true},
        {"2025-07-01T05:12:00-0300", true, ms(2025, 7, 1, 8, 12), true},
        {"2025-07-01T05:12:00+02", true, ms(2025, 7, 1, 3, 12), true},
        {"2025-07-01", true, ms(2025, 6, 30, 23, 0), false},
        {"2025-07-01T5:12", false, 0, false},
        {"2025-13-01T05:12", false, 0, false},
        {"2025-02-30T05:12", false, 0, false},
        {"2025-07-01T24:00", false, 0, false},
        {"2025-07-01T05:12:00+5", false, 0, false},
        {"2025-07-01T05:12:00+25:00", false, 0, false},
        {"2025-07-01T05:12 trailing", false, 0, false},
        {"05:12", false, 0, false},
        {"", false, 0, false},
    };
    for (const Case& c : cases) {
        const auto parsed = parseIsoDateTime(QString::fromLatin1(c.text));
        // Fatal, because after a mismatch the fields read below might not exist or would be
        // compared with placeholder zeros.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->time.toMSecsSinceEpoch(), c.utcMs) << c.text;
        EXPECT_EQ(parsed->hadZone, c.hadZone) << c.text;
        // The result is in the device zone even if the text named another one; hadZone is what
        // still tells the two cases apart.
        EXPECT_EQ(parsed->time.timeZone(), QTimeZone("Europe/London")) << c.text;
    }
}

TEST(IsoTimeFormatting, LocalAndUtcForms)
{
    FakeClock clock(QDateTime(QDate(2025, 3, 5), QTime(0, 0), QTimeZone::utc()), QTimeZone("America/Santiago"));
    const QDateTime instant(QDate(2025, 1, 2), QTime(3, 4, 5, 6), QTimeZone::utc());  // Santiago is UTC-3 in January
    // 03:04:05.006 UTC less three hours is 00:04:05.006, and the minute form drops the seconds
    // instead of rounding.
    EXPECT_EQ(formatLocalMinute(instant), QStringLiteral("2025-01-02T00:04"));
    EXPECT_EQ(formatLocalMillis(instant), QStringLiteral("2025-01-02T00:04:05.006"));
    EXPECT_EQ(formatUtcMillis(instant), QStringLiteral("2025-01-02T03:04:05.006Z"));
    // The same instant held in Tokyo time reads 12:04 there, yet the UTC text must not change: the
    // output depends on the instant, not on the zone it is held in.
    EXPECT_EQ(formatUtcMillis(instant.toTimeZone(QTimeZone("Asia/Tokyo"))), QStringLiteral("2025-01-02T03:04:05.006Z"));
    // 02:59 UTC less three hours falls on the evening before, so the date must go back with the
    // time.
    EXPECT_EQ(formatLocalMinute(QDateTime(QDate(2025, 1, 2), QTime(2, 59), QTimeZone::utc())),
              QStringLiteral("2025-01-01T23:59"));
    struct Case {
        std::int64_t seconds;
        const char* text;
    };
    // These seconds are already wall clock time, so no zone is applied: 0 gives midnight although
    // the device zone is Santiago. The cases cover a negative count, a leap day and a value ending
    // in 59 seconds, which are dropped.
    for (const Case& c : {Case{0, "1970-01-01T00:00"}, Case{-60, "1969-12-31T23:59"}, Case{951782400, "2000-02-29T00:00"},
                          Case{4102444799, "2099-12-31T23:59"}}) {
        EXPECT_EQ(formatWallClockMinute(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
    }
    // Writing and reading again gives the same instant.
    const QString text = formatUtcMillis(instant);
    // The instant has 6 ms, so the comparison would also catch a loss of milliseconds.
    EXPECT_EQ(parseIsoDateTime(text)->time.toMSecsSinceEpoch(), instant.toMSecsSinceEpoch());
}

}  // namespace
