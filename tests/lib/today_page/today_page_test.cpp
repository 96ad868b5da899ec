/*
 * Drives the Today page from a loaded view model to its painted widgets. A test sets the fake
 * clock, loads the fixed prayer day through fake collaborators, then checks the snapshot computed
 * from the view model, the widgets showing it, or both. Changes of time, data, theme, text size or
 * clock format go through the event loop, so they are followed by a settle before the result is
 * read. A change of shape replaces the schedule widget, which makes pointers taken from it stale,
 * while a plain second updates it in place; several tests compare the schedule pointer to tell the
 * two apart.
 */
#include "today_page_support.h"

#include "lib/text_size.h"
#include "ui/features/desktop/views/desktop_app.h"

#include "ui/core/widgets/desktop_card.h"
#include "ui/core/widgets/desktop_chip.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/desktop_spinner.h"
#include "ui/features/desktop/widgets/living_sky.h"
#include "ui/features/desktop/widgets/sky_swatch.h"

#include "engine/guarded_zone.h"
#include "ui/features/desktop/view_models/hijri_almanac.h"
#include "utils/app_formatters.h"

#include <QAccessible>
#include <QChildEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace todaypage;
using TodayPage::CardState;
using TodayPage::State;

namespace {

// The expected texts hold Arabic, dashes and middle dots, so they are read as UTF-8 and not as
// Latin-1.
QString u(const char* text) { return QString::fromUtf8(text); }

// ---- What the hero and the countdown say at each time of day ----

struct Moment {
    const char* label;
    QDate day;
    int hour;
    int minute;
    // When false the Hijri date is withheld before loading, which changes what the pill says
    // before dawn.
    bool withHijri;
    const char* pill;
    const char* scene; // the sky the hero shows
    const char* skyLabel;
    const char* eyebrow;
    const char* nextName;
    const char* arabic;
    const char* begins;
    // This pointer alone decides whether progress is expected; the middle and end texts are
    // compared just when it is set.
    const char* progressStart; // null: no progress bar
    const char* progressMiddle;
    const char* progressEnd;
};

class TodayHeroAt : public ::testing::TestWithParam<Moment> {};

// Each moment is checked twice, first in the snapshot and then in the widgets, which separates a
// wrong calculation from a text that did not reach the screen.
TEST_P(TodayHeroAt, SaysWhatTheMomentCallsFor)
{
    const Moment& m = GetParam();
    TodayPageWorld world;
    if (!m.withHijri)
        world.hijri.reset();
    TodayViewModel& vm = world.loadAt(at(m.day, m.hour, m.minute));
    const TodayPage::Snapshot s = TodayPage::snapshotOf(vm, AppClock::now());

    // The remaining checks describe a schedule, so another page state stops the test here.
    ASSERT_EQ(s.state, State::schedule);
    EXPECT_EQ(s.pill, u(m.pill));
    // The addresses are compared, so different names pass when they resolve to the same scene
    // object.
    EXPECT_EQ(&skySceneFor(s.sceneName), &skySceneFor(u(m.scene)));
    EXPECT_EQ(s.skyLabel, u(m.skyLabel));
    EXPECT_EQ(s.eyebrow, u(m.eyebrow));
    EXPECT_EQ(s.nextName, u(m.nextName));
    EXPECT_EQ(s.nextArabic, u(m.arabic));
    EXPECT_EQ(s.begins, u(m.begins));
    // The dot belongs to a prayer that is running. "Asr now · began 15m ago" has it, while
    // "Morning · sunrise was at 6:30 AM" does not.
    EXPECT_EQ(s.pillDot, QString(u(m.pill)).contains(QStringLiteral(" now · ")));
    // Fatal on a mismatch, because the lines below look inside the optional.
    ASSERT_EQ(s.countdown.progress.has_value(), m.progressStart != nullptr);
    if (m.progressStart) {
        EXPECT_EQ(s.countdown.progress->start, u(m.progressStart));
        EXPECT_EQ(s.countdown.progress->middle, u(m.progressMiddle));
        EXPECT_EQ(s.countdown.progress->end, u(m.progressEnd));
    }

    // The same texts reach the widgets, and the bar exists only with progress.
    TodayScreen& screen = world.show(QSize(1280, 800));
    TodayHero* hero = screen.schedule()->hero();
    EXPECT_EQ(hero->pill()->text(), u(m.pill));
    EXPECT_EQ(hero->sky()->accessibleName(), u(m.skyLabel));
    EXPECT_EQ(hero->sky()->scene(), skySceneFor(u(m.scene)));
    EXPECT_EQ(hero->eyebrow()->text(), u(m.eyebrow));
    EXPECT_EQ(hero->nameLine()->runText(0), u(m.nextName));
    EXPECT_EQ(hero->nameLine()->runText(1), u(m.arabic));
    EXPECT_EQ(hero->countdown()->progressBar() != nullptr, m.progressStart != nullptr);
}

// The middle text is the elapsed share of the span, rounded. At 9:00, 150 of the 360 minutes from
// sunrise to Dhuhr have gone, 41.7, shown as 42%. After Isha the span crosses midnight: 90 of the
// 570 minutes from 7:30 PM to 5:00 AM give 16%. The label becomes part of the test's name, so it
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Moments, TodayHeroAt,
    ::testing::Values(
        Moment{"BeforeFajr", wednesday, 4, 0, true, "15 Ramadan 1447", "Isha", "Living sky for the night window",
               "NEXT PRAYER", "Fajr", "الفجر", "Begins at 5:00 AM", nullptr, nullptr, nullptr},
        Moment{"BeforeFajrWithoutHijri", wednesday, 4, 0, false, "Before dawn", "Isha",
               "Living sky for the night window", "NEXT PRAYER", "Fajr", "الفجر", "Begins at 5:00 AM", nullptr, nullptr,
               nullptr},
        Moment{"FajrWindow", wednesday, 5, 20, true, "Fajr now · began 20m ago", "Fajr", "Living sky for the Fajr window",
               "NEXT PRAYER", "Dhuhr", "الظهر", "Begins at 12:30 PM", "Fajr 5:00", "4%", "Dhuhr 12:30"},
        Moment{"Morning", wednesday, 9, 0, true, "Morning · sunrise was at 6:30 AM", "Dhuhr",
               "Living sky for the night window", "NEXT PRAYER", "Dhuhr", "الظهر", "Begins at 12:30 PM", "Sunrise 6:30",
               "42%", "Dhuhr 12:30"},
        Moment{"FridayNoon", friday, 12, 0, true, "Morning · sunrise was at 6:30 AM", "Dhuhr",
               "Living sky for the night window", "NEXT PRAYER", "Jummah", "الجمعة", "Begins at 12:30 PM",
               "Sunrise 6:30", "92%", "Jummah 12:30"},
        Moment{"FridayAfterNoon", friday, 13, 5, true, "Jummah now · began 35m ago", "Dhuhr",
               "Living sky for the Dhuhr window", "NEXT PRAYER", "Asr", "العصر", "Begins at 3:45 PM", "Jummah 12:30",
               "18%", "Asr 3:45"},
        Moment{"Afternoon", wednesday, 16, 0, true, "Asr now · began 15m ago", "Asr", "Living sky for the Asr window",
               "NEXT PRAYER", "Maghrib", "المغرب", "Begins at 6:10 PM", "Asr 3:45", "10%", "Maghrib 6:10"},
        Moment{"AfterIsha", wednesday, 21, 0, true, "Isha now · began 1h 30m ago", "Isha",
               "Living sky for the Isha window", "NEXT PRAYER · TOMORROW", "Fajr", "الفجر", "Begins at 5:00 AM",
               "Isha 7:30", "16%", "Fajr 5:00"}),
    [](const ::testing::TestParamInfo<Moment>& info) { return std::string(info.param.label); });

// ---- The prayer cards' chips ----

struct ChipCase {
    const char* name;
    CardState state;
    const char* chip;
    bool dot;
    // Whether the chip carries a glyph; the test checks that one is present, not which one.
    bool check;
    const char* accessibleLabel;
};

struct CardsAt {
    const char* label;
    int hour;
    int minute;
    std::vector<ChipCase> cards;
};

class TodayCardsAt : public ::testing::TestWithParam<CardsAt> {};

TEST_P(TodayCardsAt, ChipStatesAndColours)
{
    const CardsAt& c = GetParam();
    TodayPageWorld world;
    world.loadAt(at(wednesday, c.hour, c.minute));
    TodayScreen& screen = world.show(QSize(1280, 800));
    // The colours come from the palette in force for this screen, so the test does not fix any
    // colour values.
    const DesktopPalette p = DesktopPalette::of(&screen);
    const QList<TodayPrayerCard*> cards = screen.schedule()->cards();
    // The loop indexes both lists by the same position, so a difference in length has to stop the
    // test first.
    ASSERT_EQ(cards.size(), qsizetype(c.cards.size()));
    for (size_t i = 0; i < c.cards.size(); ++i) {
        const ChipCase& expected = c.cards[i];
        TodayPrayerCard* card = cards[qsizetype(i)];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(card->name()->text(), u(expected.name));
        EXPECT_EQ(card->state(), expected.state);
        EXPECT_EQ(card->chip()->label(), u(expected.chip));
        EXPECT_EQ(card->chip()->hasDot(), expected.dot);
        EXPECT_EQ(card->chip()->glyph().has_value(), expected.check);
        EXPECT_EQ(card->accessibleName(), u(expected.accessibleLabel));
        // The highlight marks the next prayer. A card in the "now" state keeps the ordinary
        // colours and stands out by its chip's dot.
        const bool next = expected.state == CardState::next;
        EXPECT_EQ(card->frame()->effectiveColor(), next ? p.highlightSoft : p.card);
        EXPECT_EQ(card->frame()->effectiveBorderColor(), next ? p.highlight : p.line);
        EXPECT_FALSE(card->isCompact());
        EXPECT_TRUE(card->swatch()->isVisible());
    }
}

// Chips count whole minutes from the clock to the prayer: at 11:59 Dhuhr at 12:30 is "in 31m" and
// Asr at 3:45 PM "in 3h 46m". After Isha the first card turns to the coming day and says
// "Tomorrow" in place of a count.
INSTANTIATE_TEST_SUITE_P(
    Times, TodayCardsAt,
    ::testing::Values(
        CardsAt{"BeforeFajr", 4, 0,
                {{"Fajr", CardState::next, "in 1h 00m", false, false, "Fajr at 5:00 AM, next prayer"},
                 {"Dhuhr", CardState::upcoming, "in 8h 30m", false, false, "Dhuhr at 12:30 PM"},
                 {"Asr", CardState::upcoming, "in 11h 45m", false, false, "Asr at 3:45 PM"},
                 {"Maghrib", CardState::upcoming, "in 14h 10m", false, false, "Maghrib at 6:10 PM"},
                 {"Isha", CardState::upcoming, "in 15h 30m", false, false, "Isha at 7:30 PM"}}},
        CardsAt{"Afternoon", 16, 0,
                {{"Fajr", CardState::passed, "Passed", false, true, "Fajr at 5:00 AM"},
                 {"Dhuhr", CardState::passed, "Passed", false, true, "Dhuhr at 12:30 PM"},
                 {"Asr", CardState::now, "Now", true, false, "Asr at 3:45 PM, current prayer"},
                 {"Maghrib", CardState::next, "in 2h 10m", false, false, "Maghrib at 6:10 PM, next prayer"},
                 {"Isha", CardState::upcoming, "in 3h 30m", false, false, "Isha at 7:30 PM"}}},
        CardsAt{"Morning", 11, 59,
                {{"Fajr", CardState::passed, "Passed", false, true, "Fajr at 5:00 AM"},
                 {"Dhuhr", CardState::next, "in 31m", false, false, "Dhuhr at 12:30 PM, next prayer"},
                 {"Asr", CardState::upcoming, "in 3h 46m", false, false, "Asr at 3:45 PM"},
                 {"Maghrib", CardState::upcoming, "in 6h 11m", false, false, "Maghrib at 6:10 PM"},
                 {"Isha", CardState::upcoming, "in 7h 31m", false, false, "Isha at 7:30 PM"}}},
        CardsAt{"AfterIsha", 21, 0,
                {{"Fajr", CardState::next, "Tomorrow", false, false, "Fajr at 5:00 AM, next prayer"},
                 {"Dhuhr", CardState::passed, "Passed", false, true, "Dhuhr at 12:30 PM"},
                 {"Asr", CardState::passed, "Passed", false, true, "Asr at 3:45 PM"},
                 {"Maghrib", CardState::passed, "Passed", false, true, "Maghrib at 6:10 PM"},
                 {"Isha", CardState::now, "Now", true, false, "Isha at 7:30 PM, current prayer"}}}),
    [](const ::testing::TestParamInfo<CardsAt>& info) { return std::string(info.param.label); });

// After Isha the Fajr card is tomorrow's: it shows tomorrow's time, as the hero does.
TEST(TodayCards, ACardThatIsTomorrowsShowsTomorrowsTime)
{
    TodayPageWorld world;
    TodayViewModel& vm = world.loadAt(at(wednesday, 21, 0));
    // Today's Fajr is 5:00, so a day and 60 seconds later is 5:01 tomorrow. The one minute
    // difference shows which source the card uses, as equal times would pass either way. The
    // snapshot is computed from the fields as they stand, so no reload is needed.
    vm.nextPrayerTime = vm.todaySlots[0].time.addDays(1).addSecs(60);
    const TodayPage::Snapshot s = TodayPage::snapshotOf(vm, AppClock::now());
    ASSERT_EQ(s.cards[0].state, CardState::next);
    EXPECT_EQ(s.cards[0].chip, QStringLiteral("Tomorrow"));
    EXPECT_EQ(s.cards[0].hm, QStringLiteral("5:01"));
    EXPECT_EQ(s.cards[0].accessibleLabel, QStringLiteral("Fajr at 5:01 AM, next prayer"));
    EXPECT_EQ(s.begins, QStringLiteral("Begins at 5:01 AM"));
    EXPECT_EQ(s.cards[1].hm, QStringLiteral("12:30")) << "today's cards keep today's times";
}

TEST(TodayCards, FridayDhuhrIsJummahInBothScripts)
{
    TodayPageWorld world;
    world.loadAt(at(friday, 12, 0));
    TodayScreen& screen = world.show(QSize(1280, 800));
    // Cards follow the order of the day, so index 1 is the noon prayer under whichever name it
    // carries.
    TodayPrayerCard* dhuhr = screen.schedule()->cards().at(1);
    EXPECT_EQ(dhuhr->name()->text(), QStringLiteral("Jummah"));
    EXPECT_EQ(dhuhr->arabic()->text(), u("الجمعة"));
    EXPECT_EQ(dhuhr->accessibleName(), QStringLiteral("Jummah at 12:30 PM, next prayer"));
}

TEST(TodayCards, NarrowCardsPutTheChipFirstAndDropTheSwatch)
{
    TodayPageWorld world;
    world.loadAt(at(wednesday, 16, 0));
    // Five cards share a window 700 wide, which puts each below the compact limit; the first check
    // in the loop confirms that before the compact shape is tested.
    TodayScreen& screen = world.show(QSize(700, 700));
    for (TodayPrayerCard* card : screen.schedule()->cards()) {
        EXPECT_LT(card->width(), TodayPrayerCard::kCompactBelow);
        EXPECT_TRUE(card->isCompact());
        EXPECT_FALSE(card->swatch()->isVisible());
        // The right-hand side is where a centred chip would begin. A chip starting left of it has
        // been moved to the leading edge.
        EXPECT_LT(card->chip()->mapTo(card, QPoint(0, 0)).x(), card->width() / 2 - card->chip()->width() / 2);
    }
}

// ---- The countdown ----

TEST(TodayCountdown, SpeaksAsOneLabelAndClampsItsDigits)
{
    TodayPageWorld world;
    TodayViewModel& vm = world.loadAt(at(wednesday, 16, 0));
    TodayScreen& screen = world.show(QSize(1280, 800));
    TodayCountdown* countdown = screen.schedule()->hero()->countdown();
    // From 16:00 to 18:10 is 2 hours 10 minutes. The digits carry seconds, while the spoken label
    // leaves them out.
    EXPECT_EQ(countdown->hms()->text(), QStringLiteral("02:10:00"));
    EXPECT_EQ(countdown->until()->text(), QStringLiteral("until Maghrib at 6:10 PM"));
    EXPECT_EQ(countdown->accessibleName(), QStringLiteral("Maghrib in 2 hours and 10 minutes"));
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(countdown);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role(), QAccessible::StaticText);
    // With no children in the accessibility tree, a screen reader meets one sentence and does not
    // walk through the separate lines of digits.
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("Maghrib in 2 hours and 10 minutes"));

    struct Case {
        std::chrono::milliseconds remaining;
        const char* hms;
        const char* label;
    };
    // The remaining time is held between 0 and 240 hours, so 241 hours shows 240:00:00 and −30
    // seconds shows zeros. 3599999 ms is one millisecond short of an hour and is cut to 00:59:59,
    // not rounded up.
    const Case cases[] = {
        {std::chrono::hours(241), "240:00:00", "Maghrib in 240 hours and 0 minutes"},
        {std::chrono::seconds(-30), "00:00:00", "Maghrib in 0 hours and 0 minutes"},
        {std::chrono::milliseconds(3599999), "00:59:59", "Maghrib in 0 hours and 59 minutes"},
    };
    for (const Case& c : cases) {
        // Set directly on the view model so that extreme values can be tried without moving the
        // clock. The snapshot is taken anew for each case, while the screen above is not looked at
        // again.
        vm.remaining = c.remaining;
        const TodayPage::Snapshot s = TodayPage::snapshotOf(vm, AppClock::now());
        EXPECT_EQ(s.countdown.hms, u(c.hms));
        EXPECT_EQ(s.countdown.accessibleLabel, u(c.label));
    }
}

// A line's size hint is measured when its text or style changes, and only then:
// each change reaches the hint, and the layout hears of it.
TEST(TodayTextLine, ItsSizeHintFollowsEachChangeOfTextOrStyle)
{
    // This test builds no world, so the fonts must be registered here before anything is measured.
    AppFonts::registerAll();
    // Watches the parent for layout requests. It returns false so that the event still reaches the
    // parent and the layout does its work.
    struct LayoutRequests : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } requests;
    QWidget parent;
    auto* layout = new QHBoxLayout(&parent);
    auto* line = new TodayText({TodayText::Run{u("6:10"), DesktopType::numeral(20), Qt::black, 0},
                                   TodayText::Run{QString(), DesktopType::sans(11), Qt::black, 0}},
        4, TodayText::Fit::none);
    layout->addWidget(line);
    parent.show();
    // Requests caused by adding the line and showing the parent are delivered now, before the
    // counter is installed, so they do not add to the first step's count.
    QCoreApplication::sendPostedEvents();
    parent.installEventFilter(&requests);
    // Works out the expected width separately from the widget: the advance of each run that has
    // text, plus 4 pixels between shown runs, rounded up. An empty run adds neither width nor a
    // gap, so one shown run has no gap and two have 4 pixels.
    auto measured = [line] {
        double width = 0;
        int shown = 0;
        for (int run = 0; run < 2; ++run) {
            if (line->runText(run).isEmpty())
                continue;
            width += QFontMetricsF(line->runStyle(run).font()).horizontalAdvance(line->runText(run));
            ++shown;
        }
        return int(std::ceil(width + std::max(0, shown - 1) * 4.0));
    };

    struct Step {
        const char* name;
        std::function<void()> change;
        bool grows;
    };
    // The steps build on one another and their order matters. The last one shortens the time while
    // "PM" and the larger style are still in place.
    const Step steps[] = {
        {"a longer time", [line] { line->setText(u("12:10")); }, true},
        {"the second run appears", [line] { line->setText(u("PM"), 1); }, true},
        {"a larger style", [line] { line->setRunStyle(0, DesktopType::numeral(32)); }, true},
        {"a shorter time", [line] { line->setText(u("1:05")); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Taken before the change, because the same line is altered step after step and its last
        // width is the base for the comparison.
        const int before = line->sizeHint().width();
        requests.count = 0;
        step.change();
        // Delivers just the parent's pending layout requests, so the count can be read without
        // running a full event loop.
        QCoreApplication::sendPostedEvents(&parent, QEvent::LayoutRequest);
        EXPECT_EQ(line->sizeHint().width(), measured());
        EXPECT_EQ(line->sizeHint().width() > before, step.grows);
        // One change must lead to exactly one request: zero would leave the layout with an old
        // width.
        EXPECT_EQ(requests.count, 1);
    }
    // The first run still has the style of size 32 from the third step, and it sets the height
    // although the second run is smaller.
    EXPECT_EQ(line->sizeHint().height(), int(std::ceil(DesktopType::numeral(32).lineHeight())));
    // The same text again changes nothing.
    requests.count = 0;
    line->setText(u("1:05"));
    QCoreApplication::sendPostedEvents(&parent, QEvent::LayoutRequest);
    EXPECT_EQ(requests.count, 0);
}

// ---- Missing data removes only the part that needs it ----

TEST(TodayMissingData, RemovesOnlyWhatNeedsIt)
{
    TodayPageWorld world;
    TodayViewModel& vm = world.loadAt(at(wednesday, 16, 0));
    const QDateTime now = AppClock::now();
    // Facts are compared by glyph, so one check shows both which facts remain and their order.
    const auto factGlyphs = [](const TodayPage::Snapshot& s) {
        QStringList glyphs;
        for (const TodayPage::Fact& fact : s.facts)
            glyphs << fact.glyph;
        return glyphs;
    };

    TodayPage::Snapshot full = TodayPage::snapshotOf(vm, now);
    EXPECT_EQ(factGlyphs(full), (QStringList{"sun-horizon", "sun", "moon-stars"}));
    EXPECT_EQ(full.facts[0].text, QStringLiteral("Sunrise 6:30 AM"));
    EXPECT_EQ(full.facts[1].text, QStringLiteral("Maghrib 6:10 PM"));
    EXPECT_EQ(full.facts[2].text, QStringLiteral("100% waxing moon"));
    // The later lines look inside all three, so the test stops here if one of them is empty.
    ASSERT_TRUE(full.sunriseStats && full.moon && full.comingUp);
    // Daylight runs from sunrise to Maghrib: 6:30 to 18:10 is 11 hours 40 minutes.
    EXPECT_EQ(full.sunriseStats->at(2), (TodayPage::Stat{QStringLiteral("11h 40m"), QStringLiteral("Daylight")}));
    EXPECT_EQ(full.moon->detail, QStringLiteral("100% lit · night 15 of Ramadan"));
    EXPECT_EQ(full.moon->phaseName, QStringLiteral("Full moon"));
    EXPECT_EQ(full.comingUp->size(), 2);

    // The removals add up from here on: each snapshot below lacks what was taken before it as
    // well. Sunrise takes away its fact and its card but leaves the moon.
    vm.sunrise.reset();
    TodayPage::Snapshot noSunrise = TodayPage::snapshotOf(vm, now);
    EXPECT_EQ(factGlyphs(noSunrise), (QStringList{"sun", "moon-stars"}));
    EXPECT_FALSE(noSunrise.sunriseStats);
    EXPECT_TRUE(noSunrise.moon);

    vm.hijri.reset();
    // Removes Isha. Maghrib's slot is still in the list, yet its fact goes too, so that fact
    // depends on the full set of five slots. The cards simply follow the slots, and four remain.
    vm.todaySlots.removeLast();
    TodayPage::Snapshot fourSlots = TodayPage::snapshotOf(vm, now);
    EXPECT_TRUE(fourSlots.facts.isEmpty());
    EXPECT_FALSE(fourSlots.moon);
    EXPECT_FALSE(fourSlots.comingUp);
    EXPECT_EQ(fourSlots.cards.size(), 4);

    // With neither a time nor a name for the next prayer, the hero falls back to neutral texts and
    // the progress disappears, while the page still has a snapshot to show.
    vm.nextPrayerTime.reset();
    vm.nextPrayerName.clear();
    TodayPage::Snapshot noNext = TodayPage::snapshotOf(vm, now);
    EXPECT_EQ(noNext.nextName, QStringLiteral("—"));
    EXPECT_EQ(noNext.begins, QStringLiteral("Waiting for your times"));
    EXPECT_EQ(noNext.countdown.until, QStringLiteral("until the next prayer"));
    EXPECT_FALSE(noNext.countdown.progress);
    EXPECT_EQ(noNext.eyebrow, QStringLiteral("NEXT PRAYER"));
}

TEST(TodayMissingData, AnUnknownHijriMonthStillGivesTheAlmanacsComingUp)
{
    TodayPageWorld world;
    // Month number 0 comes with a name of its own. Loading at 4:00, before Fajr, makes the pill
    // show the Hijri date, so the name can be checked there.
    world.hijri = HijriDateInfo{3, 0, 1447, QStringLiteral("Shawwaal")};
    TodayViewModel& vm = world.loadAt(at(wednesday, 4, 0));
    const TodayPage::Snapshot s = TodayPage::snapshotOf(vm, AppClock::now());
    EXPECT_EQ(s.pill, QStringLiteral("3 Shawwaal 1447"));
    ASSERT_TRUE(s.comingUp);
    // Month 0 of 1447 is the last month of 1446.
    const QList<AlmanacEvent> events = HijriAlmanac{AppClock::now().date(), 3, 12, 1446}.upcoming();
    ASSERT_EQ(s.comingUp->size(), events.size());
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(s.comingUp->first().title, events.first().title);
    // The detail line uses the name as it was given and the day for the share: night 3 is 10% lit.
    // The corrected month number affects just the upcoming events.
    EXPECT_EQ(s.moon->detail, QStringLiteral("10% lit · night 3 of Shawwaal"));
}

TEST(TodayComingUp, TitlesDatesAndDayChips)
{
    TodayPageWorld world;
    TodayViewModel& vm = world.loadAt(at(wednesday, 16, 0));
    const QDate today = AppClock::now().date();
    // The expected entries come from the almanac itself, so this test covers how they are
    // presented and not which events there are.
    const QList<AlmanacEvent> events = HijriAlmanac{today, 15, 9, 1447}.upcoming();
    const TodayPage::Snapshot s = TodayPage::snapshotOf(vm, AppClock::now());
    ASSERT_EQ(s.comingUp->size(), events.size());
    for (qsizetype i = 0; i < events.size(); ++i) {
        const AlmanacEvent& event = events[i];
        const TodayPage::ComingUp& entry = s.comingUp->at(i);
        EXPECT_EQ(entry.title, event.title);
        const QString date = AppFormatters::pattern(QDateTime(event.date, QTime(0, 0)), QStringLiteral("EEE, d MMM y"));
        // An estimated date is marked with "≈ " in front; the formatted date is otherwise the
        // same.
        EXPECT_EQ(entry.date, event.isEstimate ? QStringLiteral("≈ ") + date : date);
        EXPECT_EQ(entry.chip, event.daysAway == 1 ? QStringLiteral("tomorrow")
                                                  : QString::number(event.daysAway) + QStringLiteral(" days"));
    }
}

// ---- Page states ----

TEST(TodayStates, LoadingThenScheduleThenAReloadKeepsIt)
{
    TodayPageWorld world;
    world.clock.setNow(at(wednesday, 16, 0));
    world.vm = std::make_unique<TodayViewModel>(world.collaborators());
    // The gate has to be in place before the load starts, because the fake fetch looks for it when
    // it is called.
    world.gate = Completer<void>();
    TodayScreen& screen = world.show();
    // The load is left running, since waiting for it here would block on the closed gate.
    detached(world.vm->load());
    settle();
    EXPECT_EQ(screen.state(), State::loading);
    EXPECT_EQ(screen.schedule(), nullptr);

    world.gate->complete();
    // Cleared after it has been completed: the waiting fetch has already taken its future, and
    // later fetches pass without waiting.
    world.gate.reset();
    settle();
    ASSERT_EQ(screen.state(), State::schedule);
    QToolButton* refresh = screen.schedule()->refreshButton();
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Refresh prayer times"));
    EXPECT_EQ(screen.schedule()->place()->text(), QStringLiteral("London, United Kingdom"));
    EXPECT_EQ(screen.schedule()->dateLine()->text(), QStringLiteral("Wednesday, 4 March 2026"));

    // The refresh button starts a reload; the old schedule stays while it runs.
    world.gate = Completer<void>();
    refresh->click();
    settle();
    // The view model is loading again, but the page keeps showing the schedule. The first load
    // differs because there was nothing to keep.
    EXPECT_TRUE(world.vm->isLoading);
    EXPECT_EQ(screen.state(), State::schedule);
    ASSERT_NE(screen.schedule(), nullptr);
    EXPECT_FALSE(screen.schedule()->refreshButton()->isEnabled());

    // A failed reload keeps the previous schedule too.
    world.fetchFailure = true;
    // The fake fetch looks at the failure flag after its wait, so setting the flag while the
    // reload is held makes this same fetch fail.
    world.gate->complete();
    world.gate.reset();
    settle();
    EXPECT_TRUE(world.vm->error.has_value());
    EXPECT_EQ(screen.state(), State::schedule);
    // The button must be usable again after a failure, or the user could not retry.
    EXPECT_TRUE(screen.schedule()->refreshButton()->isEnabled());
}

// Counts the views a page puts up: each build of its tree adds one child widget.
class ViewCount final : public QObject {
public:
    explicit ViewCount(QWidget* page) { page->installEventFilter(this); }
    int added = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Layouts and other plain objects also cause this event when they are added, so the count
        // is limited to widgets.
        if (event->type() == QEvent::ChildAdded && static_cast<QChildEvent*>(event)->child()->isWidgetType())
            ++added;
        return false;
    }
};

// As at start-up: the page is made before the view model's first load and shown after it.
struct HiddenPage {
    // Does the same set-up as the world's own show, but leaves the host hidden. It needs a view
    // model to be in place and expects a world that has not shown a page yet. The counter is
    // attached after the screen is made, so children added by the screen's constructor are not
    // counted.
    explicit HiddenPage(TodayPageWorld& world)
    {
        world.host = std::make_unique<QWidget>();
        ThemeProvider::provide(world.host.get(), world.theme.get());
        world.host->setAttribute(Qt::WA_DontShowOnScreen);
        world.host->resize(1280, 800);
        world.screen.reset(new TodayScreen(world.vm.get(), world.host.get()));
        world.screen->setGeometry(QRect(QPoint(0, 0), QSize(1280, 800)));
        views = std::make_unique<ViewCount>(world.screen.get());
    }
    std::unique_ptr<ViewCount> views;
};

TEST(TodayStates, AtStartUpWithTheDataReadyThePageIsBuiltOnceInItsShownShape)
{
    TodayPageWorld world;
    // One second before Maghrib at 18:10, so that a single tick later in the test changes the
    // shape of the page.
    world.clock.setNow(at(wednesday, 18, 9, 59));
    world.vm = std::make_unique<TodayViewModel>(world.collaborators());
    HiddenPage page(world);
    // Loading, the times, then the Hijri date: three shapes pass while the page is hidden.
    finish(world.vm->load());
    settle();
    // A hidden page follows the state without building widgets for it, which is why the state is
    // already the schedule while the count is 0.
    EXPECT_EQ(page.views->added, 0);
    EXPECT_EQ(world.screen->state(), State::schedule);

    world.host->show();
    settle();
    // A single view means the intermediate shapes were skipped and not built one after another at
    // the first show.
    EXPECT_EQ(page.views->added, 1);
    TodaySchedule* schedule = world.screen->schedule();
    ASSERT_NE(schedule, nullptr);
    EXPECT_TRUE(schedule->isVisible());
    // Placed for the first frame, with the parts the Hijri date brings.
    EXPECT_EQ(schedule->geometry(), world.screen->rect());
    ASSERT_NE(schedule->infoRow(), nullptr);
    EXPECT_NE(schedule->infoRow()->moonCard(), nullptr);
    EXPECT_EQ(schedule->hero()->nameLine()->runText(0), QStringLiteral("Maghrib"));

    // Once shown, a change of shape rebuilds at once.
    world.clock.advanceSeconds(1);
    settle();
    // The tick reaches 18:10:00, when Maghrib changes from next to current. A visible page
    // replaces its view, which adds the second one.
    EXPECT_EQ(page.views->added, 2);
    EXPECT_NE(world.screen->schedule(), schedule);
}

TEST(TodayStates, ASlowFirstLoadShowsTheLoadingStateUntilTheDataArrives)
{
    TodayPageWorld world;
    world.clock.setNow(at(wednesday, 16, 0));
    world.vm = std::make_unique<TodayViewModel>(world.collaborators());
    world.gate = Completer<void>();
    HiddenPage page(world);
    detached(world.vm->load());
    settle();
    // Shown while the fetch is still held, unlike the start-up case above, so the loading view has
    // to be built.
    world.host->show();
    settle();
    EXPECT_EQ(world.screen->state(), State::loading);
    EXPECT_EQ(page.views->added, 1);
    ASSERT_NE(world.screen->content(), nullptr);
    EXPECT_TRUE(world.screen->content()->isVisible());
    // Both checks are needed: the state alone would pass even if the loading view had nothing in
    // it.
    EXPECT_NE(world.screen->content()->findChild<DesktopSpinner*>(), nullptr);
    EXPECT_EQ(world.screen->schedule(), nullptr);

    world.gate->complete();
    world.gate.reset();
    settle();
    EXPECT_EQ(world.screen->state(), State::schedule);
    ASSERT_NE(world.screen->schedule(), nullptr);
    EXPECT_TRUE(world.screen->schedule()->isVisible());
}

TEST(TodayStates, APageNotShownYetBuildsWhenItsViewIsAskedFor)
{
    TodayPageWorld world;
    world.loadAt(at(wednesday, 16, 0));
    HiddenPage page(world);
    EXPECT_EQ(page.views->added, 0);
    // Asking a hidden page for its schedule builds it on the spot, so a caller gets a widget and
    // not null. The count goes from 0 to 1 here, not at the show below.
    TodaySchedule* schedule = world.screen->schedule();
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(page.views->added, 1);
    EXPECT_EQ(schedule->hero()->nameLine()->runText(0), QStringLiteral("Maghrib"));
    // Showing it later builds nothing more.
    world.host->show();
    settle();
    EXPECT_EQ(page.views->added, 1);
    EXPECT_EQ(world.screen->schedule(), schedule);
    EXPECT_TRUE(schedule->isVisible());
}

// At the default size no line of the Today page is squeezed shorter than it is set
// (the Coming up titles were, which cut their descenders: "… begins").
TEST(TodayStates, NoLineIsSqueezedAtTheDefaultSize)
{
    TodayPageWorld world;
    world.loadAt(at(wednesday, 16, 0));
    TodayScreen& screen = world.show(QSize(1280, 800));
    QStringList squeezed;
    // Offending lines are gathered before the check, so one failure lists all of them with both
    // heights. Hidden and blank lines are passed over, since their height cuts no words.
    for (const TodayText* text : screen.findChildren<TodayText*>())
        if (text->isVisibleTo(&screen) && !text->text().trimmed().isEmpty() && text->height() < text->sizeHint().height())
            squeezed << QStringLiteral("\"%1\": %2 high for %3").arg(text->text()).arg(text->height()).arg(text->sizeHint().height());
    EXPECT_TRUE(squeezed.isEmpty()) << squeezed.join(QLatin1String("; ")).toStdString();
}

// A new text size (Preferences sets the scale, then tells the theme's
// listeners) lays the page out as if it had been built at that size.
TEST(TodayStates, ANewTextSizeLaysThePageOutAsIfBuiltAtIt)
{
    // What is compared for a line: its text, the size it asks for and where it really lies in the
    // screen's coordinates.
    struct Line {
        QString text;
        QSize hint;
        QRect place;
        bool operator==(const Line&) const = default;
    };
    auto linesOf = [](TodayScreen& screen) {
        QList<Line> lines;
        for (const TodayText* text : screen.findChildren<TodayText*>()) {
            if (text->isVisibleTo(&screen))
                lines.append({text->text(), text->sizeHint(), QRect(text->mapTo(&screen, QPoint(0, 0)), text->size())});
        }
        return lines;
    };
    const double larger = DesktopApp::textScaleFor(ThemeProvider::maxFontScale, 1.0);
    QList<Line> built;
    {
        // The scale lasts until the end of this block, so the second world starts at the normal
        // size. It is declared before the world and is therefore still in force while that world
        // is torn down.
        const TextScaleForTest scale(larger);
        TodayPageWorld world;
        world.loadAt(at(wednesday, 16, 0));
        built = linesOf(world.show(QSize(1280, 800)));
    }
    TodayPageWorld world;
    world.loadAt(at(wednesday, 16, 0));
    TodayScreen& screen = world.show(QSize(1280, 800));
    const QList<Line> before = linesOf(screen);
    // The scale is set before the theme is told, so listeners that measure their text on the
    // notice already find the new value.
    const TextScaleForTest scale(larger);
    world.theme->setFontScale(ThemeProvider::maxFontScale);
    settle();
    const QList<Line> after = linesOf(screen);
    ASSERT_FALSE(built.isEmpty());
    // Proves that the larger size changes the text at all. Without it the comparison below could
    // pass with both pages at the normal size.
    EXPECT_NE(before.first().hint, built.first().hint);
    ASSERT_EQ(after.size(), built.size());
    for (qsizetype i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(built[i].text.toStdString());
        EXPECT_EQ(after[i].text, built[i].text);
        EXPECT_EQ(after[i].hint, built[i].hint);
        EXPECT_EQ(after[i].place, built[i].place);
    }
}

TEST(TodayStates, ReconnectSaysWhyAndTryAgainLoads)
{
    struct Case {
        bool cityStored;
        bool failing;
        const char* message;
    };
    // The two ways to this state have separate messages: no stored city asks for a choice, while a
    // stored city with a failing fetch asks for another try.
    const Case cases[] = {
        {false, false, "Choose your city in Preferences."},
        {true, true, "Your times are unavailable. Please try again."},
    };
    for (const Case& c : cases) {
        TodayPageWorld world;
        if (!c.cityStored)
            world.prefs->remove(QStringLiteral("user_city"));
        world.fetchFailure = c.failing;
        world.loadAt(at(wednesday, 16, 0));
        TodayScreen& screen = world.show();
        ASSERT_EQ(screen.state(), State::reconnect) << c.message;
        auto* title = screen.content()->findChild<TodayText*>(QStringLiteral("todayReconnectTitle"));
        auto* message = screen.content()->findChild<TodayText*>(QStringLiteral("todayReconnectMessage"));
        ASSERT_TRUE(title && message);
        EXPECT_EQ(title->text(), QStringLiteral("A moment to reconnect."));
        EXPECT_EQ(message->text(), u(c.message));

        // Both causes are removed in either case, so the next load can succeed whichever of them
        // applied.
        world.prefs->setString(QStringLiteral("user_city"), QStringLiteral("London"));
        world.fetchFailure = false;
        auto* button = screen.content()->findChild<DesktopButton*>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->label(), QStringLiteral("Try again"));
        // Pressed through the button's accessibility action, which needs no mouse position or
        // visible window.
        button->accessiblePress();
        settle();
        EXPECT_EQ(screen.state(), State::schedule) << c.message;
    }
}

// ---- Layout by window size ----

struct Area {
    const char* label;
    QSize size;
    bool infoRow;
    // Checked just when the info row is expected; the zeros in the other rows of the table are
    // fillers.
    int rowWidth;
    bool sunriseCard;
    // How far the page can scroll: its height of at least 600 less the window's height, so 100 for
    // a window 500 high and 0 from 600 upwards.
    int scrollRange;
};

class TodayLayoutAt : public ::testing::TestWithParam<Area> {};

TEST_P(TodayLayoutAt, PlacesThePartsByTheAvailableArea)
{
    const Area& a = GetParam();
    TodayPageWorld world;
    world.loadAt(at(wednesday, 16, 0));
    TodayScreen& screen = world.show(a.size);
    TodaySchedule* schedule = screen.schedule();
    ASSERT_NE(schedule, nullptr);
    QScrollBar* bar = schedule->scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->maximum(), a.scrollRange);
    EXPECT_EQ(schedule->page()->height(), std::max(a.size.height(), 600));
    EXPECT_EQ(schedule->column()->y(), 18);
    // QRect's bottom is the last row inside the rectangle, so 1 is added to get the edge. The
    // column then leaves 24 pixels below it and 18 above.
    EXPECT_EQ(schedule->column()->geometry().bottom() + 1, schedule->page()->height() - 24);

    TodayInfoRow* info = schedule->infoRow();
    ASSERT_NE(info, nullptr);
    // The row exists even where it does not fit; it is hidden and not left out, which is why the
    // null check comes first.
    EXPECT_EQ(info->isVisible(), a.infoRow);
    if (a.infoRow) {
        EXPECT_EQ(info->width(), a.rowWidth);
        EXPECT_EQ(info->sunriseCard()->isVisible(), a.sunriseCard);
        QList<QWidget*> shown;
        for (QWidget* card : {info->sunriseCard(), info->moonCard(), info->comingUpCard()}) {
            if (card->isVisible())
                shown << card;
        }
        // The narrower windows drop the sunrise card and the other two share its space.
        ASSERT_EQ(shown.size(), a.sunriseCard ? 3 : 2);
        // The gaps of 14 come off before the split: 920 with three cards gives (920 − 28) / 3,
        // about 297.3, and 880 with two gives (880 − 14) / 2 = 433. The tolerance of one pixel
        // below allows for whole pixel widths.
        const double expectedWidth = double(a.rowWidth - 14 * (shown.size() - 1)) / double(shown.size());
        // 108 high, or as high as the fullest card's lines need, all alike.
        const int height = shown.first()->height();
        EXPECT_GE(height, 108);
        for (QWidget* card : shown) {
            EXPECT_NEAR(card->width(), expectedWidth, 1.0);
            EXPECT_EQ(card->height(), height);
            EXPECT_GE(card->height(), card->minimumSizeHint().height());
        }
        // The info row closes the column, so its last pixel row is also the column's.
        EXPECT_EQ(info->geometry().bottom(), schedule->column()->height() - 1);
    }
    // The prayer row is the same height at every size, the hero takes the rest.
    EXPECT_EQ(schedule->prayerRow()->height(), 142);
    EXPECT_EQ(schedule->prayerRow()->width(), schedule->column()->width());
    EXPECT_GT(schedule->hero()->height(), 200);
}

// 1000 and 960 lie on either side of the limit for the sunrise card, and 800 high windows show the
// info row where 700 high ones do not. The 1600 wide window shows the width stopping at 1200.
INSTANTIATE_TEST_SUITE_P(
    Areas, TodayLayoutAt,
    ::testing::Values(Area{"Short1000x700", {1000, 700}, false, 0, false, 0},
                      Area{"Shorter1000x500", {1000, 500}, false, 0, false, 100},
                      Area{"Full1000x800", {1000, 800}, true, 920, true, 0},
                      Area{"Narrow960x800", {960, 800}, true, 880, false, 0},
                      Area{"Small800x800", {800, 800}, true, 744, false, 0},
                      Area{"Wide1600x900", {1600, 900}, true, 1200, true, 0}),
    [](const ::testing::TestParamInfo<Area>& info) { return std::string(info.param.label); });

TEST(TodayLayout, NoApplicableCardHidesTheWholeRow)
{
    TodayPageWorld world;
    // Without a Hijri date there is no moon card and nothing coming up, which leaves sunrise as
    // the sole card.
    world.hijri.reset();
    world.loadAt(at(wednesday, 16, 0));
    TodayScreen& wide = world.show(QSize(1000, 800));
    ASSERT_NE(wide.schedule()->infoRow(), nullptr);
    EXPECT_TRUE(wide.schedule()->infoRow()->isVisible());
    EXPECT_EQ(wide.schedule()->infoRow()->moonCard(), nullptr);
    // At 960 the sunrise card is dropped for width, so no card is left and the row is hidden.
    // Showing again destroys the previous screen, so the wide reference must not be used after
    // this line.
    TodayScreen& narrow = world.show(QSize(960, 800));
    EXPECT_FALSE(narrow.schedule()->infoRow()->isVisible());
}

TEST(TodayHeroLayout, TitleAndCountdownFollowTheSkySize)
{
    struct Case {
        double height;
        double title;
    };
    // Between its limits the title is 0.27 of the height: 300 gives 81 and 414.8 gives 111.996. A
    // height of 100 would give 27 and is raised to 58, and 600 would give 162 and is cut to 112.
    for (const Case& c : {Case{100, 58}, Case{300, 81}, Case{414.8, 111.996}, Case{600, 112}})
        EXPECT_NEAR(TodayHero::titleSizeFor(c.height), c.title, 0.01) << c.height;
    // The countdown has three fixed widths and steps up exactly at 700 and 860.
    EXPECT_EQ(TodayHero::countdownWidthFor(699), 250);
    EXPECT_EQ(TodayHero::countdownWidthFor(700), 280);
    EXPECT_EQ(TodayHero::countdownWidthFor(859), 280);
    EXPECT_EQ(TodayHero::countdownWidthFor(860), 330);

    TodayPageWorld world;
    world.loadAt(at(friday, 12, 0));
    TodayHero* hero = world.show(QSize(1280, 800)).schedule()->hero();
    EXPECT_EQ(hero->countdown()->width(), 330);
    EXPECT_TRUE(hero->showsArabic());
    EXPECT_EQ(hero->nameLine()->runText(1), u("الجمعة"));
    EXPECT_EQ(hero->sky()->rightInset(), 340);
    EXPECT_EQ(hero->sky()->cornerRadius(), 28);
    // A second show replaces the page, so the first hero pointer is no longer valid from here on.
    TodayHero* narrow = world.show(QSize(700, 700)).schedule()->hero();
    // Confirms that the hero is below the first width limit, which is what makes 250 the right
    // countdown width.
    EXPECT_LT(narrow->width(), 700);
    EXPECT_FALSE(narrow->showsArabic());
    // The Arabic name is dropped by emptying its run, so it takes no room beside the title.
    EXPECT_EQ(narrow->nameLine()->runText(1), QString());
    EXPECT_EQ(narrow->countdown()->width(), 250);
}

// The sun or moon never lies behind the hero's words: not behind the title, the
// "NEXT PRAYER · TOMORROW" line, the facts or the countdown, at any time of day and width.
TEST(TodayHeroLayout, TheOrbKeepsOffEveryText)
{
    struct Moment {
        int hour;
        int minute;
    };
    // Three widths and six times give eighteen pages, because the orb's place may depend on the
    // time and the room for it on the width.
    for (const QSize size : {QSize(1280, 800), QSize(940, 700), QSize(700, 700)}) {
        for (const Moment m : {Moment{4, 0}, Moment{5, 20}, Moment{13, 0}, Moment{16, 30}, Moment{18, 30}, Moment{22, 0}}) {
            TodayPageWorld world;
            world.loadAt(at(wednesday, m.hour, m.minute));
            TodayHero* hero = world.show(size).schedule()->hero();
            settle();
            const std::optional<LivingSky::OrbPlace> orb = hero->sky()->orbPlace();
            if (!orb)
                continue; // no room: no orb, which covers nothing
            QList<QWidget*> texts{hero->pill(), hero->eyebrow(), hero->nameLine(), hero->begins(), hero->countdown()};
            for (TodayText* fact : hero->facts())
                texts << fact;
            for (QWidget* text : texts) {
                if (!text->isVisibleTo(hero))
                    continue;
                // Lines are drawn from their left edge; their words end at their natural width.
                const bool line = qobject_cast<TodayText*>(text) != nullptr;
                // The box is expressed in the sky's coordinates, the same ones as the orb's
                // centre, so the two can be compared directly.
                const QRectF box(QPointF(text->mapTo(hero->sky(), QPoint(0, 0))),
                    QSizeF(line ? std::min(text->width(), text->sizeHint().width()) : text->width(), text->height()));
                // The distance from the orb's centre to the nearest point of the box, one axis at
                // a time. It is 0 on an axis where the centre lies within the box's extent: with a
                // box from 100 to 200, a centre at 250 gives 50 and one at 150 gives 0.
                const double dx = std::max({box.left() - orb->center.x(), 0.0, orb->center.x() - box.right()});
                const double dy = std::max({box.top() - orb->center.y(), 0.0, orb->center.y() - box.bottom()});
                // The orb may touch a text but not overlap it. A centre inside the box gives a
                // distance of 0 and fails for an orb with any size.
                EXPECT_GE(std::hypot(dx, dy), orb->radius)
                    << m.hour << ":" << m.minute << " at " << size.width() << ": " << text->metaObject()->className();
            }
        }
    }
}

// ---- 12- and 24-hour clock ----

TEST(TodayClockFormat, TheWholePageFollowsIt)
{
    TodayPageWorld world;
    world.loadAt(at(wednesday, 16, 0));
    TodayScreen& screen = world.show(QSize(1000, 800));
    TodayPrayerCard* maghrib = screen.schedule()->cards().at(3);
    EXPECT_EQ(maghrib->time()->runText(0), QStringLiteral("6:10"));
    EXPECT_EQ(maghrib->time()->runText(1), QStringLiteral("PM"));
    EXPECT_EQ(screen.snapshot().sunriseStats->at(0).label, QStringLiteral("Sunrise · AM"));
    EXPECT_EQ(screen.snapshot().sunriseStats->at(1).label, QStringLiteral("Maghrib · PM"));

    world.setUse24(true);
    ASSERT_NE(screen.schedule(), nullptr);
    // Fetched again because a change of format may replace the schedule and its cards, which would
    // leave the earlier pointer dangling.
    maghrib = screen.schedule()->cards().at(3);
    EXPECT_EQ(maghrib->time()->runText(0), QStringLiteral("18:10"));
    // In 24-hour form the second run is emptied, so "PM" goes and its gap goes with it.
    EXPECT_EQ(maghrib->time()->runText(1), QString());
    EXPECT_EQ(maghrib->accessibleName(), QStringLiteral("Maghrib at 18:10, next prayer"));
    EXPECT_EQ(screen.snapshot().sunriseStats->at(0).label, QStringLiteral("Sunrise"));
    EXPECT_EQ(screen.snapshot().begins, QStringLiteral("Begins at 18:10"));
    EXPECT_EQ(screen.schedule()->hero()->countdown()->until()->text(), QStringLiteral("until Maghrib at 18:10"));
}

TEST(TodayTheme, AChangeOfThemeRebuildsInTheNewPalette)
{
    TodayPageWorld world;
    world.useTheme("emerald_teal", ThemeMode::light);
    world.loadAt(at(wednesday, 16, 0));
    TodayScreen& screen = world.show(QSize(1000, 800));
    // Kept for a comparison of addresses later; once the theme has changed it must not be
    // followed.
    TodaySchedule* light = screen.schedule();
    const DesktopPalette lightPalette = DesktopPalette::of(&screen);
    EXPECT_EQ(light->cards().at(0)->frame()->effectiveColor(), lightPalette.card);

    world.useTheme("midnight_indigo", ThemeMode::dark);
    settle();
    const DesktopPalette dark = DesktopPalette::of(&screen);
    // Makes sure the dark theme is in force before the new cards are compared with its palette.
    ASSERT_TRUE(dark.isDark);
    ASSERT_NE(screen.schedule(), light);
    EXPECT_EQ(screen.schedule()->cards().at(0)->frame()->effectiveColor(), dark.card);
    // Maghrib is next at 16:00, so this card shows that the highlight is taken from the new
    // palette too.
    EXPECT_EQ(screen.schedule()->cards().at(3)->frame()->effectiveColor(), dark.highlightSoft);
}

// ---- Ticking ----

// Records every paint, in the window's coordinates.
class PaintLog final : public QObject {
public:
    explicit PaintLog(QWidget* window) : _window(window)
    {
        window->installEventFilter(this);
        // The filter goes on the widgets that exist now, and widgets made later are not recorded.
        // A test using this log should also check that the set of widgets has not changed.
        for (QWidget* child : window->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    QRegion painted;
    QList<QWidget*> widgets;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            // A paint region is given in the painted widget's own coordinates and is shifted here,
            // so that regions from different widgets can be joined.
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            painted += region.translated(widget->mapTo(_window, QPoint(0, 0)));
            widgets << widget;
        }
        return false;
    }

private:
    QWidget* _window;
};

QRect inWindow(QWidget* widget, QWidget* window) { return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()); }

TEST(TodayTicking, ASteadySecondRepaintsOnlyTheCountdown)
{
    TodayPageWorld world;
    // Thirty seconds into a minute, so that one more second changes the digits but no text that
    // counts in minutes. Dhuhr at 12:30 is then 2:29:30 away.
    world.loadAt(at(wednesday, 10, 0, 30));
    // The window is really shown here, because the test is about paint events.
    TodayScreen& screen = world.show(QSize(1000, 800), true);
    TodaySchedule* schedule = screen.schedule();
    const QList<TodayPrayerCard*> cards = schedule->cards();
    TodayCountdown* countdown = schedule->hero()->countdown();
    EXPECT_EQ(countdown->hms()->text(), QStringLiteral("02:29:30"));
    const QList<QWidget*> before = world.host->findChildren<QWidget*>();

    // Attached after the page has settled, so the first full painting is not in the log.
    PaintLog log(world.host.get());
    world.clock.advanceSeconds(1);
    settle();

    EXPECT_EQ(countdown->hms()->text(), QStringLiteral("02:29:29"));
    EXPECT_EQ(screen.schedule(), schedule);
    EXPECT_EQ(screen.schedule()->cards(), cards);
    // The list of widgets is the same after the tick, which rules out a rebuild and also any new
    // widget that the log would not have seen.
    EXPECT_EQ(world.host->findChildren<QWidget*>(), before);
    // Without a recorded paint of the digits, the region check below would pass on an empty log.
    ASSERT_TRUE(log.widgets.contains(countdown->hms()));
    // The digits, and at most the bar and its percentage when they moved.
    QRegion allowed(inWindow(countdown->hms(), world.host.get()));
    // The bar exists at this time of day because the morning span from sunrise to Dhuhr has
    // progress.
    allowed += inWindow(countdown->progressBar(), world.host.get());
    // Whatever is left after taking away the allowed area was painted elsewhere; its top left
    // corner in the message helps to find the widget.
    EXPECT_TRUE((log.painted - allowed).isEmpty()) << "painted outside the countdown: "
                                                    << (log.painted - allowed).boundingRect().x() << ","
                                                    << (log.painted - allowed).boundingRect().y();
    for (QWidget* widget : log.widgets)
        EXPECT_NE(widget, schedule->hero()->pill()) << "the pill text did not change";
}

TEST(TodayTicking, APrayerTimeRebuildsOnceAndMovesTheStates)
{
    TodayPageWorld world;
    // One second before Dhuhr, so the first tick lands exactly on the prayer time and shows that
    // the time itself already counts as "now".
    world.loadAt(at(wednesday, 12, 29, 59));
    TodayScreen& screen = world.show(QSize(1000, 800));
    TodaySchedule* before = screen.schedule();
    EXPECT_EQ(before->cards().at(1)->state(), CardState::next);
    world.clock.advanceSeconds(1);
    settle();
    ASSERT_NE(screen.schedule(), nullptr);
    EXPECT_NE(screen.schedule(), before);
    EXPECT_EQ(screen.schedule()->cards().at(1)->state(), CardState::now);
    EXPECT_EQ(screen.schedule()->cards().at(2)->state(), CardState::next);
    EXPECT_EQ(screen.schedule()->hero()->pill()->text(), QStringLiteral("Dhuhr now · began 0m ago"));

    TodaySchedule* after = screen.schedule();
    // A full minute changes the texts but no card's state, so they are updated in the existing
    // widgets.
    world.clock.advanceSeconds(60);
    settle();
    EXPECT_EQ(screen.schedule(), after);
    EXPECT_EQ(after->hero()->pill()->text(), QStringLiteral("Dhuhr now · began 1m ago"));
    // At 12:31 Asr at 3:45 PM is 3 hours 14 minutes away. The label is read through the old
    // pointer, which the check above has shown to be still the current schedule.
    EXPECT_EQ(after->cards().at(2)->chip()->label(), QStringLiteral("in 3h 14m"));
}

} // namespace
