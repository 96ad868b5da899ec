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
    def test_everyone_reads_requests_with_their_replies(self):
        request_id = self.post(self.asker, description="Please")
        self.team_reply(request_id, "Planned", name="Noor")
        for session in (self.anonymous(), self.signed_in(self.other)):
            rows = session.request(f"select {REPLIES_EMBEDDED} from public.feature_requests r "
                                   "order by r.vote_count desc")
            self.assertEqual(len(rows), 1)
            self.assertEqual((rows[0]["user_id"], rows[0]["title"], rows[0]["vote_count"],
                              rows[0]["status"]), (self.asker, "Dark mode", 0, "pending"))
            self.assertEqual([(r["author_role"], r["author_name"], r["body"]) for r in rows[0]["replies"]],
                             [("team", "Noor", "Planned")])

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
                 ("signed in without an id", self.other, None, "user_id_mismatch"),
                 ("anonymous under a user's id", None, self.asker, "user_id_mismatch")]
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
        self.vote(request_id, self.asker)
        self.vote(request_id, self.other)
        self.vote(request_id)
        cases = [(self.signed_in(self.asker), [self.asker]),
                 (self.signed_in(self.other), [self.other]),
                 (self.anonymous(), [self.device])]
        for session, expected in cases:
            with self.subTest(expected=expected):
                rows = session.select("feature_request_votes", "feature_request_id::text, user_id::text")
                self.assertEqual([r["user_id"] for r in rows], expected)
                self.assertEqual({r["feature_request_id"] for r in rows}, {request_id})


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
        rows = self.anonymous().select("app_feedback", "user_id::text", user_id=self.device)
        self.assertEqual(rows, [{"user_id": self.device}])
        self.assertEqual(self.anonymous().select("app_feedback", "id", user_id=self.asker), [])
        with self.refused_by_grants():
            self.anonymous().select("app_feedback", "message")


class AnonymousRateLimitTest(CommunityCase):
    def limit(self, action, per_sender, overall):
        self.admin("update private.anonymous_limits set per_sender = %s, overall = %s "
                   "where action = %s", (per_sender, overall, action))

    def test_each_anonymous_action_is_limited_per_device_and_overall(self):
        def post(device):
            self.anonymous().insert("feature_requests", {"user_id": device, "title": "Idea"},
                                    returning=None)

        def vote(device):
            request_id = self.post(self.asker, title=f"For {device}")
            self.anonymous().rpc("toggle_feature_vote", p_user_id=device, p_request_id=request_id)

        def feedback(device):
            self.anonymous().insert("app_feedback", {"user_id": device, "rating": 3}, returning=None)

        for action, act in [("feature_request", post), ("vote", vote), ("feedback", feedback)]:
            with self.subTest(action):
                self.setUp()
                self.limit(action, 2, 3)
                first, second = str(uuid.uuid4()), str(uuid.uuid4())
                act(first)
                act(first)
                with self.refused("rate_limited"):
                    act(first)
                act(second)
                with self.refused("rate_limited"):
                    act(str(uuid.uuid4()))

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


if __name__ == "__main__":
    unittest.main(verbosity=2)
