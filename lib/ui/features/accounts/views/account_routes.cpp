/*
 * Builds account pages by name, wraps them in routes and hands those to the navigator found from
 * the calling screen. Registered factories sit in one table for the whole process; page() asks it
 * first, then the two screens built in here, then makes a placeholder. Pages owned elsewhere
 * therefore have to be registered before they are opened.
 */
#include "ui/features/accounts/views/account_routes.h"

#include "engine/navigator.h"
#include "engine/page_transitions.h"
#include "ui/features/accounts/view_models/account_flow.h"
#include "ui/features/accounts/views/gender_selection_screen.h"
#include "ui/features/accounts/views/login_screen.h"

#include <QHash>

namespace {

QHash<QString, AccountRoutes::PageFactory>& accountPageFactories()
{
    // Created on first use, so registration works even while other static objects are being set
    // up.
    static QHash<QString, AccountRoutes::PageFactory> factories;
    return factories;
}

} // namespace

void AccountRoutes::setPage(const QString& name, PageFactory factory)
{
    accountPageFactories().insert(name, std::move(factory));
}

QWidget* AccountRoutes::page(const QString& name)
{
    // A registered factory wins over the built-in login and gender screens. It runs on each call,
    // so no widget is reused.
    if (const auto factory = accountPageFactories().constFind(name); factory != accountPageFactories().constEnd())
        return (*factory)();
    if (name == AccountScreens::login)
        return new LoginScreen;
    if (name == AccountScreens::gender)
        return new GenderSelectionScreen;
    auto* placeholder = new QWidget;
    placeholder->setObjectName(name);
    return placeholder;
}

Route* AccountRoutes::route(const QString& name, Transition transition)
{
    QWidget* widget = page(name);
    const RouteSettings settings {name, {}};
    switch (transition) {
    case Transition::journeyStep:
        return PageTransitions::journeyStep(widget, settings);
    case Transition::fadeScale:
        return PageTransitions::fadeScale(widget, settings);
    case Transition::none:
        break;
    }
    return Route::page(widget, settings);
}

void AccountRoutes::replace(QWidget* screen, const QString& name, Transition transition)
{
    // The page is built only once a navigator is found; otherwise a widget without an owner would
    // be left behind.
    if (Navigator* navigator = Navigator::of(screen))
        navigator->pushReplacement(route(name, transition));
}

void AccountRoutes::push(QWidget* screen, const QString& name, Transition transition)
{
    if (Navigator* navigator = Navigator::of(screen))
        navigator->push(route(name, transition));
}

void AccountRoutes::replaceAll(QWidget* screen, const QString& name)
{
    // The test accepts no route, so none below the new page is kept.
    if (Navigator* navigator = Navigator::of(screen))
        navigator->pushAndRemoveUntil(route(name, Transition::none), [](const Route*) { return false; });
}

void AccountRoutes::resetForTesting() { accountPageFactories().clear(); }
