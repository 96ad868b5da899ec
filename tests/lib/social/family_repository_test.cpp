/*
 * Pins down what the family repository sends and how it reads the answers, from filters and
 * trimmed bodies to refusals and prayer rows. The usual path is to register an answer, await one
 * repository call and compare its result with the server's last request, so that check has to come
 * before another call is made. Refusals travel as identifiers inside exceptions and are turned
 * into sentences by separate functions. The last test goes one level up and loads a view model,
 * which combines the family, its members and their status.
 */
#include "data/repositories/family_repository.h"
#include "ui/features/family/view_models/family_view_model.h"

#include "lib/social/social_test_support.h"

#include <QTimeZone>

namespace {

// The family, the active status and the joining date are fixed. Rows therefore differ by role and
// user, and their order is simply the order in which a test lists them.
nlohmann::json familyMemberRow(const char* id, const char* userId, const char* role)
{
    return {{"id", id}, {"family_id", "fam-1"}, {"user_id", userId}, {"role", role}, {"status", "active"},
        {"joined_at", "2026-02-01T10:00:00Z"}, {"removed_at", nullptr}};
}

// A null completedAt is a prayer not yet marked as done. windowEnd matters as much as the date,
// because it decides which day is current for a member.
nlohmann::json familyStatusRow(const char* userId, const char* date, const char* prayer, const char* windowEnd,
    const nlohmann::json& completedAt = nullptr)
{
    return {{"user_id", userId}, {"prayer_name", prayer}, {"prayer_date", date}, {"window_end_at", windowEnd},
        {"completed_at", completedAt}};
}

// Runs the task to its end and hands back what it threw, or null if it succeeded, so callers check
// for null before they use the result. The exception_ptr keeps the exception and its type alive
// after the catch block.
std::exception_ptr familyFailureOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

class FamilyRepositoryTest : public SocialFixture {
protected:
    // Built before a test signs in, so the repository has to look up the current user at the time
    // of the call rather than when it is constructed.
    FamilyRepository repository;
};

} // namespace

TEST_F(FamilyRepositoryTest, FamiliesAndMembersComeNewestFirstWithoutAFilterOfTheClients)
{
    signIn();
    answer("GET", "/rest/v1/families",
        nlohmann::json::array({{{"id", "fam-2"}, {"name", "The Orvels"}, {"created_by", "user-1"},
                                   {"created_at", "2026-02-20T08:00:00Z"}},
            {{"id", "fam-1"}, {"name", "Home"}, {"created_by", "user-3"}, {"created_at", "2026-01-05T08:00:00Z"}}}));
    const QList<Family> families = awaitTask(repository.getMyFamilies());
    ASSERT_EQ(families.size(), 2);
    EXPECT_EQ(families[0].name, "The Orvels");
    HttpServerRequest sent = server.lastRequest();
    EXPECT_EQ(sent.queryValue("select"), "*");
    EXPECT_EQ(sent.queryValue("order"), "created_at.desc.nullslast");
    // Select and order make two parameters; a filter on the user would be a third and fail here.
    EXPECT_EQ(sent.query.size(), 2) << "the backend decides which families the user sees";

    // The first row has a capital in its role, to show that a near match gives no admin rights.
    answer("GET", "/rest/v1/family_members",
        nlohmann::json::array({familyMemberRow("m-2", "user-2", "Admin"), familyMemberRow("m-1", "user-1", "admin")}));
    const QList<FamilyMember> members = awaitTask(repository.getFamilyMembers("fam-1"));
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0].role, FamilyRole::member) << "only exactly \"admin\" is an admin";
    EXPECT_EQ(members[1].role, FamilyRole::admin);
    sent = server.lastRequest();
    EXPECT_EQ(sent.queryValue("family_id"), "eq.fam-1");
    EXPECT_EQ(sent.queryValue("status"), "eq.active");
    EXPECT_EQ(sent.queryValue("order"), "joined_at.desc.nullslast");
}

TEST_F(FamilyRepositoryTest, AFamilyIdIsSentAsOneLiteralValue)
{
    signIn();
    answer("GET", "/rest/v1/families", nlohmann::json::array());
    // Placed in the address as it is, this id would end its own filter at the ampersand and add a
    // second one. It has to arrive escaped, as a single value. The empty answer means that no such
    // family was found.
    EXPECT_EQ(awaitTask(repository.getFamily("fam-1&or=(id.neq.x)")), std::nullopt);
    const HttpServerRequest sent = server.lastRequest();
    EXPECT_EQ(sent.queryValue("id"), "eq.fam-1&or=(id.neq.x)");
    // A null string means that the parameter is absent, not that it is empty.
    EXPECT_TRUE(sent.queryValue("or").isNull());
}

TEST_F(FamilyRepositoryTest, SignedOutOperationsThrowWithoutARequest)
{
    // The account is checked before anything is sent, which the request count of 0 below confirms
    // for all four calls.
    EXPECT_THROW(awaitTask(repository.getMyFamilies()), FamilyNotSignedInException);
    EXPECT_THROW(awaitTask(repository.createFamily("Home")), FamilyNotSignedInException);
    EXPECT_THROW(awaitTask(repository.createInvite("fam-1")), FamilyNotSignedInException);
    EXPECT_THROW(awaitTask(repository.leaveFamily("fam-1")), FamilyNotSignedInException);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_STREQ(FamilyNotSignedInException().what(), "Family Circle requires a signed-in account.");
}

TEST_F(FamilyRepositoryTest, NamesAreSentTrimmed)
{
    signIn();
    // The procedure answers with a bare JSON string, which is the new family's id.
    answer("POST", "/rest/v1/rpc/create_family", "fam-9");
    EXPECT_EQ(awaitTask(repository.createFamily("  The Orvels  ")), "fam-9");
    // Comparing the whole body, not just the name, means that an extra field would fail too.
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_name", "The Orvels"}}));

    answer("PATCH", "/rest/v1/families", nullptr, 204);
    awaitTask(repository.renameFamily("fam-9", "\tHome "));
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"name", "Home"}}));
    // The id filter limits the change to one family. Without it, an update of this kind applies to
    // all the rows the user may change.
    EXPECT_EQ(server.lastRequest().queryValue("id"), "eq.fam-9");

    answer("DELETE", "/rest/v1/families", nullptr, 204);
    awaitTask(repository.deleteFamily("fam-9"));
    EXPECT_EQ(server.lastRequest().method, "DELETE");
    EXPECT_EQ(server.lastRequest().queryValue("id"), "eq.fam-9");
}

TEST_F(FamilyRepositoryTest, MemberProceduresCarryTheFamilyAndTheTarget)
{
    signIn();
    // The three calls differ in the procedure they reach and share one body, so a single loop can
    // check them. std::function gives the lambdas a common type.
    const struct {
        const char* procedure;
        std::function<QCoro::Task<>(FamilyRepository&)> call;
    } calls[] = {
        {"remove_family_member", [](FamilyRepository& r) { return r.removeMember("fam-1", "user-3"); }},
        {"promote_family_member", [](FamilyRepository& r) { return r.promoteMember("fam-1", "user-3"); }},
        {"demote_family_admin", [](FamilyRepository& r) { return r.demoteAdmin("fam-1", "user-3"); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.procedure);
        answer("POST", QStringLiteral("/rest/v1/rpc/") + c.procedure, nullptr, 204);
        awaitTask(c.call(repository));
        EXPECT_EQ(server.lastRequest().path, QStringLiteral("/rest/v1/rpc/") + c.procedure);
        EXPECT_EQ(bodyOf(server.lastRequest()),
            (nlohmann::json {{"p_family_id", "fam-1"}, {"p_target_user_id", "user-3"}}));
    }
    answer("POST", "/rest/v1/rpc/leave_family", nullptr, 204);
    awaitTask(repository.leaveFamily("fam-1"));
    // Leaving names no target: the body is the family alone.
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_family_id", "fam-1"}}));
}

TEST_F(FamilyRepositoryTest, EveryRefusalHasItsSentence)
{
    signIn();
    // The two "last admin" identifiers for demoting and removing share a sentence, while leaving
    // has its own. already_family_admin gets the generic sentence here because its explanation
    // belongs to creating a family, which is tested below. An unknown identifier also ends there,
    // so the raw word is never shown.
    const struct {
        const char* identifier;
        const char* sentence;
    } refusals[] = {
        {"not_family_admin", "Only an admin can do that."},
        {"cannot_demote_last_admin", "This is the only admin - promote someone else first."},
        {"cannot_remove_last_admin", "This is the only admin - promote someone else first."},
        {"cannot_leave_as_last_admin", "Promote another admin before leaving."},
        {"not_family_member", "That member is no longer in this family."},
        {"use_leave_family_instead", "Use \"Leave Family\" to remove yourself."},
        {"family_full", "This family already has the maximum of 5 members."},
        {"target_already_family_admin",
            "They're already an admin of another family. Each person can be an admin of one family at a time."},
        {"too_many_attempts", "Too many wrong codes. Please wait an hour and try again."},
        {"account_removed", "This account has been deleted. Please sign in again."},
        {"already_family_admin", "Something went wrong. Please try again."},
        {"no_such_thing", "Something went wrong. Please try again."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.identifier);
        // One procedure is enough for the whole table, since the sentence is derived from the
        // error and not from the operation that caused it.
        refuse("POST", "/rest/v1/rpc/promote_family_member", r.identifier);
        const std::exception_ptr error = familyFailureOf(repository.promoteMember("fam-1", "user-3"));
        ASSERT_TRUE(error);
        EXPECT_EQ(friendlyFamilyError(error), r.sentence);
    }
    // This exception comes from the client and carries no backend identifier, so it falls through
    // to the generic sentence.
    EXPECT_EQ(friendlyFamilyError(std::make_exception_ptr(FamilyNotSignedInException())),
        "Something went wrong. Please try again.");

    // Creating has a wording function of its own. It explains already_family_admin, which the
    // general one does not, and in turn leaves family_full generic.
    refuse("POST", "/rest/v1/rpc/create_family", "already_family_admin");
    std::exception_ptr createError;
    try {
        awaitTask(repository.createFamily("Home"));
    } catch (...) {
        createError = std::current_exception();
    }
    EXPECT_EQ(familyCreateErrorText(createError),
        "You already run a Family Circle. Each account can be an admin of one family at a time.");
    refuse("POST", "/rest/v1/rpc/create_family", "family_full");
    // createError still holds the previous error at this point. Should the call not throw, the old
    // sentence would be compared below and the test would fail.
    try {
        awaitTask(repository.createFamily("Home"));
    } catch (...) {
        createError = std::current_exception();
    }
    EXPECT_EQ(familyCreateErrorText(createError), "Something went wrong. Please try again.");

    const struct {
        const char* identifier;
        const char* sentence;
    } createRefusals[] = {
        {"family_name_required", "Please enter a family name."},
        {"family_name_too_long", "That name is too long. Keep it to 100 characters."},
        {"family_name_invalid", "That name has hidden characters or line breaks. Please remove them."},
        {"account_removed", "This account has been deleted. Please sign in again."},
    };
    for (const auto& r : createRefusals) {
        SCOPED_TRACE(r.identifier);
        refuse("POST", "/rest/v1/rpc/create_family", r.identifier);
        // Cleared for each row, so that an error from the previous one cannot stand in for a call
        // that did not throw.
        createError = nullptr;
        try {
            awaitTask(repository.createFamily("Home"));
        } catch (...) {
            createError = std::current_exception();
        }
        EXPECT_EQ(familyCreateErrorText(createError), r.sentence);
    }
}

TEST_F(FamilyRepositoryTest, CreateInviteInsertsTheFamilyAndInviter)
{
    signIn();
    // An insert answers with an array of the rows it created, and the invite is read from its
    // single entry.
    answer("POST", "/rest/v1/family_invites",
        nlohmann::json::array({{{"token", "FAM42X"}, {"family_id", "fam-1"}, {"inviter_id", "user-1"},
            {"inviter_display_name", nullptr}, {"created_at", "2026-03-01T09:00:00Z"},
            {"expires_at", "2026-03-08T09:00:00Z"}}}),
        201);
    EXPECT_EQ(awaitTask(repository.createInvite("fam-1")).token, "FAM42X");
    // The caller passes the family id alone; the inviter's id and display name are filled in from
    // the signed-in account.
    EXPECT_EQ(bodyOf(server.lastRequest()),
        (nlohmann::json {{"family_id", "fam-1"}, {"inviter_id", "user-1"}, {"inviter_display_name", "Amina Rahman"}}));
}

TEST_F(FamilyRepositoryTest, TodayStatusAsksForTheMembersWithQuotedListsAndNoneForNoMembers)
{
    // Without members there is nothing to ask, so the call returns before it sends a request.
    EXPECT_TRUE(awaitTask(repository.getTodayStatus({})).isEmpty());
    EXPECT_EQ(server.requestCount(), 0);

    answer("GET", "/rest/v1/buddy_prayer_status",
        nlohmann::json::array({familyStatusRow("user-2", "2026-03-01", "Fajr", "2026-03-01T00:45:00Z",
                                   "2026-03-01T00:10:00Z"),
            familyStatusRow("user-2", "2026-03-01", "Isha", "2026-03-01T18:00:00Z")}));
    // The second id contains a quote, a comma and a bracket, all of which have a meaning inside an
    // in.(...) list. Each id is quoted and the inner quote escaped, so the odd one remains one
    // value.
    const FamilyTodayStatus status = awaitTask(repository.getTodayStatus({"user-2", "odd\",id)"}));
    const HttpServerRequest sent = server.lastRequest();
    // The text contains a bracket followed by a quote, which would end a plain raw string too
    // early; the x delimiter prevents that.
    EXPECT_EQ(sent.queryValue("user_id"), R"x(in.("user-2","odd\",id)"))x");
    // Yesterday and tomorrow are requested along with today, because a member in another time zone
    // can be on a different date.
    EXPECT_EQ(sent.queryValue("prayer_date"), R"(in.("2026-02-28","2026-03-01","2026-03-02"))");
    EXPECT_EQ(sent.queryValue("select"), "user_id,prayer_name,prayer_date,window_end_at,completed_at");
    ASSERT_TRUE(status.contains("user-2"));
    EXPECT_EQ(status["user-2"], (QMap<QString, bool> {{"Fajr", true}, {"Isha", false}}));
    // A member without rows is absent from the result, which is not the same as having an empty
    // day.
    EXPECT_FALSE(status.contains("odd\",id)"));

    answer("GET", "/rest/v1/buddy_prayer_status", {{"message", "boom"}}, 500);
    // A failed read gives an empty status instead of an exception, so callers cannot tell it from
    // a day without rows.
    EXPECT_TRUE(awaitTask(repository.getTodayStatus({"user-2"})).isEmpty());
}

TEST_F(FamilyRepositoryTest, EachMemberIsShownTheirOwnDay)
{
    // 09:00 UTC on 1 March; a member's day lasts until its last window (Isha) ends.
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    const nlohmann::json rows = nlohmann::json::array({
        // A member far east: their 1 March is over and their 2 March has begun.
        familyStatusRow("user-east", "2026-03-01", "Isha", "2026-03-01T08:30:00Z", "2026-03-01T08:00:00Z"),
        familyStatusRow("user-east", "2026-03-02", "Fajr", "2026-03-01T23:45:00Z"),
        // A member far west is still in 28 February (their Isha ends at 09:40 UTC).
        familyStatusRow("user-west", "2026-02-28", "Maghrib", "2026-03-01T03:00:00Z", "2026-03-01T02:20:00Z"),
        familyStatusRow("user-west", "2026-02-28", "Isha", "2026-03-01T09:40:00Z"),
        familyStatusRow("user-west", "2026-03-01", "Fajr", "2026-03-01T14:10:00Z"),
        // A member whose rows are only today's, all windows over: today is shown.
        familyStatusRow("user-here", "2026-03-01", "Fajr", "2026-03-01T06:15:00Z", "2026-03-01T05:30:00Z"),
    });
    // The day taken is the earliest one whose last window ends after now. In the west 09:40 is
    // still ahead, so 28 February wins although 1 March already has a row. In the east 08:30 has
    // passed, so 2 March is next. If no day qualifies, the rows at hand are used. Prayers of
    // different days are never mixed in these results.
    const FamilyTodayStatus status = FamilyRepository::_statusOfRows(rows, now);
    EXPECT_EQ(status["user-east"], (QMap<QString, bool> {{"Fajr", false}}));
    EXPECT_EQ(status["user-west"], (QMap<QString, bool> {{"Maghrib", true}, {"Isha", false}}));
    EXPECT_EQ(status["user-here"], (QMap<QString, bool> {{"Fajr", true}}));
}

TEST_F(FamilyRepositoryTest, MemberLabelsMoveFromTheFamilyKeys)
{
    // The nickname lies under the older family key and the phone already under the contact key, so
    // one read has to move its value and the other finds it in place.
    prefs->setString("family_nickname_fam-1_user-2", "Dad");
    prefs->setString("contact_phone_user-2", "+94 77 123 4567");
    EXPECT_EQ(repository.getMemberNickname("fam-1", "user-2"), QString("Dad"));
    EXPECT_FALSE(prefs->containsKey("family_nickname_fam-1_user-2"));
    // The new key holds the user's id but no family id, so the label belongs to the person and not
    // to one membership.
    EXPECT_EQ(prefs->getString("contact_nickname_user-2"), QString("Dad"));
    EXPECT_EQ(repository.getMemberPhone("fam-1", "user-2"), QString("+94 77 123 4567"));
    EXPECT_EQ(repository.getMemberNickname("fam-1", "user-3"), std::nullopt);
}

TEST_F(FamilyRepositoryTest, ViewModelKnowsAdminsAndFullFamilies)
{
    signIn();
    answer("GET", "/rest/v1/families",
        nlohmann::json::array({{{"id", "fam-1"}, {"name", "Home"}, {"created_by", "user-1"},
            {"created_at", "2026-01-05T08:00:00Z"}}}));
    nlohmann::json members = nlohmann::json::array({familyMemberRow("m-1", "user-1", "admin")});
    // Each id serves as both the row's id and the user's id.
    for (const char* id : {"user-2", "user-3", "user-4"})
        members.push_back(familyMemberRow(id, id, "member"));
    answer("GET", "/rest/v1/family_members", members);
    answer("GET", "/rest/v1/buddy_prayer_status", nlohmann::json::array());
    FamilyViewModel model("fam-1", std::make_shared<FamilyRepository>());
    // Loading needs the family, the members and their status, which is why all three are answered
    // first.
    awaitTask(model.load());
    EXPECT_EQ(model.family()->name, "Home");
    EXPECT_TRUE(model.isAdmin());
    EXPECT_FALSE(model.isFull()) << "four members may invite a fifth";
    members.push_back(familyMemberRow("m-5", "user-5", "member"));
    // The same model is loaded again, so isFull has to follow the new list of five and not keep
    // its earlier result.
    answer("GET", "/rest/v1/family_members", members);
    awaitTask(model.load());
    EXPECT_TRUE(model.isFull());

    // An admin gets no actions on their own row, can demote or remove another admin, and can
    // promote or remove a plain member. A viewer who is not an admin gets none, whatever the
    // other's role.
    const struct {
        bool viewerIsAdmin;
        FamilyRole role;
        bool self;
        bool makeAdmin, removeAdmin, remove;
    } cases[] = {
        {true, FamilyRole::admin, true, false, false, false},
        {true, FamilyRole::admin, false, false, true, true},
        {true, FamilyRole::member, false, true, false, true},
        {false, FamilyRole::member, false, false, false, false},
        {false, FamilyRole::admin, false, false, false, false},
    };
    for (const auto& c : cases) {
        const FamilyMemberActions actions = FamilyMemberActions::of(c.viewerIsAdmin, c.role, c.self);
        EXPECT_EQ(actions.makeAdmin, c.makeAdmin);
        EXPECT_EQ(actions.removeAdmin, c.removeAdmin);
        EXPECT_EQ(actions.remove, c.remove);
    }
}
