/*
 * Checks what the widgets say and how they look, down to single texts, colours, angles and
 * opacities. Most tests follow one path: a StoredDay becomes a snapshot, PrayerSchedule loads it,
 * the schedule gives the moment for an instant, and the resulting PrayerEntry goes to a view or a
 * drawing helper. No store file or provider is involved. Where a fake clock is set, it stays on
 * the stored day while the entry carries the instant being shown. The last tests render whole
 * views and look at the repaint area and the texts drawn.
 */
#include "tests/widget_extension/widget_test_support.h"
#include "widget_extension/day_ring_view.h"
#include "widget_extension/next_prayer_view.h"
#include "widget_extension/widget_look.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <memory>

using widgettest::at;
using widgettest::kFriday;
using widgettest::kThursday;

namespace {

// Builds an entry for any instant straight from a stored day; the clock need not stand at that
// instant.
PrayerEntry entryAt(const QDateTime& t, widgettest::StoredDay day = widgettest::StoredDay{kThursday})
{
    const PrayerSchedule schedule = PrayerSchedule::load(day.snapshot());
    // The entry's date and its moment must come from the same instant, or next prayer and scene
    // would not match the time shown.
    return PrayerEntry{t, schedule, schedule.moment(t)};
}

// The locale for the life of a test, back to the process's after.
class LocaleForTest {
public:
    // _before already holds the old default here, because members are initialised ahead of the
    // constructor body.
    explicit LocaleForTest(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleForTest() { QLocale::setDefault(_before); }

private:
    // A default-constructed QLocale is the default in force at that time, which is exactly what
    // has to be put back.
    QLocale _before;
};

} // namespace

TEST(LiveCountdownText, HoursOnlyWhileAnHourRemainsAndZeroAfterTheEnd)
{
    const QDateTime end = at(kThursday, 15, 16);
    struct Case {
        // Milliseconds left until the end; negative once the end has passed.
        qint64 msBefore;
        const char* text;
    };
    // 3909000 ms is 3909 s, or 1 h 5 min 9 s. A started second counts as whole, so 59400 ms reads
    // 1:00 and not 0:59. Minutes get a leading zero only when hours are shown.
    const Case cases[] = {
        {3909000, "1:05:09"}, {3600000, "1:00:00"}, {3599000, "59:59"}, {65000, "1:05"}, {59400, "1:00"}, {9000, "0:09"},
        {0, "0:00"}, {-5000, "0:00"}, {36000000 + 61000, "10:01:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetLook::countdownText(end, end.addMSecs(-c.msBefore)), QString::fromLatin1(c.text)) << c.msBefore;
}

TEST(WindowBarFraction, DrawnOnlyForAWindowWithAnEndAfterItsStart)
{
    const QDateTime start = at(kThursday, 12, 0);
    const QDateTime end = at(kThursday, 14, 0);
    // Outside the window the fraction stops at 0 or 1; inside, 13:00 is one hour of two and gives
    // 0.5.
    EXPECT_EQ(WidgetLook::windowBarFraction(start, end, at(kThursday, 11, 0)), 0.0);
    EXPECT_EQ(WidgetLook::windowBarFraction(start, end, at(kThursday, 13, 0)), 0.5);
    EXPECT_EQ(WidgetLook::windowBarFraction(start, end, at(kThursday, 15, 0)), 1.0);
    // These check for no result at all, which differs from the 0.0 above: there a bar exists but
    // is empty.
    EXPECT_FALSE(WidgetLook::windowBarFraction(std::nullopt, end, at(kThursday, 13, 0)));
    EXPECT_FALSE(WidgetLook::windowBarFraction(start, std::nullopt, at(kThursday, 13, 0)));
    // A window of no length would mean dividing by zero, and a reversed one has no meaningful
    // share.
    EXPECT_FALSE(WidgetLook::windowBarFraction(end, end, at(kThursday, 13, 0)));
    EXPECT_FALSE(WidgetLook::windowBarFraction(end, start, at(kThursday, 13, 0)));
}

TEST(NextPrayerBlockText, NameCaptionColourAndTheEmptyState)
{
    FakeClock clock(at(kThursday, 0, 1));
    const LocaleForTest locale(QLocale(QStringLiteral("en_GB")));
    struct Case {
        QDateTime t;
        const char* says;
        std::uint32_t caption;
    };
    // The stored day has no time_format_24h, so the times come out in 12-hour form even though the
    // locale is en_GB. The caption colour follows the scene: one value for the two daylight cases,
    // another for the rest.
    const Case cases[] = {
        {at(kThursday, 3, 0), "Next prayer Fajr at 4:42 AM", 0xE8ECF4},
        {at(kThursday, 9, 0), "Next prayer Dhuhr at 12:01 PM", 0x173F6B},
        {at(kThursday, 16, 0), "Next prayer Maghrib at 6:02 PM", 0x173F6B},
        {at(kThursday, 18, 30), "Next prayer Isha at 7:11 PM", 0xE8ECF4},
        {at(kThursday, 22, 0), "Next prayer Fajr at 4:42 AM", 0xE8ECF4},
    };
    for (const Case& c : cases) {
        const PrayerEntry entry = entryAt(c.t);
        EXPECT_EQ(NextPrayerBlock({entry, 30, 24, true}).describe(), QString::fromLatin1(c.says));
        EXPECT_EQ(nextPrayerCaptionColour(entry.moment.scene).rgb() & 0xFFFFFF, c.caption) << c.says;
    }
    // Only four prayers are stored, without Isha. Asr at 15:16 is still ahead of 13:00, yet an
    // incomplete day counts as no data.
    const PrayerEntry empty = entryAt(at(kThursday, 13, 0), widgettest::StoredDay{kThursday, QTimeZone::utc(), true, 4});
    EXPECT_EQ(NextPrayerBlock({empty, 30, 24, true}).describe(), QStringLiteral("Velunor. Open Velunor to load today’s times"));
}

TEST(PrayerRowLook, EmphasisAndColoursOfEachState)
{
    const PrayerRowStyle next = mediumRowStyle(RowState::next);
    EXPECT_EQ(next.text.rgb() & 0xFFFFFF, 0xF3D49Bu);
    EXPECT_EQ(next.marker.rgb() & 0xFFFFFF, 0xE3C07Eu);
    // Opacities are compared with a tolerance because QColor stores alpha as an integer.
    EXPECT_NEAR(next.outline.alphaF(), 0.55, 0.01);
    EXPECT_TRUE(next.emphasised);
    EXPECT_TRUE(mediumRowStyle(RowState::passed).checkmark);
    EXPECT_NEAR(mediumRowStyle(RowState::passed).text.alphaF(), 0.5, 0.01);
    EXPECT_EQ(mediumRowStyle(RowState::current).marker.rgb() & 0xFFFFFF, 0x5CC197u);
    EXPECT_FALSE(mediumRowStyle(RowState::upcoming).emphasised);

    // Both keys are needed: a stored colour counts only with a published theme other than the
    // default. Only the highlight is set, so the other roles keep their light fallbacks.
    const WidgetPalette themed(false, WidgetStore::Snapshot({{QStringLiteral("desktop_theme_id"), QStringLiteral("rose")},
        {QStringLiteral("desktop_highlight_light"), QStringLiteral("aa0011")}}));
    const PrayerRowStyle largeNext = largeRowStyle(RowState::next, themed);
    EXPECT_EQ(largeNext.text.rgb() & 0xFFFFFF, 0xAA0011u);
    EXPECT_NEAR(largeNext.background.alphaF(), 0.09, 0.01);
    // The tint of the current row depends on the palette: the light text colour here, white for
    // the dark palette below.
    EXPECT_EQ(largeRowStyle(RowState::current, themed).background.rgb() & 0xFFFFFF, 0x16201Bu);
    EXPECT_EQ(largeRowStyle(RowState::current, WidgetPalette(true, WidgetStore::Snapshot())).background.rgb() & 0xFFFFFF, 0xFFFFFFu);
    // The same value as the palette's text3 fallback in light.
    EXPECT_EQ(largeRowStyle(RowState::passed, themed).text.rgb() & 0xFFFFFF, 0x6F7A72u);
}

TEST(DayRingDial, MarkerAnglesAndArcOpacitiesThroughTheDay)
{
    FakeClock clock(at(kThursday, 0, 1));
    struct AngleCase {
        int hour;
        double angle;
    };
    // Midnight sits at 90 degrees and each hour adds 15, so 6:00 gives 90 + 90 = 180. 18:00 gives
    // 360 and is not wrapped to 0.
    for (const AngleCase& c : {AngleCase{0, 90}, AngleCase{6, 180}, AngleCase{12, 270}, AngleCase{18, 360}})
        EXPECT_EQ(dayRingAngle(at(kThursday, c.hour, 0)), c.angle);

    struct Case {
        const char* name;
        QDateTime t;
        std::vector<double> opacities;
    };
    // One opacity per arc, in day order: 0.38 once it is over, 1.0 while it lasts, 0.72 when still
    // to come. At 9:00 no arc is at full strength, because the one after Fajr ended at sunrise and
    // Dhuhr's has not begun.
    const Case cases[] = {
        {"morning", at(kThursday, 9, 0), {0.38, 0.38, 0.72, 0.72, 0.72, 0.72}},
        {"during Asr", at(kThursday, 16, 0), {0.38, 0.38, 0.38, 1.0, 0.72, 0.72}},
        {"after Isha", at(kThursday, 22, 0), {0.38, 0.38, 0.38, 0.38, 0.38, 1.0}},
    };
    for (const Case& c : cases) {
        const PrayerEntry entry = entryAt(c.t);
        std::vector<double> opacities;
        for (const DayRingSegment& s : dayRingSegments(entry))
            opacities.push_back(dayRingArcOpacity(s, entry.date));
        // Comparing whole vectors also checks that there are six arcs.
        EXPECT_EQ(opacities, c.opacities) << c.name;
    }
    const auto segments = dayRingSegments(entryAt(at(kThursday, 9, 0)));
    // The arcs run from midnight to midnight, with the second one ending at the stored sunrise.
    EXPECT_EQ(segments[0].start, at(kThursday, 0, 0));
    EXPECT_EQ(segments[1].end, at(kThursday, 5, 58));
    EXPECT_EQ(segments[1].color, 0xB07AA8u);
    EXPECT_EQ(segments[5].end, at(kThursday.addDays(1), 0, 0));
    const auto noSunrise = dayRingSegments(entryAt(at(kThursday, 9, 0), widgettest::StoredDay{kThursday, QTimeZone::utc(), false}));
    // 04:42 plus 75 minutes is 05:57, one minute off the stored sunrise of 05:58, so the two
    // sources can be told apart.
    EXPECT_EQ(noSunrise[1].end, at(kThursday, 5, 57)) << "75 minutes after Fajr";
    // Without Isha the day is incomplete and no arcs are drawn, the same rule as for the empty
    // text block.
    EXPECT_TRUE(dayRingSegments(entryAt(at(kThursday, 9, 0), widgettest::StoredDay{kThursday, QTimeZone::utc(), true, 4})).empty());
}

// Each step sets an entry, renders it, and only then reads liveRect, so the rectangle belongs to
// what was just drawn.
TEST(WidgetLiveArea, OnlyTheCountdownAndBarAreRepaintedEachSecond)
{
    FakeClock clock(at(kThursday, 13, 0));
    NextPrayerWidgetView view(WidgetFamily::small);
    view.resize(widgetFamilySize(WidgetFamily::small));
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.setEntry(entryAt(at(kThursday, 13, 0)));
    view.render(&image);
    const QRect live = view.liveRect();
    // The lower part of the block: countdown, caption and bar, inside the surface's padding.
    EXPECT_GE(live.left(), 13);
    // The surface is 170 wide, so an inset of 13 leaves 157 as the rightmost position.
    EXPECT_LE(live.right(), 170 - 13);
    EXPECT_GT(live.top(), 80);
    EXPECT_LE(live.bottom(), 170 - 13);

    // The same view is used again, so a rectangle left over from the first entry would show up
    // here.
    view.setEntry(entryAt(at(kThursday, 13, 0), widgettest::StoredDay{kThursday, QTimeZone::utc(), true, 4}));
    view.render(&image);
    EXPECT_TRUE(view.liveRect().isEmpty()) << "no countdown, nothing moves";

    DayRingView ring;
    ring.resize(170, 170);
    ring.setEntry(entryAt(at(kThursday, 13, 0)));
    ring.render(&image);
    // contains() is false for a null rectangle, so this also requires that the ring has a live
    // area; the height limit keeps it to a strip, not the whole dial.
    EXPECT_TRUE(QRect(0, 0, 170, 170).contains(ring.liveRect()));
    EXPECT_LT(ring.liveRect().height(), 30);
}

// Whatever the locale (the C locale included, as without LANG), every clock time
// the widgets show is hours and minutes in the app's 12- or 24-hour choice, and
// Friday's "Jummah" fits whole in every widget that names the next prayer.
TEST(WidgetTexts, JummahWholeAndClockTimesInTheAppsChoice)
{
    FakeClock clock(at(kFriday, 11, 0));
    // Must come before rendering, since whether a text fits depends on the font's widths.
    WidgetLook::registerFonts();
    struct Choice {
        const char* stored; // "time_format_24h" as the host publishes it; nullptr: not yet published
        const char* dhuhr;
        const char* maghrib;
    };
    // A choice that was never published has to behave like "0".
    const Choice choices[] = {{"1", "12:01", "18:02"}, {"0", "12:01 PM", "6:02 PM"}, {nullptr, "12:01 PM", "6:02 PM"}};
    for (const QLocale& locale : {QLocale::c(), QLocale(QStringLiteral("en_GB")), QLocale(QStringLiteral("en_US"))}) {
        // Ends with each pass of the loop, so the previous default is back before the next locale
        // is set.
        const LocaleForTest use(locale);
        for (const Choice& choice : choices) {
            SCOPED_TRACE(locale.name().toStdString() + " " + (choice.stored ? choice.stored : "unset"));
            QHash<QString, QString> values = widgettest::StoredDay{kFriday}.values();
            // For the unset case the key is left out altogether, not stored as empty text.
            if (choice.stored)
                values.insert(QStringLiteral("time_format_24h"), QString::fromLatin1(choice.stored));
            const PrayerSchedule schedule = PrayerSchedule::load(WidgetStore::Snapshot(values));
            const QDateTime now = at(kFriday, 11, 0);
            // Built by hand because entryAt takes a StoredDay, which has no place for the extra
            // key.
            const PrayerEntry entry{now, schedule, schedule.moment(now)};
            // At 11:00 the 12:01 prayer is still ahead, and on a Friday it carries this name; the
            // checks below rely on it.
            ASSERT_EQ(entry.moment.next->display, QStringLiteral("Jummah"));
            // From here on this string hides the helper function at() in this block, so now has to
            // be computed earlier.
            const QString at = QStringLiteral("at ") + QString::fromLatin1(choice.dhuhr);

            std::vector<std::pair<const char*, std::unique_ptr<WidgetView>>> views;
            for (const auto& [name, family] : {std::pair{"small", WidgetFamily::small},
                     std::pair{"medium", WidgetFamily::medium}, std::pair{"large", WidgetFamily::large}}) {
                auto view = std::make_unique<NextPrayerWidgetView>(family);
                view->resize(widgetFamilySize(family));
                view->setEntry(entry);
                views.emplace_back(name, std::move(view));
            }
            auto ring = std::make_unique<DayRingView>();
            ring->resize(widgetFamilySize(WidgetFamily::small));
            ring->setEntry(entry);
            views.emplace_back("ring", std::move(ring));

            for (auto& [name, view] : views) {
                // Collects the strings the view actually draws, unlike describe(), which gives the
                // spoken text.
                const QStringList texts = widgettest::TextRecorder::of(*view);
                const QString all = texts.join(QStringLiteral(" | "));
                EXPECT_TRUE(texts.contains(QStringLiteral("Jummah"))) << name << ": " << all.toStdString();
                // U+2026 is the ellipsis that appears when a text is cut to fit, so its absence
                // shows that each text was drawn whole.
                EXPECT_FALSE(all.contains(QChar(0x2026))) << name << ": " << all.toStdString();
                // The ring draws the bare time, while the other views put "at " in front of it.
                if (view->inherits("DayRingView"))
                    EXPECT_TRUE(texts.contains(QString::fromLatin1(choice.dhuhr))) << name << ": " << all.toStdString();
                else
                    EXPECT_TRUE(texts.contains(at)) << name << ": " << all.toStdString();
                // Only medium and large list the later prayers. The name is made a std::string
                // because comparing two char pointers would compare addresses.
                if (std::string(name) != "small" && std::string(name) != "ring")
                    EXPECT_TRUE(texts.contains(QString::fromLatin1(choice.maghrib))) << name << ": " << all.toStdString();
            }
            // The spoken text has to follow the same 12- or 24-hour choice as the drawn one.
            EXPECT_EQ(NextPrayerBlock({entry, 30, 24, true}).describe(), QStringLiteral("Next prayer Jummah ") + at);
        }
    }
}
