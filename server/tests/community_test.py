#!/usr/bin/python3
"""The community on the server: feature requests, their replies and votes, and feedback,
for signed-in users and for signed-out senders under a device-made anonymous id, with
the limits the server puts on both."""

import unittest
import uuid

from hosted_backend import BackendTestCase

REPLIES_EMBEDDED = ("r.*, (select coalesce(json_agg(json_build_object("
                    "'id', p.id, 'author_role', p.author_role, 'author_name', p.author_name, "
                    "'body', p.body, 'created_at', p.created_at)), '[]') "
                    "from public.feature_request_replies p where p.request_id = r.id) as replies")


class CommunityCase(BackendTestCase):
    def setUp(self):
        super().setUp()
        self.asker = self.new_user()
        self.other = self.new_user()
        self.device = str(uuid.uuid4())

    def post(self, sender=None, title="Dark mode", description=""):
        """Posts a request as a signed-in user, or anonymously under `self.device`."""
        session = self.signed_in(sender) if sender else self.anonymous()
        session.insert("feature_requests", {"user_id": sender or self.device, "title": title,
                                            "description": description}, returning=None)
        return self.admin("select id::text from feature_requests order by created_at desc, id "
                          "limit 1")[0]["id"]

    def vote(self, request_id, sender=None, claimed=None):
        session = self.signed_in(sender) if sender else self.anonymous()
        return session.rpc("toggle_feature_vote", p_user_id=claimed or sender or self.device,
                           p_request_id=request_id)

    def team_reply(self, request_id, body, name=None):
        self.admin("insert into feature_request_replies (request_id, author_role, author_name, body) "
                   "values (%s, 'team', %s, %s)", (request_id, name, body))


class RequestTest(CommunityCase):
    def test_everyone_reads_requests_with_their_replies_and_only_their_own_ids(self):
        request_id = self.post(self.asker, description="Please")
        self.team_reply(request_id, "Planned", name="Noor")
        cases = [("the asker", self.signed_in(self.asker), self.asker),
                 ("another user", self.signed_in(self.other), None),
                 ("a device", self.anonymous(), None)]
        for name, session, shown_id in cases:
            with self.subTest(name):
                rows = session.request(f"select {REPLIES_EMBEDDED} from public.feature_request_list r "
                                       "order by r.vote_count desc")
                self.assertEqual(len(rows), 1)
                self.assertEqual((rows[0]["id"], rows[0]["user_id"], rows[0]["title"],
                                  rows[0]["vote_count"], rows[0]["status"]),
                                 (request_id, shown_id, "Dark mode", 0, "pending"))
                self.assertEqual([(r["author_role"], r["author_name"], r["body"])
                                  for r in rows[0]["replies"]], [("team", "Noor", "Planned")])

    def test_nobody_reads_who_posted_from_the_table(self):
        self.post()
        for name, session in [("a device", self.anonymous()), ("a user", self.signed_in(self.other))]:
            with self.subTest(name), self.refused_by_grants():
                session.select("feature_requests", "user_id")
            with self.subTest(name), self.refused_by_grants():
                session.select("feature_requests")
        self.assertEqual(len(self.anonymous().select("feature_requests", "id, title")), 1)

    def test_who_wrote_a_reply_is_not_readable(self):
        with self.refused_by_grants():
            self.anonymous().select("feature_request_replies", "author_id")

    def test_senders_post_under_their_own_id(self):
        self.post(self.asker)
        self.post()
        owners = sorted(r["user_id"] for r in self.admin("select user_id::text from feature_requests"))
        self.assertEqual(owners, sorted([self.asker, self.device]))

    def test_nobody_posts_under_a_users_id(self):
        with self.refused_by_row_rules():
            self.signed_in(self.asker).insert("feature_requests",
                                              {"user_id": self.other, "title": "X"}, returning=None)
        with self.refused_by_row_rules():
            self.anonymous().insert("feature_requests", {"user_id": self.other, "title": "X"},
                                    returning=None)

    def test_the_server_owns_count_status_and_times(self):
        for column, value in [("vote_count", 99), ("status", "planned"),
                              ("created_at", "2020-01-01T00:00:00Z"), ("edited_at", None)]:
            with self.subTest(column), self.refused_by_grants():
                self.anonymous().insert("feature_requests", {"user_id": self.device, "title": "X",
                                                             column: value}, returning=None)
        request_id = self.post(self.asker)
        with self.refused_by_grants():
            self.signed_in(self.asker).update("feature_requests", {"vote_count": 99}, id=request_id)

    def test_a_blank_title_is_refused(self):
        with self.refused(sqlstate="23514"):
            self.post(self.asker, title="   ")

    def test_only_the_asker_deletes_and_votes_and_replies_go_with_it(self):
        request_id = self.post(self.asker)
        self.vote(request_id, self.other)
        self.signed_in(self.asker).rpc("reply_to_feature_request", p_request_id=request_id,
                                       p_body="More detail")
        self.assertEqual(self.signed_in(self.other).delete("feature_requests", id=request_id), 0)
        with self.refused_by_grants():
            self.anonymous().delete("feature_requests", id=request_id)
        self.assertEqual(self.signed_in(self.asker).delete("feature_requests", id=request_id), 1)
        for table in ("feature_requests", "feature_request_votes", "feature_request_replies"):
            self.assertEqual(self.admin(f"select * from {table}"), [], table)

    def test_an_anonymous_request_cannot_be_deleted_by_anyone(self):
        request_id = self.post()
        self.assertEqual(self.signed_in(self.asker).delete("feature_requests", id=request_id), 0)
        self.assertEqual(len(self.admin("select 1 from feature_requests")), 1)


class EditRequestTest(CommunityCase):
    def test_the_asker_edits_with_trimmed_texts(self):
        request_id = self.post(self.asker, description="old")
        self.signed_in(self.asker).rpc("edit_feature_request", p_request_id=request_id,
                                       p_title="  Night mode ", p_description="   ")
        row = self.admin("select title, description, edited_at from feature_requests")[0]
        self.assertEqual((row["title"], row["description"]), ("Night mode", ""))
        self.assertIsNotNone(row["edited_at"])

    def test_refusals(self):
        request_id = self.post(self.asker)
        anonymous_request = self.post()
        cases = [("someone else's", self.other, request_id, "New", "not_request_owner"),
                 ("an anonymous one", self.asker, anonymous_request, "New", "not_request_owner"),
                 ("missing", self.asker, str(uuid.uuid4()), "New", "feature_request_not_found"),
                 ("blank title", self.asker, request_id, "  ", "title_required")]
        for name, editor, target, title, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                self.signed_in(editor).rpc("edit_feature_request", p_request_id=target,
                                           p_title=title, p_description="")
        self.assertEqual(self.admin("select count(*) as n from feature_requests where edited_at is not null")[0]["n"], 0)
        with self.refused_by_grants():
            self.anonymous().rpc("edit_feature_request", p_request_id=anonymous_request,
                                 p_title="New", p_description="")


class ReplyTest(CommunityCase):
    def test_the_asker_replies_and_gets_the_stored_row(self):
        request_id = self.post(self.asker)
        reply = self.signed_in(self.asker).rpc("reply_to_feature_request", p_request_id=request_id,
                                               p_body="  Thanks!  ")
        self.assertEqual((reply["request_id"], reply["author_role"], reply["author_name"],
                          reply["body"]), (request_id, "requester", None, "Thanks!"))
        self.assertIsNotNone(reply["created_at"])
        stored = self.admin("select id::text, author_id::text from feature_request_replies")
        self.assertEqual(stored, [{"id": reply["id"], "author_id": self.asker}])

    def test_refusals(self):
        request_id = self.post(self.asker)
        cases = [("someone else's request", self.other, request_id, "Me too", "not_request_owner"),
                 ("missing request", self.asker, str(uuid.uuid4()), "Hi", "feature_request_not_found"),
                 ("blank", self.asker, request_id, " \n ", "reply_body_required"),
                 ("too long", self.asker, request_id, "x" * 2001, "reply_too_long")]
        for name, sender, target, body, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                self.signed_in(sender).rpc("reply_to_feature_request", p_request_id=target, p_body=body)
        self.assertEqual(self.admin("select * from feature_request_replies"), [])
        with self.refused_by_grants():
            self.anonymous().rpc("reply_to_feature_request", p_request_id=request_id, p_body="Hi")
        with self.refused_by_grants():
            self.signed_in(self.asker).insert(
                "feature_request_replies",
                {"request_id": request_id, "author_role": "team", "body": "Shipped"}, returning=None)


class VoteTest(CommunityCase):
    def test_a_vote_toggles_and_the_count_follows(self):
        request_id = self.post(self.asker)
        self.assertEqual(self.vote(request_id, self.other), {"voted": True, "vote_count": 1})
        self.assertEqual(self.vote(request_id), {"voted": True, "vote_count": 2})
        self.assertEqual(self.vote(request_id, self.other), {"voted": False, "vote_count": 1})
        self.assertEqual(self.admin("select vote_count from feature_requests")[0]["vote_count"], 1)

    def test_refusals(self):
        request_id = self.post(self.asker)
        cases = [("signed in as someone else", self.other, self.asker, "user_id_mismatch"),
                 ("signed in without an id", self.other, None, "user_id_mismatch")]
        for name, sender, claimed, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                session = self.signed_in(sender) if sender else self.anonymous()
                session.rpc("toggle_feature_vote", p_user_id=claimed, p_request_id=request_id)
        with self.refused("anonymous_id_required"):
            self.anonymous().rpc("toggle_feature_vote", p_user_id=None, p_request_id=request_id)
        with self.refused("feature_request_not_found"):
            self.vote(str(uuid.uuid4()), self.other)
        self.assertEqual(self.admin("select * from feature_request_votes"), [])

    def test_votes_are_cast_only_by_the_procedure(self):
        request_id = self.post(self.asker)
        with self.refused_by_grants():
            self.signed_in(self.other).insert("feature_request_votes",
                                              {"feature_request_id": request_id, "user_id": self.other},
                                              returning=None)

    def test_who_reads_which_votes(self):
        request_id = self.post(self.asker)
        second_device = str(uuid.uuid4())
        self.vote(request_id, self.asker)
        self.vote(request_id, self.other)
        self.vote(request_id)
        self.vote(request_id, claimed=second_device)
        cases = [("A", self.signed_in(self.asker), self.asker, [request_id]),
                 ("B", self.signed_in(self.other), self.other, [request_id]),
                 ("X", self.anonymous(), self.device, [request_id]),
                 ("Y", self.anonymous(), second_device, [request_id]),
                 ("a fresh device", self.anonymous(), str(uuid.uuid4()), [])]
        for caller, session, sender, expected in cases:
            with self.subTest(caller):
                rows = session.rpc_rows("my_feature_votes", p_user_id=sender)
                self.assertEqual([r["feature_request_id"] for r in rows], expected)
        cases = [("A as B", self.signed_in(self.asker), self.other, "user_id_mismatch"),
                 ("X without an id", self.anonymous(), None, "anonymous_id_required")]
        for name, session, claimed, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                session.rpc_rows("my_feature_votes", p_user_id=claimed)

    def test_the_vote_table_shows_a_user_her_own_votes_and_a_device_nothing(self):
        request_id = self.post(self.asker)
        self.vote(request_id, self.asker)
        self.vote(request_id, self.other)
        self.vote(request_id)
        rows = self.signed_in(self.other).select("feature_request_votes", "user_id::text")
        self.assertEqual(rows, [{"user_id": self.other}])
        with self.refused_by_grants():
            self.anonymous().select("feature_request_votes", "user_id")


class FeedbackLimitTest(CommunityCase):
    def seed_feedback(self, sender, *ages):
        for age in ages:
            self.admin("insert into app_feedback (user_id, rating, created_at) "
                       "values (%s, 4, now() - %s::interval)", (sender, age))

    def send(self, sender=None, message="Lovely"):
        session = self.signed_in(sender) if sender else self.anonymous()
        session.insert("app_feedback", {"user_id": sender or self.device, "rating": 5,
                                        "message": message}, returning=None)

    def check(self, sender=None, claims_signed_in=None):
        session = self.signed_in(sender) if sender else self.anonymous()
        signed_in = bool(sender) if claims_signed_in is None else claims_signed_in
        return session.rpc("check_feedback_limit", p_user_id=sender or self.device,
                           p_is_signed_in=signed_in)

    def test_limits_by_sender(self):
        cases = [("signed in, none yet", True, [], False),
                 ("signed in, 6 days ago", True, ["6 days"], True),
                 ("signed in, 7 days and a second ago", True, ["7 days 1 second"], False),
                 ("signed out, two sent", False, ["30 days", "1 minute"], False),
                 ("signed out, three sent", False, ["400 days", "30 days", "1 minute"], True)]
        for name, signed_in, ages, limited in cases:
            with self.subTest(name):
                self.setUp()
                sender = self.asker if signed_in else None
                self.seed_feedback(sender or self.device, *ages)
                if limited:
                    with self.refused("feedback_limit_reached"):
                        self.check(sender)
                    with self.refused("feedback_limit_reached"):
                        self.send(sender)
                    self.assertEqual(len(self.admin("select 1 from app_feedback")), len(ages))
                else:
                    self.check(sender)
                    self.send(sender)
                    self.assertEqual(len(self.admin("select 1 from app_feedback")), len(ages) + 1)

    def test_the_session_decides_signed_in_or_not(self):
        self.seed_feedback(self.asker, "1 day")
        with self.refused("feedback_limit_reached"):
            self.check(self.asker, claims_signed_in=False)
        self.seed_feedback(self.device, "10 days", "9 days", "8 days")
        with self.refused("feedback_limit_reached"):
            self.check(None, claims_signed_in=True)

    def test_identity_refusals(self):
        with self.refused("user_id_mismatch"):
            self.signed_in(self.asker).rpc("check_feedback_limit", p_user_id=self.other,
                                           p_is_signed_in=True)
        with self.refused("user_id_mismatch"):
            self.anonymous().rpc("check_feedback_limit", p_user_id=self.asker, p_is_signed_in=False)
        with self.refused("anonymous_id_required"):
            self.anonymous().rpc("check_feedback_limit", p_user_id=None, p_is_signed_in=False)
        with self.refused_by_row_rules():
            self.signed_in(self.asker).insert("app_feedback", {"user_id": self.other, "rating": 5},
                                              returning=None)
        with self.refused_by_row_rules():
            self.anonymous().insert("app_feedback", {"user_id": self.asker, "rating": 5},
                                    returning=None)

    def test_rating_and_message_bounds(self):
        for name, rating, message in [("rating 0", 0, ""), ("rating 6", 6, ""),
                                      ("501 characters", 5, "x" * 501)]:
            with self.subTest(name), self.refused(sqlstate="23514"):
                self.signed_in(self.asker).insert("app_feedback", {"user_id": self.asker,
                                                                   "rating": rating,
                                                                   "message": message},
                                                  returning=None)

    def test_who_reads_which_feedback(self):
        self.send(self.asker, "From a user")
        self.send(None, "From a device")
        self.assertEqual([r["message"] for r in self.signed_in(self.asker).select("app_feedback", "message")],
                         ["From a user"])
        self.assertEqual(self.signed_in(self.other).select("app_feedback", "id"), [])
        for columns in ("id", "user_id", "message"):
            with self.subTest(columns), self.refused_by_grants():
                self.anonymous().select("app_feedback", columns)

    def test_senders_count_only_their_own_feedback(self):
        second_device = str(uuid.uuid4())
        self.seed_feedback(self.asker, "1 day", "10 days")
        self.seed_feedback(self.other, "1 hour")
        self.seed_feedback(self.device, "1 hour", "20 days")
        self.admin("update app_feedback set anonymous = true where user_id = %s", (self.device,))
        cases = [("A this week", self.signed_in(self.asker), self.asker, "7 days", 1),
                 ("A ever", self.signed_in(self.asker), self.asker, None, 2),
                 ("B ever", self.signed_in(self.other), self.other, None, 1),
                 ("X ever", self.anonymous(), self.device, None, 2),
                 ("Y ever", self.anonymous(), second_device, None, 0)]
        for name, session, sender, within, expected in cases:
            with self.subTest(name):
                since = self.admin("select now() - %s::interval as t", (within,))[0]["t"] if within else None
                count = session.rpc("my_feedback_count", p_user_id=sender,
                                    p_since=since.isoformat() if since else None)
                self.assertEqual(count, expected)
        cases = [("A as B", self.signed_in(self.asker), self.other, "user_id_mismatch"),
                 ("X as A", self.anonymous(), self.asker, "user_id_mismatch"),
                 ("X without an id", self.anonymous(), None, "anonymous_id_required")]
        for name, session, claimed, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                session.rpc("my_feedback_count", p_user_id=claimed, p_since=None)


class AnonymousRateLimitTest(CommunityCase):
    def limit(self, action, per_sender, overall):
        self.admin("update private.anonymous_limits set per_sender = %s, overall = %s "
                   "where action = %s", (per_sender, overall, action))

    def act(self, action, device):
        if action == "feature_request":
            self.anonymous().insert("feature_requests", {"user_id": device, "title": "Idea"},
                                    returning=None)
        elif action == "vote":
            request_id = self.post(self.asker, title=f"For {device}")
            self.anonymous().rpc("toggle_feature_vote", p_user_id=device, p_request_id=request_id)
        else:
            self.anonymous().insert("app_feedback", {"user_id": device, "rating": 3}, returning=None)

    def test_each_anonymous_action_is_limited_per_device(self):
        for action in ("feature_request", "vote", "feedback"):
            with self.subTest(action):
                self.setUp()
                self.limit(action, 2, 1000)
                first, second = str(uuid.uuid4()), str(uuid.uuid4())
                self.act(action, first)
                self.act(action, first)
                with self.refused("rate_limited"):
                    self.act(action, first)
                self.act(action, second)

    def test_an_old_action_no_longer_counts(self):
        self.limit("feature_request", 1, 10)
        self.anonymous().insert("feature_requests", {"user_id": self.device, "title": "One"},
                                returning=None)
        self.admin("update private.anonymous_events set at = now() - interval '1 day 1 second'")
        self.anonymous().insert("feature_requests", {"user_id": self.device, "title": "Two"},
                                returning=None)

    def test_signed_in_users_are_not_rate_limited(self):
        self.limit("feature_request", 1, 1)
        self.limit("vote", 1, 1)
        for title in ("One", "Two", "Three"):
            request_id = self.post(self.asker, title=title)
            self.vote(request_id, self.asker)
        self.assertEqual(len(self.admin("select 1 from feature_request_votes")), 3)


class AnonymousBudgetTest(CommunityCase):
    """What one caller with fresh ids can do to everyone else's budget."""

    def limit(self, action, per_sender, overall):
        self.admin("update private.anonymous_limits set per_sender = %s, overall = %s "
                   "where action = %s", (per_sender, overall, action))

    def caller_limit(self, name, amount):
        self.admin("update private.caller_limits set amount = %s where name = %s", (amount, name))

    def test_beyond_the_overall_ceiling_requests_and_feedback_are_held_not_refused(self):
        def post(device):
            self.anonymous().insert("feature_requests", {"user_id": device, "title": "Idea"},
                                    returning=None)

        def feedback(device):
            self.anonymous().insert("app_feedback", {"user_id": device, "rating": 3}, returning=None)

        cases = [("feature_request", post, "select status = 'held' as held from feature_requests "
                                            "order by created_at, id"),
                 ("feedback", feedback, "select held from app_feedback order by created_at, id")]
        for action, act, held_rows in cases:
            with self.subTest(action):
                self.setUp()
                self.limit(action, 3, 5)
                for _ in range(12):
                    act(str(uuid.uuid4()))
                self.assertEqual([r["held"] for r in self.admin(held_rows)], [False] * 5 + [True] * 7)
                # Another signed-out user is held too, not refused.
                act(self.device)

    def test_held_requests_stay_off_the_list_until_the_team_releases_them(self):
        self.limit("feature_request", 3, 1)
        first = self.signed_in(self.asker).rpc("submit_feature_request", p_user_id=self.asker,
                                                p_title="From a user", p_description="")
        public = self.anonymous().rpc("submit_feature_request", p_user_id=self.device,
                                      p_title="First device", p_description="")
        held = self.anonymous().rpc("submit_feature_request", p_user_id=str(uuid.uuid4()),
                                    p_title="Second device", p_description="")
        self.assertEqual([first["status"], public["status"], held["status"]], ["pending", "pending", "held"])

        def listed():
            return sorted(r["title"] for r in self.anonymous().select("feature_request_list", "title"))

        self.assertEqual(listed(), ["First device", "From a user"])
        self.assertEqual(self.anonymous().select("feature_requests", "title", id=held["id"]), [])
        with self.refused("feature_request_not_found"):
            self.vote(held["id"], self.other)
        self.admin("update feature_requests set status = 'pending' where id = %s", (held["id"],))
        self.assertEqual(listed(), ["First device", "From a user", "Second device"])

    def test_a_flood_of_fresh_ids_gives_a_request_a_bounded_number_of_votes(self):
        self.caller_limit("anonymous_votes_per_request", 4)
        request_id = self.post(self.asker)
        other_request = self.post(self.asker, title="Other")
        outcomes = []
        for _ in range(10):
            try:
                outcomes.append(self.vote(request_id, claimed=str(uuid.uuid4()))["vote_count"])
            except Exception as error:  # noqa: BLE001 - the refusal is the outcome
                outcomes.append(getattr(error, "message", str(error)))
        self.assertEqual(outcomes, [1, 2, 3, 4] + ["rate_limited"] * 6)
        # Signed-in voters and other requests are not silenced by it.
        self.assertEqual(self.vote(request_id, self.other), {"voted": True, "vote_count": 5})
        self.assertEqual(self.vote(other_request), {"voted": True, "vote_count": 1})
        self.admin("update feature_request_votes set created_at = now() - interval '1 day 1 second'")
        self.assertEqual(self.vote(request_id, claimed=str(uuid.uuid4()))["vote_count"], 6)

    def test_taking_back_ones_own_vote_spends_nothing(self):
        self.limit("vote", 2, 1000)
        request_id = self.post(self.asker)
        steps = [(True, 1), (False, 1), (True, 2), (False, 2)]
        for voted, spent in steps:
            with self.subTest(voted=voted, spent=spent):
                self.assertEqual(self.vote(request_id)["voted"], voted)
                events = self.admin("select count(*) as n from private.anonymous_events "
                                    "where action = 'vote'")[0]["n"]
                self.assertEqual(events, spent)
        with self.refused("rate_limited"):
            self.vote(request_id)

    def test_a_signed_in_account_posts_a_few_requests_a_day(self):
        self.caller_limit("account_requests", 3)
        for title in ("One", "Two", "Three"):
            self.post(self.asker, title=title)
        with self.refused("rate_limited"):
            self.post(self.asker, title="Four")
        with self.refused("rate_limited"):
            self.signed_in(self.asker).rpc("submit_feature_request", p_user_id=self.asker,
                                           p_title="Four", p_description="")
        self.post(self.other, title="Someone else's")
        self.admin("update private.account_events set at = now() - interval '1 day 1 second' "
                   "where at = (select min(at) from private.account_events where account = %s)",
                   (self.asker,))
        self.post(self.asker, title="Four")
        self.assertEqual(len(self.admin("select 1 from feature_requests where user_id = %s",
                                        (self.asker,))), 4)


class OwnRequestsTest(CommunityCase):
    def test_each_sender_reads_only_its_own_requests_held_ones_included(self):
        second_device = str(uuid.uuid4())
        self.post(self.asker, title="A's")
        self.post(title="X's")
        self.admin("update private.anonymous_limits set overall = 1 where action = 'feature_request'")
        self.anonymous().insert("feature_requests", {"user_id": second_device, "title": "Y's"},
                                returning=None)
        cases = [("A", self.signed_in(self.asker), self.asker, [("A's", "pending")]),
                 ("B", self.signed_in(self.other), self.other, []),
                 ("X", self.anonymous(), self.device, [("X's", "pending")]),
                 ("Y", self.anonymous(), second_device, [("Y's", "held")])]
        for caller, session, sender, expected in cases:
            with self.subTest(caller):
                rows = session.rpc_rows("my_feature_requests", p_user_id=sender)
                self.assertEqual([(r["title"], r["status"]) for r in rows], expected)
        cases = [("A as B", self.signed_in(self.asker), self.other, "user_id_mismatch"),
                 ("X as A", self.anonymous(), self.asker, "user_id_mismatch"),
                 ("X without an id", self.anonymous(), None, "anonymous_id_required")]
        for name, session, claimed, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                session.rpc_rows("my_feature_requests", p_user_id=claimed)


class SubmitRequestTest(CommunityCase):
    def test_posts_trimmed_texts_under_the_sender(self):
        cases = [("A", self.asker, self.asker), ("X", None, self.device)]
        for caller, user, sender in cases:
            with self.subTest(caller):
                session = self.signed_in(user) if user else self.anonymous()
                answer = session.rpc("submit_feature_request", p_user_id=sender,
                                     p_title="\u00a0 Widgets \u200b", p_description="  More  ")
                row = self.admin("select user_id::text, title, description, status from feature_requests "
                                 "where id = %s", (answer["id"],))[0]
                self.assertEqual(row, {"user_id": sender, "title": "Widgets", "description": "More",
                                       "status": "pending"})

    def test_refusals(self):
        cases = [("A as B", self.asker, self.other, "Idea", "", "user_id_mismatch"),
                 ("X as A", None, self.asker, "Idea", "", "user_id_mismatch"),
                 ("X without an id", None, None, "Idea", "", "anonymous_id_required"),
                 ("blank of Unicode spaces", self.asker, self.asker, "\u3000\u200b\u2060", "",
                  "title_required"),
                 ("201 characters", self.asker, self.asker, "x" * 201, "", "title_too_long"),
                 ("a right-to-left override", self.asker, self.asker, "Free \u202egnp.exe", "",
                  "title_invalid"),
                 ("a line break", self.asker, self.asker, "Two\nlines", "", "title_invalid"),
                 ("2001-character description", self.asker, self.asker, "Idea", "x" * 2001,
                  "description_too_long")]
        for name, user, claimed, title, description, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                session = self.signed_in(user) if user else self.anonymous()
                session.rpc("submit_feature_request", p_user_id=claimed, p_title=title,
                            p_description=description)
        self.assertEqual(self.admin("select * from feature_requests"), [])
        self.signed_in(self.asker).rpc("submit_feature_request", p_user_id=self.asker,
                                       p_title="x" * 200, p_description="y" * 2000)


class TextBoundsTest(CommunityCase):
    """Sizes and content of the texts others read, on every way in."""

    def test_request_texts_on_a_direct_insert(self):
        cases = [("200-character title", "x" * 200, "", True),
                 ("201-character title", "x" * 201, "", False),
                 ("title of no-break and zero-width spaces", "\u00a0\u200b\ufeff", "", False),
                 ("title with a bidi isolate", "Dark \u2067mode", "", False),
                 ("title with a bell", "Dark\u0007mode", "", False),
                 ("Arabic title", "\u0627\u0644\u0648\u0636\u0639 \u0627\u0644\u0644\u064a\u0644\u064a", "", True),
                 ("2000-character description with line breaks", "Idea", "a\n" * 1000, True),
                 ("2001-character description", "Idea", "x" * 2001, False)]
        for name, title, description, stored in cases:
            with self.subTest(name):
                self.setUp()
                if stored:
                    self.post(self.asker, title=title, description=description)
                else:
                    with self.refused(sqlstate="23514"):
                        self.post(self.asker, title=title, description=description)
                self.assertEqual(len(self.admin("select 1 from feature_requests")), int(stored))

    def test_edits_meet_the_same_bounds(self):
        request_id = self.post(self.asker)
        cases = [("title_too_long", "x" * 201, ""), ("title_invalid", "A\u202dB", ""),
                 ("title_required", "\u2003\u200c", ""), ("description_too_long", "Idea", "x" * 2001)]
        for refusal, title, description in cases:
            with self.subTest(refusal), self.refused(refusal):
                self.signed_in(self.asker).rpc("edit_feature_request", p_request_id=request_id,
                                               p_title=title, p_description=description)
        self.assertEqual(self.admin("select title from feature_requests")[0]["title"], "Dark mode")

    def test_a_blank_reply_of_unicode_spaces_is_refused(self):
        request_id = self.post(self.asker)
        with self.refused("reply_body_required"):
            self.signed_in(self.asker).rpc("reply_to_feature_request", p_request_id=request_id,
                                           p_body="\u200b\u3000")


class AnswersAboutOtherAccountsTest(CommunityCase):
    """A refusal must not tell a caller anything about an account that is not hers."""

    def test_feedback_under_another_account_is_refused_alike_whatever_it_sent(self):
        self.admin("insert into app_feedback (user_id, rating) values (%s, 4)", (self.other,))
        quiet = self.new_user()
        for target in (self.other, quiet):
            with self.subTest(target=target), self.refused_by_row_rules():
                self.signed_in(self.asker).insert("app_feedback", {"user_id": target, "rating": 5},
                                                  returning=None)

    def test_a_request_under_another_account_is_refused_alike_whatever_it_posted(self):
        self.admin("update private.caller_limits set amount = 1 where name = 'account_requests'")
        self.post(self.other)
        quiet = self.new_user()
        for target in (self.other, quiet):
            with self.subTest(target=target), self.refused_by_row_rules():
                self.signed_in(self.asker).insert("feature_requests", {"user_id": target, "title": "X"},
                                                  returning=None)

    def test_a_device_voting_under_an_account_id_is_answered_as_under_an_unknown_id(self):
        request_id = self.post(self.asker)
        self.vote(request_id, self.other)
        answers = [self.vote(request_id, claimed=claimed) for claimed in (self.other, str(uuid.uuid4()))]
        self.assertEqual([a["voted"] for a in answers], [True, True])
        # The account's own vote is untouched and still hers to take back.
        self.assertEqual(self.signed_in(self.other).rpc_rows("my_feature_votes", p_user_id=self.other),
                         [{"feature_request_id": request_id}])
        self.assertEqual(self.vote(request_id, self.other), {"voted": False, "vote_count": 2})
        for claimed in (self.asker, str(uuid.uuid4())):
            with self.subTest(claimed=claimed), self.refused("feature_request_not_found"):
                self.vote(str(uuid.uuid4()), claimed=claimed)


if __name__ == "__main__":
    unittest.main(verbosity=2)
