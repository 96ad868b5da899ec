/*
 * Drives the achievements page inside a phone-sized navigator and checks what it shows: counts,
 * order, tabs, cards, the detail sheet and the error state. The fixture gives the screen a loader
 * that reads the fixture's stored list and failing flag on each call, so a test changes those
 * members and then triggers a reload. Taps and route changes take effect only after the page has
 * settled, which the helpers do themselves. Haptics are recorded so that feedback can be counted.
 */
#include "engine/navigator.h"
#include "platform/haptics/haptics.h"
#include "ui/core/widgets/shimmer_placeholder.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/journey/views/achievements_screen.h"
#include "ui/features/journey/views/journey_widgets.h"

#include "lib/journey/journey_test_support.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace journeytest;

namespace {

const QDateTime kBadgesNow(QDate(2026, 3, 15), QTime(20, 0), london);

// The defaults describe a locked badge with a single step. Passing unlocked without a date gives
// the undated badge that the ordering test needs.
Achievement badge(const char* id, const char* category, bool unlocked, std::optional<QDateTime> date = {}, int target = 1, int current = 0)
{
    Achievement a;
    a.id = id;
    a.title = QStringLiteral("Title ") + id;
    a.description = QStringLiteral("About ") + id;
    a.category = category;
    a.isUnlocked = unlocked;
    a.unlockedDate = date;
    a.target = target;
    a.current = current;
    return a;
}

QDateTime on(int year, int month, int day) { return QDateTime(QDate(year, month, day), QTime(9, 0), london); }

class AchievementsPage : public testing::Test {
protected:
    AchievementsScreen* open(QList<Achievement> set)
    {
        stored = std::move(set);
        // The navigator is set up before the screen is pushed, and the returned theme is held in
        // the fixture so that it lives on after this method returns.
        theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(420, 1400));
        auto* screen = new AchievementsScreen([this]() -> QCoro::Task<QList<Achievement>> {
            // Counted before the possible throw, so failed loads are included in the total.
            ++loads;
            if (failing)
                throw std::runtime_error("achievements box unreadable");
            const QList<Achievement> set = stored; // a returned member would be moved from
            co_return set;
        }, haptics);
        navigator.push(Route::page(screen, {"AchievementsScreen", {}}));
        settlePage();
        return screen;
    }
    void select(AchievementsScreen* screen, const QString& id)
    {
        // The lookup goes by QWidget and then a dynamic_cast, since findChild can only tell types
        // apart by their meta-object. The id has to belong to a tab on the page.
        dynamic_cast<TapArea*>(screen->findChild<QWidget*>(QStringLiteral("achievementTab_") + id))->tap();
        settlePage();
    }
    QWidget* openDetail(AchievementsScreen* screen, const QString& id)
    {
        dynamic_cast<TapArea*>(screen->findChild<QWidget*>(QStringLiteral("achievementCard_") + id))->tap();
        settlePage();
        // The sheet is looked up under the navigator and not under the screen. The first match is
        // taken, so a caller pops one sheet before opening the next, and the result is null when
        // none opened.
        return navigator.findChildren<QWidget*>("achievementDetail").value(0);
    }
    static QString pillText(QWidget* root, const char* name)
    {
        auto* pill = dynamic_cast<JourneyPill*>(root->findChild<QWidget*>(name));
        // A missing pill reads as empty text, which lets a table row use "" for a pill that should
        // not be there.
        return pill ? pill->text() : QString();
    }

    // Declared first, so the world is ready before the navigator is built and is torn down after
    // it.
    JourneyWorld world{kBadgesNow};
    QList<Achievement> stored;
    bool failing = false;
    int loads = 0;
    std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
    Navigator navigator;
    std::unique_ptr<ThemeProvider> theme;
};

TEST_F(AchievementsPage, AnEmptySetReadsZeroOfZeroOnEveryTab)
{
    AchievementsScreen* screen = open({});
    EXPECT_EQ(visibleTexts(screen, "achievementsUnlocked"), QStringList{"0 of 0 unlocked"});
    // With no achievements the share would be 0 / 0, so the bar has to show a plain 0.
    EXPECT_DOUBLE_EQ(dynamic_cast<JourneyBar*>(screen->findChild<QWidget*>("achievementsBar"))->value(), 0.0);
    for (const AchievementTab& tab : AchievementsViewModel::tabs()) {
        select(screen, tab.id);
        EXPECT_EQ(visibleTexts(screen, "achievementsEmptyText"), QStringList{"No achievements in this category"}) << tab.id.toStdString();
    }
}

TEST_F(AchievementsPage, OrderFiltersAndCards)
{
    AchievementsScreen* screen = open({
        badge("old", "prayer", true, on(2024, 1, 2)),
        badge("locked_a", "prayer", false, {}, 7, 3),
        badge("undated", "prayer", true),
        badge("new", "streak", true, on(2026, 3, 1)),
        badge("ancient", "prayer", true, on(1999, 5, 5)),
        badge("locked_b", "general", false),
    });
    EXPECT_EQ(visibleTexts(screen, "achievementsUnlocked"), QStringList{"4 of 6 unlocked"});
    // Newest first; the undated one counts as 1 January 2000; locked ones keep their stored order.
    EXPECT_EQ(screen->shownIds(), (QStringList{"new", "old", "undated", "ancient", "locked_a", "locked_b"}));
    select(screen, "prayer");
    EXPECT_EQ(screen->shownIds(), (QStringList{"old", "undated", "ancient", "locked_a"}));
    select(screen, "quran");
    EXPECT_TRUE(screen->shownIds().isEmpty());
    select(screen, "all");
    EXPECT_TRUE(screen->shownIds().contains("locked_b")) << "a category without a tab shows under All only";
    // A locked badge with several steps shows its count, here 3 of 7. One with a single step has
    // no useful count and reads Locked.
    EXPECT_EQ(visibleTexts(screen->findChild<QWidget*>("achievementCard_locked_a"), "achievementProgress"), QStringList{"3/7"});
    EXPECT_EQ(visibleTexts(screen->findChild<QWidget*>("achievementCard_locked_b"), "achievementProgress"), QStringList{"Locked"});
    EXPECT_NE(screen->findChild<QWidget*>("achievementCard_new")->findChild<QWidget*>("achievementUnlocked"), nullptr);
}

TEST_F(AchievementsPage, DetailSheetStatus)
{
    AchievementsScreen* screen = open({
        badge("dated", "streak", true, on(2026, 3, 4)),
        badge("one_step", "general", false, {}, 1, 0),
        badge("counting", "quran", false, {}, 10, 12),
    });
    struct Case {
        const char* id;
        const char* status; // "" for the progress bar
        const char* progress;
        const char* chip;
    };
    // Progress beyond the target is shown as stored, 12 of 10, without a cap. The general category
    // has no tab, and its chip shows the raw category name, while streak and quran get a proper
    // label.
    const Case cases[] = {
        {"dated", "Unlocked Mar 4, 2026", "", "Streak"},
        {"one_step", "Not yet unlocked", "", "general"},
        {"counting", "", "12 / 10", "Quran"},
    };
    for (const Case& c : cases) {
        QWidget* sheet = openDetail(screen, c.id);
        ASSERT_NE(sheet, nullptr) << c.id;
        EXPECT_EQ(pillText(sheet, "detailStatus"), c.status) << c.id;
        EXPECT_EQ(visibleTexts(sheet, "detailProgress"), QString(c.progress).isEmpty() ? QStringList{} : QStringList{c.progress}) << c.id;
        EXPECT_EQ(pillText(sheet, "detailCategory"), c.chip) << c.id;
        navigator.pop();
        settlePage();
    }
    // Three sheets were opened and closed, and only one haptic was played for each round.
    EXPECT_EQ(haptics->kinds.size(), 3);
}

TEST_F(AchievementsPage, StoredTextsAreNeverMarkup)
{
    Achievement tagged = badge("tagged", "special", true, on(2026, 1, 1));
    tagged.title = "<b>Bold</b> & <i>x</i>";
    tagged.description = "<a href='x'>link</a>";
    AchievementsScreen* screen = open({tagged});
    // A QLabel left on automatic format would treat a title with tags as rich text, so the format
    // is checked as well as the text.
    for (QLabel* label : screen->findChildren<QLabel*>("achievementTitle"))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    QWidget* sheet = openDetail(screen, "tagged");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("detailTitle")->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->findChild<QLabel*>("detailTitle")->text(), "<b>Bold</b> & <i>x</i>");
    EXPECT_EQ(sheet->findChild<QLabel*>("detailDescription")->textFormat(), Qt::PlainText);
}

TEST_F(AchievementsPage, AFailedFirstLoadOffersTryAgainAndRefreshKeysReload)
{
    failing = true;
    AchievementsScreen* screen = open({badge("a", "prayer", true, on(2026, 1, 1))});
    // The error body appears here because no earlier set exists to fall back on.
    ASSERT_EQ(screen->currentBody(), screen->errorBody());
    EXPECT_EQ(visibleTexts(screen, "achievementsErrorText"), QStringList{"Could not load achievements."});
    failing = false;
    for (QWidget* widget : screen->errorBody()->findChildren<QWidget*>())
        if (widget->accessibleName() == "Try again")
            QTest::mouseClick(widget, Qt::LeftButton);
    settlePage();
    ASSERT_EQ(screen->currentBody(), screen->gridBody());
    EXPECT_EQ(screen->shownIds(), QStringList{"a"});
    // Changes only the loader's source; the page learns of the new badge when F5 loads again.
    stored.append(badge("b", "prayer", false));
    QTest::keyClick(screen, Qt::Key_F5);
    settlePage();
    EXPECT_EQ(screen->viewModel()->achievements().size(), 2);
    EXPECT_EQ(screen->shownIds(), (QStringList{"a", "b"}));
    EXPECT_EQ(haptics->kinds, QList<HapticKind>{HapticKind::lightImpact});
    failing = true;
    QTest::keyClick(screen, Qt::Key_R, Qt::ControlModifier);
    settlePage();
    EXPECT_EQ(screen->currentBody(), screen->gridBody()) << "a later failure keeps the set";
    // The failed first load, the retry, F5 and the failed Ctrl+R make four.
    EXPECT_EQ(loads, 4);
}

} // namespace
