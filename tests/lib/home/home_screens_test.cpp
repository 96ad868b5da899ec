/*
 * Drives the phone home screen, and the main screen around it, on test doubles with a clock the
 * tests move by hand. A test builds a HomeWorld for a date and time, opens the home on a
 * Navigator, lets it settle, then reads its visible texts, widgets, animations and view model, and
 * often saves a screenshot. What the world should hold, such as history, failures or preferences,
 * is in most tests set before the home opens, because loading starts there. Toasts, the home
 * variant, the route table, the app mode and the motion switch are shared by the process, so they
 * are put back after use.
 */
#include "lib/home/home_test_support.h"

#include "app/phone_routes.h"
#include "data/services/navigation_service.h"
#include "data/services/refresh_service.h"
#include "engine/navigator.h"
#include "lib/phone_navigator.h"
#include "lib/text_size.h"
#include "providers/app_mode_provider.h"
#include "providers/theme_provider.h"
#include "screens/main_screen.h"
#include "support/screenshot.h"
#include "support/text_fit.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/theme/color_utils.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/home/home_variant.h"
#include "ui/features/desktop/widgets/sky_layer.h"
#include "ui/features/home/views/home_ayahs.h"
#include "ui/features/home/views/home_screen_v2.h"
#include "ui/features/home/views/immersive_intro_dialog.h"

#include <QFileInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QRawFont>
#include <QTextLayout>
#include <QVariantAnimation>

using namespace hometest;
using namespace std::chrono;

namespace {

// A Wednesday in London's winter time; the clocks change on 29 March, so the nine days loaded from
// here have no clock change among them.
const QDate homeWednesday(2026, 3, 4);
const QSize phoneSize(430, 932);

// Texts of labels first, then of buttons. Visibility is judged relative to `root`, so a widget
// scrolled out of view still counts, while one hidden along with a parent below `root` does not.
QStringList labelTexts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && !l->text().isEmpty())
            texts << l->text();
    for (const QPushButton* b : root->findChildren<QPushButton*>())
        if (b->isVisibleTo(root) && !b->text().isEmpty())
            texts << b->text();
    return texts;
}

// The first visible button with exactly this text, or null; tests rely on the null to show that a
// button is absent.
QPushButton* button(const QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>())
        if (b->text() == text && b->isVisibleTo(root))
            return b;
    return nullptr;
}

// Layout passes asked for, and the area of the sky repainted.
class HomeTickMeter final : public QObject {
public:
    int layouts = 0;
    QRegion skyRegion;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++layouts;
        // Paint regions are in the coordinates of the widget being painted. Taking them from
        // SkyLayer alone keeps the union in one coordinate system.
        if (event->type() == QEvent::Paint && qobject_cast<SkyLayer*>(watched))
            skyRegion += static_cast<QPaintEvent*>(event)->region();
        // Returning false lets the event go on to its receiver, so measuring does not change what
        // the application does.
        return false;
    }
};

class HomeScreens : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        // Without motion a page reaches its final look at once, so texts and screenshots do not
        // depend on timing. A test that needs animations turns them on for itself.
        Motion::setEnabled(false);
    }
    void TearDown() override
    {
        ToastService::_remove();
        HomeVariant::resetForTesting();
        PhoneRoutes::resetForTesting();
    }

    // The home on a navigator above a first page, its view model on the world's doubles.
    HomeScreenV2* open(HomeWorld& world, Navigator& navigator, const Look& look = kLightAndDarkLooks[0], bool seenIntro = true)
    {
        // Written before the screen is built. With true the intro dialog stays away from tests
        // that are not about it; with false it appears after its delay on the world's clock.
        world.prefs->setBool(QString::fromLatin1(ImmersiveIntroNotice::seenKey), seenIntro);
        ImmersiveIntroNotice::resetForTesting();
        // The fixture keeps the theme provider because the navigator and screen live in the test
        // body and are destroyed before the fixture is.
        _theme = showPhoneNavigator(navigator, look, phoneSize);
        auto* screen = new HomeScreenV2(world.collaborators());
        navigator.push(Route::page(screen, {"MainScreen", {}}));
        settle();
        settlePage();
        return screen;
    }

    void shoot(QWidget* widget, const QString& name)
    {
        settlePage();
        // An empty or missing file has size 0, so a screenshot that could not be saved fails the
        // test.
        EXPECT_GT(QFileInfo(saveScreenshot(widget, name)).size(), 0) << name.toStdString();
    }

    std::unique_ptr<ThemeProvider> _theme;
};

} // namespace

TEST_F(HomeScreens, ImmersiveMomentsOfTheDay)
{
    struct Case {
        const char* name;
        QTime now;
        const char* pill;
        const char* nextName;
        const char* arabic;
        const char* until;
        const char* countdown;
        bool markButtonAmber;  // only for the closing-soon case
    };
    // The countdowns follow from the world's fixed times: 4:00 plus 1:00 is Fajr at 5:00, 13:00
    // plus 2:45 is Asr at 15:45, and 17:41 plus 0:29 is Maghrib at 18:10. At 21:00 the next prayer
    // is already tomorrow's Fajr, eight hours on. In the Fajr window the count runs to sunrise at
    // 6:30, not to a prayer.
    const QList<Case> cases{
        {"pre_fajr", QTime(4, 0), "NEXT PRAYER", "Fajr", "الفجر", "until Fajr", "1:00:00", false},
        {"fajr_window", QTime(6, 0), "FAJR WINDOW", "Sunrise", "الشروق", "until sunrise", "0:30:00", false},
        {"dhuhr", QTime(13, 0), "NEXT PRAYER", "Asr", "العصر", "until Asr", "2:45:00", false},
        {"asr_closing_soon", QTime(17, 41), "NEXT PRAYER", "Maghrib", "المغرب", "until Maghrib", "0:29:00", true},
        {"maghrib", QTime(18, 30), "NEXT PRAYER", "Isha", "العشاء", "until Isha", "1:00:00", false},
        {"isha", QTime(21, 0), "NEXT PRAYER", "Fajr", "الفجر", "until Fajr", "8:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeWorld world(QDateTime(homeWednesday, c.now, london));
        Navigator navigator;
        HomeScreenV2* screen = open(world, navigator);
        const QStringList texts = labelTexts(screen);
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.pill))) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.nextName)));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.arabic)));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.until)));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.countdown)));
        // The Hijri text is taken from the view model, so this checks how the line is put
        // together, not the calendar conversion.
        EXPECT_TRUE(texts.contains(QStringLiteral("London  ·  ") + screen->viewModel()->days[0].hijri));
        if (c.markButtonAmber) {
            QPushButton* mark = button(screen, QStringLiteral("Mark Asr"));
            ASSERT_NE(mark, nullptr);
            // The amber is only visible to the test through the button's style sheet. The case is
            // 29 minutes before Maghrib, when Asr is about to close.
            EXPECT_TRUE(mark->styleSheet().contains(QStringLiteral("#fff57f17")));
        }
        shoot(&navigator, QStringLiteral("home_immersive_") + QString::fromLatin1(c.name));
    }
}

TEST_F(HomeScreens, TicksChangeOnlyTheLiveLabels)
{
    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    world.iqamahMinutes.insert(QStringLiteral("Dhuhr"), 40);
    Navigator navigator;
    HomeScreenV2* screen = open(world, navigator);
    // Taken after the page has settled; an equal count after the ticks shows that the content was
    // updated in place and not built again.
    const int builds = screen->contentBuilds();
    EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("Dhuhr iqamah in 10:00")));
    HomeTickMeter meter;
    // Installed on the application, the filter sees the events of widgets throughout the page. It
    // goes in after opening, so the first layout and paint are not counted, and comes out before
    // the labels are examined.
    qApp->installEventFilter(&meter);
    // Three seconds take the countdown from 2:45:00 to 2:44:57 and the iqamah from 10:00 to 9:57.
    world.clock.advanceSeconds(3);
    settle();
    qApp->removeEventFilter(&meter);
    const QStringList texts = labelTexts(screen);
    EXPECT_TRUE(texts.contains(QStringLiteral("2:44:57")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Dhuhr iqamah in 9:57")));
    EXPECT_EQ(screen->contentBuilds(), builds);

    // What the ticks dirtied: the changed labels, not the page's layout nor the whole sky.
    EXPECT_EQ(meter.layouts, 0);
    const auto* sky = screen->findChild<SkyLayer*>();
    ASSERT_NE(sky, nullptr);
    QRegion changed;
    for (const QString& name : {QStringLiteral("homeCountdown"), QStringLiteral("homeIqamah")}) {
        const auto* label = screen->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        // Both positions are mapped to the screen and subtracted, which gives the label's
        // rectangle in the sky's coordinates, the same ones the meter collected.
        changed += QRect(label->mapTo(screen, QPoint(0, 0)) - sky->mapTo(screen, QPoint(0, 0)), label->size());
        // Held at a fixed size, a label still shows its whole text.
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(label->text())) << name.toStdString();
    }
    // Needed for the next check to mean anything: an empty region would lie inside the labels
    // without a single repaint having been seen.
    EXPECT_FALSE(meter.skyRegion.isEmpty());
    EXPECT_TRUE((meter.skyRegion - changed).isEmpty()) << meter.skyRegion.boundingRect().width() << "x"
                                                       << meter.skyRegion.boundingRect().height();
}

TEST_F(HomeScreens, CountdownTexts)
{
    // Hours have no leading zero and run on past a day, so 26 hours stay "26:00:00"; minutes and
    // seconds take two digits. A moment already past shows zero, not a negative time.
    EXPECT_EQ(homeCountdownText(hours(2) + minutes(5) + seconds(9)), "2:05:09");
    EXPECT_EQ(homeCountdownText(hours(10) + seconds(5)), "10:00:05");
    EXPECT_EQ(homeCountdownText(seconds(45)), "0:00:45");
    EXPECT_EQ(homeCountdownText(hours(26)), "26:00:00");
    EXPECT_EQ(homeCountdownText(-seconds(5)), "0:00:00");
}

TEST_F(HomeScreens, LoadingErrorAndRestDay)
{
    {
        HomeWorld world(QDateTime(homeWednesday, QTime(10, 0), london));
        Completer<void> gate;
        // The fetch for this day waits on the gate, which holds the home in its loading state for
        // as long as the test needs.
        world.heldFetch = qMakePair(homeWednesday, gate);
        Navigator navigator;
        HomeScreenV2* screen = open(world, navigator);
        EXPECT_TRUE(screen->viewModel()->isLoading);
        EXPECT_EQ(button(screen, QStringLiteral("Retry")), nullptr);
        shoot(&navigator, QStringLiteral("home_loading"));
        // Released before the block ends, so the held fetch finishes while the world and the
        // screen still exist.
        gate.complete();
        settle();
    }
    {
        HomeWorld world(QDateTime(homeWednesday, QTime(10, 0), london));
        world.authFailure = true;
        Navigator navigator;
        HomeScreenV2* screen = open(world, navigator);
        EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("Could not load prayer times - check your connection.")));
        QPushButton* retry = button(screen, QStringLiteral("Retry"));
        ASSERT_NE(retry, nullptr);
        shoot(&navigator, QStringLiteral("home_error"));
        // The failure is lifted before the click, so the retry goes through and brings the nine
        // days, from today to eight days ahead.
        world.authFailure = false;
        retry->click();
        settle();
        settlePage();
        EXPECT_EQ(screen->viewModel()->days.size(), 9);
        EXPECT_EQ(button(screen, QStringLiteral("Retry")), nullptr);
    }
    {
        HomeWorld world(QDateTime(homeWednesday, QTime(6, 0), london));
        world.tracksCycles = true;
        world.restDays.insert(homeWednesday);
        world.restDays.insert(homeWednesday.addDays(-1));
        // Yesterday has a record with nothing marked in it. On an ordinary day that would leave
        // prayers to fix, which is what the missing hint further down is checked against.
        world.history.insert(homeWednesday.addDays(-1), {});
        Navigator navigator;
        HomeScreenV2* screen = open(world, navigator);
        const QStringList texts = labelTexts(screen);
        EXPECT_TRUE(texts.contains(QStringLiteral("REST & REMEMBRANCE")));
        // 6:00 is inside the Fajr window, as in the moments test, so this shows that rest takes
        // the place of the usual pill.
        EXPECT_FALSE(texts.contains(QStringLiteral("FAJR WINDOW")));
        EXPECT_TRUE(texts.contains(QStringLiteral("REMEMBRANCE FOR TODAY")));
        EXPECT_EQ(button(screen, QStringLiteral("Mark Fajr")), nullptr);
        EXPECT_EQ(screen->entryStateOf(0), "rest");
        settle();
        // Opening the home on a rest day has switched the mode of the whole app, which is why the
        // block ends by setting it back to standard.
        EXPECT_EQ(AppModeProvider::instance().mode(), AppMode::cycle);
        shoot(&navigator, QStringLiteral("home_rest_day"));
        // The snowflake on the streak chip stands out from the chip in either look.
        ASSERT_NE(screen->findChild<QLabel*>(QStringLiteral("streakChipGlyph")), nullptr);
        for (const Look& look : kLightAndDarkLooks) {
            ThemeProvider themed;
            themed.setColorTheme(AppThemes::getThemeById(QString::fromLatin1(look.theme)));
            themed.setThemeMode(look.mode);
            const AppThemeColors colors = themed.colors();
            // A contrast ratio of at least 3 to 1, worked out from the theme's colours alone; no
            // second home has to be opened for the other look.
            EXPECT_GE(ColorUtils::contrast(HomeScreenV2::restGlyphColor(colors), colors.backgroundCard), 3.0) << look.label;
        }
        // A past day inside the rest period: no history hint, the Arabic count instead.
        screen->setSelectedOffset(-1);
        settlePage();
        EXPECT_EQ(button(screen, QStringLiteral("Tap to fix history")), nullptr);
        EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("٥ صلوات")));
        // AppModeProvider is a single shared instance, so a mode left at cycle would carry over
        // into the tests that follow.
        finish(AppModeProvider::instance().setMode(AppMode::standard));
    }
}

TEST_F(HomeScreens, CalmDayCardsJourneyAndIntroInBothLooks)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        {
            HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
            // The stored choice must be in place before the home opens, because the first check is
            // made on the freshly opened screen.
            world.prefs->setString(QStringLiteral("home_presentation"), QStringLiteral("calm"));
            HomeVariant::resetForTesting();
            Navigator navigator;
            HomeScreenV2* screen = open(world, navigator, look);
            EXPECT_FALSE(screen->isImmersive());
            shoot(&navigator, QStringLiteral("home_calm_dhuhr") + suffix);
            // Switching elsewhere takes effect at once, without a reload.
            const int fetches = world.fetched.size();
            finish(HomeVariant::setPresentation(QStringLiteral("immersive")));
            EXPECT_TRUE(screen->isImmersive());
            // The same number of fetches before and after shows that the switch used the days
            // already loaded.
            EXPECT_EQ(world.fetched.size(), fetches);
        }
        {
            HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
            world.history.insert(homeWednesday.addDays(-2), marks({"Fajr", "Asr"}));
            world.history.insert(homeWednesday.addDays(-1), marks({"Dhuhr"}));
            Navigator navigator;
            HomeScreenV2* screen = open(world, navigator, look);
            screen->setSelectedOffset(-2);
            settlePage();
            EXPECT_NE(button(screen, QStringLiteral("Tap to fix history")), nullptr);
            // Entries count the prayers from Fajr at 0. Two days ago has Fajr and Asr marked, so
            // entry 0 is done and entry 1, Dhuhr, is missed.
            EXPECT_EQ(screen->entryStateOf(0), "done");
            EXPECT_EQ(screen->entryStateOf(1), "missed");
            auto* card = screen->findChild<QWidget*>(QStringLiteral("homeDayCard"));
            ASSERT_NE(card, nullptr);
            shoot(card, QStringLiteral("home_day_card_past_history") + suffix);
            screen->setSelectedOffset(1);
            settlePage();
            // Looked up again after the day changes, because the pointer from before may belong to
            // the card that was replaced.
            card = screen->findChild<QWidget*>(QStringLiteral("homeDayCard"));
            EXPECT_TRUE(labelTexts(card).contains(QStringLiteral("Tomorrow")));
            EXPECT_EQ(screen->entryStateOf(0), "upcoming");
            shoot(card, QStringLiteral("home_day_card_tomorrow") + suffix);
        }
        {
            HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
            // City and country are read from the preferences, so they are written before the home
            // opens and turn this London world into a Colombo one.
            world.prefs->setString(QStringLiteral("user_city"), QStringLiteral("Colombo"));
            world.prefs->setString(QStringLiteral("user_country"), QStringLiteral("Sri Lanka"));
            for (int i = 1; i < 60; ++i)
                world.history.insert(homeWednesday.addDays(-i), i % 3 == 0 ? marks({"Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"}) : marks({"Dhuhr", "Maghrib"}));
            // One rest day lies inside the 59 days of history. Dhuhr and Maghrib are marked on
            // each of those days and the other three prayers on every third, so the two tie for
            // consistency and the insight names Dhuhr.
            world.restDays.insert(homeWednesday.addDays(-10));
            world.tracksCycles = true;
            Navigator navigator;
            HomeScreenV2* screen = open(world, navigator, look);
            auto* journey = screen->findChild<QWidget*>(QStringLiteral("homeJourneyCard"));
            auto* insights = screen->findChild<QWidget*>(QStringLiteral("homeInsightsCard"));
            auto* apartment = screen->findChild<QWidget*>(QStringLiteral("homeApartmentCard"));
            ASSERT_TRUE(journey && insights && apartment);
            EXPECT_TRUE(labelTexts(insights).contains(QStringLiteral("Dhuhr is your most consistent prayer")));
            EXPECT_TRUE(labelTexts(apartment).contains(QStringLiteral("6–35 stories  ·  24–140m")));
            // Without the backend the Colombo days are calculated here, and the home says so.
            auto* note = screen->findChild<QLabel*>(QStringLiteral("homeTimetableNote"));
            ASSERT_NE(note, nullptr);
            // The lookup by name also finds a hidden label, so being visible is checked
            // separately.
            EXPECT_TRUE(note->isVisibleTo(screen));
            EXPECT_EQ(note->text(), QStringLiteral("The official Sri Lanka timetable is not set up on this computer. "
                                                   "Prayer times are calculated here with Islamic Society of North America (ISNA)."));
            shoot(note->parentWidget(), QStringLiteral("home_sri_lanka_calculated_here") + suffix);
            QWidget both;
            shoot(journey, QStringLiteral("home_journey_insights") + suffix);
            shoot(insights, QStringLiteral("home_journey_insights_card") + suffix);
            shoot(apartment, QStringLiteral("home_apartment_card") + suffix);
        }
        {
            HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
            Navigator navigator;
            open(world, navigator, look, false);
            // The dialog's delay runs on the world's clock, so moving that clock by exactly the
            // delay brings it up without any real waiting.
            world.clock.advanceMs(ImmersiveIntroNotice::delayMs);
            settle();
            settlePage();
            auto* dialog = navigator.findChild<ImmersiveIntroDialog*>();
            ASSERT_NE(dialog, nullptr);
            shoot(&navigator, QStringLiteral("immersive_intro_dialog") + suffix);
            QPushButton* gotIt = button(dialog, QStringLiteral("Got it"));
            ASSERT_NE(gotIt, nullptr);
            gotIt->click();
            settle();
            // The button stores the flag that keeps the dialog from coming back. The false default
            // makes a key that was never written fail here.
            EXPECT_TRUE(world.prefs->getBool(QString::fromLatin1(ImmersiveIntroNotice::seenKey), false));
        }
    }
}

// Motion on for one test; the suite keeps it off.
struct MotionOn {
    MotionOn() { Motion::setEnabled(true); }
    // In the destructor, so motion goes off again even when a failed ASSERT leaves the test early.
    ~MotionOn() { Motion::setEnabled(false); }
};

TEST_F(HomeScreens, AnotherDaySlidesTheCardInAndANewWindowFadesTheVerse)
{
    MotionOn motion;
    // Five seconds before Asr at 15:45, so that the ticks later in the test can cross into the new
    // window.
    HomeWorld world(QDateTime(homeWednesday, QTime(15, 44, 55), london));
    Navigator navigator;
    HomeScreenV2* screen = open(world, navigator);
    ASSERT_NE(screen->dayCardSwitcher(), nullptr);
    EXPECT_EQ(screen->dayCardSwitcher()->animation(), nullptr) << "the first card shows without a switch";
    EXPECT_EQ(screen->ayahSwitcher()->animation(), nullptr);

    screen->setSelectedOffset(1);
    AnimatedSwitcher* card = screen->dayCardSwitcher();
    // The test moves this animation by setting its time directly, so the values checked do not
    // depend on how fast the machine runs.
    QVariantAnimation* slide = card->animation();
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration(), HomeScreenV2::dayCardSwitchMs);
    EXPECT_EQ(screen->ayahSwitcher()->animation(), nullptr) << "the verse is keyed by window, not by day";
    // The card starts 6 percent of its own width to the side: a card 400 wide would start 24
    // pixels away and end at 0.
    const int shift = qRound(card->width() * 0.06);
    struct Step {
        int ms;
        double opacity;
        int offset;
    };
    // The emphasized curve: slow start, most of the way by a quarter of the time.
    for (const Step& step : {Step{0, 0.0, shift}, Step{350, 1.0, 0}}) {
        slide->setCurrentTime(step.ms);
        EXPECT_DOUBLE_EQ(card->childOpacity(), step.opacity) << step.ms;
        EXPECT_EQ(card->childOffset(), step.offset) << step.ms;
    }
    EXPECT_EQ(card->child()->graphicsEffect(), nullptr) << "a settled card carries no effect";
    EXPECT_EQ(card->child()->x(), 0);
    screen->setSelectedOffset(0);
    // Going back a day runs a new animation, so the switcher and its animation are fetched afresh.
    // The offset is positive again: the card comes in from the same side in both directions.
    card = screen->dayCardSwitcher();
    ASSERT_NE(card->animation(), nullptr);
    card->animation()->setCurrentTime(HomeScreenV2::dayCardSwitchMs / 4);
    EXPECT_GT(card->childOpacity(), 0.7);
    EXPECT_GT(card->childOffset(), 0);
    EXPECT_LT(card->childOffset(), shift);
    // Run to its end before the clock moves, because the check after Asr begins expects no card
    // animation to be left.
    card->animation()->setCurrentTime(HomeScreenV2::dayCardSwitchMs);

    // Asr begins: the verse of the new window fades in where the old one fades out, without sliding.
    for (int i = 0; i < 10; ++i)
        world.clock.advanceMs(1000);
    settle();
    settlePage();
    // Ten ticks of one second from 15:44:55 end at 15:45:05, just past the start of Asr.
    ASSERT_EQ(screen->viewModel()->skyState, HomeSkyState::asr);
    AnimatedSwitcher* verse = screen->ayahSwitcher();
    ASSERT_NE(verse->animation(), nullptr);
    EXPECT_EQ(verse->animation()->duration(), HomeScreenV2::ayahFadeMs);
    EXPECT_EQ(screen->dayCardSwitcher()->animation(), nullptr) << "the same day's card does not switch";
    // The upper and lower bounds at half time show that the fade is under way and neither finished
    // nor skipped.
    verse->animation()->setCurrentTime(HomeScreenV2::ayahFadeMs / 2);
    EXPECT_GT(verse->childOpacity(), 0.5);
    EXPECT_LT(verse->childOpacity(), 1.0);
    EXPECT_EQ(verse->childOffset(), 0);
    verse->animation()->setCurrentTime(HomeScreenV2::ayahFadeMs);
    EXPECT_DOUBLE_EQ(verse->childOpacity(), 1.0);
}

// A launch route opens its page over the home at once: the note is the home's, so it waits
// until the home itself is in front.
TEST_F(HomeScreens, TheIntroWaitsWhileAnotherPageIsInFront)
{
    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    Navigator navigator;
    open(world, navigator, kLightAndDarkLooks[0], false);
    auto* other = new QWidget;
    navigator.push(Route::page(other, { "TasbihScreen", {} }));
    settle();
    settlePage();
    // Three times the delay, so a dialog that was only waiting for its time would have appeared by
    // now.
    world.clock.advanceMs(ImmersiveIntroNotice::delayMs * 3);
    settle();
    EXPECT_EQ(navigator.findChild<ImmersiveIntroDialog*>(), nullptr) << "nothing over the launched page";
    // The launched page is still the current route, so the note did not slip in as a route of its
    // own either.
    EXPECT_EQ(navigator.currentRoute()->widget(), other);

    navigator.pop();
    settle();
    settlePage();
    // Once the home is in front again, one further delay is enough.
    world.clock.advanceMs(ImmersiveIntroNotice::delayMs);
    settle();
    settlePage();
    EXPECT_NE(navigator.findChild<ImmersiveIntroDialog*>(), nullptr) << "the home in front shows it";
}

TEST_F(HomeScreens, TheIntroDialogGrowsInWithASlightOvershoot)
{
    MotionOn motion;
    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    Navigator navigator;
    open(world, navigator, kLightAndDarkLooks[0], false);
    world.clock.advanceMs(ImmersiveIntroNotice::delayMs);
    settle();
    auto* dialog = navigator.findChild<ImmersiveIntroDialog*>();
    ASSERT_NE(dialog, nullptr);
    QVariantAnimation* entrance = dialog->entrance();
    ASSERT_NE(entrance, nullptr);
    EXPECT_EQ(entrance->duration(), ImmersiveIntroDialog::entranceMs);
    // At time 0 the dialog is at four fifths of its size and fully transparent.
    entrance->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(dialog->scale(), 0.8);
    EXPECT_DOUBLE_EQ(dialog->opacity(), 0.0);
    // The overshoot peaks somewhere inside the run, so the scale is sampled every 20 ms and the
    // largest value kept. It must pass 1 but stay under 1.05, and the opacity may not pass 1 with
    // it.
    double largest = 0;
    for (int ms = 20; ms < ImmersiveIntroDialog::entranceMs; ms += 20) {
        entrance->setCurrentTime(ms);
        largest = std::max(largest, dialog->scale());
        EXPECT_LE(dialog->opacity(), 1.0);
    }
    EXPECT_GT(largest, 1.0) << "it grows a little past its size";
    EXPECT_LT(largest, 1.05);
    entrance->setCurrentTime(ImmersiveIntroDialog::entranceMs);
    EXPECT_DOUBLE_EQ(dialog->scale(), 1.0);
    EXPECT_DOUBLE_EQ(dialog->opacity(), 1.0);
    EXPECT_EQ(dialog->graphicsEffect(), nullptr) << "nothing is drawn through an effect once it stands";
}

TEST_F(HomeScreens, TrendGlyphsAreTheIconFacesTrendingIcons)
{
    QFont face(AppFonts::materialIconsRound);
    face.setPixelSize(24);
    // Qt quietly substitutes another font when a family is missing. QFontInfo names the one really
    // used, so a failed registration stops the test here and does not compare glyphs of the wrong
    // face.
    ASSERT_EQ(QFontInfo(face).family(), AppFonts::materialIconsRound);
    const QRawFont raw = QRawFont::fromFont(face);
    const struct {
        int trend;
        const char* name;
    } cases[] = {{1, "trending_up"}, {-1, "trending_down"}, {0, "trending_flat"}};
    for (const auto& c : cases) {
        // The face also draws an icon from its name: both must give the same glyph.
        QTextLayout byName(QString::fromLatin1(c.name), face);
        // A text layout has no glyph runs until at least one line has been laid out.
        byName.beginLayout();
        byName.createLine();
        byName.endLayout();
        const QList<QGlyphRun> runs = byName.glyphRuns();
        ASSERT_EQ(runs.size(), 1) << c.name;
        // The name must collapse into a single glyph. Without the face's ligature, "trending_up"
        // would give eleven, one for each character, and the comparison below would look at the
        // letter t.
        ASSERT_EQ(runs[0].glyphIndexes().size(), 1) << c.name;
        // A character the face lacks gives glyph 0 or an empty list, and value(0) turns the empty
        // list into 0 as well, so a missing icon fails the comparison and does not crash.
        EXPECT_EQ(raw.glyphIndexesForString(QString(homeTrendGlyph(c.trend))).value(0), runs[0].glyphIndexes()[0]) << c.name;
    }
}

TEST_F(HomeScreens, MarkingFromTheCardShowsTheResultAsAToast)
{
    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    Navigator navigator;
    HomeScreenV2* screen = open(world, navigator);
    QPushButton* mark = button(screen, QStringLiteral("Mark Dhuhr"));
    ASSERT_NE(mark, nullptr);
    mark->click();
    settle();
    settlePage();
    // Asserted, not merely expected, because the next line reads the toast through this pointer.
    ASSERT_NE(ToastService::currentToast(), nullptr);
    EXPECT_EQ(ToastService::currentToast()->message(), "Dhuhr marked as completed!");
    // Entry 1 is Dhuhr: the entries number the five prayers from Fajr, without sunrise.
    EXPECT_EQ(screen->entryStateOf(1), "done");
    EXPECT_EQ(button(screen, QStringLiteral("Mark Dhuhr")), nullptr);
    EXPECT_EQ(world.calls.first().prayer, "Dhuhr");
}

// At the largest text size, with the "Mark" pill beside it, the day card's Hijri date
// wraps instead of losing its last digits.
TEST_F(HomeScreens, TheDayCardShowsEveryWordAtTheLargestTextSize)
{
    // In force before the home is built, so the card is laid out at this size from the start.
    const TextScaleForTest largest(ThemeProvider::maxFontScale / ThemeProvider::minFontScale);
    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    Navigator navigator;
    HomeScreenV2* screen = open(world, navigator);
    // The pill takes width away from the date, so without it the card would not be in its tightest
    // state.
    ASSERT_NE(button(screen, QStringLiteral("Mark Dhuhr")), nullptr);
    auto* card = screen->findChild<QWidget*>(QStringLiteral("homeDayCard"));
    ASSERT_NE(card, nullptr);
    // On failure the clipped labels are printed one to a line.
    const QStringList cut = clippedLabels(card);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    shoot(&navigator, QStringLiteral("largest_text_home_day_card"));
}

TEST_F(HomeScreens, TheSelectedDayStaysInsideWhatAReloadBrings)
{
    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    Navigator navigator;
    HomeScreenV2* screen = open(world, navigator);
    // A valid choice while nine days are loaded; it becomes invalid when the reload brings fewer.
    screen->setSelectedOffset(5);
    EXPECT_EQ(screen->selectedOffset(), 5);
    for (int i = 1; i < 9; ++i)
        world.failingDays.insert(homeWednesday.addDays(i), QStringLiteral("offline"));
    screen->pullToRefresh();
    settle();
    settlePage();
    // The eight days after today fail, so only today is left. Offset 5 no longer has a day behind
    // it and the selection falls back to 0.
    EXPECT_EQ(screen->viewModel()->days.size(), 1);
    EXPECT_EQ(screen->selectedOffset(), 0);
    EXPECT_TRUE(labelTexts(screen).contains(QStringLiteral("Today")));
    // The strip's edges stop the arrows.
    screen->swipe(1);
    EXPECT_EQ(screen->selectedOffset(), 0);
}

// After a click inside the home (the focus then sits on its scroll area or a
// card), the arrows and Page keys still move between days, and never scroll.
TEST_F(HomeScreens, KeysMoveBetweenDaysAfterAClickInside)
{
    HomeWorld world(QDateTime(wednesday, QTime(13, 0), london));
    Navigator navigator;
    HomeScreenV2* screen = open(world, navigator);
    // The cases go as far as offset 2, which needs at least three days.
    ASSERT_GT(screen->viewModel()->days.size(), 2);
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("homeScroll"));
    ASSERT_TRUE(scroll);
    scroll->setFocus();
    struct Case {
        QWidget* focused;
        Qt::Key key;
        int offset;
    };
    // The cases run on one screen and build on each other: the offset goes 1, 2, 1, 2, 1, 0. Page
    // Down and Page Up move a single day, just as the arrows do, whether the key lands on the
    // scroll area, its viewport or the screen.
    const Case cases[] = {
        {scroll, Qt::Key_Right, 1},
        {scroll->viewport(), Qt::Key_Right, 2},
        {scroll, Qt::Key_Left, 1},
        {scroll, Qt::Key_PageDown, 2},
        {scroll->viewport(), Qt::Key_PageUp, 1},
        {screen, Qt::Key_Left, 0},
    };
    for (const Case& c : cases) {
        QTest::keyClick(c.focused, c.key);
        settlePage();
        EXPECT_EQ(screen->selectedOffset(), c.offset) << "key " << c.key;
        // A scroll area normally uses Page Down and Page Up itself; a value still at 0 shows that
        // the home took the key first.
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 0) << "key " << c.key;
    }
}

// However far the home is scrolled, the floating streak and settings buttons never
// cover the sheet's words or buttons ("Prayer times", the calendar): the rising sheet pushes them up.
TEST_F(HomeScreens, TheFloatingButtonsNeverCoverTheSheet)
{
    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    Navigator navigator;
    HomeScreenV2* screen = open(world, navigator);
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("homeScroll"));
    ASSERT_TRUE(scroll);
    QWidget* controls = nullptr;
    QWidget* sheet = nullptr;
    for (QWidget* widget : screen->findChildren<QWidget*>()) {
        if (widget->accessibleName() == QStringLiteral("Streak"))
            controls = widget->parentWidget();
        // The sheet has no name to search by. The climb starts at its "Prayer times" label and
        // stops at the ancestor that sits directly in the scrolled content; it ends in null if the
        // label is somewhere else.
        auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->text() == QStringLiteral("Prayer times"))
            for (sheet = label; sheet && sheet->parentWidget() != scroll->widget();)
                sheet = sheet->parentWidget();
    }
    ASSERT_TRUE(controls && sheet);
    // With less room to scroll, the sheet would hardly rise towards the buttons and the loop would
    // prove little.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 200);
    // The viewport, the buttons and the sheet's widgets are all mapped into the screen's
    // coordinates, so their rectangles can be compared directly.
    const QRect viewport(scroll->viewport()->mapTo(screen, QPoint(0, 0)), scroll->viewport()->size());
    for (int value = 0; value <= scroll->verticalScrollBar()->maximum(); value += 15) {
        scroll->verticalScrollBar()->setValue(value);
        settlePage();
        // Cut to the screen: once the buttons have been pushed out of it, the rectangle is empty
        // and they can cover nothing at this position.
        const QRect covered = QRect(controls->mapTo(screen, QPoint(0, 0)), controls->size()) & screen->rect();
        if (covered.isEmpty())
            continue;
        for (QWidget* widget : sheet->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(widget);
            // Only labels with text and buttons count. The sheet's plain containers may lie under
            // the floating buttons without hiding anything.
            const bool shows = (label && !label->text().isEmpty()) || qobject_cast<QAbstractButton*>(widget);
            if (!shows || !widget->isVisibleTo(screen))
                continue;
            // Only the part inside the viewport can be covered. A widget scrolled out of it gives
            // an empty rectangle, which intersects nothing.
            const QRect box = QRect(widget->mapTo(screen, QPoint(0, 0)), widget->size()) & viewport;
            EXPECT_FALSE(box.intersects(covered))
                << "scrolled " << value << ": " << (label ? label->text() : widget->accessibleName()).toStdString();
        }
    }
}

TEST_F(HomeScreens, AyahOfTheDayFollowsTheLocalDate)
{
    EXPECT_EQ(todaysWindowAyah(HomeSkyState::fajr, QDate(2026, 1, 1)).reference, "Al-Isra · 17:78");
    EXPECT_EQ(todaysWindowAyah(HomeSkyState::fajr, QDate(2026, 1, 2)).reference, "Al-Fajr · 89:1-2");
    // 1 January is day 0 and 5 January day 4, and both give the same verse, so the list has come
    // round within four days.
    EXPECT_EQ(todaysWindowAyah(HomeSkyState::fajr, QDate(2026, 1, 5)).reference, "Al-Isra · 17:78");
    EXPECT_EQ(todaysRestAyah(QDate(2026, 1, 7)).reference, "Al-Baqarah · 2:152");
    // Across a clock change the day number counts dates: 00:30 after the
    // spring change in Santiago and London still gives that date's verse.
    struct Case {
        const char* zone;
        QDate date;
    };
    for (const Case& c : {Case{"Europe/London", QDate(2025, 3, 31)}, Case{"Europe/London", QDate(2025, 10, 27)},
                          Case{"America/Santiago", QDate(2025, 4, 6)}, Case{"America/Santiago", QDate(2025, 9, 8)}}) {
        HomeWorld world(QDateTime(c.date, QTime(0, 30), QTimeZone(c.zone)));
        Navigator navigator;
        HomeScreenV2* screen = open(world, navigator);
        // At half past midnight the Isha window of the evening before is still open, yet the verse
        // goes by the new date.
        EXPECT_EQ(screen->viewModel()->skyState, HomeSkyState::isha);
        auto* reference = screen->findChild<QLabel*>(QStringLiteral("homeAyahReference"));
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->text(), todaysWindowAyah(HomeSkyState::isha, c.date).reference) << c.zone;
        // Counting elapsed time would go wrong here. On 31 March 2025 at 00:30 in London, 89
        // calendar days have passed since 1 January but, with the hour lost in spring, only 88
        // days and 23.5 hours, which rounds down to 88.
        EXPECT_EQ(ayahDayNumber(c.date), c.date.dayOfYear() - 1);
    }
}

TEST_F(HomeScreens, MainScreenRoutesAndResume)
{
    struct RouteCase {
        const char* route;
        std::optional<QString> page;
    };
    // A widget route needs a known widget id: an empty or unknown one opens no page, and the part
    // after the id is dropped from the page name. Two different routes may share a page, as
    // "streak" and "travel_mode" do.
    const QList<RouteCase> routes{
        {"widget_config:", std::nullopt},
        {"widget_config:nope:b", std::nullopt},
        {"widget_config:prayer_small_c:b", QStringLiteral("widget_config:prayer_small_c")},
        {"streak", QStringLiteral("MoreScreen")},
        {"travel_mode", QStringLiteral("MoreScreen")},
        {"tasbih", QStringLiteral("tasbih")},
        {"quran", std::nullopt},
    };
    for (const RouteCase& r : routes)
        EXPECT_EQ(MainScreen::pageFor(QString::fromLatin1(r.route)), r.page) << r.route;

    HomeWorld world(QDateTime(homeWednesday, QTime(13, 0), london));
    // Set by hand because this test builds a MainScreen and does not go through open(), which
    // otherwise does it.
    world.prefs->setBool(QString::fromLatin1(ImmersiveIntroNotice::seenKey), true);
    // The callbacks below hold references to these counters, so they are declared before the
    // navigator and outlive the screen that calls back.
    int syncs = 0;
    int publications = 0;
    int pushStarts = 0;
    MainScreen::Collaborators c;
    c.checkPendingSync = [&] { ++syncs; };
    c.syncPrayerSchedule = [&] { ++publications; };
    c.startPush = [&] { ++pushStarts; };
    c.home = world.collaborators();
    // The table must be filled before the "streak" navigation at the end can find its page;
    // TearDown empties it again.
    PhoneRoutes::registerAll();
    Navigator navigator;
    _theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], phoneSize);
    auto* main = new MainScreen(c);
    navigator.push(Route::page(main, {"MainScreen", {}}));
    settle();
    EXPECT_EQ(pushStarts, 1);
    int refreshes = 0;
    QObject::connect(RefreshService::instance().getRefreshStream(QStringLiteral("home")), &RefreshStream::refreshRequested,
                     [&] { ++refreshes; });
    // A resume on the same day only checks for pending syncs; the home is not refreshed and the
    // schedule is not published.
    main->didResume();
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(publications, 0);
    // The date has changed since the last resume, so this time the home is refreshed and the
    // schedule published, once each, on top of the usual sync check.
    world.clock.setNow(QDateTime(homeWednesday.addDays(1), QTime(9, 0), london));
    main->didResume();
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(publications, 1);

    // "streak" opens the explore page through the route table.
    NavigationService::navigateTo(QStringLiteral("streak"));
    settle();
    settlePage();
    // Guards the call to last(), which may not be made on an empty list.
    ASSERT_FALSE(navigator.routes().isEmpty());
    EXPECT_EQ(navigator.routes().last()->name(), "MoreScreen");
    navigator.pop();
}
