/*
 * Opens the dialog that asks whether to use a detected place, and the calculation method step, in
 * a real widget window and checks what comes back. The dialog is a coroutine: a test starts it,
 * lets the event loop settle so the card exists, closes it by click, key or a navigator pop, and
 * awaits the answer after that. Awaiting earlier would wait for input that has not been sent yet.
 */
#include "place_world.h"

#include "screens/calculation_method_selection_screen.h"
#include "ui/features/desktop/views/detected_location_confirmation.h"

#include <QLabel>
#include <QTest>

namespace {

using placetest::PlaceWorld;
using placetest::settle;

const DetectedLocationChange kLondon{"London", "United Kingdom", 51.5, -0.12};

class ConfirmationTest : public testing::Test {
protected:
    // The card on screen; answered ones may wait for their deletion.
    DetectedLocationCard* card()
    {
        for (DetectedLocationCard* shown : world.window->findChildren<DetectedLocationCard*>()) {
            if (shown->isVisible())
                return shown;
        }
        return nullptr;
    }

    PlaceWorld world;
};

TEST_F(ConfirmationTest, EachWayOfClosingGivesItsAnswerAndStoresNothing)
{
    enum class Way { use, keep, outside, escape };
    struct Case {
        const char* name;
        Way way;
        bool answer;
    };
    const Case cases[] = {
        {"use this location", Way::use, true},
        {"keep current", Way::keep, false},
        {"a click outside", Way::outside, false},
        {"escape", Way::escape, false},
    };
    // All four rounds share one world, so each must end with no visible card; otherwise card()
    // could hand the next round the card of the round before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = confirmDetectedLocation(world.navigator, kLondon);
        settle();
        DetectedLocationCard* shown = card();
        ASSERT_TRUE(shown);
        EXPECT_LE(shown->width(), DetectedLocationCard::maxWidth);
        switch (c.way) {
        case Way::use: QTest::mouseClick(placetest::findNamed(shown, QStringLiteral("Use this location")), Qt::LeftButton); break;
        case Way::keep: QTest::mouseClick(placetest::findNamed(shown, QStringLiteral("Keep current")), Qt::LeftButton); break;
        // The point is in the parent's own coordinates, near its top left corner. It has to miss
        // the card, or the click would not count as outside.
        case Way::outside: QTest::mouseClick(shown->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4)); break;
        case Way::escape: QTest::keyClick(shown, Qt::Key_Escape); break;
        }
        EXPECT_EQ(awaitTask(std::move(answer)), c.answer);
        settle();
        EXPECT_FALSE(card());
    }
    // Checked after all four rounds, so the accepting one is covered too: the dialog only reports
    // the answer and leaves the storing to its caller.
    EXPECT_TRUE(world.prefs().keys().isEmpty());
}

TEST_F(ConfirmationTest, AWindowWithoutNavigatorGetsOneForTheDialogOnly)
{
    QWidget bare;
    ThemeProvider::provide(&bare, world.theme.get());
    bare.setAttribute(Qt::WA_DontShowOnScreen, true);
    bare.resize(900, 700);
    bare.show();
    settle();
    auto answer = confirmDetectedLocation(&bare, kLondon);
    settle();
    auto* shown = bare.findChild<DetectedLocationCard*>();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    QTest::mouseClick(placetest::findNamed(shown, QStringLiteral("Use this location")), Qt::LeftButton);
    EXPECT_TRUE(awaitTask(std::move(answer)));
    // Widgets released with deleteLater can stay queued through a plain pass of the event loop, so
    // their deletion is forced here before the search for a leftover navigator.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(bare.findChild<Navigator*>());
}

TEST_F(ConfirmationTest, ItNamesTheDetectedPlace)
{
    auto answer = confirmDetectedLocation(world.navigator, kLondon);
    settle();
    auto* place = card()->findChild<QLabel*>(QStringLiteral("detectedPlace"));
    ASSERT_TRUE(place);
    EXPECT_EQ(place->text(), QStringLiteral("London, United Kingdom"));
    // Popping the route without pressing a button counts as a refusal, so the awaited answer is
    // false.
    world.navigator->pop();
    EXPECT_FALSE(awaitTask(std::move(answer)));
}

TEST_F(ConfirmationTest, TheMethodStepOpensOutsideSriLankaOnly)
{
    // Two spellings show that the country is compared without regard to case.
    for (const char* country : {"Sri Lanka", "sri lanka"}) {
        SCOPED_TRACE(country);
        todaytest::finish(chooseMethodForDetectedLocation(world.navigator, {"Galle District", country, 6.05, 80.22}));
        EXPECT_FALSE(world.window->findChild<CalculationMethodSelectionScreen*>());
    }

    world.prefs().setInt("prayer_calculation_method", 3);
    bool done = false;
    // The lambda captures nothing and takes what it needs as arguments, because a coroutine's
    // arguments live in its frame while captures live in the lambda object. The flag is a
    // reference, so it must outlive the task.
    auto run = [](QWidget* context, bool& finished) -> QCoro::Task<> {
        co_await chooseMethodForDetectedLocation(context, kLondon);
        finished = true;
    };
    auto task = run(world.navigator, done);
    settle();
    auto* method = world.window->findChild<CalculationMethodSelectionScreen*>();
    ASSERT_TRUE(method);
    EXPECT_EQ(method->city(), QStringLiteral("London"));
    EXPECT_TRUE(method->isDialog());
    EXPECT_FALSE(done);
    // Closed without a choice: the earlier method stays and the flow goes on.
    world.navigator->pop();
    world.waitUntil([&] { return done; });
    EXPECT_TRUE(done);
    EXPECT_EQ(world.prefs().getInt("prayer_calculation_method"), 3);
}

} // namespace
