/*
 * Exercises the rest period page: choosing a range on the calendar, saving it, adjusting the
 * active period, deleting from the history and paging through months. The clock stands at 10 March
 * 2026 for the fixture tests, so day counts and limits can be worked out by hand. Saving,
 * adjusting and deleting are coroutines; where one waits on a dialog, a test starts it, settles
 * the page, answers the dialog and only then finishes the task. Results are checked on the page,
 * in the stored periods and in the number of home refreshes.
 */
#include "engine/navigator.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/views/journey_widgets.h"
#include "ui/features/journey/views/cycle_management_screen.h"
#include "ui/features/journey/views/rest_period_calendar.h"

#include "lib/journey/journey_test_support.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace journeytest;

namespace {

// The visible tap target under `root` with that accessible name (tap areas have no meta-object of their own).
TapArea* tapTarget(const QWidget* root, const QString& name)
{
    // Visibility is judged relative to root, so a target hidden inside it is skipped whether or
    // not the window itself is on screen. The first match wins, and null means no such target.
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (auto* area = dynamic_cast<TapArea*>(widget); area && area->accessibleName() == name && area->isVisibleTo(root))
            return area;
    return nullptr;
}

// 10 March 2026, midday in London.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), london);

class RestPeriodPage : public testing::Test {
protected:
    CycleManagementScreen* open()
    {
        theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(420, 1400));
        auto* screen = new CycleManagementScreen;
        navigator.push(Route::page(screen, {"CycleManagementScreen", {}}));
        settlePage();
        return screen;
    }
    // Calls the screen's own day handler, so no calendar geometry is involved. The numbers are
    // days of March 2026 and are tapped in the order given.
    void tapDays(CycleManagementScreen* screen, std::initializer_list<int> marchDays)
    {
        for (int day : marchDays)
            screen->tapDay(QDate(2026, 3, day));
        settlePage();
    }
    // Empty when no snack bar is up, so a comparison with "" means that nothing was reported.
    QString snack() const { return SnackBar::current() ? SnackBar::current()->message() : QString(); }
    // Answers the open delete question.
    void answerDelete(bool yes)
    {
        // The question opens only once pending events have run, so this settles before looking for
        // it.
        settlePage();
        auto dialogs = navigator.findChildren<AppDialog*>();
        // A failed assertion here leaves this helper only; the calling test carries on.
        ASSERT_FALSE(dialogs.isEmpty());
        // The last dialog found is taken as the open one, and finishing it hands the answer to the
        // waiting delete.
        dialogs.last()->finish(yes);
        settlePage();
    }

    JourneyWorld world{kNow};
    Navigator navigator;
    std::unique_ptr<ThemeProvider> theme;
};

TEST_F(RestPeriodPage, EmptyPageShowsOnlyTheCalendar)
{
    CycleManagementScreen* screen = open();
    EXPECT_FALSE(screen->showsProgress());
    // The parts are expected to be absent altogether, not merely hidden, so a null lookup is the
    // right check.
    EXPECT_EQ(screen->findChild<QWidget*>("protectedPill"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("activeRestCard"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("selectedRangeCard"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("saveRestPeriod"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("restHistoryRow_0"), nullptr);
    EXPECT_TRUE(screen->calendar()->isVisibleTo(screen));
    EXPECT_EQ(screen->calendar()->title(), "March 2026");
}

TEST_F(RestPeriodPage, ChoosingARange)
{
    CycleManagementScreen* screen = open();
    struct Step {
        int tap;
        QStringList start, end, duration;
        bool saveShown;
    };
    // The first tap sets the start and a second tap on the same day changes nothing. Tapping the
    // 9th, before the start, makes it the new start and moves the 12th to the end. Both ends
    // count, so 9 to 12 March is 4 days.
    const Step steps[] = {
        {12, {"12/3/2026"}, {"Not set"}, {}, false},
        {12, {"12/3/2026"}, {"Not set"}, {}, false},
        {9, {"9/3/2026"}, {"12/3/2026"}, {"Duration: 4 days"}, true},
    };
    for (const Step& step : steps) {
        tapDays(screen, {step.tap});
        EXPECT_EQ(visibleTexts(screen, "rangeStart"), step.start) << step.tap;
        EXPECT_EQ(visibleTexts(screen, "rangeEnd"), step.end) << step.tap;
        EXPECT_EQ(visibleTexts(screen, "rangeDuration"), step.duration) << step.tap;
        EXPECT_EQ(screen->findChild<QWidget*>("saveRestPeriod") != nullptr, step.saveShown) << step.tap;
        EXPECT_EQ(screen->focusedDay(), QDate(2026, 3, step.tap));
    }
}

TEST_F(RestPeriodPage, SixteenDaysCannotBeSaved)
{
    CycleManagementScreen* screen = open();
    // Both ends count, so 1 to 16 March is 16 days, one more than allowed.
    tapDays(screen, {1, 16});
    EXPECT_EQ(visibleTexts(screen, "rangeDuration"), QStringList{"Duration: 16 days"});
    EXPECT_EQ(visibleTexts(screen, "rangeTooLong"), QStringList{"Cycle duration cannot exceed 15 days"});
    TapArea* save = tapTarget(screen, "Save rest period");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isActive());
    save->tap();
    // The save is also called directly, past the inactive button, to show that the limit does not
    // rest on the button alone.
    todaytest::finish(screen->_saveCyclePeriod());
    EXPECT_TRUE(world.stored().isEmpty());
}

TEST_F(RestPeriodPage, SavingStoresUtcDaysRefreshesHomeAndClearsTheRange)
{
    // Created before the save, because it has to be listening when the refresh is announced.
    TopicCounter home(RefreshTopics::home);
    CycleManagementScreen* screen = open();
    tapDays(screen, {2, 6});
    todaytest::finish(screen->_saveCyclePeriod());
    settlePage();
    const QList<CyclePeriod> stored = world.stored();
    ASSERT_EQ(stored.size(), 1);
    // Days are stored as midnight UTC, so the stored date does not shift with the local time zone.
    EXPECT_EQ(stored[0].startDate, utcMidnight(QDate(2026, 3, 2)));
    EXPECT_EQ(stored[0].endDate, utcMidnight(QDate(2026, 3, 6)));
    EXPECT_FALSE(stored[0].isActive);
    EXPECT_EQ(stored[0].notes, "");
    EXPECT_EQ(home.count, 1);
    EXPECT_EQ(snack(), "Cycle period saved");
    EXPECT_FALSE(screen->range().start || screen->range().end);
    EXPECT_EQ(visibleTexts(screen, "restHistoryDates"), QStringList{"2/3/2026 – 6/3/2026"});
    // From the 2nd to the 6th with both ends counted gives 5.
    EXPECT_EQ(visibleTexts(screen, "restHistoryLength"), QStringList{"5 days"});
}

TEST_F(RestPeriodPage, RefusalsReadWithoutATypePrefixAndKeepTheRange)
{
    world.addRestDays(QDate(2026, 3, 1), QDate(2026, 3, 5));
    TopicCounter home(RefreshTopics::home);
    CycleManagementScreen* screen = open();
    // The 4th and 5th are already taken by the stored period, so 4 to 9 March must be refused.
    tapDays(screen, {4, 9});
    todaytest::finish(screen->_saveCyclePeriod());
    settlePage();
    EXPECT_EQ(snack(), "Error: This cycle overlaps with an existing cycle");
    EXPECT_EQ(SnackBar::current()->color(), theme->colors().error);
    // The chosen range survives a refusal, unlike after a successful save, so it can be corrected
    // without starting again. Nothing is stored and home is not refreshed.
    EXPECT_EQ(screen->range().start, QDate(2026, 3, 4));
    EXPECT_EQ(screen->range().end, QDate(2026, 3, 9));
    EXPECT_EQ(world.stored().size(), 1);
    EXPECT_EQ(home.count, 0);
}

TEST_F(RestPeriodPage, ActivePeriodDayAndPill)
{
    struct Case {
        QDate first, last;
        const char* day;
        const char* pill;
    };
    // Today is the 10th. A period starting today is on day 1, and one from the 6th is on day 10 -
    // 6 + 1 = 5, so the last day still counts as active.
    const Case cases[] = {
        {QDate(2026, 3, 10), QDate(2026, 3, 14), "Day 1 of 5", "PROTECTED · DAY 1"},
        {QDate(2026, 3, 6), QDate(2026, 3, 10), "Day 5 of 5", "PROTECTED · DAY 5"},
    };
    for (const Case& c : cases) {
        // Clears the period of the previous round, which would otherwise share the 10th with the
        // next one.
        world.prefs->remove(QStringLiteral("menstrual_cycles"));
        world.addRestDays(c.first, c.last);
        Navigator page;
        theme = showPhoneNavigator(page, kLightAndDarkLooks[0], QSize(420, 1400));
        auto* screen = new CycleManagementScreen;
        page.push(Route::page(screen));
        settlePage();
        EXPECT_EQ(visibleTexts(screen, "activeRestDay"), QStringList{c.day});
        auto* pill = dynamic_cast<JourneyPill*>(screen->findChild<QWidget*>("protectedPill"));
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->text(), c.pill);
        EXPECT_EQ(visibleTexts(screen, "activeRestUntil"),
                  QStringList{QStringLiteral("Your streak is protected until ") + RestPeriods::dayText(utcMidnight(c.last))});
    }
}

TEST_F(RestPeriodPage, AdjustingTheActivePeriod)
{
    // A 14-day period covering today.
    world.addRestDays(QDate(2026, 3, 1), QDate(2026, 3, 14));
    CycleManagementScreen* screen = open();
    // The task runs up to the open dialog and waits there. It has to be kept and finished later,
    // after the dialog has been answered.
    auto first = screen->_adjustCurrentCycle();
    settlePage();
    auto* dialog = navigator.findChild<QWidget*>("adjustCycleDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(visibleTexts(dialog, "adjustOffset"), QStringList{"+0 days"});
    EXPECT_EQ(visibleTexts(dialog, "adjustDuration"), QStringList{"Duration: 14 days (max 15)"});
    // An offset of 0 changes nothing, so no message follows.
    navigator.pop(0); // Apply at 0
    todaytest::finish(std::move(first));
    EXPECT_EQ(snack(), "");

    struct Step {
        int steps;
        const char* duration;
        bool applies;
    };
    // Two steps make 14 + 2 = 16 days and Apply is inactive, so that round is dismissed with 0.
    // One step makes 15, which is exactly the limit and still allowed.
    for (const Step& step : {Step{2, "Duration: 16 days (max 15)", false}, Step{1, "Duration: 15 days (max 15)", true}}) {
        auto task = screen->_adjustCurrentCycle();
        settlePage();
        // Takes the last dialog found, as one from an earlier round might still be under the
        // navigator.
        dialog = navigator.findChildren<QWidget*>("adjustCycleDialog").last();
        for (int i = 0; i < step.steps; ++i) {
            tapTarget(dialog, "One day more")->tap();
            settlePage();
        }
        EXPECT_EQ(visibleTexts(dialog, "adjustDuration"), QStringList{step.duration});
        TapArea* apply = tapTarget(dialog, "Apply");
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->isActive(), step.applies);
        if (step.applies)
            apply->tap();
        else
            navigator.pop(0);
        todaytest::finish(std::move(task));
        settlePage();
    }
    EXPECT_EQ(snack(), "Cycle adjusted");
    // The end moved by one day from the 14th, so the two steps of the dismissed round left no
    // trace.
    EXPECT_EQ(world.stored()[0].endDate, utcMidnight(QDate(2026, 3, 15)));
}

TEST_F(RestPeriodPage, AnEndBeforeTheStartIsShownAsSuchAndCannotBeApplied)
{
    // A five-day period covering today.
    world.addRestDays(QDate(2026, 3, 8), QDate(2026, 3, 12));
    CycleManagementScreen* screen = open();
    auto task = screen->_adjustCurrentCycle();
    settlePage();
    auto* dialog = navigator.findChildren<QWidget*>("adjustCycleDialog").last();
    // Six days back from the 12th is the 6th, before the start on the 8th. The stepper does not
    // stop at the start; it is Apply that becomes inactive.
    for (int i = 0; i < 6; ++i) {
        tapTarget(dialog, "One day less")->tap();
        settlePage();
    }
    EXPECT_EQ(visibleTexts(dialog, "adjustOffset"), QStringList{"-6 days"});
    EXPECT_EQ(visibleTexts(dialog, "adjustDuration"), QStringList{"The end would come before the start"});
    TapArea* apply = tapTarget(dialog, "Apply");
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isActive());
    navigator.pop(0);
    todaytest::finish(std::move(task));
    settlePage();
    EXPECT_EQ(snack(), "");
    // Dismissing with 0 leaves the stored end where it was.
    EXPECT_EQ(world.stored()[0].endDate, utcMidnight(QDate(2026, 3, 12)));
}

TEST_F(RestPeriodPage, AdjustRefusalShowsItsSentence)
{
    world.addRestDays(QDate(2026, 3, 8), QDate(2026, 3, 12));
    CycleManagementScreen* screen = open();
    auto task = screen->_adjustCurrentCycle();
    settlePage();
    // Closing the route with -5 goes past the inactive Apply button. The end would be the 7th,
    // before the start on the 8th, so the refusal has to come from behind the dialog.
    navigator.pop(-5); // the end before the start
    todaytest::finish(std::move(task));
    settlePage();
    EXPECT_EQ(snack(), "Error adjusting cycle: Cycle end date cannot be before start date");
    EXPECT_EQ(world.stored()[0].endDate, utcMidnight(QDate(2026, 3, 12)));
}

TEST_F(RestPeriodPage, DeletingAsksFirst)
{
    world.addRestDays(QDate(2026, 1, 1), QDate(2026, 1, 3));
    world.addRestDays(QDate(2026, 2, 1), QDate(2026, 2, 3));
    TopicCounter home(RefreshTopics::home);
    CycleManagementScreen* screen = open();
    // The history lists the newest period first, although January was added first.
    EXPECT_EQ(visibleTexts(screen, "restHistoryDates"), (QStringList{"1/2/2026 – 3/2/2026", "1/1/2026 – 3/1/2026"}));

    // The index counts rows of the history as shown, so 0 is the February period.
    auto cancelled = screen->_deleteCycle(0);
    answerDelete(false);
    todaytest::finish(std::move(cancelled));
    // Answering no leaves both periods in place and does not refresh home.
    EXPECT_EQ(world.stored().size(), 2);
    EXPECT_EQ(home.count, 0);

    auto confirmed = screen->_deleteCycle(0);
    answerDelete(true);
    todaytest::finish(std::move(confirmed));
    settlePage();
    ASSERT_EQ(world.stored().size(), 1);
    // January remains, which confirms that the index was not applied to the order in which the
    // periods were added.
    EXPECT_EQ(world.stored()[0].startDate, utcMidnight(QDate(2026, 1, 1)));
    EXPECT_EQ(home.count, 1);
    EXPECT_EQ(snack(), "Cycle deleted");
    EXPECT_EQ(visibleTexts(screen, "restHistoryDates"), QStringList{"1/1/2026 – 3/1/2026"});
}

TEST_F(RestPeriodPage, CalendarPagesByArrowsKeysAndDragWithinTheSpan)
{
    CycleManagementScreen* screen = open();
    RestPeriodCalendar* calendar = screen->calendar();
    // Gives the calendar a fixed width and its full height, so the arrow and day rectangles and
    // the drag points fall inside it.
    calendar->resize(360, calendar->sizeHint().height());
    QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->nextArrowRect().center().toPoint());
    EXPECT_EQ(calendar->title(), "April 2026");
    QTest::keyClick(calendar, Qt::Key_PageUp);
    QTest::keyClick(calendar, Qt::Key_PageUp);
    // Two pages back from April gives February.
    EXPECT_EQ(calendar->title(), "February 2026");
    // Dragging the month away to the left brings the next one.
    const QPoint from(300, 200);
    QTest::mousePress(calendar, Qt::LeftButton, {}, from);
    // The release lies 120 pixels to the left of the press, at x 180.
    QTest::mouseRelease(calendar, Qt::LeftButton, {}, from - QPoint(120, 0));
    EXPECT_EQ(calendar->title(), "March 2026");
    // The Page keys keep turning the month when a click left the focus elsewhere in the page.
    auto* list = screen->findChild<QScrollArea*>();
    ASSERT_TRUE(list);
    QTest::keyClick(list, Qt::Key_PageDown);
    EXPECT_EQ(calendar->title(), "April 2026");
    QTest::keyClick(list->viewport(), Qt::Key_PageUp);
    EXPECT_EQ(calendar->title(), "March 2026");
    // The key must turn the month without also scrolling the list, so the scroll bar stays at the
    // top.
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    // A tap on a day picks it.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, calendar->dayRect(QDate(2026, 3, 20)).center().toPoint());
    EXPECT_EQ(screen->range().start, QDate(2026, 3, 20));
    // Paging stops at the month holding today + 365 days.
    for (int i = 0; i < 20; ++i)
        screen->stepMonth(1);
    // Twelve steps lead from March 2026 to March 2027, and the other eight change nothing.
    EXPECT_EQ(calendar->title(), "March 2027");
    // A day beyond the span ignores the tap.
    screen->tapDay(QDate(2027, 3, 11));
    // Today plus 365 days is 10 March 2027, so the 11th is the first day past the span, even
    // though its month can be shown.
    EXPECT_EQ(screen->range().start, QDate(2026, 3, 20));
}

TEST(RestPeriodPageSantiago, ARangeOverAMissingMidnightCountsEachDayOnce)
{
    // 7 September 2025 starts at 01:00 in Santiago: its midnight does not exist.
    JourneyWorld world(QDateTime(QDate(2025, 9, 8), QTime(12, 0), santiago), santiago);
    world.prefs->setString(QStringLiteral("user_gender"), QStringLiteral("female"));
    Navigator navigator;
    auto theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(420, 1400));
    auto* screen = new CycleManagementScreen;
    navigator.push(Route::page(screen));
    settlePage();
    screen->tapDay(QDate(2025, 9, 5));
    screen->tapDay(QDate(2025, 9, 9));
    settlePage();
    // The 5th to the 9th is 5 days. The 7th lasts only 23 hours there, so dividing elapsed hours
    // by 24 and cutting the fraction would come out a day short.
    EXPECT_EQ(visibleTexts(screen, "rangeDuration"), QStringList{"Duration: 5 days"});
    todaytest::finish(screen->_saveCyclePeriod());
    settlePage();
    const QList<QDateTime> days = todaytest::finish(sl.get<CycleTrackingRepository>()->getAllCycleDates());
    QStringList keys;
    for (const QDateTime& day : days)
        keys.append(day.date().toString(Qt::ISODate));
    // Newest first, with the 7th neither skipped nor doubled.
    EXPECT_EQ(keys, (QStringList{"2025-09-09", "2025-09-08", "2025-09-07", "2025-09-06", "2025-09-05"}));
    // The 7th must also be a valid date-time, although its local midnight is skipped.
    for (const QDateTime& day : days)
        EXPECT_TRUE(day.isValid());
    // Today is the 8th, so the count is 8 - 5 + 1 = 4, with the short day counted in full.
    EXPECT_EQ(visibleTexts(screen, "activeRestDay"), QStringList{"Day 4 of 5"});
}

} // namespace
