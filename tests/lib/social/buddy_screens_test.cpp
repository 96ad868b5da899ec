/*
 * Drives the buddy list, accept and invite screens as a user would, against a scripted HTTP
 * server, stored preferences and a clock the test moves by hand. A test sets the server's answers
 * first, then opens a screen, waits for its asynchronous state to settle, and compares widgets,
 * snack texts, routes and the requests sent. The answers have to be in place before the step that
 * loads them. Session, preferences and backend client are shared by the screens of a test, so
 * signing in or resetting the client changes what an open or later screen shows.
 */
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/features/accounts/views/sign_in_sheet.h"
#include "ui/features/buddy/view_models/buddy_view_model.h"
#include "ui/features/buddy/views/buddy_screens.h"
#include "ui/features/buddy/views/social_views.h"

#include "lib/social/social_screens_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimeZone>

namespace {

// Builds one active link row with the signed-in account, user-1, on the user_a_id side, so the
// buddy to be named is the one in user_b_id.
nlohmann::json buddyScreenLink(const char* id, const char* other, const char* created)
{
    return {{"id", id}, {"user_a_id", "user-1"}, {"user_b_id", other}, {"status", "active"}, {"created_at", created}};
}

class BuddyScreens : public SocialScreens {
protected:
    BuddyScreens()
    {
        // Only user-2 gets a profile name here. Links to user-3 or user-4 therefore have to find
        // their shown name elsewhere: a stored nickname, or the fallback "Buddy".
        answerProfiles("user-2", "Yusuf Haleem");
    }

    // The first callback throws and the second resolves to false, so these tests depend on no
    // prayer times. The throwing lambda contains no co_return or co_await and is thus a plain
    // function: its exception leaves at the call itself, not when a returned task is awaited.
    std::shared_ptr<BuddyRepository> repository = std::make_shared<BuddyRepository>(
        [](QString, QString, QDate) -> QCoro::Task<PrayerDayRecord> { throw std::runtime_error("no times here"); },
        []() -> QCoro::Task<bool> { co_return false; });
};

SOCIAL_LOOKS(BuddyScreens);

} // namespace

TEST_P(BuddyScreens, SignedOutOffersASignInThatOpensTheSheetAndTheSessionShowsTheList)
{
    // Set while still signed out, because the sign-in at the end makes the open page show its
    // list.
    answer("GET", "/rest/v1/buddy_links", nlohmann::json::array());
    auto* screen = open(new BuddyScreen(std::nullopt, std::nullopt, repository), "BuddyScreen");
    EXPECT_TRUE(settle([&] { return emptyTitle() == "Sign in required"; }));
    auto* state = window.findChild<AppEmptyState*>();
    EXPECT_EQ(state->messageLabel()->text(), "Sign in to link a Spiritual Buddy.");
    auto* signInButton = state->findChild<AppButton*>();
    ASSERT_NE(signInButton, nullptr);
    EXPECT_EQ(signInButton->label(), "Sign In");
    EXPECT_FALSE(signInButton->isDisabled());
    // isVisibleTo asks whether the action would show if the screen did, so the check does not
    // depend on the window itself being on display.
    EXPECT_FALSE(screen->enterCodeAction()->isVisibleTo(screen)) << "no code to enter without an account";
    shoot("buddy_signed_out");
    signInButton->accessiblePress();
    ASSERT_TRUE(settle([&] { return window.findChild<SignInSheet*>() != nullptr; }));
    EXPECT_EQ(window.findChild<SignInSheet*>()->message(), "Sign in to link a Spiritual Buddy.");
    // Closes the sheet with a false result and no session. The change checked below can then only
    // come from signIn().
    navigator->pop(false);
    pump();

    // The session arrives after the browser: the page follows without being reopened.
    signIn();
    EXPECT_TRUE(settle([&] { return emptyTitle() == "No buddy yet"; }));
    EXPECT_TRUE(screen->enterCodeAction()->isVisibleTo(screen));
}

// Two degrees of missing setup look different. Without the environment values the sign-in button
// stays but is disabled with a reason; without a backend client the whole empty state gives way to
// a notice.
TEST_P(BuddyScreens, WithoutItsConfigurationTheSignInSaysWhy)
{
    // Replaced before the screen opens, so the button is built with the empty environment already
    // in force.
    DotEnv::setCurrent(DotEnv());
    open(new BuddyScreen(std::nullopt, std::nullopt, repository), "BuddyScreen");
    EXPECT_TRUE(settle([&] { return emptyTitle() == "Sign in required"; }));
    auto* signInButton = window.findChild<AppEmptyState*>()->findChild<AppButton*>();
    ASSERT_NE(signInButton, nullptr);
    EXPECT_TRUE(signInButton->isDisabled());
    EXPECT_EQ(signInButton->toolTip(), "Sign-in is not set up on this computer.");
    navigator->pop();
    pump();

    // The client is reached through static calls, so this affects screens opened from here on,
    // whichever route they sit on. That is why the last line of the test initialises it again with
    // the test server's address.
    BackendClient::reset();
    auto* screen = open(new BuddyScreen(std::nullopt, std::nullopt, repository), "BuddyScreen");
    pump();
    auto* notice = screen->findChild<NotSetUpNotice*>();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Spiritual Buddy is not set up on this computer.");
    EXPECT_EQ(screen->findChild<AppEmptyState*>(), nullptr) << "nothing to press";
    shoot("buddy_not_set_up");
    auto* accept = open(new BuddyAcceptScreen(repository), "BuddyAcceptScreen");
    // With a code typed in, an empty field cannot be the reason for the disabled button; the
    // tooltip must name the missing setup.
    accept->codeField()->setText("K7Q2MX");
    EXPECT_TRUE(accept->acceptButton()->isDisabled());
    EXPECT_EQ(accept->acceptButton()->toolTip(), "Spiritual Buddy is not set up on this computer.");
    BackendClient::initialize(server.url(), QStringLiteral("anon-key"));
}

TEST_P(BuddyScreens, AcceptInviteActsOrSaysWhyItCannot)
{
    auto* screen = open(new BuddyAcceptScreen(repository), "BuddyAcceptScreen");
    auto* line = screen->findChild<QLabel*>("acceptBlocked");
    ASSERT_NE(line, nullptr);
    // The code is filled in first so that the missing session is the only thing left to block the
    // button.
    screen->codeField()->setText("K7Q2MX");
    EXPECT_TRUE(screen->acceptButton()->isDisabled());
    EXPECT_EQ(screen->acceptButton()->toolTip(), "Sign in to accept an invite.");
    EXPECT_TRUE(line->isVisibleTo(screen));
    EXPECT_EQ(line->text(), "Sign in to accept an invite.");
    shoot("buddy_accept_signed_out");
    // Enter reaches the screen through the field's signal and not through the disabled button, so
    // this path needs its own answer. The request count of zero below shows that it is decided
    // locally.
    emit screen->codeField()->returnPressed();
    EXPECT_TRUE(settle([&] { return snack() == "Sign in to accept an invite."; })) << "Enter answers too";
    EXPECT_EQ(server.requestCount(), 0);
    navigator->pop();

    signIn();
    screen = open(new BuddyAcceptScreen(repository), "BuddyAcceptScreen");
    // The earlier label belonged to the screen that was popped, so it has to be looked up again on
    // the new one.
    line = screen->findChild<QLabel*>("acceptBlocked");
    EXPECT_FALSE(line->isVisibleTo(screen));
    EXPECT_TRUE(screen->acceptButton()->isDisabled());
    EXPECT_EQ(screen->acceptButton()->toolTip(), "Enter the code your buddy shared.");
    // The check ignores surrounding blanks: "  K7Q2MX " enables the button, while three spaces
    // count as no code at all.
    screen->codeField()->setText("  K7Q2MX ");
    EXPECT_FALSE(screen->acceptButton()->isDisabled());
    EXPECT_EQ(screen->acceptButton()->toolTip(), QString());
    screen->codeField()->setText("   ");
    EXPECT_TRUE(screen->acceptButton()->isDisabled());
}

TEST_P(BuddyScreens, LoadingThenNoBuddyAndAFailedLoadLooksTheSame)
{
    signIn();
    // A stalled reply keeps the load outstanding, which holds the screen in its loading state long
    // enough to inspect it.
    server.on("GET", "/rest/v1/buddy_links", HttpServerResponse::stalled());
    auto* screen = open(new BuddyScreen(std::nullopt, std::nullopt, repository), "BuddyScreen");
    EXPECT_TRUE(screen->viewModel()->isLoading());
    EXPECT_NE(screen->findChild<AppLoadingView*>(), nullptr);
    shoot("buddy_loading");
    ASSERT_TRUE(waitForRequests("/rest/v1/buddy_links", 1));
    // One millisecond past the request time-out. The wait above makes sure that a request is
    // really outstanding when the clock jumps; moved earlier, the jump could pass before there is
    // anything to time out.
    clock.advanceMs(BackendClient::instance().requestTimeoutMs() + 1);
    EXPECT_TRUE(settle([&] { return emptyTitle() == "No buddy yet"; })) << "the list never shows an error";
    shoot("buddy_error");

    answer("GET", "/rest/v1/buddy_links", nlohmann::json::array());
    detached(screen->viewModel()->load());
    // The failed load ended with the same title, so the title alone could not tell the two loads
    // apart. The loading flag is waited for first.
    EXPECT_TRUE(settle([&] { return !screen->viewModel()->isLoading(); }));
    EXPECT_TRUE(settle([&] { return emptyTitle() == "No buddy yet"; }));
    shoot("buddy_empty");
}

TEST_P(BuddyScreens, LinksShowNamesAndThePushedLinkAsksAboutItsPrayer)
{
    // The weekday decides the wording: the screen is opened for "Dhuhr", and on this Friday the
    // message asks about Jummah instead.
    clock.setNow(QDateTime(QDate(2026, 3, 6), QTime(11, 0), QTimeZone::utc())); // a Friday
    signIn();
    // Nicknames are stored under the buddy's user id, not the link id, so this one belongs to
    // link-2.
    prefs->setString("contact_nickname_user-3", "Brother Idris");
    // The three rows cover the three sources of a name: profile, nickname and neither. The last
    // one was created at 23:30 UTC on 31 December, so a shift of half an hour forward would
    // already turn the expected "Dec 31, 2025" into 1 January.
    nlohmann::json links = nlohmann::json::array({buddyScreenLink("link-1", "user-2", "2026-01-09T08:00:00Z"),
        buddyScreenLink("link-2", "user-3", "2026-02-14T18:00:00+00:00"),
        buddyScreenLink("link-3", "user-4", "2025-12-31T23:30:00Z")});
    answer("GET", "/rest/v1/buddy_links", links);
    auto* screen = open(new BuddyScreen(QString("link-2"), QString("Dhuhr"), repository), "BuddyScreen");
    ASSERT_TRUE(settle([&] { return screen->cards().size() == 3; }));
    // A card can exist before its profile name has arrived, so the name gets a wait of its own.
    ASSERT_TRUE(settle([&] { return screen->cardFor("link-1")->shownName() == "Yusuf Haleem"; }));

    BuddyLinkCard* yusuf = screen->cardFor("link-1");
    BuddyLinkCard* idris = screen->cardFor("link-2");
    BuddyLinkCard* unnamed = screen->cardFor("link-3");
    EXPECT_FALSE(yusuf->isHighlighted());
    EXPECT_TRUE(idris->isHighlighted());
    EXPECT_EQ(idris->shownName(), "Brother Idris");
    EXPECT_EQ(unnamed->shownName(), "Buddy");
    // Only the card whose link id was passed to the screen asks about the prayer; the other two
    // keep the general reminder.
    EXPECT_EQ(idris->messageText(), QString::fromUtf8("Salaam Brother Idris! Have you had a chance to pray Jummah yet? 🤲"));
    EXPECT_EQ(yusuf->messageText(),
        QString::fromUtf8("Salaam Yusuf Haleem! Just a gentle reminder to catch your prayers today 🤲"));
    // The fallback "Buddy" is for the card's title only. The message drops the name altogether and
    // begins with "Salaam!".
    EXPECT_EQ(unnamed->messageText(), QString::fromUtf8("Salaam! Just a gentle reminder to catch your prayers today 🤲"));
    EXPECT_EQ(unnamed->findChild<AppListTile*>()->subtitleLabel()->text(),
        QString::fromUtf8("Linked Dec 31, 2025 · tap to rename"));
    shoot("buddy_loaded");
}

TEST_P(BuddyScreens, RenamingStoresTheTrimmedNicknameAndBlankRemovesIt)
{
    signIn();
    answer("GET", "/rest/v1/buddy_links",
        nlohmann::json::array({buddyScreenLink("link-1", "user-2", "2026-01-09T08:00:00Z")}));
    auto* screen = open(new BuddyScreen(std::nullopt, std::nullopt, repository), "BuddyScreen");
    // The null check comes first because the condition is evaluated repeatedly, possibly before
    // any card exists.
    ASSERT_TRUE(settle([&] { return screen->cardFor("link-1") && screen->cardFor("link-1")->shownName() == "Yusuf Haleem"; }));
    BuddyLinkCard* card = screen->cardFor("link-1");
    // The order of the two rounds matters: the first stores a nickname, and the second needs one
    // in place to show that blanks delete the key and bring the profile name back. The empty
    // optional is written out so that both tuples have the same type, which the braced list
    // requires.
    for (const auto& [typed, shown, stored] : {std::tuple {"  Yusuf bhai ", "Yusuf bhai", std::optional<QString>("Yusuf bhai")},
             std::tuple {"   ", "Yusuf Haleem", std::optional<QString>()}}) {
        // Started detached because rename() waits for its dialog; awaiting it here would block
        // before the dialog could be answered.
        detached(card->rename());
        ASSERT_TRUE(settle([&] { return window.findChild<AppDialog*>() != nullptr; }));
        window.findChild<AppDialog*>()->findChild<QLineEdit*>()->setText(typed);
        ASSERT_TRUE(answerDialog(true));
        EXPECT_TRUE(settle([&] { return card->shownName() == shown; }));
        EXPECT_EQ(prefs->getString("contact_nickname_user-2"), stored);
    }
}

TEST_P(BuddyScreens, RemovingAsksFirstAndAFailureIsShownNotThrown)
{
    signIn();
    answer("GET", "/rest/v1/buddy_links",
        nlohmann::json::array({buddyScreenLink("link-1", "user-2", "2026-01-09T08:00:00Z")}));
    auto* screen = open(new BuddyScreen(std::nullopt, std::nullopt, repository), "BuddyScreen");
    ASSERT_TRUE(settle([&] { return screen->cardFor("link-1") != nullptr; }));
    // Removal is a PATCH that sets the status to "revoked", not a DELETE. The refusal text from
    // the database must stay out of the snack, which shows the general sentence.
    refuse("PATCH", "/rest/v1/buddy_links", "permission denied for table buddy_links", 403);
    detached(screen->cardFor("link-1")->remove());
    detached(screen->cardFor("link-1")->remove()); // a second press while the first asks
    ASSERT_TRUE(answerDialog(true));
    EXPECT_TRUE(settle([&] { return snack() == "Something went wrong. Please try again."; }));
    // The path counts the opening GET as well as the PATCH, so a second removal would make three.
    // The last entry is then the PATCH, whose body is checked next.
    EXPECT_EQ(sentTo("/rest/v1/buddy_links").size(), 2) << "one load, one removal";
    EXPECT_EQ(bodyOf(sentTo("/rest/v1/buddy_links").last())["status"], "revoked");
    shoot("buddy_removal_failed");
}

TEST_P(BuddyScreens, AcceptingShowsRefusalsAndSendsOnce)
{
    signIn();
    auto* screen = open(new BuddyAcceptScreen(repository), "BuddyAcceptScreen");
    screen->codeField()->setText("   ");
    // Calls accept() directly, past the disabled button, to show that the method itself also
    // rejects a blank code.
    awaitTask(screen->accept());
    EXPECT_EQ(server.requestCount(), 0) << "blanks send nothing";
    shoot("buddy_accept_empty");

    refuse("POST", "/rest/v1/rpc/accept_buddy_invite", "cannot_accept_own_invite");
    screen->codeField()->setText(" K7Q2MX ");
    // Detached so that the state in mid-flight can be seen. The busy flag is checked without any
    // wait, so accept() has to set it before it first suspends; that is what makes the second tap
    // and the Enter below do nothing.
    detached(screen->accept());
    EXPECT_TRUE(screen->isBusy());
    EXPECT_TRUE(screen->acceptButton()->isLoading());
    detached(screen->accept()); // a second tap while busy
    emit screen->codeField()->returnPressed();
    ASSERT_TRUE(settle([&] { return snack() == "You can't accept your own invite code."; }));
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(sentTo("/rest/v1/rpc/accept_buddy_invite").size(), 1);
    // The token goes out trimmed, although the field held " K7Q2MX ".
    EXPECT_EQ(bodyOf(sentTo("/rest/v1/rpc/accept_buddy_invite").first())["p_token"], "K7Q2MX");
    EXPECT_EQ(routeNames().last(), "BuddyAcceptScreen") << "the screen stays open";
    shoot("buddy_accept_refusal");

    // Wrong codes and the lockout after too many of them come back alike, as refusals.
    const struct {
        const char* identifier;
        const char* sentence;
    } refusals[] = {
        {"invite_invalid_or_expired", "That code is invalid or has expired."},
        {"already_linked_to_this_buddy", "You're already linked with this buddy."},
        {"too_many_attempts", "Too many wrong codes. Please wait an hour and try again."},
    };
    // The rounds reuse one screen and the code typed earlier. A refusal must therefore leave the
    // field filled and the busy flag cleared, or the next accept() would send nothing and the
    // previous sentence would still be showing.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.identifier);
        refuse("POST", "/rest/v1/rpc/accept_buddy_invite", r.identifier);
        awaitTask(screen->accept());
        EXPECT_EQ(snack(), r.sentence);
        EXPECT_EQ(routeNames().last(), "BuddyAcceptScreen");
    }
    shoot("buddy_accept_too_many_attempts");

    // An unexpected server error is not a known refusal: its own text, "boom", is replaced by the
    // general sentence.
    answer("POST", "/rest/v1/rpc/accept_buddy_invite", {{"message", "boom"}}, 500);
    awaitTask(screen->accept());
    EXPECT_EQ(snack(), "Something went wrong. Please try again.");
    shoot("buddy_accept_error");

    answer("POST", "/rest/v1/rpc/accept_buddy_invite", "link-7");
    // Planted after the failed attempts so that its removal can be credited to the successful one.
    prefs->setString("buddy_schedule_last_sync", "user-1|2026-03-01|Colombo|x");
    awaitTask(screen->accept());
    EXPECT_EQ(snack(), "You're linked! Welcome to your Spiritual Buddy.");
    // Success closes the accept screen, leaving only the home route, whereas the refusals above
    // kept it open.
    EXPECT_EQ(routeNames(), QStringList {"home"});
    EXPECT_FALSE(prefs->containsKey("buddy_schedule_last_sync")) << "the new buddy sees today's windows at once";
}

TEST_P(BuddyScreens, InviteGeneratesOnceAndSharesTheCode)
{
    signIn();
    auto* screen = open(BuddyInviteScreen::create(repository), "BuddyInviteScreen");
    shoot("buddy_invite_start");
    answer("POST", "/rest/v1/buddy_invites", {{"message", "boom"}}, 500);
    // A failed attempt leaves the token empty and the screen usable, so the same screen can
    // generate again below.
    awaitTask(screen->generate());
    EXPECT_EQ(snack(), "Something went wrong. Please try again.");
    EXPECT_TRUE(screen->token().isEmpty());
    shoot("buddy_invite_error");

    answer("POST", "/rest/v1/buddy_invites",
        nlohmann::json::array({{{"token", "K7Q2MX9P"}, {"inviter_id", "user-1"},
            {"created_at", "2026-03-01T09:00:00Z"}, {"expires_at", "2026-03-08T09:00:00Z"}}}),
        201);
    // Forgets the failed attempt, so the count of one below covers just the next two calls.
    server.clearRequests();
    // The second call arrives while the first is still under way and must not create another
    // invite.
    detached(screen->generate());
    detached(screen->generate());
    ASSERT_TRUE(settle([&] { return screen->token() == "K7Q2MX9P"; }));
    EXPECT_EQ(sentTo("/rest/v1/buddy_invites").size(), 1);
    EXPECT_EQ(screen->findChild<QLabel*>("inviteToken")->text(), "K7Q2MX9P");
    // The token appears twice, inside the link and on a line of its own for typing in.
    // buddyShareMessage receives only the token, so the "7 days" does not come from the expires_at
    // in the row above.
    EXPECT_EQ(SocialTexts::buddyShareMessage("K7Q2MX9P"),
        QString::fromUtf8("Join me as my Spiritual Buddy on Velunor 🤝\n\nTap to accept: "
                          "https://velunor.example/invite/K7Q2MX9P\n\nDon't have the app yet? That link will get "
                          "you there. Already installed? Open it, go to Spiritual Buddy, and enter this code:\n\n"
                          "K7Q2MX9P\n\nThis code expires in 7 days."));
    shoot("buddy_invite_code");
}
