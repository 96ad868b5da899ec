/*
 * Sets up the world a phone page test runs in and gives it small tools to read and press what the
 * page shows. PageWorld installs its own preference store and route table through static setters,
 * so only one may live at a time; show() then builds a navigator, pushes the tested page and
 * settles it. Whatever the page opens through these routes lands on an empty page, with its name
 * and arguments recorded in opened and openedWith. The label and widget lookups skip what is
 * hidden under the given root, and click() settles the page again so the caller can check at once.
 */
#pragma once

#include "app/phone_routes.h"
#include "engine/navigator.h"
#include "platform/preferences/preferences.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/home/home_variant.h"

#include "lib/phone_navigator.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

#include <memory>

namespace phonepages {

// The routes a page may open, each answered by an empty page named after it.
inline const QStringList destinations{"WidgetDisplayScreen", "NotificationSettingsScreen", "StreakSettingsScreen",
    "IqamahSettingsScreen", "AppearanceSettingsScreen", "DonateScreen", "AboutScreen", "UserScreen", "CommunityScreen",
    "WhatsNewScreen", "StreakDashboardScreen", "AchievementsScreen", "TravelModeScreen", "NearbyMasjidsScreen", "BuddyScreen",
    "FamilyListScreen", "ThemeSelectorScreen", "PrivacyPolicyScreen", "TermsScreen"};

// A fresh preference store, a fake clock and a phone navigator with a page under the one tested.
class PageWorld {
public:
    PageWorld()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
        Preferences::setInstanceForTesting(&prefs);
        HomeVariant::resetForTesting();
        PhoneRoutes::resetForTesting();
        // Each handler keeps this for recording, so the route table must be reset before the
        // object goes, which the destructor does.
        for (const QString& name : destinations)
            PhoneRoutes::add(name, [this, name](const QVariant& arguments) {
                opened << name;
                openedWith << arguments;
                auto* page = new QWidget;
                page->setObjectName(name);
                return page;
            });
    }
    // The order matters: the navigator goes while routes, theme and preferences still stand,
    // settlePage() lets leftover work run, and the preference instance is cleared last, before the
    // prefs member it points to is destroyed.
    ~PageWorld()
    {
        navigator.reset();
        settlePage();
        theme.reset();
        PhoneRoutes::resetForTesting();
        HomeVariant::resetForTesting();
        Preferences::setInstanceForTesting(nullptr);
    }

    // May be called again within a test: navigator and theme are replaced, but opened and
    // openedWith keep growing.
    template <typename Page>
    Page* show(Page* page, const Look& look = kLightAndDarkLooks[0], QSize size = QSize(420, 900))
    {
        navigator = std::make_unique<Navigator>();
        theme = showPhoneNavigator(*navigator, look, size);
        navigator->setRoutes(PhoneRoutes::navigatorRoutes());
        navigator->push(Route::page(page, {page->objectName(), {}}));
        settlePage();
        return page;
    }

    QString topRoute() const { return navigator->currentRoute()->name(); }

    // Declared before prefs because the store's file lies in this directory; members are destroyed
    // in reverse, so the store goes first.
    TempDir dir;
    Preferences prefs{dir.file(QStringLiteral("prefs.sqlite"))};
    FakeClock clock{QDateTime(QDate(2026, 6, 10), QTime(12, 0), QTimeZone::utc())};
    std::unique_ptr<ThemeProvider> theme;
    std::unique_ptr<Navigator> navigator;
    QStringList opened;
    QVariantList openedWith;
};

// Every label's text under `root` that is visible in it.
inline QStringList visibleTexts(const QWidget* root)
{
    QStringList texts;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root))
            texts << label->text();
    return texts;
}

// The first visible match wins; an empty answer can mean no such label or a label without text.
inline QString labelText(const QWidget* root, const QString& objectName)
{
    for (const QLabel* label : root->findChildren<QLabel*>(objectName))
        if (label->isVisibleTo(root))
            return label->text();
    return {};
}

// The visible widget under `root` with this accessible name.
inline QWidget* findNamed(const QWidget* root, const QString& accessibleName)
{
    for (QWidget* child : root->findChildren<QWidget*>())
        if (child->accessibleName() == accessibleName && child->isVisibleTo(root))
            return child;
    return nullptr;
}

// A null widget fails the test but only leaves this function, so the caller's next lines still
// run.
inline void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->click();
    } else {
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
    }
    settlePage();
}

inline QString toastText() { return ToastService::currentToast() ? ToastService::currentToast()->message() : QString(); }
inline QString snackText() { return SnackBar::current() ? SnackBar::current()->message() : QString(); }

} // namespace phonepages
