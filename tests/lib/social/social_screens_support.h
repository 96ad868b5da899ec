/*
 * Gives screen tests a phone-sized window with a Navigator, on top of the local backend of
 * SocialFixture, and runs them once per Look. A test opens a screen with open(), waits for its
 * data with settle(), reads what is shown through emptyTitle(), snack() and routeNames(), and ends
 * with shoot(). Suites derive from SocialScreens and must be instantiated with SOCIAL_LOOKS.
 */
#pragma once

#include "engine/guarded_zone.h"
#include "engine/navigator.h"
#include "engine/route.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/widgets/app_dialog.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/snack_bar.h"

#include "lib/screen_looks.h"
#include "lib/social/social_test_support.h"
#include "support/screenshot.h"

#include <QFileInfo>
#include <QLabel>

// A phone-sized window with a navigator in one of the two looks, over the
// local backend.
class SocialScreens : public SocialFixture, public testing::WithParamInterface<Look> {
protected:
    // Runs once per suite. Animations are off so that screenshots do not catch a transition
    // halfway. A derived suite that declares its own SetUpTestSuite hides this one and has to call
    // it.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }
    SocialScreens()
    {
        // The look is settled before the first page is built, so widgets find the right theme from
        // the start.
        theme.setColorTheme(AppThemes::getThemeById(QString::fromLatin1(GetParam().theme)));
        theme.setThemeMode(GetParam().mode);
        ThemeProvider::provide(&window, &theme);
        // Lets the window be shown, and its children count as visible, without appearing on the
        // desktop.
        window.setAttribute(Qt::WA_DontShowOnScreen, true);
        window.resize(420, 860);
        navigator = new Navigator(&window);
        navigator->setGeometry(window.rect());
        // A blank page at the bottom, so popping the screen under test still leaves a route.
        navigator->push(Route::page(new QWidget, {"home", {}}));
        window.show();
    }
    ~SocialScreens() override
    {
        // The order matters: the snack bar goes while its window still exists, then the navigator
        // takes its pages down while theme, window and server are alive. Deleting it also removes
        // it from the window's children, so it is not deleted twice.
        SnackBar::dismiss();
        delete navigator;
    }

    template <typename Screen>
    Screen* open(Screen* screen, const QString& name)
    {
        navigator->push(Route::page(screen, {name, {}}));
        QCoreApplication::processEvents();
        return screen;
    }
    // Runs the event loop until `done` holds, for at most five seconds, and returns false on
    // timeout. The condition is evaluated repeatedly, so it should have no side effects.
    bool settle(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
    void pump()
    {
        // Several rounds, because handling one event can post another. This does not wait for
        // network answers; use settle() for those.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void shoot(const QString& scene)
    {
        pump();
        // The look's label ends the file name, so the looks do not overwrite each other's picture.
        const QString path = saveScreenshot(&window, scene + "_" + QLatin1String(GetParam().label));
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    // Profiles answer `name` for `userId` and nothing for anyone else; the own name is published.
    void answerProfiles(const QString& userId, const QString& name)
    {
        // Captures by value because the server keeps the handler after this method returns. For
        // "user-2" the filter to match is "eq.user-2".
        server.on("GET", "/rest/v1/profiles", [userId, name](const HttpServerRequest& request) {
            if (request.queryValue("id") == "eq." + userId)
                return HttpServerResponse::json(
                    QByteArray::fromStdString(nlohmann::json::array({{{"display_name", name.toStdString()}}}).dump()));
            return HttpServerResponse::json("[]");
        });
        answer("POST", "/rest/v1/profiles", nullptr, 201);
    }
    // The title of the empty state on screen, if any.
    QString emptyTitle() const
    {
        // Pages lower in the stack keep their widgets, so hidden empty states are skipped.
        for (AppEmptyState* state : window.findChildren<AppEmptyState*>()) {
            if (state->isVisible())
                return state->titleLabel()->text();
        }
        return QString();
    }
    QString snack() const { return SnackBar::current() ? SnackBar::current()->message() : QString(); }
    QStringList routeNames() const
    {
        // Runs from the bottom route to the top one, so last() is the page in front and "home"
        // comes first.
        QStringList names;
        for (const Route* route : navigator->routes())
            names << route->name();
        return names;
    }
    // Presses the confirm (or cancel) button of the dialog on screen.
    bool answerDialog(bool confirm)
    {
        AppDialog* dialog = nullptr;
        const auto shown = [&] {
            // If several dialogs are visible, the last one found wins.
            for (AppDialog* candidate : window.findChildren<AppDialog*>()) {
                if (candidate->isVisible())
                    dialog = candidate;
            }
            return dialog != nullptr;
        };
        if (!settle(shown))
            return false;
        // Pumping afterwards lets the code that waited for the dialog go on before the caller
        // checks its effects.
        dialog->finish(confirm);
        pump();
        return true;
    }

    // Declared before the window, so it is destroyed after the widgets that use it.
    ThemeProvider theme;
    QWidget window;
    Navigator* navigator = nullptr;
};

// GoogleTest builds test names from the label, so labels must be unique and made of letters,
// digits or underscores.
#define SOCIAL_LOOKS(Suite)                                                                                         \
    INSTANTIATE_TEST_SUITE_P(Looks, Suite, testing::ValuesIn(kLightAndDarkLooks),                                   \
        [](const auto& info) { return std::string(info.param.label); })
