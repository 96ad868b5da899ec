/*
 * Checks how prayer marks are moved from an older preference into a box, read back as flags and
 * saved, and how tasbih values reach both the preferences and the home screen widget. The fixture
 * puts real preferences and a real box store in a temporary folder, installs them as the shared
 * instances and fixes the clock. The service is reached through static functions, so a test fills
 * a store, calls the service, then looks at the other store or at the recorded breadcrumbs.
 * Resetting the service stands for a new start of the app with the same stored data.
 */
#include "data/services/crash_reporter.h"
#include "data/services/widget_update_service.h"
#include "platform/box_store/box_store.h"
#include "platform/preferences/preferences.h"
#include "lib/today/today_test_support.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QCoro/QCoroTask>

#include <gmock/gmock.h>

#include <memory>

using ::testing::Contains;
using ::testing::HasSubstr;

using todaytest::RecordingCrash;
using todaytest::finish;

namespace {

// Stands in for the widget store and keeps the written pairs in call order, so a test can check
// both the values and their positions. Reads hand back the caller's default.
class RecordingBridge final : public HomeWidgetBridge {
public:
    QCoro::Task<> saveWidgetData(QString key, QVariant value) override
    {
        saved << qMakePair(key, value);
        co_return;
    }
    QCoro::Task<QVariant> getWidgetData(QString, QVariant defaultValue) override { co_return defaultValue; }
    QCoro::Task<> updateWidget(QString) override { co_return; }
    QList<QPair<QString, QVariant>> saved;
};

// The clock stands at 21:30 in London on 5 March 2026, and a save without a date lands on that
// day. No widget bridge is installed here, so a test that needs one sets it itself.
class PrayerHistory : public ::testing::Test {
protected:
    // The folder is declared before both stores because their initialisers ask it for file paths.
    // The service is reset last, once the instances it will use are in place.
    PrayerHistory()
        : prefs(std::make_unique<Preferences>(dir.file(QStringLiteral("prefs.sqlite")))),
          boxes(std::make_unique<BoxStore>(dir.file(QStringLiteral("boxes.sqlite")))),
          clock(QDateTime(QDate(2026, 3, 5), QTime(21, 30), QTimeZone("Europe/London")), QTimeZone("Europe/London"))
    {
        Preferences::setInstanceForTesting(prefs.get());
        BoxStore::setInstanceForTesting(boxes.get());
        boxes->openBox(QStringLiteral("prayer_history"));
        CrashReporter::setBackend(crash);
        WidgetUpdateService::resetForTesting();
    }
    // The shared pointers are cleared here in the body, before the members are destroyed.
    // Otherwise the globals would point at dead stores until the next fixture replaced them.
    ~PrayerHistory() override
    {
        WidgetUpdateService::resetForTesting();
        HomeWidgetBridge::setInstanceForTesting(nullptr);
        CrashReporter::setBackend(nullptr);
        BoxStore::setInstanceForTesting(nullptr);
        Preferences::setInstanceForTesting(nullptr);
    }

    Box& box() { return boxes->box(QStringLiteral("prayer_history")); }
    // Noon keeps the moment well inside the day, so the day looked up is the one passed in.
    QMap<QString, bool> read(QDate day) { return finish(WidgetUpdateService::getPrayerCompletionForDate(QDateTime(day, QTime(12, 0)))); }

    TempDir dir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<BoxStore> boxes;
    FakeClock clock;
    std::shared_ptr<RecordingCrash> crash = std::make_shared<RecordingCrash>();
};

// The expected answer for a day with nothing stored: all five prayers present and false, not an
// empty map.
const QMap<QString, bool> kNoneDone{{"Asr", false}, {"Dhuhr", false}, {"Fajr", false}, {"Isha", false}, {"Maghrib", false}};

TEST_F(PrayerHistory, MigratesTheOlderPreferenceOnceAndCountsEveryMember)
{
    QString json = QStringLiteral("{");
    // Odd days get Isha true and even days false, so 3 March must read true. The key has a fixed 0
    // before the day, which holds for one digit and is why the tenth member is added separately.
    for (int d = 1; d <= 9; ++d)
        json += QStringLiteral("\"2026-03-0%1\": {\"Fajr\": true, \"Isha\": %2},").arg(d).arg(d % 2 ? "true" : "false");
    json += QStringLiteral("\"2026-03-10\": [1, 2]}");
    prefs->setString("prayer_completion_history", json);

    EXPECT_EQ(read(QDate(2026, 3, 3)).value("Isha"), true);
    EXPECT_EQ(box().length(), 9);  // the list member is skipped
    // The message counts the ten members of the JSON object, including the list that was skipped,
    // while the box holds nine.
    EXPECT_THAT(crash->breadcrumbs, Contains(QStringLiteral("✅ Prayer history migration successful (10 days)")));
    // The migration copies and leaves the old preference untouched.
    EXPECT_EQ(prefs->getString("prayer_completion_history"), json);

    // A later start with the box no longer empty leaves it as it is.
    box().remove("2026-03-01");
    // The reset makes the next read consider the migration again. Nine days less the removed one
    // leaves eight; a second migration would have put 1 March back and given nine.
    WidgetUpdateService::resetForTesting();
    read(QDate(2026, 3, 2));
    EXPECT_EQ(box().length(), 8);
}

TEST_F(PrayerHistory, ABrokenOlderCopyIsLoggedAndLeavesReadsWorking)
{
    prefs->setString("prayer_completion_history", "{not json");
    // The failed parse must not reach the caller: the read still completes and answers as for an
    // empty day.
    EXPECT_EQ(read(QDate(2026, 3, 3)), kNoneDone);
    ASSERT_FALSE(crash->breadcrumbs.isEmpty());
    EXPECT_THAT(crash->breadcrumbs.last().toStdString(), HasSubstr("❌ Error migrating prayer history: "));
}

TEST_F(PrayerHistory, ReadsOlderValuesAsFlags)
{
    // Mixed types as older data may hold them: 1 and 1.0 count as true, 0 as false, and the text
    // "yes" as false because it is neither a flag nor a number.
    box().put("2026-03-04", QVariantMap{{"Fajr", 1}, {"Asr", "yes"}, {"Dhuhr", true}, {"Isha", 1.0}, {"Maghrib", 0}});
    box().put("2026-03-03", QVariantMap{{"Fajr", 1}, {"Asr", "yes"}});
    EXPECT_EQ(read(QDate(2026, 3, 4)),
              (QMap<QString, bool>{{"Asr", false}, {"Dhuhr", true}, {"Fajr", true}, {"Isha", true}, {"Maghrib", false}}));
    // A stored day comes back with just the prayers it holds, here two. The five false values
    // appear when the day has no entry at all.
    EXPECT_EQ(read(QDate(2026, 3, 3)), (QMap<QString, bool>{{"Asr", false}, {"Fajr", true}}));
    EXPECT_EQ(read(QDate(2026, 3, 2)), kNoneDone);
}

TEST_F(PrayerHistory, SavingStartsFromFiveFalseOnTheEveningsOwnDay)
{
    // No date is passed, so the day comes from the fixture's clock. Marking one prayer writes a
    // full entry of five, with the other four false.
    finish(WidgetUpdateService::savePrayerCompletion("Isha", true));
    const QVariantMap stored = box().get("2026-03-05").toMap();
    EXPECT_EQ(stored.size(), 5);
    EXPECT_EQ(stored.value("Isha"), true);
    EXPECT_EQ(stored.value("Fajr"), false);
}

TEST_F(PrayerHistory, TwoMarksOnOneDayStartedTogetherBothSurvive)
{
    // Both start before the migration has run; neither may overwrite the other.
    const QDateTime day(QDate(2026, 3, 4), QTime(13, 0));
    // The tasks are held before either is waited for, so the two saves overlap. Awaiting the first
    // before starting the second would hide a lost update.
    auto first = WidgetUpdateService::savePrayerCompletion("Fajr", true, day);
    auto second = WidgetUpdateService::savePrayerCompletion("Dhuhr", true, day);
    finish(std::move(first));
    finish(std::move(second));
    const auto marks = read(QDate(2026, 3, 4));
    EXPECT_TRUE(marks.value("Fajr"));
    EXPECT_TRUE(marks.value("Dhuhr"));
}

TEST_F(PrayerHistory, TasbihValuesAreStoredEvenWhenTheWidgetStoreIsMissing)
{
    // The session is stored beforehand because the update takes just a count and a target; the
    // bridge is later expected to receive this 4 as its second value.
    prefs->setInt("tasbih_session", 4);
    finish(WidgetUpdateService::updateTasbihWidget(33, 100));
    EXPECT_EQ(prefs->getInt("tasbih_count"), 33);
    EXPECT_EQ(prefs->getInt("tasbih_target"), 100);
    EXPECT_EQ(prefs->getString("current_dhikr"), "SubhanAllah");
    // With no bridge set the widget part fails and leaves a breadcrumb, yet the three preferences
    // above hold their values. They therefore do not depend on the widget write succeeding.
    EXPECT_THAT(crash->breadcrumbs.last().toStdString(), HasSubstr("❌ Error updating tasbih widget: "));

    auto bridge = std::make_shared<RecordingBridge>();
    HomeWidgetBridge::setInstanceForTesting(bridge);
    finish(WidgetUpdateService::updateTasbihWidget(34, 100));
    // One update writes four values in a fixed order, with the count first, the session second and
    // the dhikr last.
    ASSERT_EQ(bridge->saved.size(), 4);
    EXPECT_EQ(bridge->saved[0], qMakePair(QStringLiteral("tasbih_count"), QVariant(34)));
    EXPECT_EQ(bridge->saved[1].second.toLongLong(), 4);
    EXPECT_EQ(bridge->saved[3], qMakePair(QStringLiteral("current_dhikr"), QVariant(QStringLiteral("SubhanAllah"))));
    EXPECT_EQ(crash->breadcrumbs.last(), "✅ Tasbih widget updated successfully");

    // Counts grow without end when the target is below 1: past the range of a 32-bit int.
    finish(WidgetUpdateService::updateTasbihWidget(5'000'000'000, 0));
    EXPECT_EQ(prefs->getInt("tasbih_count"), 5'000'000'000);
    // The recorder still holds the first update's four pairs at 0 to 3, so index 4 is the count of
    // this second update. Five billion is above 2,147,483,647 and would not survive a 32-bit step
    // on the way.
    EXPECT_EQ(bridge->saved[4].second.toLongLong(), 5'000'000'000);
}

} // namespace
