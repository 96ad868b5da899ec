/*
 * Checks the app-wide choice between 12-hour and 24-hour time: how it is loaded, stored, passed on
 * to the widget data and announced, and how times are written under it. DesktopClock keeps its
 * state in statics, so the fixture resets it around each test, puts a temporary preference store
 * behind it and records what it sends. A smaller part covers the fixed date patterns of
 * AppFormatters, which do not depend on that choice.
 */
#include "ui/features/desktop/services/desktop_clock.h"
#include "utils/app_formatters.h"

#include "platform/preferences/preferences.h"
#include "support/temp_dir.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// QCoro::waitFor never returns when the task throws, so the error is caught inside.
std::exception_ptr runToEnd(QCoro::Task<> task)
{
    std::exception_ptr error;
    // The wrapper writes to error by reference, which works because waitFor returns only after the
    // wrapper has ended. A null result means the task did not throw.
    QCoro::waitFor([](QCoro::Task<> inner, std::exception_ptr& caught) -> QCoro::Task<> {
        try {
            co_await inner;
        } catch (...) {
            caught = std::current_exception();
        }
    }(std::move(task), error));
    return error;
}

class DesktopClockTest : public testing::Test {
protected:
    DesktopClockTest()
    {
        // The store is installed before any test calls load() or set(), and both it and the clock
        // are reset in the destructor because they would otherwise outlive the test.
        Preferences::setInstanceForTesting(&prefs);
        DesktopClock::resetForTesting();
        DesktopClock::setWidgetDataSave([this](QMap<QString, QString> pairs) -> QCoro::Task<> {
            sent.append(pairs);
            co_return;
        });
    }
    ~DesktopClockTest() override
    {
        DesktopClock::resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
    }

    // Declared before the store, whose file lies inside it; destruction runs the other way round,
    // so the store goes first.
    TempDir dir;
    Preferences prefs{dir.file(QStringLiteral("preferences.sqlite"))};
    QList<QMap<QString, QString>> sent;
};

TEST_F(DesktopClockTest, FirstStartIsTwelveHourAndSendsNothing)
{
    QCoro::waitFor(DesktopClock::load());
    EXPECT_FALSE(DesktopClock::use24());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(DesktopClockTest, AStoredChoiceIsLoadedAndMirrored)
{
    prefs.setBool(QStringLiteral("time_format_24h"), false);
    QCoro::waitFor(DesktopClock::load());
    EXPECT_FALSE(DesktopClock::use24());
    // A stored false is not the same as no stored value: it is sent as "0", while a first start
    // sends nothing.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], (QMap<QString, QString>{{QStringLiteral("time_format_24h"), QStringLiteral("0")}}));

    prefs.setBool(QStringLiteral("time_format_24h"), true);
    QCoro::waitFor(DesktopClock::load());
    EXPECT_TRUE(DesktopClock::use24());
    // value(1) gives an empty map when there is no second entry, so a missing send fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(sent.value(1).value(QStringLiteral("time_format_24h")), QStringLiteral("1"));
}

TEST_F(DesktopClockTest, SetStoresSendsAndNotifiesOnlyOnChange)
{
    QSignalSpy changes(&DesktopClock::use24Notifier(), &ChangeNotifier::changed);
    QCoro::waitFor(DesktopClock::set(true));
    EXPECT_TRUE(DesktopClock::use24());
    EXPECT_EQ(prefs.getBool(QStringLiteral("time_format_24h")), true);
    EXPECT_EQ(sent.value(0).value(QStringLiteral("time_format_24h")), QStringLiteral("1"));
    QCoro::waitFor(DesktopClock::set(true));
    EXPECT_EQ(changes.count(), 1);
    // Only the notification depends on a change. The second, identical set() still sends, so there
    // are two sends for one signal.
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(DesktopClockTest, AFailedPreferenceWriteReachesTheCaller)
{
    TempDir other;
    Preferences readOnly(other.file(QStringLiteral("ro.sqlite")), true);
    Preferences::setInstanceForTesting(&readOnly);
    const std::exception_ptr error = runToEnd(DesktopClock::set(true));
    // Rethrowing a null pointer is undefined, so the test has to stop here if no error came back.
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), PreferenceError);
    // readOnly is local to this test, so the instance must stop pointing to it before it is
    // destroyed.
    Preferences::setInstanceForTesting(&prefs);
}

struct FormatCase {
    const char* name;
    bool use24;
    QTime at;
    const char* time;
    const char* hm;
    const char* meridiem;
};

// Inherits the clock fixture, so each parameter row starts from a reset clock and an empty store.
class DesktopClockFormats : public DesktopClockTest, public testing::WithParamInterface<FormatCase> {};

TEST_P(DesktopClockFormats, FollowTheChoiceWithoutConvertingTheZone)
{
    const FormatCase& c = GetParam();
    QCoro::waitFor(DesktopClock::set(c.use24));
    // A zone far from the process's UTC: the wall-clock fields are what is written.
    const QDateTime t(QDate(2026, 3, 20), c.at, QTimeZone(QByteArrayLiteral("Asia/Colombo")));
    EXPECT_EQ(DesktopClock::time(t), QString::fromUtf8(c.time));
    EXPECT_EQ(DesktopClock::hm(t), QString::fromUtf8(c.hm));
    EXPECT_EQ(DesktopClock::meridiem(t), QString::fromUtf8(c.meridiem));
}

// The rows sit where the two styles differ most: half past midnight is 12:30 AM or 00:30, and noon
// is 12:00 PM and not 0:00. With 24 hours the meridiem is empty.
INSTANTIATE_TEST_SUITE_P(
    Times, DesktopClockFormats,
    testing::Values(FormatCase{"Afternoon12h", false, QTime(17, 5), "5:05 PM", "5:05", "PM"},
                    FormatCase{"Afternoon24h", true, QTime(17, 5), "17:05", "17:05", ""},
                    FormatCase{"AfterMidnight12h", false, QTime(0, 30), "12:30 AM", "12:30", "AM"},
                    FormatCase{"AfterMidnight24h", true, QTime(0, 30), "00:30", "00:30", ""},
                    FormatCase{"Noon12h", false, QTime(12, 0), "12:00 PM", "12:00", "PM"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST(AppFormatters, WriteTheDateTimesOwnFieldsInFixedPatterns)
{
    const QDateTime lateEvening(QDate(2026, 1, 1), QTime(23, 30, 59), QTimeZone(QByteArrayLiteral("Asia/Colombo")));
    EXPECT_EQ(AppFormatters::date(lateEvening), QStringLiteral("2026-01-01"));
    // Seconds are cut off and not rounded, so 23:30:59 stays 23:30. Colombo is five and a half
    // hours ahead of UTC, so a conversion would have given 18:00.
    EXPECT_EQ(AppFormatters::isoDateTime(lateEvening), QStringLiteral("2026-01-01T23:30"));
    EXPECT_EQ(AppFormatters::date(QDate(2025, 3, 7)), QStringLiteral("2025-03-07"));
    EXPECT_EQ(AppFormatters::pattern(QDateTime(QDate(2025, 3, 7), QTime(6, 0)), QStringLiteral("EEEE, d MMMM y")),
              QStringLiteral("Friday, 7 March 2025"));
    // An invalid date-time gives an empty text and not a made-up time.
    EXPECT_TRUE(AppFormatters::pattern(QDateTime(), QStringLiteral("h:mm a")).isEmpty());
}

} // namespace
