/*
 * Drives the iqamah settings page inside a phone-sized navigator and checks what it shows, what it
 * stores and what it asks when someone leaves with unsaved edits. Each test gets a new fixture
 * with its own temporary box store, and a helper pushes the page on a repository that reads that
 * store. Edits go in through the switches or the view model, events are then processed so the
 * widgets catch up, and only after that are widgets, dialogs and routes inspected. Stored results
 * are read back through a second repository, so they come from the box and not from the page's
 * memory. A box has to be cleared or filled before the page opens on it.
 */
#include "data/repositories/iqamah_repository.h"
#include "data/services/prayer_settings_signal.h"
#include "engine/method_channel.h"
#include "engine/navigator.h"
#include "engine/unsaved_edits.h"
#include "platform/box_store/box_store.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "providers/theme_provider.h"
#include "platform/preferences/preferences.h"
#include "ui/core/widgets/alerts_off_note.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_switch.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/features/iqamah/view_models/iqamah_settings_view_model.h"
#include "ui/features/iqamah/views/iqamah_settings_screen.h"
#include "ui/features/desktop/services/menubar_channel.h"

#include "lib/phone_navigator.h"
#include "lib/text_size.h"
#include "platform/backend/await_task.h"
#include "support/fake_clock.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"

#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class IqamahScreens : public testing::Test {
protected:
    // Runs once for the whole suite. With motion off, the tests can look at a page or dialog right
    // after processing events instead of waiting for an animation.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    // The members are already built when this body runs, so the store's address is valid here. The
    // box is opened now because the tests call store.box("iqamah_data") before any page exists.
    IqamahScreens()
    {
        BoxStore::setInstanceForTesting(&store);
        store.openBox(QStringLiteral("iqamah_data"));
    }
    // The body runs before the members are destroyed, so the global instance is reset while the
    // store still exists and never points at a dead one.
    ~IqamahScreens() override { BoxStore::setInstanceForTesting(nullptr); }

    // Shows the phone navigator, then pushes a new settings page over it. The returned pointer is
    // for looking at the page and must not be used once its route has been left. The theme is kept
    // in the fixture because it has to outlive the navigator, which is a local of the test.
    IqamahSettingsScreen* open(Navigator& navigator, const Look& look, QSize size = QSize(420, 900))
    {
        theme = showPhoneNavigator(navigator, look, size);
        auto* screen = new IqamahSettingsScreen(
            std::make_shared<IqamahRepository>(std::make_shared<IqamahLocalStorage>(), IqamahNotifications{}));
        navigator.push(Route::page(screen, {"IqamahSettingsScreen", {}}));
        QCoreApplication::processEvents();
        return screen;
    }

    // Lists the accessible names of the switches in child order, so the comparisons in the tests
    // check order as well as presence. isVisibleTo asks whether a switch would show if the page
    // did, which leaves out those in a hidden section.
    static QStringList visibleTitles(QWidget* screen)
    {
        QStringList titles;
        for (auto* toggle : screen->findChildren<AppSwitch*>())
            if (toggle->isVisibleTo(screen))
                titles << toggle->accessibleName();
        return titles;
    }

    // Processes pending events first so the picture has the latest layout. The check is only that
    // a non-empty file was written; the pixels are not compared with anything.
    void shoot(Navigator& navigator, const QString& name)
    {
        QCoreApplication::processEvents();
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name)).size(), 0);
    }

    // Declared before the store, which needs its path. Members are destroyed in reverse order, so
    // the store is gone before its directory.
    TempDir dir;
    BoxStore store{dir.file(QStringLiteral("boxes.sqlite"))};
    // A fixed noon in UTC. Tests move it by hand, so timed behaviour needs no real waiting.
    FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(12, 0), QTimeZone::utc())};
    std::unique_ptr<ThemeProvider> theme;
};

} // namespace

TEST_F(IqamahScreens, FreshEnabledAndEditedPages)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        // The previous look ended by saving an enabled page. Without clearing the box, the second
        // look would not start from the defaults.
        store.box("iqamah_data").clear();
        Navigator navigator;
        IqamahSettingsScreen* screen = open(navigator, look);
        EXPECT_EQ(visibleTitles(screen), QStringList{"Show Iqamah Countdown"});
        // Both save buttons are absent, not just disabled, while nothing has changed; pressing the
        // master switch below makes them appear.
        EXPECT_EQ(screen->headerSaveButton(), nullptr);
        EXPECT_EQ(screen->floatingSaveButton(), nullptr);
        shoot(navigator, QStringLiteral("iqamah_settings_fresh") + suffix);

        auto* master = screen->findChild<AppSwitch*>();
        master->accessiblePress();
        QCoreApplication::processEvents();
        EXPECT_EQ(visibleTitles(screen), (QStringList{"Show Iqamah Countdown", "Iqamah Notification",
                                             "Live countdown on lock screen", "Fajr", "Dhuhr", "Asr", "Maghrib", "Isha"}));
        ASSERT_NE(screen->headerSaveButton(), nullptr);
        ASSERT_NE(screen->floatingSaveButton(), nullptr);
        shoot(navigator, QStringLiteral("iqamah_settings_enabled") + suffix);

        screen->viewModel()->setPrayerEnabled("Asr", false);
        screen->viewModel()->adjustOffset("Maghrib", -10);
        QCoreApplication::processEvents();
        // processEvents alone can leave widgets queued by deleteLater in the tree. Flushing them
        // keeps the search by object name from finding an outdated offset label.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* maghrib = screen->findChild<QLabel*>("iqamahOffset_Maghrib");
        ASSERT_NE(maghrib, nullptr);
        // The expected text follows from the default offset in an empty box and from how a step of
        // -10 is applied to it, so a change to either one shows up here.
        EXPECT_EQ(maghrib->text(), "1 min");
        shoot(navigator, QStringLiteral("iqamah_settings_edited") + suffix);

        // The result is held in a variable while the wait runs the event loop. The wait ends when
        // the view model is no longer dirty, or after 2000 ms.
        auto saved = screen->_save();
        QTest::qWaitFor([&] { return !screen->viewModel()->isDirty(); }, 2000);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->headerSaveButton(), nullptr);
        ASSERT_NE(SnackBar::current(), nullptr);
        EXPECT_EQ(SnackBar::current()->message(), "Iqamah settings saved");
        shoot(navigator, QStringLiteral("iqamah_settings_saved") + suffix);
        // Advancing the fake clock by exactly the snack bar's display time must be enough to
        // remove it.
        clock.advanceMs(IqamahSettingsScreen::savedSnackMs);
        EXPECT_EQ(SnackBar::current(), nullptr);
        EXPECT_FALSE(IqamahRepository(std::make_shared<IqamahLocalStorage>(), {}).getConfig().prayerEnabled.value("Asr"));
    }
}

TEST_F(IqamahScreens, TheLockScreenCountdownShowsItsStoredValueCannotBeSwitchedAndIsSavedUnchanged)
{
    // Both values are tried, because a page that always showed or saved the same value would pass
    // with one of them.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        // Written before the page opens. "enabled" is true so that the lock screen switch is
        // visible; keys left out of the map are left to the reader's defaults.
        store.box("iqamah_data").put(QStringLiteral("config"),
                                     QVariantMap{{"enabled", true}, {"liveActivityEnabled", stored}});
        Navigator navigator;
        IqamahSettingsScreen* screen = open(navigator, kLightAndDarkLooks[0]);
        AppSwitch* live = nullptr;
        for (auto* toggle : screen->findChildren<AppSwitch*>()) {
            if (toggle->accessibleName() == QLatin1String("Live countdown on lock screen") && toggle->isVisibleTo(screen))
                live = toggle;
        }
        ASSERT_NE(live, nullptr);
        EXPECT_EQ(live->value(), stored);
        EXPECT_FALSE(live->isInteractive());
        EXPECT_EQ(live->toolTip(), IqamahSettingsScreen::liveCountdownUnavailable);
        live->accessiblePress();
        QCoreApplication::processEvents();
        EXPECT_FALSE(screen->viewModel()->isDirty()) << "pressing it changes nothing";

        // Another change saved: the stored value goes back as it was, and the alerts are planned again once.
        QSignalSpy replans(&PrayerSettingsSignal::instance(), &PrayerSettingsSignal::changed);
        screen->viewModel()->setNotificationEnabled(true);
        auto saved = screen->_save();
        QTest::qWaitFor([&] { return !screen->viewModel()->isDirty(); }, 2000);
        QCoreApplication::processEvents();
        const IqamahConfig config = IqamahRepository(std::make_shared<IqamahLocalStorage>(), {}).getConfig();
        EXPECT_TRUE(config.notificationEnabled);
        EXPECT_EQ(config.liveActivityEnabled, stored);
        EXPECT_EQ(replans.count(), 1);
    }
}

TEST_F(IqamahScreens, ThePageSaysSoWhileThisComputersAlertsAreOff)
{
    // This object is local to the test, so the global pointer is reset at the end before it dies.
    // The loop uses only EXPECT checks, so a failed one does not return early and skip that reset.
    Preferences prefs(dir.file(QStringLiteral("prefs.sqlite")));
    Preferences::setInstanceForTesting(&prefs);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        prefs.setBool(QStringLiteral("notifications_enabled"), on);
        Navigator navigator;
        IqamahSettingsScreen* screen = open(navigator, kLightAndDarkLooks[0]);
        QWidget* note = screen->findChild<QWidget*>("alertsOffNote");
        // The page may either leave the note out or hide it while alerts are on; both count as not
        // shown.
        EXPECT_EQ(note && note->isVisibleTo(screen), !on);
        if (note)
            EXPECT_EQ(note->accessibleName(), AlertsOffNote::text);
    }
    Preferences::setInstanceForTesting(nullptr);
}

TEST_F(IqamahScreens, LeavingWithUnsavedEditsAsksToDiscardOrKeepEditing)
{
    const auto openDialog = [](Navigator& navigator) -> AppDialog* {
        for (AppDialog* dialog : navigator.findChildren<AppDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };
    // Counts page routes only, so the last name is still the page underneath when something that
    // is not a page lies on top.
    const auto names = [](Navigator& navigator) {
        QStringList shown;
        for (const Route* route : navigator.routes())
            if (route->isPageRoute())
                shown << route->name();
        return shown;
    };
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        store.box("iqamah_data").clear();
        Navigator navigator;
        open(navigator, look);
        settlePage();
        // Nothing changed: the back key leaves at once.
        QTest::keyClick(&navigator, Qt::Key_Escape);
        navigator.maybePop(); // what the phone window does with a back key nobody took
        settlePage();
        EXPECT_EQ(names(navigator), QStringList{"Previous"});

        IqamahSettingsScreen* screen = open(navigator, look);
        settlePage();
        screen->viewModel()->setEnabled(true);
        screen->viewModel()->adjustOffset("Maghrib", 5);
        settlePage();
        // No maybePop follows this time, so the dialog has to come from the key press itself.
        QTest::keyClick(&navigator, Qt::Key_Escape);
        settlePage();
        EXPECT_EQ(names(navigator).last(), "IqamahSettingsScreen") << "unsaved edits are not dropped by the back key";
        AppDialog* dialog = openDialog(navigator);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), "Discard your changes?");
        shoot(navigator, QStringLiteral("iqamah_settings_unsaved_back") + suffix);
        dialog->finish(false); // "Keep editing"
        settlePage();
        EXPECT_EQ(names(navigator).last(), "IqamahSettingsScreen");
        EXPECT_TRUE(screen->viewModel()->isDirty());

        // The header's arrow asks the same; discarding leaves and stores nothing.
        QWidget* back = nullptr;
        for (QWidget* widget : screen->findChildren<QWidget*>())
            if (widget->accessibleName() == "Back" && widget->isVisibleTo(screen))
                back = widget;
        ASSERT_NE(back, nullptr);
        QTest::mouseClick(back, Qt::LeftButton);
        settlePage();
        dialog = openDialog(navigator);
        ASSERT_NE(dialog, nullptr);
        dialog->finish(true); // "Discard"
        settlePage();
        EXPECT_EQ(names(navigator).last(), "Previous");
        EXPECT_FALSE(names(navigator).contains("IqamahSettingsScreen"));
        // The box was empty and the edit had switched the page on, so a stored true here would
        // mean the discarded edit had been saved.
        EXPECT_FALSE(IqamahRepository(std::make_shared<IqamahLocalStorage>(), {}).getConfig().enabled);
    }
}

// At the largest text size in the phone window's width, every switch and every
// "+" of the enabled page lies inside the window, and every word shows.
TEST_F(IqamahScreens, EverySwitchAndStepperIsReachableAtTheLargestTextSize)
{
    // Stays in force until the test ends, so both looks are laid out with it. The factor is the
    // ratio of the largest to the smallest font scale on offer.
    const TextScaleForTest largest(ThemeProvider::maxFontScale / ThemeProvider::minFontScale);
    for (const Look& look : kLightAndDarkLooks) {
        SCOPED_TRACE(look.label);
        store.box("iqamah_data").clear();
        Navigator navigator;
        IqamahSettingsScreen* screen = open(navigator, look, QSize(430, 900));
        screen->findChild<AppSwitch*>()->accessiblePress();
        QCoreApplication::processEvents();
        // Widgets replaced when the page was enabled are removed first, so the scans below do not
        // measure them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shoot(navigator, QStringLiteral("largest_text_iqamah_settings_") + look.label);
        { const QStringList cut = unreachableControls(&navigator); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
        { const QStringList cut = clippedLabels(&navigator); EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString(); }
    }
}

// Quitting (Ctrl+Q and Preferences' Quit alike) asks the same question while
// edits are unsaved: "Keep editing" keeps the program, "Discard" lets it end.
TEST_F(IqamahScreens, QuittingWithUnsavedEditsAsksFirst)
{
    // Stands in for the host side of the channel: each method name is recorded and answered with
    // an empty value, so "quit" does not end the test program.
    QStringList hostCalls;
    MethodChannel(QString::fromLatin1(MenubarChannel::channelName), BinaryMessenger::host())
        .setMethodCallHandler([&](const MethodCall& call) -> QCoro::Task<EncodableValue> {
            hostCalls << call.method;
            co_return EncodableValue();
        });
    Navigator navigator;
    IqamahSettingsScreen* screen = open(navigator, kLightAndDarkLooks[0]);
    settlePage();
    const auto dialogShown = [&]() -> AppDialog* {
        for (AppDialog* dialog : navigator.findChildren<AppDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    };

    // Nothing changed: nothing is asked.
    EXPECT_TRUE(awaitTask(UnsavedEdits::confirmLeavingAll()));
    EXPECT_EQ(dialogShown(), nullptr);

    screen->viewModel()->adjustOffset("Maghrib", 5);
    settlePage();
    struct Case {
        const char* name;
        bool discard;
        QStringList hostCalls;
    };
    // One set of edits serves both cases, as neither answer clears the dirty state. "Keep editing"
    // must send nothing to the host; "discard" must send exactly one "quit".
    for (const Case& c : {Case{"keep editing", false, {}}, Case{"discard", true, {QStringLiteral("quit")}}}) {
        hostCalls.clear();
        // Not awaited yet, because it cannot finish until the dialog is answered below. Awaiting
        // it after finish ensures any host call has been recorded before the comparison.
        auto quitting = MenubarChannel::quit();
        settlePage();
        AppDialog* dialog = dialogShown();
        ASSERT_NE(dialog, nullptr) << c.name;
        EXPECT_EQ(dialog->titleLabel()->text(), "Discard your changes?");
        dialog->finish(c.discard);
        awaitTask(std::move(quitting));
        EXPECT_EQ(hostCalls, c.hostCalls) << c.name;
        EXPECT_TRUE(screen->viewModel()->isDirty()) << c.name;
    }
    // The handler refers to the local hostCalls list, so it is removed before that list goes out
    // of scope.
    MethodChannel(QString::fromLatin1(MenubarChannel::channelName), BinaryMessenger::host()).setMethodCallHandler(nullptr);
}
