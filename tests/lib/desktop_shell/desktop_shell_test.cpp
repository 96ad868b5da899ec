/*
 * Drives a real desktop shell inside a test window and checks how it reacts to keys, sidebar
 * presses, host messages and floating widget requests. Most tests build the shell with showShell,
 * act on it, let pending work settle, then read back the section, the page on show and the
 * sidebar. Stored preferences and the Hijri date go in before the shell is built, because they are
 * picked up while it starts. The motion switch and the floating widget request counter belong to
 * the whole process, so the tests that change them also put them back.
 */
#include "desktop_shell_support.h"

#include "engine/method_channel.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/core/widgets/motion.h"
#include "ui/features/desktop/services/windows_floating_widget_service.h"
#include "ui/features/desktop/today/today_screen.h"
#include "ui/features/desktop/views/hijri_calendar_screen.h"
#include "ui/features/desktop/views/settings_screen.h"
#include "ui/features/desktop/views/support_development_screen.h"

#include <QApplication>
#include <QLabel>

using namespace desktopshell;

namespace {

// Built afresh for each test, so no window, view model or recorded call carries over. ShellWorld's
// destructor drops the window first, while the services the shell reaches are still installed.
class Shell : public ::testing::Test, public ShellWorld {};

void press(QWidget* window, QKeySequence keys)
{
    // Shortcuts answer in the active window only.
    QApplication::setActiveWindow(window);
    // A key sequence can hold several combinations; the first one alone is sent. Ctrl+2 is split
    // into the key 2 and the Control modifier, as keyClick takes them apart.
    const QKeyCombination combination = keys[0];
    QTest::keyClick(window, combination.key(), combination.keyboardModifiers());
    settle();
}

TEST_F(Shell, OpensOnTodayWithTheSidebarItemsAndPlatformHints)
{
    DesktopShell* shell = showShell();
    EXPECT_EQ(shell->section(), DesktopSection::today);
    EXPECT_NE(qobject_cast<TodayScreen*>(shell->content()), nullptr);
    EXPECT_EQ(shell->sidebar()->width(), DesktopSidebar::sidebarWidth);
    // No item shows Ctrl+3, although that shortcut also opens Preferences, as the next test
    // checks. The hint for Preferences is Ctrl+, instead.
    const QList<std::tuple<DesktopSection, QString, QString>> items{
        {DesktopSection::today, "Today", "Ctrl+1"},
        {DesktopSection::hijriCalendar, "Calendar", "Ctrl+2"},
        {DesktopSection::support, "Support", "Ctrl+4"},
        {DesktopSection::settings, "Preferences", "Ctrl+,"},
    };
    // Today alone may be selected, so the loop also catches a second item left highlighted.
    for (const auto& [section, label, hint] : items) {
        SidebarNavItem* item = shell->sidebar()->item(section);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->label(), label);
        EXPECT_EQ(item->hint(), hint);
        EXPECT_EQ(item->isSelected(), section == DesktopSection::today) << label.toStdString();
    }
    EXPECT_EQ(shell->sidebar()->accountRow()->title(), QStringLiteral("Not signed in"));
    // No backend is configured here, so the row does not send the user to a sign-in that cannot work.
    EXPECT_EQ(shell->sidebar()->accountRow()->detail(), QStringLiteral("Sign-in is not set up on this computer."));
    // With no update announced the banner does not exist at all, rather than being hidden.
    EXPECT_EQ(shell->updateBanner(), nullptr);
}

TEST_F(Shell, ShortcutsSwitchSectionsAndBothPreferencesKeysOpenPreferences)
{
    DesktopShell* shell = showShell();
    struct Case {
        QKeySequence keys;
        DesktopSection section;
        const char* pageName;
    };
    // The order matters: each entry leads to a section other than the one before it, so a shortcut
    // that does nothing fails its own case. The shell opens on Today, which is why Ctrl+1 comes
    // last.
    const Case cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_2), DesktopSection::hijriCalendar, "hijriCalendarScreen"},
        {QKeySequence(Qt::CTRL | Qt::Key_3), DesktopSection::settings, "settingsScreen"},
        {QKeySequence(Qt::CTRL | Qt::Key_4), DesktopSection::support, "supportDevelopmentScreen"},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), DesktopSection::settings, "settingsScreen"},
        {QKeySequence(Qt::CTRL | Qt::Key_1), DesktopSection::today, "todayScreen"},
    };
    for (const Case& c : cases) {
        press(window.get(), c.keys);
        EXPECT_EQ(shell->section(), c.section) << c.keys.toString().toStdString();
        // The object name shows that the page itself was swapped, not just the section value.
        EXPECT_EQ(shell->content()->objectName(), QString::fromLatin1(c.pageName)) << c.keys.toString().toStdString();
        EXPECT_TRUE(shell->sidebar()->item(c.section)->isSelected());
    }
}

TEST_F(Shell, PreferencesIsRebuiltOnEveryChoiceWhileTodayIsKept)
{
    DesktopShell* shell = showShell();
    QPointer<QWidget> today = shell->content();
    // Pressing the item of the section already open must leave the very same Today widget in
    // place.
    shell->sidebar()->item(DesktopSection::today)->accessiblePress();
    settle();
    EXPECT_EQ(shell->content(), today.data());

    shell->sidebar()->item(DesktopSection::settings)->accessiblePress();
    settle();
    QPointer<QWidget> first = shell->content();
    shell->sidebar()->item(DesktopSection::settings)->accessiblePress();
    // Deferred deletions have to be sent before the old page can be seen to be gone, so settle
    // alone is not enough here.
    drain();
    // The QPointer turns null when its page is deleted. Together the two checks say that the old
    // page is gone and that another stands in its place.
    EXPECT_NE(shell->content(), first.data());
    EXPECT_TRUE(first.isNull());
    // One visit for each of the two presses on Preferences; the press on Today does not count.
    EXPECT_EQ(shell->preferencesVisits(), 2);
    EXPECT_FALSE(shell->openAtAccount());
}

TEST_F(Shell, TheAccountRowOpensPreferencesAtTheAccountSection)
{
    DesktopShell* shell = showShell();
    // Preferences is opened the ordinary way first, so the account row has to replace a page of
    // the same section instead of merely switching to it.
    shell->sidebar()->item(DesktopSection::settings)->accessiblePress();
    settle();
    QPointer<QWidget> before = shell->content();
    shell->sidebar()->accountRow()->accessiblePress();
    drain();
    EXPECT_EQ(shell->section(), DesktopSection::settings);
    EXPECT_TRUE(shell->openAtAccount());
    EXPECT_TRUE(before.isNull());
    // A row lives for one section: a switch makes a new one.
    QPointer<SidebarAccountRow> row = shell->sidebar()->accountRow();
    shell->select(DesktopSection::support);
    drain();
    EXPECT_TRUE(row.isNull());
    EXPECT_EQ(shell->sidebar()->accountRow()->title(), QStringLiteral("Not signed in"));
}

TEST_F(Shell, HostWindowEventsChooseTheSection)
{
    DesktopShell* shell = showShell();
    // Leaves Today first; otherwise the windowClosed message would have nothing to change.
    shell->select(DesktopSection::support);
    finish(menubarHost.invokeMethod(QStringLiteral("windowClosed")));
    settle();
    EXPECT_EQ(shell->section(), DesktopSection::today);
    EXPECT_NE(qobject_cast<TodayScreen*>(shell->content()), nullptr);

    finish(menubarHost.invokeMethod(QStringLiteral("openPreferences")));
    settle();
    EXPECT_EQ(shell->section(), DesktopSection::settings);
    EXPECT_FALSE(shell->openAtAccount());
    // Two in a row select again: a fresh Preferences page.
    QPointer<QWidget> page = shell->content();
    finish(menubarHost.invokeMethod(QStringLiteral("openPreferences")));
    drain();
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(shell->preferencesVisits(), 2);
}

TEST(FloatingWidgets, FiveKindsInOrderEachWithTheDefaultState)
{
    WindowsFloatingWidgetService& service = WindowsFloatingWidgetService::instance();
    EXPECT_EQ(&service, &WindowsFloatingWidgetService::instance());
    QStringList names;
    for (const WindowsDesktopWidget kind : allWindowsDesktopWidgets())
        names << toString(kind);
    EXPECT_EQ(names, (QStringList{"WindowsDesktopWidget.nextPrayer", "WindowsDesktopWidget.pill", "WindowsDesktopWidget.ring",
                         "WindowsDesktopWidget.hijri", "WindowsDesktopWidget.wallText"}));
    // Compares two lists, so the order of the kinds counts as well as their presence.
    EXPECT_EQ(service.widgetStates().value().keys(), allWindowsDesktopWidgets());
    for (const WindowsWidgetState& state : service.widgetStates().value()) {
        EXPECT_FALSE(state.visible || state.locked || state.alwaysOnTop);
        EXPECT_EQ(toString(state.style), QStringLiteral("WindowsWidgetStyle.sky"));
    }
    EXPECT_FALSE(service.widgetsShown().value());
    // The counter lasts as long as the process. Zero holds here only if tests that raise it
    // restore it, as the next one does.
    EXPECT_EQ(service.openPreferencesRequests().value(), 0);
}

TEST_F(Shell, AFloatingWidgetsRequestOpensPreferencesUntilTheShellIsGone)
{
    ValueNotifier<int>& requests = WindowsFloatingWidgetService::instance().openPreferencesRequests();
    const int before = requests.value();
    QPointer<DesktopShell> shell = showShell();
    EXPECT_TRUE(requests.hasListeners());
    // Raising the counter is the request itself: the shell listens for the change and opens
    // Preferences.
    requests.setValue(requests.value() + 1);
    settle();
    EXPECT_EQ(shell->section(), DesktopSection::settings);
    EXPECT_FALSE(shell->openAtAccount());

    // Preferences asks for every kind and shows none of them; nothing starts listening to the widgets.
    auto* page = qobject_cast<SettingsScreen*>(shell->content());
    ASSERT_NE(page, nullptr);
    for (const WindowsDesktopWidget kind : allWindowsDesktopWidgets())
        EXPECT_EQ(page->widgetState(kind), WindowsWidgetState{}) << toString(kind).toStdString();
    EXPECT_FALSE(WindowsFloatingWidgetService::instance().widgetStates().hasListeners());
    EXPECT_FALSE(WindowsFloatingWidgetService::instance().widgetsShown().hasListeners());

    // Deleting the shell directly also takes it out of its parent window, so the window will not
    // delete it a second time. The listener must go with it, or a later request would call into a
    // dead object.
    delete shell.data();
    EXPECT_FALSE(requests.hasListeners());
    // The process-wide counter goes back for the tests after this one; nothing hears it now.
    requests.setValue(before);
    settle();
}

TEST_F(Shell, StartUpLoadsTheStoredFormatsAndSendsTheClockFormat)
{
    // These values must be stored before showShell, since they are read while the shell starts up.
    prefs->setString(QStringLiteral("menubar_title_format"), QStringLiteral("ring"));
    prefs->setBool(QStringLiteral("time_format_24h"), true);
    // Old cached days go; recent ones stay.
    prefs->setString(QStringLiteral("London_2026-01-01"), QStringLiteral("{\"fajr\":\"05:00\"}"));
    prefs->setString(QStringLiteral("London_2026-03-03"), QStringLiteral("{\"fajr\":\"05:00\"}"));
    showShell();
    EXPECT_EQ(MenubarChannel::format(), MenubarTitleFormat::ring);
    EXPECT_TRUE(DesktopClock::use24());
    bool sentClock = false;
    // Several saves may have been sent, each with its own set of keys, so one that carries the
    // clock format is enough.
    for (const MethodCall& call : widgetHost.callsOf(QStringLiteral("save")))
        sentClock = sentClock || call.arguments.toMap().count(EncodableValue(QStringLiteral("time_format_24h"))) > 0;
    EXPECT_TRUE(sentClock);
    EXPECT_FALSE(prefs->containsKey(QStringLiteral("London_2026-01-01")));
    EXPECT_TRUE(prefs->containsKey(QStringLiteral("London_2026-03-03")));
}

TEST_F(Shell, SectionChangesCrossFadeWhenMotionIsOnAndCutWhenItIsOff)
{
    // Passes true for painted, so this window is really put on screen, unlike the others in these
    // tests.
    DesktopShell* shell = showShell(QSize(1200, 800), true);
    shell->select(DesktopSection::support);
    // Motion has not been turned on yet, so this first switch must be a plain cut.
    EXPECT_FALSE(shell->stack()->isFading());
    Motion::setEnabled(true);
    shell->select(DesktopSection::hijriCalendar);
    // Read straight after select, without settling, because the fade could run out in the
    // meantime. The new page already counts as the content while the fade is under way.
    EXPECT_TRUE(shell->stack()->isFading());
    EXPECT_EQ(shell->content()->objectName(), QStringLiteral("hijriCalendarScreen"));
    // The switch is process-wide, so it goes back to off for the tests that follow.
    Motion::setEnabled(false);
}

TEST_F(Shell, AnUpdateBannerOpensItsAddressInTheBrowserAndCanBeDismissed)
{
    DesktopShell* shell = showShell();
    shell->setAvailableUpdate(DesktopUpdate{QStringLiteral("2.1.0"), QUrl(QStringLiteral("https://example.org/v2.1.0"))});
    settle();
    ASSERT_NE(shell->updateBanner(), nullptr);
    QStringList texts;
    for (QLabel* label : shell->updateBanner()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Velunor 2.1.0 is available")));
    shell->updateBanner()->findChild<DesktopButton*>()->accessiblePress();
    // The recording launcher stands in for the browser, and the whole list is compared: one press,
    // one address.
    EXPECT_EQ(browser.launched, QList<QUrl>{QUrl(QStringLiteral("https://example.org/v2.1.0"))});
    shell->updateBanner()->findChild<QToolButton*>()->click();
    settle();
    EXPECT_EQ(shell->updateBanner(), nullptr);
}

// ---- Hijri card ----

TEST(HijriTodayCardTexts, KnownAndUnknownMonths)
{
    // Hides the shared constant of the same name. The weekday in the year line is worked out from
    // this date.
    const QDate wednesday(2026, 3, 4);
    const HijriTodayCard::Texts ramadan = HijriTodayCard::textsFor(HijriDateInfo{15, 9, 1447, "Ramadan"}, wednesday);
    EXPECT_EQ(ramadan.day, QStringLiteral("15"));
    EXPECT_EQ(ramadan.month, QStringLiteral("Ramadan"));
    EXPECT_EQ(ramadan.yearLine, QStringLiteral("1447 AH · Wednesday"));
    EXPECT_EQ(ramadan.arabic, QStringLiteral("١٥ رمضان ١٤٤٧"));
    // Month number 0 matches no known month: the given name is shown as it stands and the Arabic
    // line stays empty.
    const HijriTodayCard::Texts unknown = HijriTodayCard::textsFor(HijriDateInfo{2, 0, 1447, "Ramadhan II"}, wednesday);
    EXPECT_EQ(unknown.month, QStringLiteral("Ramadhan II"));
    EXPECT_TRUE(unknown.arabic.isEmpty());
}

TEST_F(Shell, TheHijriCardFollowsTheViewModelAndHidesWithoutADate)
{
    // Must be set before showShell, which loads the view model that the card reads.
    hijri = HijriDateInfo{2, 0, 1447, QStringLiteral("Ramadhan II")};
    DesktopShell* shell = showShell();
    HijriTodayCard* card = shell->sidebar()->hijriCard();
    ASSERT_TRUE(card->texts().has_value());
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("hijriCardMonth"))->text(), QStringLiteral("Ramadhan II"));
    // Without Arabic text the label is not created at all, so the lookup gives null.
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("hijriCardArabic")), nullptr);

    // Clearing the field tells nobody by itself; the card follows only after notifyListeners. The
    // card object stays and is merely hidden.
    vm->hijri.reset();
    vm->notifyListeners();
    settle();
    EXPECT_FALSE(card->texts().has_value());
    EXPECT_FALSE(card->isVisible());
}

} // namespace
