#!/usr/bin/python3
"""What a hostile client tries once the plain rules hold: ids of removed accounts, limits
that forget, texts that show as nothing or as something else, answers that hide a race,
the id sequences, limits without their rows, codes that come back to life, and reads
that run without bound."""

import json
import threading
import time
import unittest
import uuid

import psycopg2.errors

from hosted_backend import BackendTestCase, Refused, Session

# Characters that take no room on screen: one of each kind the blank test must see.
INVISIBLE = ["\u3164", "\u200e", "\u200f", "\u061c", "\u115f", "\u1160", "\uffa0", "\u2800",
             "\u00ad", "\u034f", "\ufe0f", "\u2061", "\U000e0020", "\u180b", "\u17b4",
             "\ufff0", "\U0001bca0", "\U0001d173", "\u200b", "\u3000"]

# Controls that make a text read as something else, or break the line it is shown in.
CONTROLS = ["\u202e", "\u202a", "\u2066", "\u2069", "\u0007", "\u001b", "\u0085", "\u009b"]


class HostileCase(BackendTestCase):
    def setUp(self):
        super().setUp()
        self.amina = self.new_user({"full_name": "Amina"})
        self.bilal = self.new_user({"full_name": "Bilal"})
        self.chen = self.new_user({"full_name": "Chen"})
        self.device = str(uuid.uuid4())
        # Kept across the cases' fresh starts and closed once at the end.
        self._connections = getattr(self, "_connections", [])

    def tearDown(self):
        for connection in self._connections:
            connection.close()
        self._connections.clear()
        super().tearDown()

    def submit(self, user, title="Dark mode", description="", claimed=None):
        session = self.signed_in(user) if user else self.anonymous()
        return session.rpc("submit_feature_request", p_user_id=claimed or user or self.device,
                           p_title=title, p_description=description)

    def family_code(self, family, inviter):
        return self.signed_in(inviter).insert(
            "family_invites", {"family_id": family, "inviter_id": inviter,
                               "inviter_display_name": None})[0]

    def new_family(self, admin, *members):
        family = self.signed_in(admin).rpc("create_family", p_name="The Orvels")
        for member in members:
            self.signed_in(member).rpc("accept_family_invite",
                                       p_token=self.family_code(family, admin)["token"])
        return family

    def remove_account(self, user):
        """The team removes a sign-in account after its deletion request."""
        self.admin("delete from auth.users where id = %s", (user,))

    def connection(self):
        connection = self.cluster.connect()
        self._connections.append(connection)
        return connection

    def is_waiting_for_a_lock(self, connection):
        rows = self.admin("select wait_event_type from pg_stat_activity where pid = %s",
                          (connection.get_backend_pid(),))
        return bool(rows) and rows[0]["wait_event_type"] == "Lock"


class RemovedAccountTest(HostileCase):
    """A buddy knows a removed account's id; signed out, it must open nothing of hers."""

    def test_a_removed_accounts_id_is_no_device_id(self):
        link = self.signed_in(self.bilal).insert("buddy_invites", {"inviter_id": self.bilal})[0]
        self.signed_in(self.amina).rpc("accept_buddy_invite", p_user_id=self.amina, p_token=link["token"])
        self.submit(self.amina, title="Amina's private wish")
        self.remove_account(self.amina)

        calls = [
            ("my_feature_requests", lambda s: s.rpc_rows("my_feature_requests", p_user_id=self.amina)),
            ("submit_feature_request", lambda s: s.rpc("submit_feature_request", p_user_id=self.amina,
                                                       p_title="Posted as Amina", p_description="")),
            ("my_feedback_count", lambda s: s.rpc("my_feedback_count", p_user_id=self.amina, p_since=None)),
            ("check_feedback_limit", lambda s: s.rpc("check_feedback_limit", p_user_id=self.amina,
                                                     p_is_signed_in=False)),
        ]
        for name, call in calls:
            with self.subTest(name), self.refused("user_id_mismatch"):
                call(self.anonymous())
        for table, row in [("feature_requests", {"user_id": self.amina, "title": "As Amina"}),
                           ("app_feedback", {"user_id": self.amina, "rating": 1})]:
            with self.subTest(table), self.refused_by_row_rules():
                self.anonymous().insert(table, row, returning=None)
        self.assertEqual(self.admin("select title from feature_requests"), [])

    def test_the_accounts_community_rows_go_with_it(self):
        theirs = self.submit(self.bilal, title="Bilal's")["id"]
        mine = self.submit(self.amina, title="Amina's")["id"]
        self.signed_in(self.chen).rpc("toggle_feature_vote", p_user_id=self.chen, p_request_id=mine)
        self.signed_in(self.amina).rpc("toggle_feature_vote", p_user_id=self.amina, p_request_id=theirs)
        self.signed_in(self.amina).rpc("reply_to_feature_request", p_request_id=mine, p_body="More")
        self.signed_in(self.amina).insert("app_feedback", {"user_id": self.amina, "rating": 5},
                                          returning=None)
        # A device that happens to use the same id keeps its anonymous vote apart.
        self.anonymous().rpc("toggle_feature_vote", p_user_id=self.amina, p_request_id=theirs)
        self.remove_account(self.amina)

        self.assertEqual(self.admin("select title, vote_count from feature_requests"),
                         [{"title": "Bilal's", "vote_count": 1}])
        self.assertEqual(self.admin("select anonymous from feature_request_votes"), [{"anonymous": True}])
        for table in ("feature_request_replies", "app_feedback"):
            self.assertEqual(self.admin(f"select * from {table}"), [], table)
        # Other accounts and devices go on as before.
        self.submit(None, title="From a device")
        self.submit(self.bilal, title="Bilal's second")

    def test_ids_removed_before_the_rule_are_refused_too(self):
        self.admin("insert into deletion_requests (user_id) values (%s)", (self.amina,))
        self.admin("alter table auth.users disable trigger user")
        try:
            self.admin("delete from auth.users where id = %s", (self.amina,))
        finally:
            self.admin("alter table auth.users enable trigger user")
        self.admin("select private.remember_removed_accounts()")
        with self.refused("user_id_mismatch"):
            self.anonymous().rpc_rows("my_feature_requests", p_user_id=self.amina)


class AccountRequestLogTest(HostileCase):
    def test_deleting_posts_does_not_give_the_days_posts_back(self):
        self.admin("update private.caller_limits set amount = 3 where name = 'account_requests'")
        outcomes = []
        for attempt in range(5):
            try:
                request_id = self.submit(self.amina, title=f"Idea {attempt}")["id"]
                self.signed_in(self.amina).delete("feature_requests", id=request_id)
                outcomes.append("posted")
            except Refused as error:
                outcomes.append(error.message)
        self.assertEqual(outcomes, ["posted"] * 3 + ["rate_limited"] * 2)
        with self.refused("rate_limited"):
            self.signed_in(self.amina).insert("feature_requests", {"user_id": self.amina, "title": "X"},
                                              returning=None)
        self.submit(self.bilal)
        # A day later the account posts again.
        self.admin("update private.account_events set at = now() - interval '1 day 1 second'")
        self.submit(self.amina)


class InvisibleTextTest(HostileCase):
    def texts(self):
        for character in INVISIBLE:
            for text in (character, f" {character}{character}\u00a0"):
                yield f"U+{ord(character):04X}", text

    def test_texts_of_invisible_characters_are_blank_by_name(self):
        family = self.new_family(self.amina)
        request_id = self.submit(self.amina)["id"]
        calls = [
            ("title", "title_required", lambda text: self.submit(self.bilal, title=text)),
            ("edited title", "title_required", lambda text: self.signed_in(self.amina).rpc(
                "edit_feature_request", p_request_id=request_id, p_title=text, p_description="")),
            ("family name", "family_name_required",
             lambda text: self.signed_in(self.chen).rpc("create_family", p_name=text)),
            ("reply", "reply_body_required", lambda text: self.signed_in(self.amina).rpc(
                "reply_to_feature_request", p_request_id=request_id, p_body=text)),
        ]
        for kind, refusal, call in calls:
            for code_point, text in self.texts():
                with self.subTest(kind=kind, character=code_point), self.refused(refusal):
                    call(text)
        self.assertEqual(self.admin("select count(*) as n from feature_requests")[0]["n"], 1)
        self.assertEqual(self.admin("select name from families where id = %s", (family,)),
                         [{"name": "The Orvels"}])
        self.assertEqual(self.admin("select * from feature_request_replies"), [])

    def test_the_table_checks_see_the_same_blanks(self):
        family = self.new_family(self.amina)
        request_id = self.submit(self.amina)["id"]
        for code_point, text in self.texts():
            with self.subTest(kind="title", character=code_point), self.refused(sqlstate="23514"):
                self.anonymous().insert("feature_requests", {"user_id": self.device, "title": text},
                                        returning=None)
            with self.subTest(kind="family name", character=code_point), self.refused(sqlstate="23514"):
                self.signed_in(self.amina).update("families", {"name": text}, id=family)
            with self.subTest(kind="reply", character=code_point), \
                    self.assertRaises(psycopg2.errors.CheckViolation):
                self.admin("insert into feature_request_replies (request_id, author_role, body) "
                           "values (%s, 'team', %s)", (request_id, text))

    def test_visible_texts_that_carry_such_characters_stay(self):
        texts = ["I \u2764\ufe0f it", "\u0627\u0644\u0641\u062c\u0631\u200f", "\ud55c\u3164\uae00",
                 "Co\u00adop", "\u2800x"]
        self.admin("update private.caller_limits set amount = 100 where name = 'account_requests'")
        family = self.new_family(self.amina)
        for text in texts:
            with self.subTest(text=text):
                request_id = self.submit(self.bilal, title=text)["id"]
                self.signed_in(self.bilal).rpc("reply_to_feature_request", p_request_id=request_id,
                                               p_body=text)
                self.signed_in(self.amina).update("families", {"name": text}, id=family)
        self.assertEqual(self.admin("select count(*) as n from feature_request_replies")[0]["n"], len(texts))


class ControlsTest(HostileCase):
    def test_user_typed_texts_refuse_controls_by_name(self):
        request_id = self.submit(self.amina)["id"]
        calls = [
            ("description", "description_invalid", lambda text: self.submit(
                self.bilal, description=f"See {text}this")),
            ("edited description", "description_invalid", lambda text: self.signed_in(self.amina).rpc(
                "edit_feature_request", p_request_id=request_id, p_title="Dark mode",
                p_description=f"See {text}this")),
            ("reply", "reply_invalid", lambda text: self.signed_in(self.amina).rpc(
                "reply_to_feature_request", p_request_id=request_id, p_body=f"See {text}this")),
            ("family name", "family_name_invalid",
             lambda text: self.signed_in(self.chen).rpc("create_family", p_name=f"The {text}Orvels")),
        ]
        for kind, refusal, call in calls:
            for control in CONTROLS:
                with self.subTest(kind=kind, control=f"U+{ord(control):04X}"), self.refused(refusal):
                    call(control)
        self.assertEqual(self.admin("select description from feature_requests"), [{"description": ""}])
        self.assertEqual(self.admin("select * from feature_request_replies"), [])
        self.assertEqual(self.admin("select * from families"), [])

    def test_direct_writes_meet_the_same_checks(self):
        family = self.new_family(self.amina)
        for control in CONTROLS:
            with self.subTest(kind="description", control=f"U+{ord(control):04X}"), \
                    self.refused(sqlstate="23514"):
                self.anonymous().insert("feature_requests", {"user_id": self.device, "title": "Idea",
                                                             "description": f"a{control}b"}, returning=None)
            with self.subTest(kind="family name", control=f"U+{ord(control):04X}"), \
                    self.refused(sqlstate="23514"):
                self.signed_in(self.amina).update("families", {"name": f"a{control}b"}, id=family)
            with self.subTest(kind="feedback", control=f"U+{ord(control):04X}"), \
                    self.refused(sqlstate="23514"):
                self.signed_in(self.amina).insert("app_feedback", {"user_id": self.amina, "rating": 4,
                                                                   "message": f"a{control}b"}, returning=None)

    def test_line_breaks_and_tabs_stay_in_descriptions_and_replies(self):
        text = "First line\r\nSecond\tline\n\nThird"
        request_id = self.submit(self.amina, description=text)["id"]
        self.signed_in(self.amina).rpc("reply_to_feature_request", p_request_id=request_id, p_body=text)
        self.assertEqual(self.admin("select description from feature_requests"), [{"description": text}])
        self.assertEqual(self.admin("select body from feature_request_replies"), [{"body": text}])
        self.signed_in(self.amina).insert("app_feedback", {"user_id": self.amina, "rating": 4,
                                                           "message": text}, returning=None)
        self.assertEqual(self.admin("select message from app_feedback"), [{"message": text}])

    def test_names_from_the_account_lose_their_controls(self):
        newcomer = self.new_user({"full_name": "Evil\u202e\u0007 Twin\u2066"})
        self.assertEqual(self.admin("select display_name from profiles where id = %s", (newcomer,)),
                         [{"display_name": "Evil Twin"}])
        family = self.new_family(self.amina)
        writes = [
            ("profiles", "display_name", lambda name: self.signed_in(self.amina).upsert(
                "profiles", {"id": self.amina, "display_name": name}, "id")),
            ("buddy_invites", "inviter_display_name", lambda name: self.signed_in(self.amina).insert(
                "buddy_invites", {"inviter_id": self.amina, "inviter_display_name": name})),
            ("family_invites", "inviter_display_name", lambda name: self.signed_in(self.amina).insert(
                "family_invites", {"family_id": family, "inviter_id": self.amina,
                                   "inviter_display_name": name})),
        ]
        for table, column, write in writes:
            with self.subTest(table):
                write("\u2067Ami\u0085na\u2069\u009b")
                rows = self.admin(f"select {column} as name from {table} where {column} like 'Ami%%'")
                self.assertEqual(rows, [{"name": "Amina"}])


class WithdrawRaceTest(HostileCase):
    def test_a_withdrawal_waiting_on_an_accept_of_the_same_code_reports_the_loss(self):
        family = self.new_family(self.amina)
        invite = self.family_code(family, self.amina)
        held = self.connection().cursor()
        held.execute("begin")
        held.execute("set local role authenticated")
        held.execute("select set_config('request.jwt.claims', %s, true)",
                     (json.dumps({"sub": self.chen, "role": "authenticated"}),))
        held.execute("select public.accept_family_invite(p_token => %s)", (invite["token"],))
        waiting = self.connection()
        outcome = []

        def withdraw():
            try:
                Session(waiting, "authenticated", {"sub": self.amina, "role": "authenticated"}).rpc(
                    "withdraw_family_invite", p_invite_id=invite["id"])
                outcome.append("withdrawn")
            except Refused as error:
                outcome.append(error.message)

        thread = threading.Thread(target=withdraw)
        thread.start()
        for _ in range(1000):
            if self.is_waiting_for_a_lock(waiting):
                break
            time.sleep(0.01)
        self.assertTrue(self.is_waiting_for_a_lock(waiting), "the withdrawal never waited")
        held.execute("commit")
        thread.join(timeout=30)
        self.assertEqual(outcome, ["invite_invalid_or_expired"])
        self.assertEqual(self.admin("select consumed_by::text from family_invites where id = %s",
                                    (invite["id"],)), [{"consumed_by": self.chen}])


class LimitsFailClosedTest(HostileCase):
    def test_an_action_whose_limit_row_is_missing_is_refused(self):
        def anonymous_vote():
            request_id = self.submit(self.amina)["id"]
            self.anonymous().rpc("toggle_feature_vote", p_user_id=self.device, p_request_id=request_id)

        def account_post():
            self.submit(self.amina)

        def code_guess():
            self.signed_in(self.chen).rpc("accept_family_invite", p_token="WRONG001")

        def anonymous_post():
            self.submit(None)

        def anonymous_feedback():
            self.anonymous().insert("app_feedback", {"user_id": self.device, "rating": 4}, returning=None)

        cases = [("private.caller_limits", "name", "anonymous_votes_per_request", anonymous_vote,
                  "rate_limited"),
                 ("private.caller_limits", "name", "account_requests", account_post, "rate_limited"),
                 ("private.caller_limits", "name", "failed_code_attempts", code_guess, "too_many_attempts"),
                 ("private.anonymous_limits", "action", "feature_request", anonymous_post, "rate_limited"),
                 ("private.anonymous_limits", "action", "vote", anonymous_vote, "rate_limited"),
                 ("private.anonymous_limits", "action", "feedback", anonymous_feedback, "rate_limited")]
        for table, key, name, act, refusal in cases:
            with self.subTest(name=name):
                self.setUp()
                self.admin(f"delete from {table} where {key} = %s", (name,))
                with self.refused(refusal):
                    act()


class HeldQueueTest(HostileCase):
    def test_past_the_daily_ceiling_of_held_posts_further_ones_are_refused(self):
        self.admin("update private.anonymous_limits set overall = 2 where action in ('feature_request', 'feedback')")
        self.admin("update private.anonymous_limits set overall = 3 where action = 'held'")

        def post(device):
            return self.submit(None, claimed=device)["status"]

        def feedback(device):
            self.anonymous().insert("app_feedback", {"user_id": device, "rating": 3}, returning=None)
            return "sent"

        outcomes = []
        for act in (post, post, post, post, feedback, feedback, feedback, post):
            try:
                outcomes.append(act(str(uuid.uuid4())))
            except Refused as error:
                outcomes.append(error.message)
        self.assertEqual(outcomes, ["pending", "pending", "held", "held", "sent", "sent", "sent",
                                    "rate_limited"])
        self.assertEqual(self.admin("select count(*) as n from app_feedback where held")[0]["n"], 1)
        self.assertEqual(self.admin("select count(*) as n from feature_requests where status = 'held'")[0]["n"], 2)
        # Signed-in posts are never held and not refused by it; a day later the queue takes more.
        self.submit(self.amina)
        self.admin("update private.anonymous_events set at = now() - interval '1 day 1 second'")
        self.assertEqual(post(str(uuid.uuid4())), "pending")


class HeldRepliesTest(HostileCase):
    def test_replies_of_a_held_request_are_read_only_by_its_poster(self):
        request_id = self.submit(self.amina)["id"]
        self.admin("insert into feature_request_replies (request_id, author_role, body) "
                   "values (%s, 'team', 'We are looking at it')", (request_id,))
        self.admin("update feature_requests set status = 'held' where id = %s", (request_id,))
        cases = [("the poster", self.signed_in(self.amina), 1), ("another user", self.signed_in(self.bilal), 0),
                 ("a device", self.anonymous(), 0)]
        for name, session, shown in cases:
            with self.subTest(name):
                self.assertEqual(len(session.select("feature_request_replies", "body")), shown)
        self.admin("update feature_requests set status = 'pending' where id = %s", (request_id,))
        self.assertEqual(len(self.anonymous().select("feature_request_replies", "body")), 1)


class CodeGuessingTest(HostileCase):
    def test_a_live_code_of_a_full_family_counts_the_attempt(self):
        self.admin("update private.caller_limits set amount = 1 where name = 'failed_code_attempts'")
        family = self.new_family(self.amina, self.bilal, *[self.new_user() for _ in range(2)])
        live = self.family_code(family, self.amina)["token"]
        self.admin("insert into family_members (family_id, user_id) values (%s, %s)",
                   (family, self.new_user()))
        with self.refused("family_full"):
            self.signed_in(self.chen).rpc("accept_family_invite", p_token=live)
        self.assertEqual(self.admin("select caller::text from private.code_attempts"), [{"caller": self.chen}])
        with self.refused("too_many_attempts"):
            self.signed_in(self.chen).rpc("accept_family_invite", p_token=live)

    def test_codes_die_with_the_admin_term_that_made_them(self):
        def demote_and_promote_again():
            self.signed_in(self.amina).rpc("demote_family_admin", p_family_id=self.family,
                                           p_target_user_id=self.bilal)
            self.signed_in(self.amina).rpc("promote_family_member", p_family_id=self.family,
                                           p_target_user_id=self.bilal)

        def leave_and_come_back_as_admin():
            self.signed_in(self.bilal).rpc("leave_family", p_family_id=self.family)
            self.signed_in(self.bilal).rpc("accept_family_invite",
                                           p_token=self.family_code(self.family, self.amina)["token"])
            self.signed_in(self.amina).rpc("promote_family_member", p_family_id=self.family,
                                           p_target_user_id=self.bilal)

        for name, change in [("demoted, then promoted again", demote_and_promote_again),
                             ("left, then rejoined and promoted", leave_and_come_back_as_admin)]:
            with self.subTest(name):
                self.setUp()
                self.family = self.new_family(self.amina, self.bilal)
                self.signed_in(self.amina).rpc("promote_family_member", p_family_id=self.family,
                                               p_target_user_id=self.bilal)
                old = self.family_code(self.family, self.bilal)["token"]
                change()
                with self.refused("invite_invalid_or_expired"):
                    self.signed_in(self.chen).rpc("accept_family_invite", p_token=old)
                # A code of the new term admits.
                self.signed_in(self.chen).rpc("accept_family_invite",
                                              p_token=self.family_code(self.family, self.bilal)["token"])

    def test_a_rolled_back_request_does_not_erase_earlier_counted_attempts(self):
        self.admin("update private.caller_limits set amount = 3 where name = 'failed_code_attempts'")
        for attempt in range(2):
            with self.refused("invite_invalid_or_expired"):
                self.signed_in(self.chen).rpc("accept_family_invite", p_token=f"WRONG{attempt:03d}")
        # A request the REST layer ends with a rollback (a client asking for a dry run).
        with self.connection().cursor() as cursor:
            cursor.execute("begin")
            cursor.execute("set local role authenticated")
            cursor.execute("select set_config('request.jwt.claims', %s, true)",
                           (json.dumps({"sub": self.chen, "role": "authenticated"}),))
            cursor.execute("select public.accept_family_invite(p_token => 'WRONG002')")
            cursor.execute("rollback")
        self.assertEqual(self.admin("select count(*) as n from private.code_attempts")[0]["n"], 2)
        with self.refused("invite_invalid_or_expired"):
            self.signed_in(self.chen).rpc("accept_family_invite", p_token="WRONG003")
        with self.refused("too_many_attempts"):
            self.signed_in(self.chen).rpc("accept_family_invite", p_token="WRONG004")


class BoundedReadsTest(HostileCase):
    def test_api_requests_run_under_a_statement_timeout(self):
        for name, session in [("anon", self.anonymous()), ("authenticated", self.signed_in(self.amina))]:
            with self.subTest(name):
                timeout = session.request("select current_setting('statement_timeout') as t")[0]["t"]
                self.assertRegex(timeout, r"^[1-9][0-9]*s$")
                self.assertLessEqual(int(timeout[:-1]), 10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
