/*
 * Checks what the popover displays, given the pairs in its store and a moment in time. Data takes
 * the real route: save() sends the pairs over a method channel to the widget-data endpoint, which
 * writes them to the file at storePath, and refreshed() opens that same file and builds a new
 * PopoverState from it. Results therefore depend on the saves made so far in a test, on the theme
 * mode and on the time passed in. The two SkySceneTest cases at the end need no store and check
 * fixed scene data and the luminance formula.
 */
#include "host/popover_state.h"
#include "host/sky_scene.h"
#include "host/widget_data_endpoint.h"
#include "tests/host/host_test_support.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using hosttest::callHost;
using hosttest::CallOutcome;

namespace {

// Cuts the text at fixed positions: characters 0 to 9 are the date and those from 11 on the time,
// so "2026-03-14T17:00:00" gives 2026-03-14 and 17:00:00. The seconds are required and a fraction
// would not parse, unlike in the stored times, which carry milliseconds. The zone is read at each
// call, so a test that changes it must do so before calling.
QDateTime popoverLocal(const char* text)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(text).left(10), Qt::ISODate),
        QTime::fromString(QString::fromLatin1(text).mid(11), QStringLiteral("HH:mm:ss")), AppClock::zone());
}

// The popover's view of a store that the widget-data endpoint wrote.
class PopoverStateTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so the path and the channel pair are ready
    // when the endpoint is installed.
    PopoverStateTest() { WidgetDataEndpoint::install(storePath, {}, channels.host); }

    // Saves add up within a test: a key that is not named keeps its earlier value, so a test can
    // change one pair and leave the rest. The ASSERT ends only this helper when it fails; the
    // calling test carries on.
    void save(const QHash<QString, QString>& pairs)
    {
        EncodableMap map;
        for (auto it = pairs.begin(); it != pairs.end(); ++it)
            map.emplace(EncodableValue(it.key()), EncodableValue(it.value()));
        const CallOutcome outcome = callHost(channels.app, QString::fromLatin1(WidgetDataEndpoint::channelName),
            QStringLiteral("save"), EncodableValue(std::move(map)));
        ASSERT_EQ(outcome.kind, CallOutcome::Success);
    }

    // Starts from a fresh state at each call, so nothing carries over but the store. The system
    // appearance is set before refresh(), which works with it, and `now` is passed in, so the
    // countdown follows this argument and not the fake clock's 17:00.
    PopoverState refreshed(const char* now, qint64 themeMode = 0, bool systemDark = false)
    {
        PopoverState state;
        state.setSystemDark(systemDark);
        state.refresh(PopoverDR::open(storePath), themeMode, popoverLocal(now));
        return state;
    }

    // A Saturday afternoon in Asr's window, Maghrib next.
    void saveSaturdayAfternoon()
    {
        save({{"next_prayer_name", "Maghrib"}, {"next_prayer_time_raw", "2026-03-14T18:04:00.000"},
            {"window_start_time_raw", "2026-03-14T15:00:00.000"}, {"current_prayer", "Asr"}, {"sky_scene", "Asr"},
            {"user_city", "London"}, {"hijri_date", "25 Ramadan 1447"},
            {"fajr_time_raw", "2026-03-14T05:02:00.000"}, {"dhuhr_time_raw", "2026-03-14T12:11:00.000"},
            {"asr_time_raw", "2026-03-14T15:00:00.000"}, {"maghrib_time_raw", "2026-03-14T18:04:00.000"},
            {"isha_time_raw", "2026-03-14T19:36:00.000"}});
    }

    // Keeps the order of the rows: Fajr, Dhuhr, Asr, Maghrib, Isha. The tests index rows by that
    // order, so rows()[3] is Maghrib.
    static std::vector<RowState> statesOf(const PopoverState& state)
    {
        std::vector<RowState> states;
        for (const PopoverState::Row& row : state.rows())
            states.push_back(row.state);
        return states;
    }

    // Declared first, so the fake clock exists before the other members are built and outlives
    // them. Its zone is UTC, which makes the local times in most tests UTC times.
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(17, 0), QTimeZone::utc())};
    TempDir dir;
    // Uses `dir`, so it must stay declared below it.
    QString storePath = dir.file(QStringLiteral("group.sqlite"));
    hosttest::ChannelPair channels;
};

} // namespace

TEST_F(PopoverStateTest, AnEmptyStoreShowsNoNextPrayer)
{
    const PopoverState state = refreshed("2026-03-14T17:00:00");
    EXPECT_EQ(state.countdown(), "—");
    EXPECT_EQ(state.subtitle(), "Open Velunor and choose your city");
    EXPECT_FALSE(state.progress());
    // With no scene stored, the night scene is the fallback.
    EXPECT_EQ(state.scene(), "Isha");
    EXPECT_EQ(state.hijri(), "");
    const std::vector<PopoverState::Row> rows = state.rows();
    // Stops the test on a wrong count. All five rows exist even without data, each with a dash for
    // its time.
    ASSERT_EQ(rows.size(), 5u);
    for (const PopoverState::Row& row : rows) {
        EXPECT_EQ(row.state, RowState::upcoming) << row.name.toStdString();
        EXPECT_EQ(row.time, "—");
    }
}

TEST_F(PopoverStateTest, RowsCountdownSubtitleAndProgressFollowTheStore)
{
    saveSaturdayAfternoon();
    const PopoverState state = refreshed("2026-03-14T17:00:00");
    // From 17:00:00 to Maghrib at 18:04:00 is 1 hour 4 minutes.
    EXPECT_EQ(state.countdown(), "01:04:00");
    EXPECT_EQ(state.subtitle(), "at 6:04 PM · London");
    ASSERT_TRUE(state.progress());
    // The window runs from 15:00 to 18:04, which is 184 minutes, and 120 of them are over at
    // 17:00.
    EXPECT_NEAR(*state.progress(), 120.0 / 184.0, 1e-9);
    // Fajr (05:02) and Dhuhr (12:11) are over. Asr's 15:00 is over too, but as the stored current
    // prayer it counts as current rather than passed. Maghrib is next by name, and Isha at 19:36
    // is still to come.
    EXPECT_EQ(statesOf(state),
        (std::vector<RowState>{RowState::passed, RowState::passed, RowState::current, RowState::next, RowState::upcoming}));
    const std::vector<PopoverState::Row> rows = state.rows();
    EXPECT_EQ(rows[0].time, "5:02 AM");
    EXPECT_EQ(rows[3].time, "6:04 PM");
    EXPECT_EQ(rows[3].arabic, "المغرب");
    EXPECT_EQ(state.hijri(), "25 Ramadan 1447");

    // One second after the prayer the countdown stops at zero instead of going negative.
    EXPECT_EQ(refreshed("2026-03-14T18:04:01").countdown(), "00:00:00");
    // Hours run past two digits.
    save({{"next_prayer_time_raw", "2026-03-19T18:04:00.000"}});
    // The new time is five days later: 5 × 24 + 1 = 121 hours, so hours are not carried into days.
    EXPECT_EQ(refreshed("2026-03-14T17:00:00").countdown(), "121:04:00");
}

TEST_F(PopoverStateTest, ShortTimesFollowTheClockFlagReadAtEachCall)
{
    saveSaturdayAfternoon();
    // Only the exact text "1" selects the 24-hour form; an empty or unexpected value gives the
    // 12-hour one.
    const std::pair<const char*, const char*> cases[] = {{"1", "18:04"}, {"0", "6:04 PM"}, {"", "6:04 PM"}, {"yes", "6:04 PM"}};
    for (const auto& [flag, shown] : cases) {
        save({{"time_format_24h", flag}});
        EXPECT_EQ(refreshed("2026-03-14T17:00:00").rows()[3].time, shown) << flag;
    }
}

TEST_F(PopoverStateTest, ProgressNeedsAnOpenWindow)
{
    // At 13:30, 90 of the 180 minutes from 12:00 to 15:00 are over, hence 0.5. At 16:00 the ratio
    // would be 240 / 180, so it is capped at 1.0. There is no progress before the start, for a
    // window of zero length, which would divide by zero, or when either end is empty.
    const struct {
        const char* start;
        const char* next;
        const char* now;
        std::optional<double> progress;
    } cases[] = {
        {"2026-03-14T12:00:00.000", "2026-03-14T15:00:00.000", "2026-03-14T13:30:00", 0.5},
        {"2026-03-14T12:00:00.000", "2026-03-14T15:00:00.000", "2026-03-14T11:59:00", std::nullopt},
        {"2026-03-14T12:00:00.000", "2026-03-14T12:00:00.000", "2026-03-14T12:00:00", std::nullopt},
        {"2026-03-14T12:00:00.000", "2026-03-14T15:00:00.000", "2026-03-14T16:00:00", 1.0},
        {"", "2026-03-14T15:00:00.000", "2026-03-14T13:30:00", std::nullopt},
        {"2026-03-14T12:00:00.000", "", "2026-03-14T13:30:00", std::nullopt},
    };
    for (const auto& c : cases) {
        // Both ends are written for each case, because a key left out would keep the value of the
        // case before.
        save({{"window_start_time_raw", c.start}, {"next_prayer_time_raw", c.next}});
        const std::optional<double> progress = refreshed(c.now).progress();
        EXPECT_EQ(progress.has_value(), c.progress.has_value()) << c.start << " " << c.now;
        // Compares values only when both exist, so a mismatch reported above does not lead to
        // reading an empty optional.
        if (progress && c.progress)
            EXPECT_DOUBLE_EQ(*progress, *c.progress);
    }
}

TEST_F(PopoverStateTest, MalformedTimesReadAsNone)
{
    // A stored time needs the "T", exactly three fraction digits and no zone suffix. The first
    // four texts each break one of these rules; the next two have the right shape but name a day
    // or an hour that does not exist.
    const char* malformed[] = {"2026-03-14T18:04:00", "2026-03-14T18:04:00.000Z", "2026-03-14T18:04:00.0000",
        "2026-03-14 18:04:00.000", "2026-02-30T18:04:00.000", "2026-03-14T25:04:00.000", "soon"};
    for (const char* text : malformed) {
        // The same text goes under both keys, since the countdown reads one and the Maghrib row
        // the other.
        save({{"next_prayer_time_raw", text}, {"maghrib_time_raw", text}});
        const PopoverState state = refreshed("2026-03-14T17:00:00");
        EXPECT_FALSE(state.prayerTime()) << text;
        EXPECT_EQ(state.countdown(), "—") << text;
        EXPECT_EQ(state.rows()[3].time, "—") << text;
    }
}

TEST_F(PopoverStateTest, TimesAreWallClockTimesOfTheAppZone)
{
    // Must come before refreshed(), whose time argument is also read in the app's zone. Both ends
    // of the countdown then shift together, and it stays at 01:04:00 as in UTC.
    clock.setZone(QTimeZone("Asia/Karachi"));
    save({{"next_prayer_time_raw", "2026-03-14T18:04:00.000"}, {"maghrib_time_raw", "2026-03-14T18:04:00.000"},
        {"time_format_24h", "1"}});
    const PopoverState state = refreshed("2026-03-14T17:00:00");
    EXPECT_EQ(state.countdown(), "01:04:00");
    EXPECT_EQ(state.rows()[3].time, "18:04");
    // Karachi is five hours ahead of UTC, so 18:04 there is 13:04 UTC.
    EXPECT_EQ(state.prayerTime()->toUTC().time(), QTime(13, 4));
}

TEST_F(PopoverStateTest, RowStatesOnFridayAndAtTheirEdges)
{
    // Friday: the next prayer's name is then "Jummah", and so is the Dhuhr row's.
    save({{"next_prayer_name", "Jummah"}, {"current_prayer", ""}, {"fajr_time_raw", "2026-03-13T05:04:00.000"},
        {"dhuhr_time_raw", "2026-03-13T12:11:00.000"}, {"asr_time_raw", "2026-03-13T15:00:00.000"}});
    // At 09:00 Fajr (05:04) is over and Dhuhr (12:11) is ahead.
    PopoverState friday = refreshed("2026-03-13T09:00:00");
    std::vector<PopoverState::Row> rows = friday.rows();
    EXPECT_EQ(rows[1].displayName, "Jummah");
    EXPECT_EQ(rows[1].arabic, "الجمعة");
    EXPECT_EQ(rows[1].state, RowState::next);
    EXPECT_EQ(rows[0].state, RowState::passed);

    // The next prayer wins over a passed time and over the current window.
    save({{"current_prayer", "Dhuhr"}});
    // At 13:00 the Dhuhr row meets all three conditions: its 12:11 is over, it is the current
    // prayer, and the stored next name is still "Jummah".
    EXPECT_EQ(refreshed("2026-03-13T13:00:00").rows()[1].state, RowState::next);

    // With the next prayer moved on to Asr, the Dhuhr row drops to current, which in turn outranks
    // passed.
    save({{"next_prayer_name", "Asr"}});
    friday = refreshed("2026-03-13T13:00:00");
    const std::vector<RowState> states = statesOf(friday);
    EXPECT_EQ(states[1], RowState::current);
    EXPECT_EQ(states[2], RowState::next);
    // Only the current row carries the "Now" badge's state.
    EXPECT_EQ(std::count(states.begin(), states.end(), RowState::current), 1);

    // A time equal to now has passed.
    save({{"current_prayer", ""}, {"next_prayer_name", ""}});
    // Asr is at 15:00:00. With both names empty the time alone decides, and one second earlier the
    // row is still upcoming.
    EXPECT_EQ(refreshed("2026-03-13T15:00:00").rows()[2].state, RowState::passed);
    EXPECT_EQ(refreshed("2026-03-13T14:59:59").rows()[2].state, RowState::upcoming);
}

TEST_F(PopoverStateTest, ColoursComeFromTheStoredThemeOnlyForAThemeOtherThanTheBuiltInOne)
{
    // Colours are stored as six hexadecimal digits in either case, one key for each role and
    // appearance. Two of these are malformed on purpose.
    save({{"desktop_text_light", "102030"}, {"desktop_text_dark", "d0e0f0"}, {"desktop_raised_light", "abcde"},
        {"desktop_highlight_light", "12345g"}, {"desktop_text2_light", "A1B2C3"}});
    // An empty id counts as the built-in theme, so the stored text colour 102030 is ignored for
    // both ids.
    for (const char* builtIn : {"", "emerald_teal"}) {
        save({{"desktop_theme_id", builtIn}});
        const PopoverState state = refreshed("2026-03-14T17:00:00", 1);
        EXPECT_FALSE(state.themed());
        EXPECT_EQ(state.palette("text"), popoverColor(0x16201B)) << builtIn;
    }
    save({{"desktop_theme_id", "desert_rose"}});
    const PopoverState light = refreshed("2026-03-14T17:00:00", 1);
    EXPECT_TRUE(light.themed());
    EXPECT_EQ(light.palette("text"), popoverColor(0x102030));
    EXPECT_EQ(light.palette("text2"), popoverColor(0xA1B2C3));
    // Five characters, or six that are not hexadecimal: that role alone falls back.
    EXPECT_EQ(light.palette("raised"), popoverColor(0xFAF8F3));
    EXPECT_EQ(light.palette("highlight"), popoverColor(0x8A6528));
    // Nothing was stored for this role, which falls back like a malformed one.
    EXPECT_EQ(light.palette("on_highlight"), popoverColor(0xFFFFFF));

    const PopoverState dark = refreshed("2026-03-14T17:00:00", 2);
    EXPECT_EQ(dark.palette("text"), popoverColor(0xD0E0F0));
    EXPECT_EQ(dark.palette("raised"), popoverColor(0x1A2520));
    // A stored theme draws the hairline in its own text colour, here d0e0f0 at 11 % opacity, in
    // place of the built-in white.
    EXPECT_EQ(dark.hairline(), popoverColor(0xD0E0F0, 0.11));
}

TEST_F(PopoverStateTest, AppearanceFollowsTheThemeModeThenTheSystem)
{
    // Mode 2 forces dark and 1 forces light, whatever the system says; 0 follows the system. An
    // unknown mode such as 7 gives light even on a dark system.
    const struct {
        qint64 mode;
        bool systemDark;
        bool dark;
    } cases[] = {{2, false, true}, {1, true, false}, {0, true, true}, {0, false, false}, {7, true, false}};
    for (const auto& c : cases) {
        const PopoverState state = refreshed("2026-03-14T17:00:00", c.mode, c.systemDark);
        EXPECT_EQ(state.dark(), c.dark) << c.mode << " " << c.systemDark;
        EXPECT_EQ(state.palette("raised"), popoverColor(c.dark ? 0x1A2520 : 0xFAF8F3));
        EXPECT_EQ(state.hairline(), c.dark ? popoverColor(0xFFFFFF, 0.07) : popoverColor(0x16201B, 0.08));
        EXPECT_EQ(state.active(), c.dark ? popoverColor(0xFFFFFF, 0.06) : popoverColor(0x16201B, 0.06));
    }
}

TEST_F(PopoverStateTest, PositiveColourPrefersTheThemeThenTheAccentThenTheBuiltInOne)
{
    EXPECT_EQ(refreshed("2026-03-14T17:00:00", 2).positiveHex(), 0x5CC197u);
    EXPECT_EQ(refreshed("2026-03-14T17:00:00", 1).positiveHex(), 0x2E7D5Au);
    save({{"accent_dark", "40a080"}, {"accent_light", "nothex"}});
    EXPECT_EQ(refreshed("2026-03-14T17:00:00", 2).positiveHex(), 0x40A080u);
    // The light accent "nothex" does not parse, so the built-in colour stays, while the dark
    // accent above is used.
    EXPECT_EQ(refreshed("2026-03-14T17:00:00", 1).positiveHex(), 0x2E7D5Au);
    save({{"desktop_theme_id", "ocean"}, {"desktop_positive_dark", "204060"}});
    const PopoverState dark = refreshed("2026-03-14T17:00:00", 2);
    // The theme's own 204060 wins over the accent 40a080, which is still stored.
    EXPECT_EQ(dark.positiveHex(), 0x204060u);
    EXPECT_EQ(dark.active(), popoverColor(0x204060, 0.18));
    // Lightened 45 % toward white in the dark appearance.
    const QColor lifted = dark.positiveText();
    // Red 0x20 is 32, and 32 + 223 × 0.45 = 132.35, or about 0.519 of 255. Blue 0x60 is 96 and
    // becomes 167.55, about 0.657. The tolerance leaves room for QColor's rounding of each
    // channel.
    EXPECT_NEAR(lifted.redF(), (0x20 + (255 - 0x20) * 0.45) / 255.0, 1e-4);
    EXPECT_NEAR(lifted.blueF(), (0x60 + (255 - 0x60) * 0.45) / 255.0, 1e-4);
    // The theme has no light positive colour and the light accent is malformed, so the built-in
    // one is used, and the light appearance does not lift it toward white.
    EXPECT_EQ(refreshed("2026-03-14T17:00:00", 1).positiveText(), popoverColor(0x2E7D5A));
}

TEST(SkySceneTest, NamesMatchExactlyAndEverythingElseIsIsha)
{
    // Names are matched with their case, so "fajr" is unknown. The loop compares addresses: an
    // unknown name must yield the very same scene object as "Isha", not a copy with equal values.
    EXPECT_EQ(SkyScene::named("Fajr").stops[0], 0x0A0F2Eu);
    EXPECT_EQ(SkyScene::named("Maghrib").nightness, 0.25);
    for (const char* other : {"fajr", "Sunrise", "", "Isha"})
        EXPECT_EQ(&SkyScene::named(other), &SkyScene::named("Isha")) << other;
    EXPECT_TRUE(SkyScene::named("Isha").moon);
}

TEST(SkySceneTest, OnlyTheDayHorizonsAreLight)
{
    for (const char* name : {"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"}) {
        const bool day = QByteArray(name) == "Dhuhr" || QByteArray(name) == "Asr";
        EXPECT_EQ(SkyScene::named(name).horizonIsLight(), day) << name;
    }
    EXPECT_GT(relativeLuminance(0xFFFFFF), 0.45);
    EXPECT_LT(relativeLuminance(0x000000), 0.45);
    // Shows that the channels are linearised before they are weighed: 0x80 is 0.502 of full scale,
    // yet its luminance is ((0.502 + 0.055) / 1.055)^2.4, about 0.216.
    EXPECT_NEAR(relativeLuminance(0x808080), 0.2159, 1e-3);
}
