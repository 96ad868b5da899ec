/*
 * Drives the nearby masjids page through its loading, list, empty and error bodies in each look
 * and saves a screenshot of each state. The repository answers only when told, so each search the
 * page starts is answered by its index, 0 to 4. Adding or removing a search in the middle of the
 * test shifts the indexes after it. The page is settled after each answer, before its body is
 * inspected.
 */
#include "engine/navigator.h"
#include "providers/theme_provider.h"
#include "ui/core/theme/app_fonts.h"
#include "ui/core/theme/app_themes.h"
#include "ui/core/widgets/motion.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/core/widgets/shared_animated_views.h"
#include "ui/core/widgets/toast_service.h"
#include "ui/features/nearby_masjids/view_models/nearby_masjids_view_model.h"
#include "ui/features/nearby_masjids/views/nearby_masjids_screen.h"

#include "lib/masjids/masjid_doubles.h"
#include "lib/phone_navigator.h"
#include "support/screenshot.h"

#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MasjidScreens : public testing::Test {
protected:
    // Runs once for the suite. Motion is switched off so that a screenshot shows the settled page
    // and not a frame in the middle of an animation.
    static void SetUpTestSuite()
    {
        AppFonts::registerAll();
        Motion::setEnabled(false);
    }

    // Replaces the theme and the searches on each call, so the indexes start again at 0 for each
    // look. Settling before the return lets the page start its first search.
    NearbyMasjidsScreen* open(Navigator& navigator, const Look& look)
    {
        theme = showPhoneNavigator(navigator, look, QSize(420, 860));
        searches = std::make_shared<HeldSearches>();
        auto* screen = new NearbyMasjidsScreen(searches);
        navigator.push(Route::page(screen, {"NearbyMasjidsScreen", {}}));
        settle();
        return screen;
    }

    // The index is not checked here, so the page must already have started that search.
    void answerWith(int search, QList<NearbyMasjid> masjids)
    {
        searches->pending[search].complete(std::move(masjids));
        settle();
    }
    void failWith(int search, std::exception_ptr error)
    {
        searches->pending[search].completeWithError(error);
        settle();
    }

    static void settle() { settlePage(); }

    void shoot(Navigator& navigator, const QString& name)
    {
        settle();
        // A missing file also has size 0, so this proves that a picture was written, not what it
        // shows.
        EXPECT_GT(QFileInfo(saveScreenshot(&navigator, name)).size(), 0);
    }

    std::shared_ptr<HeldSearches> searches;
    std::unique_ptr<ThemeProvider> theme;
};

} // namespace

TEST_F(MasjidScreens, LoadingListDetailsEmptyAndErrors)
{
    for (const Look& look : kLightAndDarkLooks) {
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(look.label);
        Navigator navigator;
        NearbyMasjidsScreen* screen = open(navigator, look);
        ASSERT_EQ(searches->pending.size(), 1) << "the page searches as soon as it opens";
        EXPECT_EQ(screen->currentBody(), screen->loadingBody());
        shoot(navigator, QStringLiteral("masjids_loading") + suffix);

        answerWith(0, {masjidNamed("Masjid Al-Abrar", 0.25, true), masjidNamed("Dawatagaha Jumma Masjid", 1.34, false),
                       masjidNamed("Grand Mosque of Colombo, Pettah — the old red mosque of the bazaar", 3.2)});
        ASSERT_EQ(screen->currentBody(), screen->listBody());
        EXPECT_EQ(screen->findChild<QLabel*>("masjidCount")->text(), "3 masjids");
        // The three masjids are accessible, not accessible and unknown, and only the first earns
        // the tag. Labels may exist but be hidden, so visible ones are counted.
        int tags = 0;
        for (QLabel* tag : screen->findChildren<QLabel*>("masjidAccessibleTag"))
            tags += tag->isVisibleTo(screen) && tag->text() == QStringLiteral("♿ Accessible");
        EXPECT_EQ(tags, 1);
        shoot(navigator, QStringLiteral("masjids_list") + suffix);

        // The call waits for the sheet to close, so its task is kept and not awaited: awaiting it
        // here would block before the sheet could be popped.
        auto details = screen->_showMasjidDetails(masjidNamed("Dawatagaha Jumma Masjid", 1.34, false));
        settle();
        ASSERT_NE(navigator.findChild<QWidget*>("masjidDetails"), nullptr);
        shoot(navigator, QStringLiteral("masjids_details") + suffix);
        navigator.pop(true); // "Navigate": the sheet closes, then directions open
        settle();
        // masjidNamed places each masjid at 6.9, 79.85, so one such pair means directions were
        // asked for once.
        EXPECT_EQ(searches->directions, (QList<std::pair<double, double>>{{6.9, 79.85}}));

        searches->refuseDirections = true;
        auto refused = screen->_openNavigation(masjidNamed("X", 1));
        settle();
        ASSERT_NE(ToastService::currentToast(), nullptr);
        EXPECT_EQ(ToastService::currentToast()->message(), "Could not open Google Maps");
        // Removes the toast so that it does not linger into the screenshots that follow.
        ToastService::_remove();

        screen->_fetchMasjids();
        settle();
        // An empty answer is a success with a body of its own, not an error.
        answerWith(1, {});
        EXPECT_EQ(screen->currentBody(), screen->emptyBody());
        shoot(navigator, QStringLiteral("masjids_empty") + suffix);

        screen->_fetchMasjids();
        failWith(2, std::make_exception_ptr(NearbyMasjidsError("Failed to fetch nearby masjids (HTTP 500)")));
        ASSERT_EQ(screen->currentBody(), screen->errorBody());
        auto* offline = screen->errorBody()->findChild<OfflineAnimation*>();
        ASSERT_NE(offline, nullptr);
        // The page shows fixed wording; the HTTP status in the exception does not reach the
        // reader.
        EXPECT_EQ(offline->title(), "Allahu Akbar!");
        EXPECT_EQ(offline->message(), "Couldn't find nearby masjids.\nPlease check your internet or location settings.");
        shoot(navigator, QStringLiteral("masjids_error") + suffix);

        screen->_fetchMasjids();
        failWith(3, std::make_exception_ptr(NearbyMasjidsError("Unable to get current location. Please enable GPS.")));
        shoot(navigator, QStringLiteral("masjids_no_permission") + suffix);

        EXPECT_TRUE(screen->searchAgainAction()->isVisibleTo(screen)) << "a failed search can be made again";

        // The missing key is no network fault: the page says it is not set up and offers no search.
        screen->_fetchMasjids();
        failWith(4, std::make_exception_ptr(MissingPlacesKeyError("GOOGLE_PLACES_API_KEY missing")));
        settle();
        // The argument is a typed null pointer that only names the widget type and is not
        // dereferenced. Hidden widgets are left out because the error body may hold the notice and
        // the offline animation together, showing one of them.
        const auto visibleIn = [&](auto* type) {
            using Widget = std::remove_pointer_t<decltype(type)>;
            QList<Widget*> shown;
            for (Widget* candidate : screen->errorBody()->findChildren<Widget*>())
                if (candidate->isVisibleTo(screen))
                    shown << candidate;
            return shown;
        };
        const QList<NotSetUpNotice*> notices = visibleIn(static_cast<NotSetUpNotice*>(nullptr));
        ASSERT_EQ(notices.size(), 1);
        EXPECT_EQ(notices.first()->text(), "Nearby masjid search is not set up on this computer.");
        EXPECT_TRUE(visibleIn(static_cast<OfflineAnimation*>(nullptr)).isEmpty()) << "no network wording, no retry";
        EXPECT_FALSE(screen->searchAgainAction()->isVisibleTo(screen));
        shoot(navigator, QStringLiteral("masjids_missing_key") + suffix);
    }
}
