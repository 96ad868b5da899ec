/*
 * Runs BuddyRepository against a test server and checks both the requests it sends and what it
 * makes of the replies, from links and invites to contact labels and prayer windows. A typical
 * test signs in, sets the answer for a route, awaits the repository's task and then reads the
 * recorded request back. Prayer times and family membership come from two callbacks instead of the
 * server, and the fixture's fields steer and record those. Sign-in and canned answers have to be
 * in place before the call that depends on them.
 */
#include "data/repositories/buddy_repository.h"
#include "data/services/contact_label_store.h"
#include "ui/features/buddy/view_models/buddy_view_model.h"

#include "lib/social/social_test_support.h"

#include <QTimeZone>

namespace {

// The signed-in test user, user-1, sits on the b side here, so code that takes user_b_id for the
// buddy would return the user's own id. The creation time carries an offset on purpose, to
// exercise the conversion to UTC.
const nlohmann::json kLinkRow = {{"id", "link-1"}, {"user_a_id", "user-2"}, {"user_b_id", "user-1"},
    {"status", "active"}, {"created_at", "2026-02-14T22:30:00+05:30"}, {"revoked_at", nullptr}};

// A day of times on the wall clock of the app's zone, minutes shifted by `shift`.
PrayerDayRecord buddyDayRecord(QDate day, int shift = 0)
{
    // The text has no offset, so it only makes sense as a time in the app's zone. With a shift of
    // 5, at(15, 40) gives 15:45 on the same day.
    const auto at = [&](int h, int m) {
        return QDateTime(day, QTime(h, m), AppClock::zone()).addSecs(shift * 60).toString("yyyy-MM-ddTHH:mm");
    };
    return PrayerDayRecord::fromJson({{"date", day.toString("yyyy-MM-dd").toStdString()},
        {"fajr", at(5, 0).toStdString()}, {"sunrise", at(6, 15).toStdString()}, {"dhuhr", at(12, 20).toStdString()},
        {"asr", at(15, 40).toStdString()}, {"maghrib", at(18, 25).toStdString()}, {"isha", at(19, 40).toStdString()}});
}

// Both callbacks capture `this` and read fields declared after the repository. Those fields do not
// exist yet while the repository is being constructed, so its constructor must not call either
// callback.
class BuddyRepositoryTest : public SocialFixture {
protected:
    BuddyRepositoryTest()
        : repository(
              [this](QString city, QString country, QDate day) -> QCoro::Task<PrayerDayRecord> {
                  // The request is recorded before the failure check, so a day that fails still
                  // counts as asked for.
                  fetched.append({city, country, day});
                  // Thrown inside a coroutine, the error is kept in the task and surfaces when the
                  // repository awaits it, as a failed lookup would.
                  if (failingDays.contains(day))
                      throw std::runtime_error("no times for this day");
                  co_return buddyDayRecord(day, shiftMinutes);
              },
              [this]() -> QCoro::Task<bool> {
                  ++familyChecks;
                  co_return inFamily;
              })
    {
    }

    // These rows serve two purposes: they are the list getActiveLinks returns, and they decide
    // whether the sync calls have a buddy to publish for.
    void withLinks(const nlohmann::json& rows) { answer("GET", "/rest/v1/buddy_links", rows); }

    struct Fetch {
        QString city;
        QString country;
        QDate day;
    };
    BuddyRepository repository;
    QList<Fetch> fetched;
    // Days for which the prayer times callback throws instead of answering.
    QList<QDate> failingDays;
    // Minutes added to each prayer time handed out from now on; changing it between two syncs
    // imitates a change of the user's offsets.
    int shiftMinutes = 0;
    bool inFamily = false;
    // Counts the membership questions, so a test can show that the question was skipped and not
    // merely answered with no.
    int familyChecks = 0;
};

} // namespace

TEST_F(BuddyRepositoryTest, ActiveLinksAskForTheUsersActiveLinksWithQuotedIds)
{
    signIn();
    withLinks(nlohmann::json::array({kLinkRow}));
    const QList<BuddyLink> links = awaitTask(repository.getActiveLinks());
    // Stops the test here when the list is empty, since the lines below index its first element.
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].id, "link-1");
    EXPECT_EQ(links[0].buddyIdFor("user-1"), "user-2");
    EXPECT_EQ(links[0].buddyIdFor("user-2"), "user-1");
    // The offset time stays a UTC time: 22:30 at +05:30 is 17:00 UTC, still the 14th.
    EXPECT_EQ(links[0].createdAt, QDateTime(QDate(2026, 2, 14), QTime(17, 0), QTimeZone::utc()));
    EXPECT_EQ(SocialTexts::linkDate(links[0].createdAt), "Feb 14, 2026");

    const HttpServerRequest sent = server.lastRequest();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.queryValue("select"), "*");
    EXPECT_EQ(sent.queryValue("status"), "eq.active");
    // The outer parentheses belong to the raw string syntax; the inner pair is part of the value
    // sent. Both columns are asked for because the user can be on either side of a link.
    EXPECT_EQ(sent.queryValue("or"), R"((user_a_id.eq."user-1",user_b_id.eq."user-1"))");
    EXPECT_EQ(sent.header("authorization"), "Bearer access-1");
}

TEST_F(BuddyRepositoryTest, ARowWithAMistypedKeyFailsTheWholeList)
{
    signIn();
    nlohmann::json broken = kLinkRow;
    broken["status"] = 1;
    // The sound row comes first, so this also shows that no partial list is returned once a later
    // row fails to parse.
    withLinks(nlohmann::json::array({kLinkRow, broken}));
    EXPECT_THROW(awaitTask(repository.getActiveLinks()), std::invalid_argument);
}

TEST_F(BuddyRepositoryTest, SignedOutOperationsThrowBeforeAnyRequest)
{
    EXPECT_THROW(awaitTask(repository.getActiveLinks()), BuddyNotSignedInException);
    EXPECT_THROW(awaitTask(repository.createInvite()), BuddyNotSignedInException);
    EXPECT_THROW(awaitTask(repository.acceptInvite("ABC123")), BuddyNotSignedInException);
    EXPECT_THROW(awaitTask(repository.revokeLink("link-1")), BuddyNotSignedInException);
    EXPECT_THROW(awaitTask(repository.deleteAllMyData()), BuddyNotSignedInException);
    // A count of zero shows that the sign-in check runs ahead of the network call in all five
    // operations.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_STREQ(BuddyNotSignedInException().what(), "Buddy features require a signed-in account.");
}

TEST_F(BuddyRepositoryTest, CreateInviteInsertsTheInviterAndReadsTheRowBack)
{
    signIn();
    answer("POST", "/rest/v1/buddy_invites",
        nlohmann::json::array({{{"token", "K7Q2MX"}, {"inviter_id", "user-1"},
            {"created_at", "2026-03-01T09:00:00Z"}, {"expires_at", "2026-03-08T09:00:00Z"}, {"consumed_at", nullptr}}}),
        201);
    EXPECT_EQ(awaitTask(repository.createInvite()).token, "K7Q2MX");
    const HttpServerRequest sent = server.lastRequest();
    // The token and both dates are absent from the insert; the repository learns the token from
    // the returned row.
    EXPECT_EQ(bodyOf(sent), (nlohmann::json {{"inviter_id", "user-1"}, {"inviter_display_name", "Amina Rahman"}}));
    EXPECT_EQ(sent.queryValue("select"), "*");
    // Asks the server to send the inserted row back; without it the reply would have no token to
    // read.
    EXPECT_TRUE(sent.header("prefer").contains("return=representation"));
}

TEST_F(BuddyRepositoryTest, AcceptSendsTheCodeAndEachRefusalHasItsSentence)
{
    signIn();
    answer("POST", "/rest/v1/rpc/accept_buddy_invite", "link-9");
    EXPECT_EQ(awaitTask(repository.acceptInvite("K7Q2MX")), "link-9");
    EXPECT_EQ(bodyOf(server.lastRequest()), (nlohmann::json {{"p_user_id", "user-1"}, {"p_token", "K7Q2MX"}}));

    // The first four identifiers each have their own sentence. The last one stands for a message
    // the app does not know, which falls back to the general sentence so that raw server text is
    // not shown.
    const struct {
        const char* identifier;
        const char* sentence;
    } refusals[] = {
        {"invite_invalid_or_expired", "That code is invalid or has expired."},
        {"cannot_accept_own_invite", "You can't accept your own invite code."},
        {"already_linked_to_this_buddy", "You're already linked with this buddy."},
        {"account_removed", "This account has been deleted. Please sign in again."},
        {"permission denied for table buddy_links", "Something went wrong. Please try again."},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.identifier);
        refuse("POST", "/rest/v1/rpc/accept_buddy_invite", r.identifier);
        // Kept outside the try block so that a call that fails to throw leaves it null, and the
        // assertion below stops before the null pointer reaches acceptErrorText.
        std::exception_ptr error;
        try {
            awaitTask(repository.acceptInvite("K7Q2MX"));
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error);
        EXPECT_EQ(SocialTexts::acceptErrorText(error), r.sentence);
    }
    // A transport failure is not a refusal, whatever its text.
    EXPECT_EQ(SocialTexts::acceptErrorText(std::make_exception_ptr(
                  BackendException(BackendException::Kind::Network, 0, {}, "invite_invalid_or_expired"))),
        "Something went wrong. Please try again.");
}

TEST_F(BuddyRepositoryTest, RevokeMarksTheLinkRevokedNow)
{
    signIn();
    answer("PATCH", "/rest/v1/buddy_links", nullptr, 204);
    awaitTask(repository.revokeLink("link-1"));
    const HttpServerRequest sent = server.lastRequest();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.queryValue("id"), "eq.link-1");
    // The row is updated, not deleted. The exact time can be compared because "now" comes from the
    // fixture's clock, which stands at 09:00 UTC unless a test moves it.
    EXPECT_EQ(bodyOf(sent), (nlohmann::json {{"status", "revoked"}, {"revoked_at", "2026-03-01T09:00:00.000Z"}}));
}

TEST_F(BuddyRepositoryTest, DisplayNamesArePublishedAndReadBack)
{
    signIn();
    answer("POST", "/rest/v1/profiles", nullptr, 201);
    awaitTask(repository.syncOwnDisplayName());
    const HttpServerRequest published = server.lastRequest();
    EXPECT_EQ(bodyOf(published), (nlohmann::json {{"id", "user-1"}, {"display_name", "Amina Rahman"}}));
    EXPECT_EQ(published.queryValue("on_conflict"), "id");
    // Together with on_conflict this turns the insert into an upsert, so publishing a name again
    // overwrites the user's own row instead of failing on the duplicate id.
    EXPECT_TRUE(published.header("prefer").contains("resolution=merge-duplicates"));

    const BuddyLink link = BuddyLink::fromMap(kLinkRow);
    answer("GET", "/rest/v1/profiles", nlohmann::json::array({{{"display_name", "Yusuf"}}}));
    EXPECT_EQ(awaitTask(repository.getBuddyDisplayName(link)), QString("Yusuf"));
    EXPECT_EQ(server.lastRequest().queryValue("id"), "eq.user-2");
    // A failed lookup yields no name rather than an exception, so a caller has to be ready for a
    // buddy without one.
    answer("GET", "/rest/v1/profiles", {{"message", "boom"}}, 500);
    EXPECT_EQ(awaitTask(repository.getBuddyDisplayName(link)), std::nullopt);
}

TEST_F(BuddyRepositoryTest, LabelsFollowTheBuddysUserIdAndMoveLegacyKeysOnce)
{
    const BuddyLink link = BuddyLink::fromMap(kLinkRow);
    // The old key is built from the link's id, the new one from the buddy's user id. Choosing the
    // new key needs the user's own id, to tell which side of the link is the buddy.
    prefs->setString("buddy_nickname_link-1", "Brother Y");
    // Signed out: the old per-link key is read where it is, and nothing is stored.
    EXPECT_EQ(repository.getNickname(link), QString("Brother Y"));
    repository.setNickname(link, "Other");
    EXPECT_FALSE(prefs->containsKey("contact_nickname_user-2"));

    signIn();
    // This read also does the move: it returns the old value, stores it under the new key and
    // removes the old one.
    EXPECT_EQ(repository.getNickname(link), QString("Brother Y"));
    EXPECT_FALSE(prefs->containsKey("buddy_nickname_link-1"));
    EXPECT_EQ(prefs->getString("contact_nickname_user-2"), QString("Brother Y"));
    repository.setPhoneNumber(link, "  077 123 4567 ");
    EXPECT_EQ(repository.getPhoneNumber(link), QString("077 123 4567"));
    // A name that is blank after trimming clears the label. The old key is already gone, so the
    // earlier name cannot come back through it.
    repository.setNickname(link, "   ");
    EXPECT_EQ(repository.getNickname(link), std::nullopt);
}

TEST_F(BuddyRepositoryTest, ScheduleIsPublishedInTwoBatchesAfterTheWindowsThatEnded)
{
    // At 10:00 Fajr's window, which closed at 06:15, is over, while Dhuhr's stays open until Asr
    // at 15:40.
    clock.setNow(QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc()));
    prefs->setString("user_city", "Kandy");
    signIn();
    withLinks(nlohmann::json::array({kLinkRow}));
    answer("POST", "/rest/v1/buddy_prayer_status", nullptr, 201);
    awaitTask(repository.syncPrayerSchedule());

    // Fourteen days are published, but fifteen are fetched: Isha's end depends on the next day's
    // Fajr, so 15 March is needed only to close the night of the 14th.
    ASSERT_EQ(fetched.size(), 15);
    EXPECT_EQ(fetched.first().city, "Kandy");
    EXPECT_EQ(fetched.first().country, "Sri Lanka");
    EXPECT_EQ(fetched.first().day, QDate(2026, 3, 1));
    EXPECT_EQ(fetched.last().day, QDate(2026, 3, 15));
    EXPECT_EQ(familyChecks, 0) << "families are asked only without a link";

    const QList<HttpServerRequest> upserts = sentTo("/rest/v1/buddy_prayer_status");
    ASSERT_EQ(upserts.size(), 2);
    // Today's remaining windows go out first and the following days second, so the order of the
    // two requests matters below.
    const nlohmann::json today = bodyOf(upserts[0]);
    const nlohmann::json later = bodyOf(upserts[1]);
    // At 10:00 Fajr has ended at sunrise; Dhuhr to Isha are sent.
    ASSERT_EQ(today.size(), 4u);
    EXPECT_EQ(today[0], (nlohmann::json {{"user_id", "user-1"}, {"prayer_date", "2026-03-01"},
                            {"prayer_name", "Dhuhr"}, {"window_end_at", "2026-03-01T15:40:00.000Z"}}));
    // Isha ends at Islamic midnight: 18:25 plus half of the 10h35 to the next Fajr.
    EXPECT_EQ(today[3]["window_end_at"], "2026-03-01T23:42:30.000Z");
    // Thirteen days, 2 to 14 March, with five prayers each.
    EXPECT_EQ(later.size(), 65u);
    for (const HttpServerRequest& upsert : upserts) {
        EXPECT_EQ(upsert.queryValue("on_conflict"), "user_id,prayer_date,prayer_name");
        EXPECT_TRUE(upsert.header("prefer").contains("resolution=merge-duplicates"));
        EXPECT_FALSE(bodyOf(upsert)[0].contains("completed_at")) << "a completion already published survives";
    }
    // The stored mark begins with user, day and city; what follows the last bar is left open here.
    EXPECT_TRUE(prefs->getString("buddy_schedule_last_sync")->startsWith("user-1|2026-03-01|Kandy|"));
}

TEST_F(BuddyRepositoryTest, TheThrottleHoldsUnchangedWindowsButLetsAMovedPrayerThrough)
{
    signIn();
    withLinks(nlohmann::json::array({kLinkRow}));
    answer("POST", "/rest/v1/buddy_prayer_status", nullptr, 201);
    awaitTask(repository.syncPrayerSchedule());
    ASSERT_EQ(sentTo("/rest/v1/buddy_prayer_status").size(), 2);

    awaitTask(repository.syncPrayerSchedule());
    EXPECT_EQ(sentTo("/rest/v1/buddy_prayer_status").size(), 2) << "same day, city and windows: nothing sent";

    // New offsets move every prayer by five minutes: today's rows are sent again.
    shiftMinutes = 5;
    awaitTask(repository.syncPrayerSchedule());
    const QList<HttpServerRequest> upserts = sentTo("/rest/v1/buddy_prayer_status");
    ASSERT_EQ(upserts.size(), 4);
    // Index 2 is the first batch of the second upload. Its first row is Dhuhr, which ends at Asr:
    // 15:40 plus five minutes.
    EXPECT_EQ(bodyOf(upserts[2])[0]["window_end_at"], "2026-03-01T15:45:00.000Z");

    repository.clearScheduleSyncThrottle();
    EXPECT_FALSE(prefs->containsKey("buddy_schedule_last_sync"));
    // Times, day and city are the same as in the sync before, so only the removed mark lets these
    // two batches out.
    awaitTask(repository.syncPrayerSchedule());
    EXPECT_EQ(sentTo("/rest/v1/buddy_prayer_status").size(), 6);
}

TEST_F(BuddyRepositoryTest, AFailedDayLosesItsRowsAndThePreviousNightsIsha)
{
    // One day fails in the middle of the range. The other is the last one fetched, which has no
    // rows of its own and only supplies a Fajr.
    failingDays = {QDate(2026, 3, 6), QDate(2026, 3, 15)};
    signIn();
    withLinks(nlohmann::json::array({kLinkRow}));
    answer("POST", "/rest/v1/buddy_prayer_status", nullptr, 201);
    awaitTask(repository.syncPrayerSchedule());
    const nlohmann::json later = bodyOf(sentTo("/rest/v1/buddy_prayer_status").at(1));
    QMap<QString, QStringList> prayersByDay;
    for (const nlohmann::json& row : later)
        prayersByDay[QString::fromStdString(row["prayer_date"])] << QString::fromStdString(row["prayer_name"]);
    EXPECT_FALSE(prayersByDay.contains("2026-03-06"));
    // Without Fajr on the 6th the middle of the night cannot be worked out, so the 5th loses Isha
    // and keeps its other four prayers.
    EXPECT_EQ(prayersByDay["2026-03-05"], (QStringList {"Fajr", "Dhuhr", "Asr", "Maghrib"}));
    EXPECT_EQ(prayersByDay["2026-03-14"], (QStringList {"Fajr", "Dhuhr", "Asr", "Maghrib"}));
    EXPECT_EQ(prayersByDay["2026-03-13"].size(), 5);
    // Five rows go with 6 March and two Ishas with the 5th and the 14th, leaving 58.
    EXPECT_EQ(later.size(), 65u - 5 - 2);
}

TEST_F(BuddyRepositoryTest, NothingIsPublishedWithoutAnAudienceOrWhenTheUploadFails)
{
    signIn();
    withLinks(nlohmann::json::array());
    awaitTask(repository.syncPrayerSchedule());
    awaitTask(repository.syncPrayerStatus("Asr", QDate(2026, 3, 1), AppClock::now(), AppClock::now()));
    // One question from each of the two calls, since neither found a link.
    EXPECT_EQ(familyChecks, 2);
    EXPECT_TRUE(sentTo("/rest/v1/buddy_prayer_status").isEmpty());
    // The audience is settled before any prayer times are fetched, so a user without one costs no
    // lookups.
    EXPECT_TRUE(fetched.isEmpty());

    inFamily = true;
    refuse("POST", "/rest/v1/buddy_prayer_status", "permission denied", 403);
    // The refused upload does not reach the caller as an exception; the sync simply ends.
    awaitTask(repository.syncPrayerSchedule());
    // The refusal of the first batch also keeps the second from being sent.
    EXPECT_EQ(sentTo("/rest/v1/buddy_prayer_status").size(), 1);
    EXPECT_FALSE(prefs->containsKey("buddy_schedule_last_sync")) << "a failed upload is tried again next time";
}

TEST_F(BuddyRepositoryTest, StatusRowsPublishAndClearACompletion)
{
    signIn();
    withLinks(nlohmann::json::array({kLinkRow}));
    answer("POST", "/rest/v1/buddy_prayer_status", nullptr, 201);
    const QDateTime windowEnd(QDate(2026, 3, 1), QTime(15, 40), QTimeZone::utc());
    awaitTask(repository.syncPrayerStatus("Dhuhr", QDate(2026, 3, 1), windowEnd, AppClock::now()));
    // Leaving out the last argument withdraws the completion. Both calls reach the server although
    // they concern the same prayer, so status updates are not held back as the schedule is.
    awaitTask(repository.syncPrayerStatus("Dhuhr", QDate(2026, 3, 1), windowEnd));
    const QList<HttpServerRequest> sent = sentTo("/rest/v1/buddy_prayer_status");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(bodyOf(sent[0]), (nlohmann::json {{"user_id", "user-1"}, {"prayer_date", "2026-03-01"},
                                   {"prayer_name", "Dhuhr"}, {"window_end_at", "2026-03-01T15:40:00.000Z"},
                                   {"completed_at", "2026-03-01T09:00:00.000Z"}}));
    EXPECT_TRUE(bodyOf(sent[1])["completed_at"].is_null());
    EXPECT_EQ(sent[1].queryValue("on_conflict"), "user_id,prayer_date,prayer_name");
}

TEST_F(BuddyRepositoryTest, DeleteAllMyDataCallsTheProcedureWithoutParameters)
{
    signIn();
    answer("POST", "/rest/v1/rpc/delete_my_buddy_family_data", nullptr, 204);
    awaitTask(repository.deleteAllMyData());
    // The body is an empty JSON object, so unlike accepting an invite this call passes no user id.
    EXPECT_EQ(bodyOf(server.lastRequest()), nlohmann::json::object());
}
