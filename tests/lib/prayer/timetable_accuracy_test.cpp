/*
 * Compares calculated prayer times with published timetables stored as JSON fixtures. The fixture
 * folder is listed when the suite is instantiated and each file name becomes one parameter, so a
 * timetable added to the folder is covered without a code change. Each test loads its file, puts a
 * fake clock on the timetable's zone, calculates every listed day and compares six times with the
 * printed ones. A method name that is not in the id map stops the test before anything is
 * calculated.
 */
#include "data/services/prayer_time_calculator.h"
#include "support/fake_clock.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>

namespace {

using Json = nlohmann::ordered_json;

// Method names of the published timetables and the ids the preferences store.
const std::map<std::string, int> kMethodIds{
    {"MuslimWorldLeague", 3}, {"UmmAlQura", 4}, {"Tehran", 7},    {"Dubai", 8},
    {"Kuwait", 9},            {"Qatar", 10},    {"Singapore", 11}, {"Turkey", 13},
    {"MoonsightingCommittee", 15},
};

// Returns a null value when the file cannot be opened, which the caller's is_object check turns
// into a failure. Malformed JSON throws from parse instead.
Json loadTimetable(const QString& name)
{
    QFile file(TestEnv::fixture(QStringLiteral("timetables/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Json::parse(file.readAll().toStdString());
}

class TimetableAccuracy : public testing::TestWithParam<QString> {};

// Every listed day of an official timetable, computed in the timetable's own
// zone, must land within the file's stated variance (0 when absent).
TEST_P(TimetableAccuracy, EveryListedTimeIsWithinTheVariance)
{
    const Json timetable = loadTimetable(GetParam());
    ASSERT_TRUE(timetable.is_object()) << GetParam().toStdString();
    const Json& params = timetable["params"];
    const auto method = kMethodIds.find(params["method"].get<std::string>());
    ASSERT_NE(method, kMethodIds.end()) << params["method"];
    // A missing madhab counts as Shafi, and only the exact text "Hanafi" sets the flag.
    const bool hanafi = params.value("madhab", "Shafi") == "Hanafi";
    const int variance = timetable.value("variance", 0);
    const QTimeZone zone(QByteArray::fromStdString(params["timezone"].get<std::string>()));
    ASSERT_TRUE(zone.isValid());
    // The dates are passed to the calculation explicitly, so this clock matters for its zone. It
    // must live as long as the day loop.
    FakeClock clock(QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc()), zone);

    for (const Json& day : timetable["times"]) {
        const QDate date = QDate::fromString(QString::fromStdString(day["date"].get<std::string>()), Qt::ISODate);
        const PrayerDayRecord record = PrayerTimeCalculator::calculatePrayerTimes(
            QStringLiteral("Fixture"), date, params["latitude"].get<double>(), params["longitude"].get<double>(),
            method->second, hanafi);
        for (const char* key : {"fajr", "sunrise", "dhuhr", "asr", "maghrib", "isha"}) {
            const QTime expectedTime =
                QTime::fromString(QString::fromStdString(day[key].get<std::string>()), QStringLiteral("h:mm AP"));
            ASSERT_TRUE(expectedTime.isValid()) << day[key];
            const QDateTime expected(date, expectedTime, zone);
            const auto actual = record.localTime(key);
            ASSERT_TRUE(actual.has_value()) << key;
            // Integer division drops the seconds towards zero: 59 seconds off counts as 0 and 119
            // seconds as 1, so a variance of 0 still accepts less than a minute either way.
            const qint64 minutesOff = expected.secsTo(*actual) / 60;
            EXPECT_LE(std::abs(minutesOff), variance)
                << GetParam().toStdString() << ' ' << date.toString(Qt::ISODate).toStdString() << ' ' << key
                << ": expected " << expected.toString(Qt::ISODate).toStdString() << ", computed "
                << record.text(key).toStdString();
        }
    }
}

QStringList timetableFiles()
{
    return QDir(TestEnv::fixture(QStringLiteral("timetables"))).entryList({QStringLiteral("*.json")}, QDir::Files);
}

INSTANTIATE_TEST_SUITE_P(OfficialTimetables, TimetableAccuracy, testing::ValuesIn(timetableFiles()),
                         [](const testing::TestParamInfo<QString>& info) {
                             QString name = info.param;
                             // Drops ".json". Test names may hold only letters, digits and
                             // underscores, so "New-York.json" becomes "New_York".
                             name.chop(5);
                             return name.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

}  // namespace
