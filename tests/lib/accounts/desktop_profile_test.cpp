/*
 * Tests how a user's name, picture and e-mail become a DesktopProfile, and how the account card
 * and the avatar present it. The pure rules are checked with tables of input and expected result,
 * while the tests of current() and refresh() sign in against the fixture's local server. The card
 * and avatar tests build the widgets directly, without a backend, and read their state, buttons
 * and text.
 */
#include "ui/features/desktop/view_models/desktop_profile.h"
#include "ui/features/desktop/widgets/account_card.h"
#include "ui/core/widgets/desktop_button.h"
#include "ui/features/desktop/widgets/desktop_avatar.h"

#include "lib/accounts/accounts_test_support.h"

#include <QTest>

#include <gmock/gmock.h>

using nlohmann::json;

TEST(DesktopProfileOf, NameAndAvatarFromTheFirstNonBlankEntry)
{
    struct Case {
        const char* name;
        json metadata;
        std::optional<QString> email;
        DesktopProfile expected;
    };
    // The name is taken from full_name, then name, then the part of the e-mail before the at sign,
    // and last "Signed in". Values are trimmed, and blank ones or ones that are not text, such as
    // 42, are passed over. The closing bool is true when the name is a real one and false when it
    // was made from the e-mail or the default.
    const std::vector<Case> cases = {
        {"full name wins", {{"full_name", " Amina Rahman "}, {"name", "amina"}, {"avatar_url", "https://a/1.png"}},
            "amina@example.org", {"Amina Rahman", "https://a/1.png", "amina@example.org", true}},
        {"blank full name falls to name; picture when no avatar_url",
            {{"full_name", "   "}, {"name", "Bilal"}, {"avatar_url", " "}, {"picture", " https://p/2.png"}},
            std::nullopt, {"Bilal", "https://p/2.png", std::nullopt, true}},
        {"no name: the e-mail before its at sign", {{"full_name", 42}}, "hafsa.k@example.org",
            {"hafsa.k", std::nullopt, "hafsa.k@example.org", false}},
        {"no name, no e-mail", json(), std::nullopt, {"Signed in", std::nullopt, std::nullopt, false}},
        {"an empty e-mail counts as none", json::object(), QString(""), {"Signed in", std::nullopt, std::nullopt, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopProfile::of(c.metadata, c.email), c.expected);
    }
}

using DesktopProfileTest = AccountsFixture;

TEST_F(DesktopProfileTest, CurrentFollowsTheSignedInUser)
{
    EXPECT_EQ(DesktopProfile::current(), std::nullopt);
    signIn();
    ASSERT_TRUE(DesktopProfile::current());
    EXPECT_EQ(DesktopProfile::current()->name, "Amina Rahman");
}

TEST_F(DesktopProfileTest, RefreshTakesTheProfileRowsNameWhenTheMetadataHasNone)
{
    signIn();
    // The user has a picture but no name, which sends refresh() on to the profile row. Its "
    // Amina R.  " comes back trimmed and counts as a real name.
    server.on("GET", "/auth/v1/user", HttpServerResponse::json(
        R"({"id":"user-1","email":"amina@example.org","user_metadata":{"picture":"https://p/a.png"}})"));
    server.on("GET", "/rest/v1/profiles", HttpServerResponse::json(R"([{"display_name":"  Amina R.  "}])"));
    const auto refreshed = awaitTask(DesktopProfile::refresh());
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(*refreshed, (DesktopProfile {"Amina R.", "https://p/a.png", "amina@example.org", true}));
    EXPECT_EQ(requestsTo(server, "/rest/v1/profiles").value(0).queryValue("id"), "eq.user-1");
    // The cache now answers for this user.
    EXPECT_EQ(DesktopProfile::current(), refreshed);

    // An empty display name leaves the e-mail's name.
    server.on("GET", "/rest/v1/profiles", HttpServerResponse::json(R"([{"display_name":" "}])"));
    EXPECT_EQ(awaitTask(DesktopProfile::refresh())->name, "amina");

    // A failed fetch answers what current() knows.
    server.on("GET", "/auth/v1/user", HttpServerResponse::json(R"({"message":"down"})", 503));
    // The 503 does not come out as an exception; the profile from the previous refresh is
    // returned.
    EXPECT_EQ(awaitTask(DesktopProfile::refresh())->name, "amina");
}

// The cache must belong to one user. The second sign-in happens without a sign-out in between, so
// nothing but the changed user can make the cached name invalid.
TEST_F(DesktopProfileTest, AnotherUsersCachedProfileIsIgnored)
{
    signIn();
    server.on("GET", "/auth/v1/user", HttpServerResponse::json(
        R"({"id":"user-1","user_metadata":{"full_name":"Cached Name"}})"));
    awaitTask(DesktopProfile::refresh());
    // The sign-in itself supplied "Amina Rahman", so this name can come from nowhere but the
    // refreshed cache.
    EXPECT_EQ(DesktopProfile::current()->name, "Cached Name");

    // Another user signs in in the same run.
    server.on("POST", "/auth/v1/token", HttpServerResponse::json(QByteArray::fromStdString(json {
        {"access_token", "a"}, {"refresh_token", "r"}, {"expires_in", 3600},
        {"user", {{"id", "user-2"}, {"user_metadata", {{"name", "Second"}}}}}}.dump())),
        {{"grant_type", "pkce"}});
    awaitTask(auth().startSignIn("google", QUrl("https://velunor.example/signed-in")));
    ASSERT_TRUE(awaitTask(auth().handleCallbackLink(QUrl("velunor://auth-callback?code=other"))));
    // "Second" comes from the new session's own metadata, as no refresh has run for this user.
    EXPECT_EQ(DesktopProfile::current()->name, "Second");
}

TEST(AccountCardStateOf, TitleAndSubtitle)
{
    const DesktopProfile amina {"Amina", std::nullopt, "amina@example.org", true};
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<DesktopProfile> profile;
        std::optional<QString> email;
        QString title;
        QString subtitle;
    };
    // The signed-out row passes a full profile and e-mail on purpose: both have to be ignored. The
    // last row shows that an empty e-mail counts as none and that a missing profile falls back to
    // the signed-out title.
    const std::vector<Case> cases = {
        {"signed out", false, amina, "amina@example.org", "Make yourself at home",
            "Prayer times are always available without an account."},
        {"signed in with e-mail", true, amina, "amina@example.org", "Amina", "amina@example.org"},
        {"signed in without e-mail", true, amina, std::nullopt, "Amina", "Your Velunor account"},
        {"signed in, profile unavailable", true, std::nullopt, QString(""), "Make yourself at home",
            "Your Velunor account"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AccountCardState state = AccountCardState::of(c.signedIn, c.profile, c.email);
        EXPECT_EQ(state.title, c.title);
        EXPECT_EQ(state.subtitle, c.subtitle);
        EXPECT_EQ(state.profile.has_value(), c.signedIn && c.profile.has_value());
    }
}

TEST(DesktopAvatarTest, InitialIsTheFirstCharacterUpperCased)
{
    EXPECT_EQ(DesktopAvatar::initialFor("amina"), "A");
    EXPECT_EQ(DesktopAvatar::initialFor(""), "·");
    EXPECT_EQ(DesktopAvatar::initialFor("ümran"), "Ü");
    // This letter lies outside the basic plane and takes two UTF-16 units in a QString. Taking the
    // first QChar would give half a character, so the initial has to be cut by code point.
    EXPECT_EQ(DesktopAvatar::initialFor(QString::fromUtf8("𝒜bc")), QString::fromUtf8("𝒜"));
}

TEST(DesktopAvatarTest, PlainHttpPicturesFromAnotherMachineAreNeverFetched)
{
    // A host name, a numeric address and a local file path are all refused, so the avatar stays
    // with its initial.
    for (const char* address : {"http://images.velunor.example/a.png", "http://192.0.2.7/a.png", "file:///tmp/a.png"}) {
        SCOPED_TRACE(address);
        DesktopAvatar plain(DesktopProfile {"Amina", QString::fromLatin1(address), std::nullopt, true}, 44);
        EXPECT_FALSE(plain.isLoadingImage());
        // Lets the event loop run once, so a load that was merely put off would have the chance to
        // start.
        QTest::qWait(0);
        EXPECT_FALSE(plain.hasImage());
        EXPECT_EQ(plain.initial(), "A");
    }
}

TEST(AccountCardTest, ActionsFollowTheStateAndTheBusyFlag)
{
    AccountCard card;
    QList<SignInProvider> signIns;
    int signOuts = 0;
    card.setOnSignIn([&signIns](SignInProvider provider) { signIns << provider; });
    card.setOnSignOut([&signOuts] { ++signOuts; });

    QStringList labels;
    for (DesktopButton* button : card.actions())
        labels << button->label();
    EXPECT_EQ(labels, (QStringList {"Continue with Google", "Continue with Apple"}));
    // Pressed in reverse order, so the result shows that each button carries its own provider.
    card.actions()[1]->accessiblePress();
    card.actions()[0]->accessiblePress();
    EXPECT_THAT(signIns, testing::ElementsAre(SignInProvider::apple, SignInProvider::google));

    card.setBusy(true);
    for (DesktopButton* button : card.actions())
        EXPECT_FALSE(button->isActive());
    // A press while busy is dropped, which is why the count stays at the two earlier sign-ins.
    card.actions()[0]->accessiblePress();
    EXPECT_EQ(signIns.size(), 2);

    card.setBusy(false);
    card.setState(AccountCardState::of(true, DesktopProfile {"Amina", std::nullopt, std::nullopt, true}, std::nullopt));
    // The state change replaced the two sign-in buttons with one, so the list is asked for again
    // rather than kept from before.
    ASSERT_EQ(card.actions().size(), 1);
    EXPECT_EQ(card.actions()[0]->label(), "Sign out");
    card.actions()[0]->accessiblePress();
    EXPECT_EQ(signOuts, 1);
    EXPECT_NE(qobject_cast<DesktopAvatar*>(card.leading()), nullptr);
}

TEST(AccountCardTest, TheSubtitleIsCutToTwoLinesOfTheCardsWidth)
{
    // Ninety letters and the twelve characters of the domain make 102 without a space, so there is
    // no word break to wrap at and the text is too long for two lines at this width.
    const QString longAddress = QString(90, QLatin1Char('a')) + QStringLiteral("@example.org");
    struct Case {
        bool signedIn;
        std::optional<QString> email;
        int width;
        bool whole;
    };
    const Case cases[] = {
        {false, std::nullopt, 420, true},
        {true, QStringLiteral("amina@example.org"), 300, true},
        {true, longAddress, 300, false},
    };
    for (const Case& c : cases) {
        AccountCard card;
        card.setAttribute(Qt::WA_DontShowOnScreen);
        card.setState(AccountCardState::of(
            c.signedIn, DesktopProfile {"Amina", std::nullopt, c.email, true}, c.email));
        card.resize(c.width, 160);
        card.show();
        // Lets the layout run, as the text is cut to the width the label really gets.
        QCoreApplication::processEvents();
        const auto* subtitle = card.findChild<QLabel*>(QStringLiteral("accountCardSubtitle"));
        SCOPED_TRACE(card.state().subtitle.toStdString());
        // The card puts its line breaks into the text itself, so splitting at them gives the lines
        // as shown. Each is then measured in the label's own font.
        const QStringList lines = subtitle->text().split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), 2);
        for (const QString& line : lines)
            EXPECT_LE(QFontMetrics(subtitle->font()).horizontalAdvance(line), subtitle->contentsRect().width());
        // Whole means that the text equals the subtitle exactly, with neither a cut nor an added
        // line break.
        if (c.whole) {
            EXPECT_EQ(subtitle->text(), card.state().subtitle);
        } else {
            // U+2026 is the ellipsis that marks the cut. The full address stays available in the
            // tooltip.
            EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
            EXPECT_EQ(subtitle->toolTip(), card.state().subtitle);
        }
    }
}
