/*
 * Tests the donation and about pages together with the services behind them. The page tests script
 * a DonationProvider and a list of reviews, open a DonateScreen in a PageWorld and read back its
 * sections, button, footer, timers and fades. The service tests run the review query and the web
 * provider against a local HTTP server, with a recording launcher in place of the browser. Several
 * tests change process-wide state, such as the environment, the URL launcher, the backend client
 * or the motion switch, and set it back at the end. Interval timers follow the world's fake clock,
 * while animations are paused and positioned by hand.
 */
#include "data/repositories/desktop_support_repository.h"
#include "engine/guarded_zone.h"
#include "platform/backend/backend_client.h"
#include "platform/env/dotenv.h"
#include "platform/url_launcher/url_launcher.h"
#include "ui/core/widgets/app_header_band.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/features/about/views/about_screen.h"
#include "ui/features/accounts/views/tap_area.h"
#include "ui/features/donate/views/donate_screen.h"

#include "lib/phone_pages/phone_pages_support.h"
#include "platform/backend/await_task.h"
#include "support/http_server.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace phonepages;

namespace {

// Offerings and checkouts as the test sets them; records every checkout asked for.
class ScriptedDonations final : public DonationProvider {
public:
    bool isSetUp() const override { return setUp; }
    // Counts the request before it can fail, so the tests can tell a page that asked and got
    // nothing from one that did not ask. The offerings are read at call time, so changing them
    // between calls changes what a retry finds.
    QCoro::Task<DonationOfferings> offerings() override
    {
        ++offeringRequests;
        if (fails)
            throw std::runtime_error("offline");
        co_return offered;
    }
    // Records the option even when accepts is false, so a refused checkout can still be checked
    // for what was asked.
    QCoro::Task<bool> checkout(DonationOption option) override
    {
        checkouts << option;
        co_return accepts;
    }
    DonationOfferings offered;
    bool setUp = true;
    bool fails = false;
    bool accepts = true;
    int offeringRequests = 0;
    QList<DonationOption> checkouts;
};

const DonationOption monthly{"monthly", "Monthly", "A monthly gift"};
const DonationOption oneTime{"one_time", "One-time", "A single gift"};

class DonateTest : public testing::Test {
protected:
    // Opens a new page and points screen at it, so a test may call this repeatedly with other
    // offerings. The reviews are set before the page is built because the page fetches them
    // through the lambda, which reads this fixture's member.
    DonateScreen* open(QList<DonationReview> rows = {})
    {
        reviews = std::move(rows);
        DonateScreen::Services services{provider, [this]() -> QCoro::Task<QList<DonationReview>> { co_return reviews; }};
        screen = world.show(new DonateScreen(services, nullptr));
        return screen;
    }
    PageWorld world;
    std::shared_ptr<ScriptedDonations> provider = std::make_shared<ScriptedDonations>();
    QList<DonationReview> reviews;
    DonateScreen* screen = nullptr;
};

} // namespace

TEST(DonationReviews, NamesAndInitials)
{
    struct Case {
        std::optional<QString> name;
        const char* shown;
        const char* initials;
    };
    // No name at all becomes Anonymous, but a blank one is shown as it is and has no initials.
    // Three words give the first two initials. A double space stops after the first, so "Amina
    // Rahman" gives A. The moon takes two UTF-16 units and must come through whole, and spaces
    // around a single word are ignored.
    const Case cases[] = {
        {std::nullopt, "Anonymous", "A"},
        {QString("amina rahman khan"), "amina rahman khan", "AR"},
        {QString("   "), "   ", ""},
        {QString("Amina  Rahman"), "Amina  Rahman", "A"},
        {QString("🌙 Night Owl"), "🌙 Night Owl", "🌙N"},
        {QString("  yusuf "), "  yusuf ", "Y"},
    };
    for (const Case& c : cases) {
        const DonationReview review{c.name, std::nullopt};
        EXPECT_EQ(review.shownName(), QString::fromUtf8(c.shown));
        EXPECT_EQ(DonationReview::initials(review.shownName()), QString::fromUtf8(c.initials)) << c.shown;
    }
}

TEST(DonationReviews, ReadsTwentyPraiseOrGeneralRowsOfFeedback)
{
    HttpServer server;
    nlohmann::json rows = nlohmann::json::array();
    // The server sends all 25 rows whatever limit the query names, so the 20 results show that the
    // client cuts the list itself. Row 0 has a JSON null as its name, which must become an empty
    // optional and not an empty string.
    for (int i = 0; i < 25; ++i)
        rows.push_back({{"name", i == 0 ? nlohmann::json() : nlohmann::json("Reader " + std::to_string(i))}, {"message", "Jazak Allah"},
            {"type", "praise"}});
    server.on("GET", "/rest/v1/feedback", HttpServerResponse::json(QByteArray::fromStdString(rows.dump())));
    BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
    const QList<DonationReview> reviews = awaitTask(fetchDonationReviews(BackendClient::instance()));
    // The client is global, so it is reset before the first ASSERT, which could otherwise leave
    // the test with the client still pointing at this server.
    BackendClient::reset();
    ASSERT_EQ(reviews.size(), 20);
    EXPECT_EQ(reviews.first(), (DonationReview{std::nullopt, QString("Jazak Allah")}));
    // Rows 0 to 19 are kept, so the last one is Reader 19.
    EXPECT_EQ(reviews.last().name, QString("Reader 19"));
    ASSERT_EQ(server.requestCount(), 1);
    // The query names the columns, the two accepted types and the limit, in this order.
    EXPECT_EQ(server.lastRequest().query, (QList<QPair<QString, QString>>{
                                              {"select", "name,message,type"}, {"type", "in.(\"praise\",\"general\")"}, {"limit", "20"}}));
}

// Two sites are used: a local plain-http one for the status request and an https one for the
// checkout. The same launcher records for both, so its list at the end covers the whole test.
TEST(WebDonations, OffersBothKindsWhileTheSiteTakesThemAndOpensOnlyASecurePage)
{
    HttpServer server;
    server.on("GET", "/api/support-status", HttpServerResponse::json(R"({"available": true})"));
    RecordingUrlLauncher launcher;
    DesktopSupportRepository local(server.url(), [] () -> QCoro::Task<int> { co_return 0; });
    WebDonationProvider overLocal(&local, &launcher);
    const DonationOfferings offered = awaitTask(overLocal.offerings());
    EXPECT_EQ(offered.monthly.size(), 1);
    EXPECT_EQ(offered.oneTime.size(), 1);
    // The local test site is plain http: its page is never handed to the browser.
    EXPECT_FALSE(awaitTask(overLocal.checkout(offered.monthly.first())));
    EXPECT_TRUE(launcher.launched.isEmpty());

    // Replaces the route's answer while the provider stays the same: it must ask the site again
    // and not reuse its earlier yes.
    server.on("GET", "/api/support-status", HttpServerResponse::json(R"({"available": false})"));
    EXPECT_TRUE(awaitTask(overLocal.offerings()).monthly.isEmpty());

    DesktopSupportRepository site(QUrl("https://velunor.example"), [] () -> QCoro::Task<int> { co_return 0; });
    WebDonationProvider overSite(&site, &launcher);
    EXPECT_TRUE(awaitTask(overSite.checkout(offered.oneTime.first())));
    launcher.accepts = false;
    EXPECT_FALSE(awaitTask(overSite.checkout(offered.monthly.first())));
    // Two entries, although the second launch was refused: the launcher records the attempt either
    // way. Monthly and one-time both lead to the site's support page.
    EXPECT_EQ(launcher.launched, (QList<QUrl>{QUrl("https://velunor.example/support"), QUrl("https://velunor.example/support")}));
}

// Three states in turn: nothing offered, a retry that finds a monthly option, and a new page with
// a one-time option and one review. A section without content is left out altogether, not shown
// empty.
TEST_F(DonateTest, SectionsFollowTheOfferingsAndTheReviews)
{
    provider->offered = {};
    open();
    EXPECT_NE(screen->findChild<QWidget*>("unavailableBanner"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("reviewsTitle"), nullptr);
    EXPECT_EQ(labelText(screen, "trustLine"), "Your browser opens a secure checkout. No payment details are entered in this app.");
    EXPECT_TRUE(visibleTexts(screen).contains(
        "Donation options couldn't be loaded. Please make sure you have a stable internet connection and try again."));
    provider->offered.monthly = {monthly};
    click(screen->findChild<QWidget*>("tryAgain"));
    // One request from opening the page and one from the retry.
    EXPECT_EQ(provider->offeringRequests, 2);
    EXPECT_NE(screen->findChild<QWidget*>("monthlySection"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("oneTimeSection"), nullptr);

    provider->offered = {{}, {oneTime}};
    open({{QString("<b>Amina</b>"), QString("Beautiful app")}});
    EXPECT_EQ(screen->findChild<QWidget*>("monthlySection"), nullptr);
    EXPECT_EQ(labelText(screen, "oneTimeSubtitle"), "Support Velunor with a one-time gift, any amount helps.");
    ASSERT_EQ(screen->findChildren<QWidget*>("reviewCard").size(), 1);
    QLabel* name = screen->findChild<QLabel*>("reviewName");
    // Review names come from users, so they must be shown as plain text: the tags stay visible and
    // are not rendered as bold.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), "<b>Amina</b>");
}

// With both kinds on offer nothing is chosen in advance, so the first click on the button must
// start no checkout. Choosing a tier changes both the button's label and the footer note.
TEST_F(DonateTest, TheDonateButtonPaysTheSelectedOptionAndEndsWhenTheLauncherAnswers)
{
    provider->offered = {{monthly}, {oneTime}};
    open();
    EXPECT_EQ(screen->donateLabel(), "Donate Now");
    EXPECT_FALSE(screen->selectedOption().has_value());
    click(screen->findChild<QWidget*>("donateButton"));
    EXPECT_TRUE(provider->checkouts.isEmpty());
    EXPECT_EQ(labelText(screen, "footerNote"), "One-time donation - No recurring charges");

    click(screen->findChild<QWidget*>("tier_monthly"));
    EXPECT_EQ(screen->donateLabel(), "Donate Monthly");
    EXPECT_EQ(labelText(screen, "footerNote"), "Recurring monthly Sadaqah - cancel anytime on the Velunor website");

    // A refusing provider must still end the purchase state; otherwise the page would stay busy
    // after the failed checkout. The snack bar tells the user.
    provider->accepts = false;
    click(screen->findChild<QWidget*>("donateButton"));
    EXPECT_EQ(provider->checkouts, QList<DonationOption>{monthly});
    EXPECT_FALSE(screen->isPurchasing());
    EXPECT_EQ(snackText(), "Could not open link");
}

// Separates a provider that is not set up from one whose offerings come back empty. The first gets
// a notice, no request and no retry button; the second gets the connection advice. In both the
// button's tooltip gives the reason.
TEST_F(DonateTest, WithoutItsSiteDonationsAreNotSetUpAndNothingIsOffered)
{
    provider->setUp = false;
    // Options are scripted on purpose: that no tier appears then follows from setUp being false,
    // not from an empty offer.
    provider->offered = {{monthly}, {oneTime}};
    open();
    EXPECT_EQ(provider->offeringRequests, 0) << "nothing asked of a provider this install was never given";
    auto* notice = screen->findChild<NotSetUpNotice*>("donationsNotSetUp");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Donations are not set up on this computer.");
    EXPECT_EQ(screen->findChild<QWidget*>("unavailableBanner"), nullptr) << "no connection advice";
    EXPECT_EQ(screen->findChild<QWidget*>("tryAgain"), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>("tier_monthly"), nullptr);
    auto* donate = screen->findChild<QPushButton*>("donateButton");
    EXPECT_FALSE(donate->isEnabled());
    EXPECT_EQ(donate->toolTip(), "Donations are not set up on this computer.");

    // Set up: the network wording stays for a real failure, and the button says what it waits for.
    provider->setUp = true;
    provider->offered = {};
    open();
    EXPECT_TRUE(visibleTexts(screen).contains(
        "Donation options couldn't be loaded. Please make sure you have a stable internet connection and try again."));
    EXPECT_EQ(screen->findChild<NotSetUpNotice*>("donationsNotSetUp"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>("donateButton")->toolTip(), "There is no donation option to choose.");
    provider->offered = {{monthly}, {oneTime}};
    open();
    // Looked up afresh after each open, and after the tier click, because the earlier pointer may
    // belong to a replaced button.
    donate = screen->findChild<QPushButton*>("donateButton");
    EXPECT_FALSE(donate->isEnabled());
    EXPECT_EQ(donate->toolTip(), "Choose a donation option first.");
    click(screen->findChild<QWidget*>("tier_one_time"));
    donate = screen->findChild<QPushButton*>("donateButton");
    EXPECT_TRUE(donate->isEnabled());
    EXPECT_EQ(donate->toolTip(), QString());
}

// A missing entry, one of blanks and one that is not a URL all count as no site, so no broken
// address is carried further.
TEST(WebDonations, AreSetUpOnlyForASiteTheConfigurationNames)
{
    const struct {
        const char* env;
        std::optional<QUrl> site;
    } cases[] = {
        {"", std::nullopt},
        {"SITE_URL=   \n", std::nullopt},
        {"SITE_URL=not a url\n", std::nullopt},
        {"SITE_URL=https://velunor.example\n", QUrl("https://velunor.example")},
    };
    for (const auto& c : cases) {
        DotEnv::setCurrent(DotEnv::parse(QString::fromLatin1(c.env)));
        EXPECT_EQ(DesktopSupportRepository::configuredSite(), c.site) << c.env;
    }
    // Back to an empty environment, which also shows that a repository given its site directly is
    // set up without any configured one.
    DotEnv::setCurrent(DotEnv());
    DesktopSupportRepository given(QUrl("https://velunor.example"), []() -> QCoro::Task<int> { co_return 0; });
    EXPECT_TRUE(WebDonationProvider(&given).isSetUp());
}

// Time is the fake clock's, so the test can let ten quote intervals pass under a covering page and
// show that the quote did not move.
TEST_F(DonateTest, TimersRunOnlyWhileThePageIsShown)
{
    provider->offered = {{monthly}, {}};
    open({{QString("Amina"), QString("Beautiful app")}});
    EXPECT_TRUE(screen->timersRunning());
    // The quote changes when its fade-out ends, not when the interval does, so the fade is added
    // to reach index 1.
    world.clock.advanceMs(DonateScreen::quoteIntervalMs + DonateScreen::quoteFadeMs);
    EXPECT_EQ(screen->currentQuoteIndex(), 1);

    // Covered by another page: nothing wakes up.
    detached(PhonePageKit::push(screen, "AboutScreen"));
    settlePage();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_FALSE(screen->timersRunning());
    // Stronger than timersRunning(): the clock itself has nothing waiting.
    EXPECT_EQ(world.clock.pendingTimers(), 0);
    world.clock.advanceMs(10 * DonateScreen::quoteIntervalMs);
    EXPECT_EQ(screen->currentQuoteIndex(), 1);

    world.navigator->pop();
    settlePage();
    EXPECT_TRUE(screen->timersRunning());
    // Six more quotes bring the card round to the first.
    world.clock.advanceMs(6 * DonateScreen::quoteIntervalMs + DonateScreen::quoteFadeMs);
    EXPECT_EQ(screen->currentQuoteIndex(), 0);
}

// Covers both fades from start to end. Each animation is paused as soon as it is found and then
// placed with setCurrentTime, so the opacities do not depend on how fast the machine runs.
TEST_F(DonateTest, TheBodyFadesInOnceAndTheQuoteFadesOutThenTheNextFadesIn)
{
    // Switched on before the page opens, because the page fade starts with it. The switch is
    // global and is turned off again at the end.
    Motion::setEnabled(true);
    provider->offered = {{monthly}, {}};
    open();
    // No effect on the scroll area counts as fully opaque, which is the state the page is left in
    // once the fade is over.
    const auto bodyOpacity = [this] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(screen->scrollArea()->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    QVariantAnimation* page = screen->pageFade();
    ASSERT_NE(page, nullptr);
    page->pause();
    EXPECT_EQ(page->duration(), DonateScreen::pageFadeMs);
    page->setCurrentTime(0);
    EXPECT_EQ(bodyOpacity(), 0.0);
    page->setCurrentTime(DonateScreen::pageFadeMs / 2);
    EXPECT_NEAR(bodyOpacity(), 0.5, 0.01);
    page->setCurrentTime(DonateScreen::pageFadeMs);
    // Reaching the end time finishes the animation; settling lets the deferred clean-up run, after
    // which both the animation and its effect must be gone.
    settlePage();
    EXPECT_EQ(screen->pageFade(), nullptr);
    EXPECT_EQ(screen->scrollArea()->graphicsEffect(), nullptr) << "nothing is left drawn through an effect";

    // Nothing moves before the quote's 8 s are up.
    world.clock.advanceMs(DonateScreen::quoteIntervalMs - 1);
    EXPECT_EQ(screen->quoteFade(), nullptr);
    world.clock.advanceMs(1);
    QVariantAnimation* fade = screen->quoteFade();
    ASSERT_NE(fade, nullptr);
    fade->pause();
    fade->setCurrentTime(DonateScreen::quoteFadeMs / 2);
    EXPECT_NEAR(screen->quoteOpacity(), 0.5, 0.01);
    // Halfway out the old quote is still in place: the text must not change while it can be seen.
    EXPECT_EQ(labelText(screen, "quoteReference"), "- Surah Al-Baqarah 2:245");
    fade->setCurrentTime(DonateScreen::quoteFadeMs);
    // Faded out: the next quote is in place and comes back the same way.
    EXPECT_EQ(screen->currentQuoteIndex(), 1);
    EXPECT_EQ(labelText(screen, "quoteReference"), "- Sahih Muslim 1631");
    // The same animation is turned round for the fade-in, so its time now runs from the full
    // duration down to 0.
    EXPECT_EQ(fade->direction(), QAbstractAnimation::Backward);
    // Paused once more, as the turn at the end set it running again.
    fade->pause();
    fade->setCurrentTime(DonateScreen::quoteFadeMs / 4);
    // At a quarter of the time, cubic ease-in-out gives 4 × 0.25³ = 0.0625, and the opacity is one
    // minus that.
    EXPECT_NEAR(screen->quoteOpacity(), 1 - 0.0625, 0.01) << "ease-in-out, three quarters back";
    // A rebuild in the middle keeps the faded look.
    screen->rebuild();
    EXPECT_NEAR(screen->quoteOpacity(), 1 - 0.0625, 0.01);
    // For an animation running backward, time 0 is the end, so this finishes the fade-in and lets
    // the effect be removed.
    fade->setCurrentTime(0);
    settlePage();
    EXPECT_EQ(screen->quoteFade(), nullptr);
    EXPECT_EQ(screen->quoteOpacity(), 1.0);
    EXPECT_EQ(screen->findChild<QWidget*>("quoteContent")->graphicsEffect(), nullptr);
    Motion::setEnabled(false);
}

// Both fades are caught while running, and the page is then hidden in two ways. Each time they
// must pause, the timers must stop, and everything must go on again when the page is back.
TEST_F(DonateTest, FadesInFlightWaitWhileThePageIsCoveredOrTheWindowMinimised)
{
    struct Case {
        const char* name;
        std::function<void()> hide;
        std::function<void()> reveal;
    };
    const Case cases[] = {
        {"covered by a page", [this] { detached(PhonePageKit::push(screen, "AboutScreen")); }, [this] { world.navigator->pop(); }},
        {"window minimised", [this] { screen->window()->setWindowState(Qt::WindowMinimized); },
            [this] { screen->window()->setWindowState(Qt::WindowNoState); }},
    };
    for (const Case& c : cases) {
        Motion::setEnabled(true);
        provider->offered = {{monthly}, {}};
        open({{QString("Amina"), QString("Beautiful app")}});
        // One interval starts the quote fade. The page fade does not follow the fake clock, so it
        // is still in flight and the two overlap.
        world.clock.advanceMs(DonateScreen::quoteIntervalMs);
        // QPointer turns null if the animation is deleted, so the assertion below catches a fade
        // that has already ended, where a raw pointer would dangle.
        QPointer<QVariantAnimation> page = screen->pageFade();
        QPointer<QVariantAnimation> quote = screen->quoteFade();
        ASSERT_TRUE(page && quote) << c.name;
        // Long enough that a busy machine cannot finish them before they are looked at.
        page->setDuration(600'000);
        quote->setDuration(600'000);

        c.hide();
        settlePage();
        EXPECT_EQ(page->state(), QAbstractAnimation::Paused) << c.name;
        EXPECT_EQ(quote->state(), QAbstractAnimation::Paused) << c.name;
        EXPECT_FALSE(screen->timersRunning()) << c.name;
        EXPECT_EQ(world.clock.pendingTimers(), 0) << c.name;

        c.reveal();
        settlePage();
        EXPECT_EQ(page->state(), QAbstractAnimation::Running) << c.name;
        EXPECT_EQ(quote->state(), QAbstractAnimation::Running) << c.name;
        EXPECT_TRUE(screen->timersRunning()) << c.name;
        Motion::setEnabled(false);
    }
}

// The review strip has a timer of its own, which would make a second pending one. After four strip
// periods without reviews there is still a single timer.
TEST_F(DonateTest, NoReviewsMeansNoSectionAndNoStripTimer)
{
    provider->offered = {{monthly}, {}};
    open();
    EXPECT_EQ(screen->findChild<QWidget*>("reviewsTitle"), nullptr);
    world.clock.advanceMs(DonateScreen::reviewScrollMs * 4);
    // Only the quote timer waits.
    EXPECT_EQ(world.clock.pendingTimers(), 1);
}

TEST_F(DonateTest, AboutShowsItsVersionAndOpensOnlySafeLinks)
{
    struct VersionCase {
        const char* version;
        const char* pill;
    };
    // An empty version falls back to v1.0, and a build suffix from the plus sign on is dropped:
    // 2.3.0+36 gives v2.3.0.
    for (const VersionCase& c : {VersionCase{"2.3.1", "v2.3.1"}, VersionCase{"", "v1.0"}, VersionCase{"2.3.0+36", "v2.3.0"}})
        EXPECT_EQ(AboutScreen::versionPill(c.version), c.pill);

    RecordingUrlLauncher launcher;
    // The instance is a plain pointer to a local, so it is set back to null before launcher goes
    // out of scope.
    UrlLauncher::setInstance(&launcher);
    auto* about = world.show(new AboutScreen);
    EXPECT_EQ(labelText(about, "aboutRights"), "© 2026 Quillmark");
    // The mark, the name and the version sit in the band, not at the top of the body.
    QWidget* hero = about->findChild<QWidget*>("aboutHero");
    ASSERT_NE(hero, nullptr);
    EXPECT_TRUE(about->header()->isAncestorOf(hero));
    EXPECT_TRUE(hero->isAncestorOf(about->findChild<QWidget*>("aboutVersion")));
    EXPECT_TRUE(visibleTexts(hero).contains("Velunor"));
    EXPECT_FALSE(about->scrollArea()->isAncestorOf(hero));
    struct LinkCase {
        const char* address;
        bool accepts;
        bool launched;
        const char* snack;
    };
    // The launched column is apart from accepts because there are two ways to fail. Plain http,
    // javascript and a mailto without a recipient are turned down before the launcher is asked;
    // the last address is handed over and refused there. The user sees the same message for both.
    const LinkCase cases[] = {
        {"https://velunor.example", true, true, ""},
        {"mailto:help@velunor.example?subject=Velunor%20App%20Feedback", true, true, ""},
        {"http://velunor.example", true, false, "Could not open link"},
        {"javascript:alert(1)", true, false, "Could not open link"},
        {"mailto:?subject=x", true, false, "Could not open link"},
        // No mail client to take it.
        {"mailto:help@velunor.example", false, true, "Could not open link"},
    };
    for (const LinkCase& c : cases) {
        // Clears the previous case's message, so that an empty snack text means this link raised
        // none.
        SnackBar::dismiss();
        launcher.launched.clear();
        launcher.accepts = c.accepts;
        about->openLink(QUrl(c.address));
        EXPECT_EQ(launcher.launched.size(), c.launched ? 1 : 0) << c.address;
        EXPECT_EQ(snackText(), c.snack) << c.address;
    }
    UrlLauncher::setInstance(nullptr);
}

// Without a configured address the rows stay on the page but are inactive; with one they launch
// it. Both cases use the same rows, found by their accessible names.
TEST_F(DonateTest, AboutRowsWithoutAnAddressAreNoLinks)
{
    RecordingUrlLauncher launcher;
    UrlLauncher::setInstance(&launcher);
    const struct {
        const char* env;
        bool linked;
        const char* website;
    } cases[] = {
        {"", false, "Not set up on this computer"},
        {"SUPPORT_EMAIL=help@velunor.example\nSITE_URL=https://velunor.example\n", true, "velunor.example"},
    };
    for (const auto& c : cases) {
        // Set before the page is built, since the page is opened anew for each configuration and
        // its rows follow from it.
        DotEnv::setCurrent(DotEnv::parse(QString::fromLatin1(c.env)));
        auto* about = world.show(new AboutScreen);
        for (const char* name : {"Email", "Website"}) {
            TapArea* row = nullptr;
            for (TapArea* area : about->findChildren<TapArea*>())
                if (area->accessibleName() == QLatin1String(name))
                    row = area;
            ASSERT_NE(row, nullptr) << name;
            EXPECT_EQ(row->isActive(), c.linked) << c.env << name;
            SnackBar::dismiss();
            launcher.launched.clear();
            // Tapping an inactive row must do nothing at all: no launch and no failure message
            // either, as no link was attempted.
            row->tap();
            EXPECT_EQ(launcher.launched.size(), c.linked ? 1 : 0) << c.env << name;
            EXPECT_EQ(snackText(), "") << c.env << name;
        }
        EXPECT_TRUE(visibleTexts(about).contains(QString::fromLatin1(c.website))) << c.env;
    }
    // Both the environment and the launcher are process-wide, so they are restored for the tests
    // that follow.
    DotEnv::setCurrent(DotEnv());
    UrlLauncher::setInstance(nullptr);
}
