/*
 * Opens the app's registered phone pages with its real services, on a fresh data folder and a
 * fixed clock, and checks that they can be left again. The first test gives each page a navigator
 * of its own and clicks its back control. The second piles twenty pages into one phone window,
 * opens and dismisses dialogs along the way, changes text size and look over the full stack, and
 * then pops down to the bottom. Both leave out the root pages and complete prefixed names through
 * sampleName().
 */
#include "app/phone_routes.h"
#include "app/phone_shell_window.h"

#include "app/service_locator.h"
#include "data/services/content_pack_service.h"
#include "engine/asset_bundle.h"
#include "platform/backend/await_task.h"
#include "data/repositories/achievement_adapters.h"
#include "data/repositories/bookmark_adapters.h"
#include "data/repositories/prayer_streak_adapter.h"
#include "platform/box_store/box_store.h"
#include "data/services/app_log.h"
#include "engine/guarded_zone.h"
#include "platform/paths/app_paths.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/toast_service.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/text_prompt.h"
#include "ui/features/desktop/desktop_design.h"
#include "ui/features/quran/views/widgets/quran_goal_dialog.h"
#include "ui/features/home/home_variant.h"

#include "lib/phone_navigator.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pages that only ever replace the bottom of the phone navigator: nothing to go back to.
const QStringList kRootPages{QStringLiteral("LoginScreen"), QStringLiteral("OnboardingIntroScreen"),
    QStringLiteral("MainScreen"), QStringLiteral("SplashScreen")};

// A prefixed name opened the way the app opens it.
QString sampleName(const QString& name)
{
    // A registered name ending in a colon is only a prefix and needs a value after it: "mushaf:"
    // becomes "mushaf:50". A new prefixed route needs its own branch here, or it is pushed without
    // a value.
    if (name == QLatin1String("widget_config:"))
        return name + QStringLiteral("prayer_small_c");
    if (name == QLatin1String("quran_ayah:"))
        return name + QStringLiteral("2:255");
    if (name == QLatin1String("mushaf:"))
        return name + QStringLiteral("50");
    return name;
}

// The page's back arrow; the theme gallery and the place pages (also dialogs) leave with their cross.
QWidget* visibleBack(const QWidget* page)
{
    for (QWidget* child : page->findChildren<QWidget*>()) {
        const QString name = child->accessibleName();
        // The space after "Close" matters: "Close" followed by a page's name matches, while a word
        // such as "Closed" does not.
        const bool back = name == QLatin1String("Back") || name == QLatin1String("Close") || name.startsWith(QLatin1String("Close "));
        // Visibility is judged relative to the page, and a disabled control does not count, since
        // clicking it would do nothing.
        if (back && child->isVisibleTo(page) && child->isEnabled())
            return child;
    }
    return nullptr;
}

void clickCentre(QWidget* widget)
{
    // Buttons are clicked directly; a back control drawn as a plain widget gets a real mouse press
    // and release at its centre.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->click();
        return;
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

class PhonePagesBackTest : public ::testing::Test {
protected:
    PhonePagesBackTest()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
        // Set before the services are registered, so that what they store under the app's paths
        // goes to the temporary folder.
        AppPaths::overrideRoot(dir.file(QStringLiteral("app")));
        Preferences::setInstanceForTesting(&prefs);
        setConsoleSinkForTesting([](const QString&) {});
        HomeVariant::resetForTesting();
        PhoneRoutes::resetForTesting();
        // The app's own services and stores, on a fresh home with no backend set up.
        boxes.registerAdapter(std::make_shared<ColorAdapter>(Achievement::colorTypeId));
        // The adapters come before openBox(), so that a box finds the adapter for its records when
        // it is opened.
        boxes.registerAdapter(std::make_shared<IconDataAdapter>(AchievementIcon::typeId));
        boxes.registerAdapter(std::make_shared<AchievementAdapter>(Achievement::typeId));
        boxes.registerAdapter(std::make_shared<PrayerStreakAdapter>(PrayerStreak::typeId));
        boxes.registerAdapter(std::make_shared<BookmarkItemAdapter>());
        boxes.registerAdapter(std::make_shared<BookmarkCategoryAdapter>());
        for (const char* name : {"prayer_data", "achievements", "activity_tracker", "prayer_history",
                 "achievement_notifications", "bookmarks", "iqamah_data"})
            boxes.openBox(QString::fromLatin1(name));
        // The store is in place, with its boxes open, before registerDependencies() sets up the
        // services that look for it.
        BoxStore::setInstanceForTesting(&boxes);
        sl.resetForTesting();
        registerDependencies();
        // The shipped Quran and dua packs, so that the readers open rather than say they cannot.
        AssetBundle::setRootDirectory({});
        // Waits for both packs here, so no page is opened while one is still being prepared.
        for (const QString& pack : {ContentPackService::quranPackName, ContentPackService::duasPackName})
            awaitTask(sl.get<ContentPackService>(pack)->ensureReady());
    }
    ~PhonePagesBackTest() override
    {
        // Work still pending from the last page runs while the services exist. After that the
        // order is the reverse of the set-up: notices, then services, then the store and
        // preferences beneath them.
        settlePage();
        SnackBar::dismiss();
        ToastService::_remove();
        sl.resetForTesting();
        BoxStore::setInstanceForTesting(nullptr);
        PhoneRoutes::resetForTesting();
        HomeVariant::resetForTesting();
        setConsoleSinkForTesting({});
        Preferences::setInstanceForTesting(nullptr);
    }

    // The folder is declared first because both database files below are created in it, and it is
    // removed only after they are closed.
    TempDir dir;
    Preferences prefs{dir.file(QStringLiteral("prefs.sqlite"))};
    BoxStore boxes{dir.file(QStringLiteral("boxes.sqlite"))};
    // Members are built before the constructor's body runs, so the fixed noon already holds when
    // the services are registered.
    FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(12, 0), QTimeZone::utc())};
};

} // namespace

// A mouse user must be able to leave every page that was pushed: each one shows
// a back control, and clicking it returns to the page underneath.
TEST_F(PhonePagesBackTest, EveryPushedPageHasABackControlThatReturns)
{
    const QStringList names = PhoneRoutes::names();
    // An empty list would let the loop pass without opening a page.
    ASSERT_GT(names.size(), 40);
    for (const QString& registered : names) {
        if (kRootPages.contains(registered))
            continue;
        const QString name = sampleName(registered);
        SCOPED_TRACE(name.toStdString());
        // A new navigator for every page keeps one that fails to leave from spoiling the next
        // check.
        Navigator navigator;
        const std::unique_ptr<ThemeProvider> theme = showPhoneNavigator(navigator, kLightAndDarkLooks[0], QSize(430, 900));
        navigator.setRoutes(PhoneRoutes::navigatorRoutes());
        detached(navigator.push(PhoneRoutes::route(name)), QStringLiteral("back test"));
        settlePage();
        // A route that hands over to another page (a verse key opening its reader) is judged by that page.
        QTest::qWaitFor([&] { return navigator.currentRoute()->isPageRoute(); }, 1000);
        // Two routes are right: the bottom one and the page. A route that hands over must replace
        // itself, since staying beneath its target would make three. The failure is recorded and
        // the loop moves on, so one run reports every faulty page.
        if (navigator.routes().size() != 2) {
            ADD_FAILURE() << name.toStdString() << " left " << navigator.routes().size() << " routes, the top "
                          << navigator.currentRoute()->name().toStdString();
            continue;
        }
        QWidget* page = navigator.currentRoute()->widget();
        QWidget* back = visibleBack(page);
        EXPECT_NE(back, nullptr) << name.toStdString() << " has no visible back control";
        if (!back)
            continue;
        clickCentre(back);
        settlePage();
        EXPECT_TRUE(QTest::qWaitFor([&] { return navigator.routes().size() == 1; }, 2000))
            << name.toStdString() << " stays after its back control was clicked";
    }
}

namespace {

// Opens one of three dialogs and drops the answer: 0 is the confirmation, 1 the reading goal, any
// other number the text prompt. The coroutine stays suspended while the dialog is open, so it
// keeps the page as a QPointer, which turns null if the page is destroyed.
QCoro::Task<> askAndForget(QWidget* page, int which)
{
    const QPointer<QWidget> context(page);
    if (which == 0)
        co_await AppDialog::confirm(context, QStringLiteral("Delete \"Work\"?"), QStringLiteral("It cannot be undone."),
            QStringLiteral("Delete"), QStringLiteral("Cancel"), true);
    else if (which == 1)
        co_await showQuranGoalDialog(context, 3);
    else
        co_await askForText(context, QStringLiteral("Rename"), QStringLiteral("Work"), QStringLiteral("Name"),
            QStringLiteral("Save"));
}

} // namespace

// A long session: a deep stack of real pages, dialogs dismissed with Esc
// between them, then the text size and the look changed back and forth.
TEST_F(PhonePagesBackTest, ADeepStackWithDialogsSurvivesTextSizeAndLookChanges)
{
    prefs.setInt(QStringLiteral("onboarding_step"), 6);
    // Declared before the window so that it outlives it.
    DesktopThemeProvider appearance;
    QCoreApplication::sendPostedEvents(&appearance);
    PhoneShellWindow window(&appearance);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(430, 900);
    window.show();
    settlePage();
    Navigator* navigator = window.navigator();

    QStringList names;
    for (const QString& name : PhoneRoutes::names())
        if (!kRootPages.contains(name))
            names << sampleName(name);
    names = names.mid(0, 20);
    int dialogs = 0;
    for (const QString& name : std::as_const(names)) {
        detached(navigator->push(PhoneRoutes::route(name)), QStringLiteral("long run"));
        settlePage();
        // Among positions 0 to 19 this picks 5, 11 and 17, so three dialogs open, and dialogs++ %
        // 3 makes them one of each kind.
        if (names.indexOf(name) % 6 == 5) {
            QWidget* page = navigator->currentRoute()->widget();
            detached(askAndForget(page, dialogs++ % 3), QStringLiteral("long run dialog"));
            settlePage();
            // Esc goes to the window and not to the dialog, and it must close the dialog while the
            // page beneath stays.
            QTest::keyClick(&window, Qt::Key_Escape);
            settlePage();
        }
    }
    // Fails if the list became too short to reach position 17, when some kind of dialog would have
    // gone untested.
    ASSERT_EQ(dialogs, 3);
    for (int round = 0; round < 4; ++round) {
        // Even rounds use the smallest text and the dark look, odd rounds the largest and the
        // light one, so every round after the first changes both while all the pages are still on
        // the stack.
        appearance.setFontScale(round % 2 ? ThemeProvider::maxFontScale : ThemeProvider::minFontScale);
        settlePage();
        appearance.setThemeMode(round % 2 ? ThemeMode::light : ThemeMode::dark);
        settlePage();
    }
    for (AppDialog* dialog : window.findChildren<AppDialog*>())
        EXPECT_FALSE(dialog->isVisible()) << dialog->titleLabel()->text().toStdString() << " is left over the pages";
    // Settling after every pop lets one page be torn down completely before the next is uncovered.
    while (navigator->canPop()) {
        navigator->pop();
        settlePage();
    }
    EXPECT_EQ(navigator->routes().size(), 1);
}
