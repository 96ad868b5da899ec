/*
 * Runs the family list, dashboard and invite screens against the fixture's local server, under
 * each look that SOCIAL_LOOKS supplies. A test first scripts the server's answers, then opens a
 * screen and waits with settle() until its view model or widgets show the result. After that it
 * checks the visible texts, the requests the server received and the route on top, and saves a
 * screenshot. The answers have to be in place before the screen opens, because a later answer
 * under the same path replaces the earlier one and may come too late for the first load. The
 * screens of one test share the fixture's repository.
 */
#include "ui/core/widgets/app_button.h"
#include "ui/core/widgets/app_empty_state.h"
#include "ui/core/widgets/app_list_tile.h"
#include "ui/core/widgets/not_set_up_notice.h"
#include "ui/features/accounts/views/sign_in_sheet.h"
#include "ui/features/buddy/views/social_views.h"
#include "ui/features/family/view_models/family_view_model.h"
#include "ui/features/family/views/family_screens.h"

#include "lib/social/social_screens_support.h"

#include <QLineEdit>
#include <QTimeZone>

namespace {

// Builds one active membership row of fam-1. The row id is derived from the user, so "user-2"
// gives "m-user-2" and rows for different users stay distinct.
nlohmann::json familyScreenMember(const char* userId, const char* role, const char* joined = "2026-02-01T10:00:00Z")
{
    // The std::string is needed for the concatenation, since two plain C strings cannot be added.
    return {{"id", std::string("m-") + userId}, {"family_id", "fam-1"}, {"user_id", userId}, {"role", role},
        {"status", "active"}, {"joined_at", joined}};
}

// The creator is the user that signIn() signs in, and the creation date is what the list test
// later reads as "Created Jan 5, 2026".
const nlohmann::json kFamilyRow = {{"id", "fam-1"}, {"name", "The Orvels"}, {"created_by", "user-1"},
    {"created_at", "2026-01-05T08:00:00Z"}};

class FamilyScreens : public SocialScreens {
protected:
    FamilyScreens()
    {
        // Just user-2 has a published name. A lookup for another user gets an empty array, which
        // is how the admin test reaches the "Family member" fallback for user-4.
        answerProfiles("user-2", "Maryam Orvel");
    }

    // The dashboard of fam-1 with these members, the viewer being user-1.
    FamilyDashboardScreen* openDashboard(const nlohmann::json& members, std::optional<QString> highlight = std::nullopt,
        std::optional<QString> prayer = std::nullopt)
    {
        // Both answers are set before the screen exists, so its first load already finds them.
        answer("GET", "/rest/v1/families", nlohmann::json::array({kFamilyRow}));
        answer("GET", "/rest/v1/family_members", members);
        auto* screen = open(new FamilyDashboardScreen("fam-1", highlight, prayer, repository), "FamilyDashboardScreen");
        // Waits for cards as well as for the end of loading, so that callers can index into
        // cards(). A timeout is recorded as a failure but the screen is still returned, and an
        // empty `members` would therefore run into the five second limit.
        EXPECT_TRUE(settle([&] { return !screen->viewModel()->isLoading() && !screen->cards().isEmpty(); }));
        return screen;
    }

    std::shared_ptr<FamilyRepository> repository = std::make_shared<FamilyRepository>();
};

// TEST_P bodies run just for the parameters instantiated here, so without this line the tests
// below would have no look to run in.
SOCIAL_LOOKS(FamilyScreens);

} // namespace

// Goes through four states in one window, popping each list before the next opens, so that a
// search through the window does not meet widgets of the previous state. The order matters: the
// signed-out case must come before signIn(), and the backend has to be initialized again before
// signing in.
TEST_P(FamilyScreens, ListSignedOutEmptyFailedAndLoaded)
{
    open(new FamilyListScreen(repository), "FamilyListScreen");
    EXPECT_TRUE(settle([&] { return emptyTitle() == "Sign in required"; }));
    auto* signInButton = window.findChild<AppEmptyState*>()->findChild<AppButton*>();
    ASSERT_NE(signInButton, nullptr) << "a way to sign in from here";
    EXPECT_EQ(signInButton->label(), "Sign In");
    signInButton->accessiblePress();
    ASSERT_TRUE(settle([&] { return window.findChild<SignInSheet*>() != nullptr; }));
    EXPECT_EQ(window.findChild<SignInSheet*>()->message(), "Sign in to create or join a Family Circle.");
    // This pop closes the sign-in sheet with a false result, as if dismissed. The list below stays
    // for the screenshot and goes with the pop after it.
    navigator->pop(false);
    pump();
    shoot("family_list_signed_out");
    navigator->pop();

    // With the backend reset, the screen shows its notice instead of a list. No request is awaited
    // here, so pumping events is enough.
    BackendClient::reset();
    auto* unconfigured = open(new FamilyListScreen(repository), "FamilyListScreen");
    pump();
    ASSERT_NE(unconfigured->findChild<NotSetUpNotice*>(), nullptr);
    EXPECT_EQ(unconfigured->findChild<NotSetUpNotice*>()->text(), "Family Circle is not set up on this computer.");
    shoot("family_list_not_set_up");
    navigator->pop();
    // Points the backend at the local server again. The sign-in and the remaining requests of this
    // test depend on it.
    BackendClient::initialize(server.url(), QStringLiteral("anon-key"));

    signIn();
    answer("GET", "/rest/v1/families", {{"message", "boom"}}, 500);
    auto* failed = open(new FamilyListScreen(repository), "FamilyListScreen");
    // A failed load looks the same as an empty list to the user, so the error itself is checked on
    // the view model.
    EXPECT_TRUE(settle([&] { return emptyTitle() == "No family circle yet"; })) << "the list never shows the error";
    EXPECT_TRUE(failed->viewModel()->error());
    shoot("family_list_error");
    navigator->pop();

    answer("GET", "/rest/v1/families",
        nlohmann::json::array({kFamilyRow, {{"id", "fam-2"}, {"name", "Masjid circle"}, {"created_by", "user-3"},
                                               {"created_at", "2025-11-20T08:00:00Z"}}}));
    auto* loaded = open(new FamilyListScreen(repository), "FamilyListScreen");
    ASSERT_TRUE(settle([&] { return loaded->viewModel()->families().size() == 2; }));
    pump();
    QStringList subtitles;
    for (AppListTile* tile : loaded->findChildren<AppListTile*>())
        subtitles << tile->subtitleLabel()->text();
    // Compares the whole list, so the count, the date format and the order of the tiles are
    // checked together.
    EXPECT_EQ(subtitles, (QStringList {"Created Jan 5, 2026", "Created Nov 20, 2025"}));
    shoot("family_list_loaded");
}

TEST_P(FamilyScreens, CreatingABlankNameSendsNothingAndARefusalHasItsSentence)
{
    signIn();
    answer("GET", "/rest/v1/families", nlohmann::json::array());
    auto* screen = open(new FamilyListScreen(repository), "FamilyListScreen");
    ASSERT_TRUE(settle([&] { return emptyTitle() == "No family circle yet"; }));
    shoot("family_list_empty");

    // createFamily() waits for its dialog. It is started detached because awaiting it here would
    // block before the test could fill in the name and confirm.
    detached(screen->createFamily());
    ASSERT_TRUE(settle([&] { return window.findChild<AppDialog*>() != nullptr; }));
    window.findChild<AppDialog*>()->findChild<QLineEdit*>()->setText("   ");
    ASSERT_TRUE(answerDialog(true));
    pump();
    // Three blanks count as no name: confirming them ends without a request.
    EXPECT_TRUE(sentTo("/rest/v1/rpc/create_family").isEmpty());

    refuse("POST", "/rest/v1/rpc/create_family", "already_family_admin");
    detached(screen->createFamily());
    // The first dialog may still be among the window's children while it goes away, so the newest
    // one is taken, and only once it is visible.
    ASSERT_TRUE(settle([&] {
        auto dialogs = window.findChildren<AppDialog*>();
        return !dialogs.isEmpty() && dialogs.last()->isVisible();
    }));
    window.findChildren<AppDialog*>().last()->findChild<QLineEdit*>()->setText(" The Orvels ");
    window.findChildren<AppDialog*>().last()->finish(true);
    ASSERT_TRUE(settle([&] { return !snack().isEmpty(); }));
    EXPECT_EQ(snack(), "You already run a Family Circle. Each account can be an admin of one family at a time.");
    // The spaces around the name are gone from the body. first() is this second attempt, because
    // the blank one sent nothing.
    EXPECT_EQ(bodyOf(sentTo("/rest/v1/rpc/create_family").first()), (nlohmann::json {{"p_name", "The Orvels"}}));
    EXPECT_EQ(routeNames().last(), "FamilyListScreen");
    shoot("family_list_refusal");
}

TEST_P(FamilyScreens, AnAdminSeesEveryActionAndFridaysStatusRow)
{
    // The clock is set before the dashboard opens, since the date decides whether the noon prayer
    // reads Dhuhr or Jummah.
    clock.setNow(QDateTime(QDate(2026, 3, 6), QTime(13, 0), QTimeZone::utc())); // a Friday
    signIn();
    answer("GET", "/rest/v1/buddy_prayer_status",
        nlohmann::json::array({{{"user_id", "user-2"}, {"prayer_name", "Fajr"}, {"prayer_date", "2026-03-06"},
                                   {"window_end_at", "2026-03-06T23:40:00Z"}, {"completed_at", "2026-03-06T05:10:00Z"}},
            {{"user_id", "user-2"}, {"prayer_name", "Dhuhr"}, {"prayer_date", "2026-03-06"},
                {"window_end_at", "2026-03-06T15:40:00Z"}, {"completed_at", "2026-03-06T12:40:00Z"}}}));
    // A nickname kept in the local preferences. It names user-3's card "Dad" although the profile
    // lookup for that user returns nothing.
    prefs->setString("contact_nickname_user-3", "Dad");
    // Roles and users are deliberately mixed: the cards keep the order of the answer, so cards[0]
    // is user-4, cards[1] user-3, cards[2] user-2 and cards[3] the viewer.
    auto* screen = openDashboard(nlohmann::json::array({familyScreenMember("user-4", "member"),
                                     familyScreenMember("user-3", "admin"), familyScreenMember("user-2", "member"),
                                     familyScreenMember("user-1", "admin")}),
        QString("user-2"), QString("Dhuhr"));
    EXPECT_EQ(screen->title(), "The Orvels");
    EXPECT_TRUE(screen->showsInvite());
    EXPECT_EQ(screen->menuEntries(), (QStringList {"Rename Family", "Delete Family", "Leave Family"}));
    const QList<FamilyMemberCard*> cards = screen->cards();
    ASSERT_EQ(cards.size(), 4);
    // Names come from a separate profile request, so a card can exist before its name does. The
    // checks below wait for the one name the server knows.
    ASSERT_TRUE(settle([&] { return cards[2]->shownName() == "Maryam Orvel"; }));
    // The first entry depends on the role of the card's member: a plain member can be made admin,
    // an admin can lose the role.
    EXPECT_EQ(cards[0]->menuEntries(), (QStringList {"Make Admin", "Remove from Family"}));
    EXPECT_EQ(cards[1]->menuEntries(), (QStringList {"Remove Admin", "Remove from Family"}));
    EXPECT_EQ(cards[1]->shownName(), "Dad");
    EXPECT_TRUE(cards[3]->menuEntries().isEmpty()) << "nobody demotes or removes themselves";
    EXPECT_EQ(cards[3]->shownName(), "You");
    EXPECT_EQ(cards[0]->shownName(), "Family member");
    EXPECT_TRUE(cards[2]->isHighlighted());
    // The screen was opened with "Dhuhr" as the prayer, and the message says Jummah because the
    // clock stands on a Friday. The status row swaps the same label.
    EXPECT_EQ(cards[2]->messageText(), QString::fromUtf8("Salaam Maryam Orvel! Have you had a chance to pray Jummah yet? 🤲"));
    EXPECT_EQ(cards[2]->statusRow()->labels(), (QStringList {"Fajr", "Jummah", "Asr", "Maghrib", "Isha"}));
    shoot("family_dashboard_admin");

    // Four members: the invite page opens; a refusal of a member action has its sentence.
    detached(screen->invite());
    ASSERT_TRUE(settle([&] { return routeNames().last() == "FamilyInviteScreen"; }));
    shoot("family_invite_start");
    navigator->pop();
    ASSERT_TRUE(settle([&] { return routeNames().last() == "FamilyDashboardScreen"; }));
    refuse("POST", "/rest/v1/rpc/promote_family_member", "target_already_family_admin");
    // Cards are fetched from the screen again after the return from the invite page, rather than
    // reused from `cards`, as a reload could have replaced the widgets.
    ASSERT_TRUE(settle([&] { return screen->cards().size() == 4; }));
    awaitTask(screen->cards()[0]->runEntry("Make Admin"));
    EXPECT_EQ(snack(),
        "They're already an admin of another family. Each person can be an admin of one family at a time.");
    shoot("family_dashboard_refusal");
}

TEST_P(FamilyScreens, AFullFamilyRefusesAnInviteAndTheLastAdminCannotLeave)
{
    signIn();
    nlohmann::json members = nlohmann::json::array({familyScreenMember("user-1", "admin")});
    // Four members on top of the admin make five, the limit named in the message below.
    for (const char* id : {"user-2", "user-3", "user-4", "user-5"})
        members.push_back(familyScreenMember(id, "member"));
    auto* screen = openDashboard(members);
    EXPECT_TRUE(screen->viewModel()->isFull());
    // Can be awaited directly, because a full family ends in a message and no page is pushed that
    // would keep the task open.
    awaitTask(screen->invite());
    EXPECT_EQ(snack(), "Family is full (5/5 members).");
    EXPECT_EQ(routeNames().last(), "FamilyDashboardScreen");

    refuse("POST", "/rest/v1/rpc/leave_family", "cannot_leave_as_last_admin");
    detached(screen->runEntry("Leave Family"));
    // The second call starts while the first still waits for its answer. One dialog is confirmed
    // and one request is counted, so the repeated tap must not send another.
    detached(screen->runEntry("Leave Family")); // a second tap while the first asks
    ASSERT_TRUE(answerDialog(true));
    ASSERT_TRUE(settle([&] { return snack() == "Promote another admin before leaving."; }));
    EXPECT_EQ(sentTo("/rest/v1/rpc/leave_family").size(), 1);
    EXPECT_EQ(routeNames().last(), "FamilyDashboardScreen");
    shoot("family_dashboard_leave_refused");
}

TEST_P(FamilyScreens, AMemberOnlyLeavesAndAFailedLoadShowsAnEmptyList)
{
    signIn();
    auto* screen = openDashboard(nlohmann::json::array({familyScreenMember("user-2", "admin"),
        familyScreenMember("user-1", "member")}));
    EXPECT_FALSE(screen->showsInvite());
    EXPECT_EQ(screen->menuEntries(), QStringList {"Leave Family"});
    for (FamilyMemberCard* card : screen->cards())
        EXPECT_TRUE(card->menuEntries().isEmpty());
    shoot("family_dashboard_member");

    // Replaces both answers that openDashboard() set, so the next dashboard fails to load the
    // family as well as its members.
    answer("GET", "/rest/v1/families", {{"message", "boom"}}, 500);
    answer("GET", "/rest/v1/family_members", {{"message", "boom"}}, 500);
    // Opened without openDashboard(), whose wait for at least one card could not succeed here.
    auto* failed = open(new FamilyDashboardScreen("fam-1", std::nullopt, std::nullopt, repository), "FamilyDashboardScreen");
    ASSERT_TRUE(settle([&] { return !failed->viewModel()->isLoading(); }));
    EXPECT_TRUE(failed->cards().isEmpty());
    // With no family row to take a name from, the title falls back to a general word.
    EXPECT_EQ(failed->title(), "Family");
    shoot("family_dashboard_error");
}

TEST_P(FamilyScreens, TheInviteCodeIsSharedWithTheFamilyLink)
{
    signIn();
    // The insert is answered with status 201 and an array holding the created row, from which the
    // screen takes its token.
    answer("POST", "/rest/v1/family_invites",
        nlohmann::json::array({{{"token", "FAM42XYZ"}, {"family_id", "fam-1"}, {"inviter_id", "user-1"},
            {"inviter_display_name", "Amina Rahman"}, {"created_at", "2026-03-01T09:00:00Z"},
            {"expires_at", "2026-03-08T09:00:00Z"}}}),
        201);
    auto* screen = open(FamilyInviteScreen::create("fam-1", repository), "FamilyInviteScreen");
    awaitTask(screen->generate());
    EXPECT_EQ(screen->token(), "FAM42XYZ");
    // The invite insert is the last request the server saw, so its body shows which family the
    // code was made for.
    EXPECT_EQ(bodyOf(server.lastRequest())["family_id"], "fam-1");
    EXPECT_TRUE(SocialTexts::familyShareMessage("FAM42XYZ").contains("https://velunor.example/family-invite/FAM42XYZ"));
    shoot("family_invite_code");
}
