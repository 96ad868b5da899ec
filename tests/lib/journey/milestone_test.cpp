/*
 * Tests when the milestone dialog appears over a home page, what it shows and what closing it
 * stores. Each test pushes a page holding the component with a chosen number of days since
 * install, moves the fake clock past the delay and looks at the navigator's routes. The outcome
 * depends on the days, on the last dismissed milestone in the preferences and on a flag shared by
 * the whole run, so the fixture resets that flag before and after each test.
 */
#include "app/phone_routes.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/view_models/milestones.h"
#include "ui/features/journey/views/milestone_celebration.h"
#include "ui/core/widgets/app_button.h"

#include "lib/journey/journey_test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace journeytest;

namespace {

const QDateTime kMilestoneNow(QDate(2026, 3, 10), QTime(12, 0), london);

MilestoneCelebration::DaysSinceInstall daysOf(int days)
{
    return [days]() -> QCoro::Task<int> { co_return days; };
}

class MilestonePage : public testing::Test {
protected:
    void SetUp() override
    {
        MilestoneCelebration::resetForTesting();
        theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(420, 900));
        PhoneRoutes::resetForTesting();
        // A bare widget takes the place of the donation page, and its name is recorded to show
        // that the route was asked for.
        PhoneRoutes::add("DonateScreen", [this](const QVariant&) {
            pushedNames.append("DonateScreen");
            return new QWidget;
        });
    }
    void TearDown() override
    {
        MilestoneCelebration::resetForTesting();
        PhoneRoutes::resetForTesting();
    }

    // A home page holding the component, as the home screen places it.
    QWidget* home(MilestoneCelebration::DaysSinceInstall days)
    {
        auto* page = new QWidget;
        // The page is the component's parent, so removing the page's route removes the component
        // too.
        new MilestoneCelebration(std::move(days), page);
        navigator.push(Route::page(page, {"Home", {}}));
        settlePage();
        return page;
    }
    MilestoneDialog* dialog() const
    {
        // Looks only at the top route: a dialog covered by another page counts as none here.
        // `dialogs` searches the whole stack instead.
        Route* top = navigator.currentRoute();
        return top ? qobject_cast<MilestoneDialog*>(top->widget()) : nullptr;
    }
    int dialogs() const
    {
        int count = 0;
        for (Route* route : navigator.routes())
            count += qobject_cast<MilestoneDialog*>(route->widget()) != nullptr;
        return count;
    }
    TapArea* remember() const
    {
        // Needs an open dialog. The tap area is found by its accessible name, so this text must
        // match the dialog's wording exactly.
        for (QWidget* widget : dialog()->findChildren<QWidget*>())
            if (auto* area = dynamic_cast<TapArea*>(widget); area && area->accessibleName() == "Remember us in your duas")
                return area;
        return nullptr;
    }
    std::optional<qint64> dismissed() { return world.prefs->getInt(Milestones::dismissedKey); }

    // Declared first, so it is destroyed after the navigator and the pages that use it.
    JourneyWorld world{kMilestoneNow};
    Navigator navigator;
    std::unique_ptr<ThemeProvider> theme;
    QStringList pushedNames;
};

TEST_F(MilestonePage, WhichMilestoneIsCelebrated)
{
    struct Case {
        int days;
        std::optional<int> stored;
        std::optional<int> milestone; // none: no dialog
        const char* title;
    };
    // A dialog needs a reached milestone above the stored one. 45 days reach 30: with 21 stored it
    // is shown, with 30 stored it is not. 400 days with 7 stored go straight to 365, and the
    // milestones between are skipped.
    const Case cases[] = {
        {0, {}, {}, ""},
        {2, {}, {}, ""},
        {3, {}, 3, "First Steps"},
        {45, 21, 30, "A Month, Mashallah"},
        {45, 30, {}, ""},
        {400, 7, 365, "A Year of Devotion"},
        {1200, {}, 1000, "A Thousand Days"},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the flag and the stored value of the last case are
        // cleared before the next home is pushed.
        MilestoneCelebration::resetForTesting();
        world.prefs->remove(Milestones::dismissedKey);
        if (c.stored)
            world.prefs->setInt(Milestones::dismissedKey, *c.stored);
        home(daysOf(c.days));
        // Stops one millisecond short and then adds it, which pins the delay exactly from both
        // sides.
        world.clock.advanceMs(Milestones::delayMs - 1);
        settlePage();
        EXPECT_EQ(dialog(), nullptr) << c.days << ": not before 1.4 s";
        world.clock.advanceMs(1);
        settlePage();
        if (!c.milestone) {
            EXPECT_EQ(dialog(), nullptr) << c.days;
            // A home with nothing to celebrate must leave the run's one showing unused.
            EXPECT_FALSE(MilestoneCelebration::shownThisRun()) << c.days;
            continue;
        }
        ASSERT_NE(dialog(), nullptr) << c.days;
        EXPECT_EQ(dialog()->milestone(), *c.milestone);
        EXPECT_EQ(dialog()->days(), c.days) << "the true count is shown";
        EXPECT_EQ(visibleTexts(dialog(), "milestoneTitle"), QStringList{c.title});
        EXPECT_EQ(navigator.currentRoute()->modalOptions().barrierLabel, "Milestone");
        EXPECT_EQ(navigator.currentRoute()->modalOptions().barrierColor, QColor(0, 0, 0, 153));
        // 86 % of the 420 wide window: 361.2, rounded to 361.
        EXPECT_EQ(dialog()->width(), qRound(420 * 0.86));
        remember()->tap();
        settlePage();
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(dismissed(), *c.milestone) << c.days;
        // Drops the pages piled up by the cases so far, down to the first route.
        navigator.popUntil([](const Route* route) { return route->isFirst(); });
        settlePage();
    }
}

TEST_F(MilestonePage, TheBarrierClosesWithoutStoringAndTheRunShowsNoMore)
{
    home(daysOf(7));
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    ASSERT_NE(dialog(), nullptr);
    navigator.pop(); // a tap on the barrier
    settlePage();
    EXPECT_EQ(dialog(), nullptr);
    // Closing this way stores nothing, so the milestone may return in a later run. In this run the
    // flag alone holds back the second home below.
    EXPECT_EQ(dismissed(), std::nullopt);
    home(daysOf(7));
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    EXPECT_EQ(dialog(), nullptr) << "once per run";
}

TEST_F(MilestonePage, AHomeLeftEarlyShowsNothingAndLeavesTheFlagClear)
{
    // QPointer turns null when the widget is deleted, which lets the test see that popping the
    // route destroyed the page.
    const QPointer<QWidget> first = home(daysOf(14));
    // Well inside the delay, so the component is still waiting when its page goes.
    world.clock.advanceMs(700);
    navigator.pop();
    settlePage();
    ASSERT_TRUE(first.isNull()) << "the page and its component are gone";
    // A timer that had outlived the page would fire within this time.
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    EXPECT_EQ(dialogs(), 0);
    EXPECT_FALSE(MilestoneCelebration::shownThisRun());
    home(daysOf(14));
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    EXPECT_EQ(dialogs(), 1);
}

TEST_F(MilestonePage, TwoHomesShowOneDialog)
{
    home(daysOf(21));
    world.clock.advanceMs(300);
    home(daysOf(21));
    // A full delay after the second home, so both components have come due by now: the first after
    // 1.1 s and the second at the end.
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    EXPECT_EQ(dialogs(), 1);
}

TEST_F(MilestonePage, AFailedReadShowsNothing)
{
    // The `co_return` is never reached, but it makes the lambda a coroutine. The exception then
    // travels in the returned task instead of leaving the call itself.
    home([]() -> QCoro::Task<int> { throw std::runtime_error("box unreadable"); co_return 0; });
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    EXPECT_EQ(dialogs(), 0);
    EXPECT_FALSE(MilestoneCelebration::shownThisRun());
}

TEST_F(MilestonePage, SupportStoresThenOpensTheDonationPage)
{
    home(daysOf(100));
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    ASSERT_NE(dialog(), nullptr);
    AppButton* support = dialog()->findChild<AppButton*>();
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->label(), "Support Development");
    // One press must do three things: store the milestone, close the dialog and open the donation
    // page.
    support->accessiblePress();
    settlePage();
    EXPECT_EQ(dismissed(), 100);
    EXPECT_EQ(dialogs(), 0);
    EXPECT_EQ(pushedNames, QStringList{"DonateScreen"});
    EXPECT_EQ(navigator.currentRoute()->name(), "DonateScreen");
}

TEST_F(MilestonePage, AFailedWriteKeepsTheDialogOpen)
{
    home(daysOf(30));
    world.clock.advanceMs(Milestones::delayMs);
    settlePage();
    ASSERT_NE(dialog(), nullptr);
    // A second, read-only view of the same file becomes the shared instance, so the dismissal
    // cannot be stored.
    Preferences readOnly(world.prefs->filePath(), true);
    Preferences::setInstanceForTesting(&readOnly);
    remember()->tap();
    settlePage();
    // Put back before the checks: `readOnly` is a local, and the shared pointer must not outlive
    // it.
    Preferences::setInstanceForTesting(&*world.prefs);
    // The dialog closes only after a successful write, so here it stays open and the stored value
    // stays empty.
    EXPECT_NE(dialog(), nullptr);
    EXPECT_EQ(dismissed(), std::nullopt);
}

} // namespace
