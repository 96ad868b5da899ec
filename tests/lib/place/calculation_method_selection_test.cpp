/*
 * Drives the calculation method screen through its real widgets and compares what it shows and
 * stores with direct calls to PrayerTimeCalculator. The fixture opens a screen for a city and
 * country and waits until loading ends, after which a test clicks cards and buttons. Two tests go
 * through showCalculationMethodDialog instead, because they need the answer the dialog gives when
 * it closes. Preferences are the shared state: values set before the screen opens shape what it
 * shows, and the same store is read afterwards to see what was saved. The last test builds no
 * screen and checks only how a time string becomes clock text.
 */
#include "place_world.h"

#include "data/services/prayer_time_calculator.h"
#include "screens/calculation_method_selection_screen.h"
#include "ui/core/widgets/desktop_button.h"
#include "utils/astronomy/calculation_method.h"

#include <QLabel>
#include <QTest>

namespace {

using placetest::kDay;
using placetest::PlaceWorld;
using placetest::settle;

const QString kUk = QStringLiteral("United Kingdom");

class MethodSelectionTest : public testing::Test {
protected:
    // Returns only once isLoading() is false, so a test can read the cards straight away.
    // Preferences that should shape the screen must be set before this call.
    CalculationMethodSelectionScreen& open(const QString& city, const QString& country, bool dialog = true)
    {
        screen = new CalculationMethodSelectionScreen(city, country, dialog, world.navigator);
        screen->setGeometry(0, 0, 700, 650);
        screen->show();
        world.waitUntil([this] { return !screen->isLoading(); });
        settle();
        return *screen;
    }

    // Returns the first descendant with this accessible name that is not hidden within the screen,
    // or null when there is none. isVisibleTo(screen) skips widgets of the same name that sit in a
    // hidden view.
    QWidget* button(const QString& name) const
    {
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            if (w->accessibleName() == name && w->isVisibleTo(screen))
                return w;
        }
        return nullptr;
    }

    PlaceWorld world;
    // Does not own the screen, and turns null when the screen is deleted. It can therefore also
    // point at a screen that the dialog function created.
    QPointer<CalculationMethodSelectionScreen> screen;
};

TEST_F(MethodSelectionTest, EveryMethodOfTheTableShowsTodaysFiveTimes)
{
    // Has to be set before the screen opens. It pairs with the final true given to the calculator
    // below; the next test leaves it unset and passes false.
    world.prefs().setBool("asr_hanafi", true);
    open(QStringLiteral("London"), kUk);
    QList<int> tableOrder;
    for (const CalculationMethod& method : calculationMethods())
        tableOrder.append(method.id);
    ASSERT_EQ(screen->cardMethods(), tableOrder);
    // Id 6 has no row in the table, which the stored-method test further down depends on.
    EXPECT_FALSE(tableOrder.contains(6));

    for (const int id : tableOrder) {
        SCOPED_TRACE(id);
        const PrayerDayRecord expected =
            PrayerTimeCalculator::calculatePrayerTimes("London", kDay, 51.50853, -0.12574, id, true);
        auto* card = screen->findChild<QWidget*>(QStringLiteral("methodCard%1").arg(id));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->accessibleName(), PrayerTimesRepository::getCalculationMethodName(id));
        for (const char* key : {"fajr", "dhuhr", "asr", "maghrib", "isha"}) {
            auto* label = card->findChild<QLabel*>(QStringLiteral("time_%1").arg(QLatin1String(key)));
            ASSERT_TRUE(label);
            // The key gives both the object name and the visible word: "fajr" finds the label
            // time_fajr, whose text is "Fajr", two spaces and the formatted time.
            QString name = QString::fromLatin1(key);
            name[0] = name[0].toUpper();
            EXPECT_EQ(label->text(), name + QStringLiteral("  ")
                                         + CalculationMethodSelectionScreen::timeText(expected.text(key)));
        }
    }
}

TEST_F(MethodSelectionTest, TheChosenMethodIsTheOneTheCalculatorThenUses)
{
    // A day already cached for London with method 2. If it survived the choice of method 3, the
    // fetch at the end would have old times to return. The Paris entry shows that only the chosen
    // city's days are dropped.
    world.prefs().setString("London_2024-05-20", PrayerTimeCalculator::calculatePrayerTimes(
                                                     "London", kDay, 51.50853, -0.12574, 2, false).toJsonText());
    world.prefs().setString("Paris_2024-05-20", "{\"fajr\":\"2024-05-20T03:00\"}");
    // The task is held and awaited only after the click, since it completes when the dialog
    // closes.
    auto result = showCalculationMethodDialog(world.navigator, QStringLiteral("London"), kUk);
    settle();
    screen = world.window->findChild<CalculationMethodSelectionScreen*>();
    ASSERT_TRUE(screen);
    world.waitUntil([this] { return !screen->isLoading(); });
    EXPECT_FALSE(screen->selectedMethod());
    auto* use = qobject_cast<DesktopButton*>(button(QStringLiteral("Use this method")));
    ASSERT_TRUE(use);
    EXPECT_FALSE(use->isActive());

    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("methodCard3")), Qt::LeftButton);
    EXPECT_EQ(screen->selectedMethod(), 3);
    EXPECT_EQ(screen->highlightedCard(), 3);
    EXPECT_TRUE(use->isActive());
    EXPECT_FALSE(world.prefs().containsKey("prayer_calculation_method")); // nothing stored yet
    QTest::mouseClick(button(QStringLiteral("Use this method")), Qt::LeftButton);
    EXPECT_EQ(awaitTask(std::move(result)), std::optional<bool>(true));

    Preferences& prefs = world.prefs();
    EXPECT_EQ(prefs.getInt("prayer_calculation_method"), 3);
    EXPECT_EQ(prefs.getString("user_city"), QStringLiteral("London"));
    EXPECT_EQ(prefs.getString("user_country"), kUk);
    EXPECT_FALSE(prefs.containsKey("London_2024-05-20"));
    EXPECT_TRUE(prefs.containsKey("Paris_2024-05-20")); // other places keep their days

    const auto repository = sl.get<PrayerTimesRepository>();
    // Ties the stored choice to its effect: the repository is told no method, yet its day has to
    // equal the calculator's result for method 3.
    const PrayerDayRecord day = awaitTask(repository->fetchDay(QStringLiteral("London"), kUk, kDay));
    EXPECT_EQ(day, PrayerTimeCalculator::calculatePrayerTimes("London", kDay, 51.50853, -0.12574, 3, false));
}

TEST_F(MethodSelectionTest, AStoredMethodWithoutARowIsKeptButNoCardShowsIt)
{
    world.prefs().setInt("prayer_calculation_method", 6);
    open(QStringLiteral("London"), kUk, true);
    EXPECT_EQ(screen->selectedMethod(), 6);
    EXPECT_FALSE(screen->highlightedCard());
    // No card can be clicked for id 6, so the stored id is handed straight to the handler. It must
    // be written back as 6 and not swapped for a method from the table.
    todaytest::finish(screen->_selectMethod(*screen->selectedMethod()));
    EXPECT_EQ(world.prefs().getInt("prayer_calculation_method"), 6);
}

TEST_F(MethodSelectionTest, TheOnboardingStepPreselectsNothing)
{
    world.prefs().setInt("prayer_calculation_method", 4);
    // With dialog false the stored 4 is ignored, while the dialog form in the test above does
    // start from its stored method.
    open(QStringLiteral("London"), kUk, false);
    EXPECT_FALSE(screen->selectedMethod());
}

// The journey's step in the phone window: every card, its border and its mark,
// stays inside the window, and a long method name wraps rather than widening it.
TEST_F(MethodSelectionTest, TheOnboardingCardsFitAPhoneWideWindow)
{
    open(QStringLiteral("London"), kUk, false);
    screen->setGeometry(0, 0, 430, 900);
    settle();
    ASSERT_FALSE(screen->cardMethods().isEmpty());
    for (const int id : screen->cardMethods()) {
        SCOPED_TRACE(id);
        auto* card = screen->findChild<QWidget*>(QStringLiteral("methodCard%1").arg(id));
        ASSERT_TRUE(card);
        // A card's own position is relative to its parent, so its corner is mapped into screen
        // coordinates before the margins are measured.
        const QRect onScreen(card->mapTo(screen, QPoint(0, 0)), card->size());
        EXPECT_GE(onScreen.left(), 8);
        // QRect::right() is the last column inside the rectangle. At a width of 430 a card may
        // therefore span columns 8 to 422.
        EXPECT_LE(onScreen.right(), screen->width() - 8);
        auto* name = card->findChild<QLabel*>(QStringLiteral("methodName"));
        ASSERT_TRUE(name);
        const bool fitsOneLine = QFontMetrics(name->font()).horizontalAdvance(name->text()) <= name->width();
        EXPECT_TRUE(fitsOneLine || name->wordWrap()) << name->text().toStdString();
        // Permission to wrap is not enough: the label must also be as tall as its text needs at
        // this width, or the lower lines would be cut off.
        EXPECT_GE(name->height(), name->heightForWidth(name->width())) << name->text().toStdString();
    }
}

TEST_F(MethodSelectionTest, APlaceWithoutCoordinatesShowsTheErrorViewAndTriesAgain)
{
    open(QStringLiteral("Atlantis"), kUk);
    EXPECT_TRUE(screen->hasError());
    auto* error = screen->findChild<QWidget*>(QStringLiteral("methodErrorView"));
    ASSERT_TRUE(error);
    bool sawMessage = false;
    for (QLabel* label : error->findChildren<QLabel*>())
        sawMessage |= label->text() == QStringLiteral("We couldn’t work out times for Atlantis.");
    EXPECT_TRUE(sawMessage);

    // The place gains coordinates; "Try again" finds them.
    world.prefs().setDouble("city_lat_Atlantis_United Kingdom", 51.5);
    world.prefs().setDouble("city_lng_Atlantis_United Kingdom", -0.1);
    // The retry loads again within the same screen, so the loading wait has to be repeated before
    // the result is read.
    QTest::mouseClick(button(QStringLiteral("Try again")), Qt::LeftButton);
    world.waitUntil([this] { return !screen->isLoading(); });
    EXPECT_FALSE(screen->hasError());
    EXPECT_EQ(screen->cardMethods().size(), 14);
}

TEST_F(MethodSelectionTest, ClosingTheDialogStoresNothingAndAnswersNone)
{
    world.prefs().setInt("prayer_calculation_method", 2);
    auto result = showCalculationMethodDialog(world.navigator, QStringLiteral("London"), kUk);
    settle();
    screen = world.window->findChild<CalculationMethodSelectionScreen*>();
    ASSERT_TRUE(screen);
    QWidget* close = placetest::findNamed(screen, QStringLiteral("Close calculation methods"));
    ASSERT_TRUE(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // An empty optional differs from the true given after confirming, so a caller can tell a
    // closed dialog from a choice.
    EXPECT_EQ(awaitTask(std::move(result)), std::nullopt);
    EXPECT_EQ(world.prefs().getInt("prayer_calculation_method"), 2);
    EXPECT_FALSE(world.prefs().containsKey("user_city"));
}

TEST(MethodTimeTextTest, TimesFollowTheDesktopClock)
{
    PlaceWorld world;
    struct Case {
        const char* iso;
        bool use24;
        const char* shown;
    };
    // Only strings that parse as a date and time follow the 24-hour setting. The others fall back
    // to the part after the T: 07:30 is shown as 7:30 AM even with use24 on, and " 7h30 " is
    // merely trimmed. Without a T the whole string is shown.
    const Case cases[] = {
        {"2024-05-20T17:05", true, "17:05"},
        {"2024-05-20T17:05", false, "5:05 PM"},
        {"2024-05-20T03:10:00Z", true, "04:10"}, // a UTC instant in London's summer time
        {"xx-T07:30", true, "7:30 AM"},         // not a date, but a readable clock after the T
        {"xx-T 7h30 ", true, "7h30"},
        {"soon", true, "soon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iso);
        // timeText takes only the string, so the 12 or 24-hour choice must be in force before it
        // is called.
        todaytest::finish(DesktopClock::set(c.use24));
        EXPECT_EQ(CalculationMethodSelectionScreen::timeText(QString::fromLatin1(c.iso)), QString::fromLatin1(c.shown));
    }
}

} // namespace
