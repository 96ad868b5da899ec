/*
 * Checks how the explore page orders, groups and shows its feature cards, and what a drag or a
 * click on them does. The order rules run first as plain list functions, without a window:
 * orderedIds, reordered and sectionRuns. The fixture tests then open a real page in a PageWorld,
 * whose prefs and navigator record what the page stores and opens. They read the result back as
 * titles in screen position, so open() has to come before shownTitles(), and settlePage() follows
 * most changes before the page is measured.
 */
#include "screens/more_screen.h"

#include "lib/phone_pages/phone_pages_support.h"

#include <gtest/gtest.h>

using namespace phonepages;

namespace {

class ExploreTest : public testing::Test {
protected:
    MoreScreen* open()
    {
        // The lambda holds the fixture, not a copy of the flag, so streakOn is read each time the
        // page asks. A test can set it before open(), or flip it later and have the next load see
        // the new value.
        screen = world.show(new MoreScreen(MoreScreen::Services{[this]() -> QCoro::Task<bool> { co_return streakOn; }}, nullptr));
        return screen;
    }
    // Titles of the feature rows or cards, top to bottom.
    QStringList shownTitles() const
    {
        QList<QWidget*> rows;
        // A child search follows the object tree, which need not match the layout, so the hits are
        // filtered to visible feature widgets and sorted by position afterwards.
        for (QWidget* child : screen->findChildren<QWidget*>())
            if (child->objectName().startsWith("feature_") && child->isVisibleTo(screen))
                rows << child;
        // Positions are mapped to the page because rows may have different parents. Comparing y
        // first and x second reads a grid row from left to right, and a list from top to bottom.
        std::sort(rows.begin(), rows.end(), [this](QWidget* a, QWidget* b) {
            const QPoint pa = a->mapTo(screen, QPoint()), pb = b->mapTo(screen, QPoint());
            return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
        });
        QStringList titles;
        for (QWidget* row : rows)
            titles << row->accessibleName();
        return titles;
    }

    PageWorld world;
    bool streakOn = true;
    // Null until open() runs. Each call replaces it, so it points at the page opened last.
    MoreScreen* screen = nullptr;
};

} // namespace

TEST(ExploreOrder, StoredOrdersAreShownKnownIdsOnceThenTheRest)
{
    struct Case {
        const char* name;
        QStringList stored;
        bool streakOn;
        QStringList shown;
    };
    // This order of ids is not the order of titles on an untouched page, which groups the cards
    // into sections and starts with the streak.
    const QStringList all{"community", "whats_new", "streak", "achievements", "travel", "masjids"};
    // Stored ids come first, each once, then the missing ones in default order. With {"x",
    // "streak", "masjids"} and the streak off, "x" is unknown and "streak" is hidden, so masjids
    // leads and the other four follow.
    const Case cases[] = {
        {"nothing stored", {}, true, all},
        {"streak off", {}, false, {"community", "whats_new", "achievements", "travel", "masjids"}},
        {"two stored", {"masjids", "travel"}, true, {"masjids", "travel", "community", "whats_new", "streak", "achievements"}},
        {"repeated id", {"travel", "travel"}, true, {"travel", "community", "whats_new", "streak", "achievements", "masjids"}},
        {"unknown id", {"x"}, true, all},
        {"unknown and streak off", {"x", "streak", "masjids"}, false, {"masjids", "community", "whats_new", "achievements", "travel"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoreScreen::orderedIds(c.stored, c.streakOn), c.shown) << c.name;
}

TEST(ExploreOrder, AReorderKeepsTheHiddenIdsAfterTheShownOnes)
{
    const QStringList defaults = MoreScreen::defaultOrder();
    // Streak off: the last shown row dragged to the top.
    EXPECT_EQ(MoreScreen::reordered(defaults, false, 4, 0),
        (QStringList{"masjids", "community", "whats_new", "achievements", "travel", "streak"}));
    // Downwards the drop index counts the row itself.
    EXPECT_EQ(MoreScreen::reordered(defaults, true, 0, 2),
        (QStringList{"whats_new", "community", "streak", "achievements", "travel", "masjids"}));
    // The repeated travel collapses to one row and the unknown "x" is not shown, leaving six rows
    // with travel first. Dropping row 0 at 6 puts it behind masjids, and "x" is still kept at the
    // very end.
    EXPECT_EQ(MoreScreen::reordered({"x", "travel", "travel"}, true, 0, 6),
        (QStringList{"community", "whats_new", "streak", "achievements", "masjids", "travel", "x"}));
}

TEST_F(ExploreTest, StoredViewModeAndOrderAreReadBack)
{
    struct Case {
        const char* name;
        std::optional<QString> mode;
        std::optional<QStringList> order;
        MoreScreen::ViewMode expectedMode;
        QStringList expectedTitles;
    };
    const QStringList defaultTitles{"Streak Dashboard", "Achievements", "Travel Mode", "Nearby Masjids", "Community", "What's New"};
    // A missing mode, or one that is not exactly "grid", gives the list. An empty stored order
    // counts as no order, so the fixed sections stay. The cases leave mode or order unset to keep
    // "never stored" apart from "stored empty".
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, MoreScreen::ViewMode::list, defaultTitles},
        {"GRID is not grid", QString("GRID"), std::nullopt, MoreScreen::ViewMode::list, defaultTitles},
        {"grid", QString("grid"), std::nullopt, MoreScreen::ViewMode::grid, defaultTitles},
        {"empty order", std::nullopt, QStringList{}, MoreScreen::ViewMode::list, defaultTitles},
        // The user's own order is shown as it is, not folded back into the fixed sections.
        {"masjids first", std::nullopt, QStringList{"masjids", "travel"}, MoreScreen::ViewMode::list,
            {"Nearby Masjids", "Travel Mode", "Community", "What's New", "Streak Dashboard", "Achievements"}},
    };
    for (const Case& c : cases) {
        // All cases share one world, so a value left by the previous case would otherwise be read
        // by the next page.
        world.prefs.clear();
        if (c.mode)
            world.prefs.setString(MoreScreen::viewModeKey, *c.mode);
        if (c.order)
            world.prefs.setStringList(MoreScreen::orderKey, *c.order);
        open();
        EXPECT_EQ(screen->viewMode(), c.expectedMode) << c.name;
        EXPECT_EQ(shownTitles(), c.expectedTitles) << c.name;
    }
}

TEST_F(ExploreTest, StreakOffHidesTheDashboardEverywhere)
{
    streakOn = false;
    open();
    EXPECT_FALSE(shownTitles().contains("Streak Dashboard"));
    screen->setReordering(true);
    settlePage();
    EXPECT_FALSE(shownTitles().contains("Streak Dashboard"));
    screen->setReordering(false);
    screen->toggleViewMode();
    settlePage();
    // The toggle itself writes the new mode, so a later page would open as a grid.
    EXPECT_EQ(world.prefs.getString(MoreScreen::viewModeKey, {}), "grid");
    EXPECT_FALSE(shownTitles().contains("Streak Dashboard"));
    // Six features less the streak. The count also catches a grid that shows nothing, which the
    // check for the missing title alone would let through.
    EXPECT_EQ(shownTitles().size(), 5);
}

TEST_F(ExploreTest, DraggingTheLastHandleToTheTopStoresTheNewOrder)
{
    streakOn = false;
    open();
    screen->setReordering(true);
    settlePage();
    QList<QWidget*> handles = screen->findChildren<QWidget*>("dragHandle");
    // Sorted by height on the page, so that last() is the bottom row and first() the top one,
    // whatever order the search returned.
    std::sort(handles.begin(), handles.end(), [this](QWidget* a, QWidget* b) { return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y(); });
    ASSERT_EQ(handles.size(), 5);
    QWidget* last = handles.last();
    const QPointF start(16, 16);
    // The distance between the last and first handles plus 20, so the pointer ends above the spot
    // it would hold on the first row and the drop lands at index 0.
    const double rise = last->mapTo(screen, QPoint()).y() - handles.first()->mapTo(screen, QPoint()).y() + 20;
    // Global positions are fixed before the row starts to move with the pointer.
    const QPointF globalStart = last->mapToGlobal(start);
    const QPointF globalTop = globalStart - QPointF(0, rise);
    QMouseEvent press(QEvent::MouseButtonPress, start, globalStart, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(last, &press);
    // As in real Qt input, a move names no button of its own but reports the left one as held. The
    // release does the reverse.
    QMouseEvent move(QEvent::MouseMove, start - QPointF(0, rise), globalTop, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(last, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, start - QPointF(0, rise), globalTop, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(last, &release);
    settlePage();
    // The stored list also holds the hidden streak, at the end, so switching it on again has a
    // place for it. It equals reordered(defaults, false, 4, 0).
    EXPECT_EQ(world.prefs.getStringList(MoreScreen::orderKey, {}),
        (QStringList{"masjids", "community", "whats_new", "achievements", "travel", "streak"}));
    EXPECT_EQ(shownTitles(), (QStringList{"Nearby Masjids", "Community", "What's New", "Achievements", "Travel Mode"}));
    // A card in reorder mode opens nothing.
    click(screen->findChild<QWidget*>("feature_community"));
    EXPECT_TRUE(world.opened.isEmpty());
    // "Done": the list keeps the order just made, in the list and in the grid alike.
    screen->setReordering(false);
    settlePage();
    EXPECT_EQ(shownTitles(), (QStringList{"Nearby Masjids", "Community", "What's New", "Achievements", "Travel Mode"}));
    screen->toggleViewMode();
    settlePage();
    EXPECT_EQ(shownTitles(), (QStringList{"Nearby Masjids", "Community", "What's New", "Achievements", "Travel Mode"}));
}

TEST(ExploreOrder, SectionsFollowTheUsersOrderOnceThereIsOne)
{
    using Runs = QList<QPair<QString, QStringList>>;
    const QStringList defaults = MoreScreen::orderedIds(MoreScreen::defaultOrder(), true);
    // With false the ids are sorted into the fixed sections, so journey leads although community
    // is first in the list.
    EXPECT_EQ(MoreScreen::sectionRuns(defaults, false),
        (Runs{{"journey", {"streak", "achievements"}}, {"away", {"travel", "masjids"}}, {"community", {"community", "whats_new"}}}))
        << "the app's own order keeps the fixed sections";
    // With true the order is left alone and a section may occur more than once: masjids and travel
    // are both "away", but other cards stand between them, so each gets its own run.
    EXPECT_EQ(MoreScreen::sectionRuns({"masjids", "community", "whats_new", "achievements", "travel"}, true),
        (Runs{{"away", {"masjids"}}, {"community", {"community", "whats_new"}}, {"journey", {"achievements"}}, {"away", {"travel"}}}))
        << "a label before each run of one section";
    EXPECT_EQ(MoreScreen::sectionRuns({}, true), Runs{});
}

TEST_F(ExploreTest, CardsOpenTheirScreensAndTheDashboardReloadsTheStreakFlagWhenClosed)
{
    open();
    click(screen->findChild<QWidget*>("feature_community"));
    EXPECT_EQ(world.opened, QStringList{"CommunityScreen"});
    EXPECT_EQ(world.openedWith.last().toMap().value("initialTab"), QVariant(0));
    world.navigator->pop();
    settlePage();
    // Each target is popped before the next click, so topRoute() names the screen that this click
    // opened.
    for (const auto& [id, route] : {std::pair{"together_buddy", "BuddyScreen"}, std::pair{"together_family", "FamilyListScreen"},
             std::pair{"supportBanner", "DonateScreen"}, std::pair{"feature_whats_new", "WhatsNewScreen"}}) {
        click(screen->findChild<QWidget*>(id));
        EXPECT_EQ(world.topRoute(), route) << id;
        world.navigator->pop();
        settlePage();
    }

    click(screen->findChild<QWidget*>("feature_streak"));
    EXPECT_EQ(world.topRoute(), "StreakDashboardScreen");
    // Flipped while the dashboard is on top. The page can only learn of it by asking again once
    // the dashboard is popped.
    streakOn = false;
    world.navigator->pop();
    settlePage();
    EXPECT_FALSE(screen->streakTrackingEnabled());
    EXPECT_FALSE(shownTitles().contains("Streak Dashboard"));
}

TEST_F(ExploreTest, ADraggedRowRisesOnAShadowThatFollowsItAndGoesWhenItIsDropped)
{
    open();
    screen->setReordering(true);
    settlePage();
    // Motion is on from here so that the press starts a real lift animation. The switch is static
    // and outlives the page, so it is turned off again below.
    Motion::setEnabled(true);
    QWidget* row = screen->findChild<QWidget*>("feature_community");
    ASSERT_NE(row, nullptr);
    QWidget* handle = row->findChild<QWidget*>("dragHandle");
    QWidget* body = row->parentWidget();
    // A point in the gap under the row, where only a shadow can darken the page.
    const auto underRow = [&] { return body->grab().toImage().pixelColor(row->geometry().center().x(), row->geometry().bottom() + 5); };
    const QColor before = underRow();

    const QPointF start(16, 16);
    const QPointF globalStart = handle->mapToGlobal(start);
    QMouseEvent press(QEvent::MouseButtonPress, start, globalStart, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QVariantAnimation* lift = screen->dragLift();
    ASSERT_NE(lift, nullptr);
    // Paused so that the test sets the time itself and the elevations don't depend on how fast the
    // machine runs.
    lift->pause();
    QWidget* shadow = screen->dragShadow();
    ASSERT_NE(shadow, nullptr);
    // Just under the row, so the row covers it and the page shows around it.
    const QObjectList siblings = body->children();
    // Qt paints sibling widgets in child order, so the entry right before the row lies directly
    // beneath it.
    EXPECT_EQ(siblings.indexOf(shadow) + 1, siblings.indexOf(row));

    lift->setCurrentTime(0);
    EXPECT_EQ(screen->dragElevation(), 0);
    EXPECT_EQ(underRow(), before);
    // Half the time must give half the height within 0.5, which a linear or symmetric curve does.
    lift->setCurrentTime(MoreScreen::liftMs / 2);
    EXPECT_NEAR(screen->dragElevation(), MoreScreen::liftedElevation / 2, 0.5);
    lift->setCurrentTime(MoreScreen::liftMs);
    EXPECT_EQ(screen->dragElevation(), MoreScreen::liftedElevation);
    // A margin of more than 4 lightness steps, so that a rounding difference does not pass as a
    // shadow.
    EXPECT_LT(underRow().lightness(), before.lightness() - 4);

    const QPointF down = globalStart + QPointF(0, 30);
    QMouseEvent move(QEvent::MouseMove, start + QPointF(0, 30), down, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    EXPECT_EQ(shadow->geometry().center(), row->geometry().center());
    EXPECT_TRUE(shadow->geometry().contains(row->geometry()));

    QMouseEvent release(QEvent::MouseButtonRelease, start, globalStart, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
    // The page lets go of the shadow during the release itself. Whether the widget is really gone
    // is checked only after the page has settled.
    EXPECT_EQ(screen->dragShadow(), nullptr);
    EXPECT_EQ(screen->dragElevation(), 0);
    Motion::setEnabled(false);
    settlePage();
    EXPECT_EQ(screen->findChildren<QWidget*>("dragShadow").size(), 0);
}
