#!/usr/bin/python3
"""What one caller could still do after 0010's rules: reply without end, write under
an account already removed, break one-line texts onto two lines, deadlock accepting
against withdrawing one code, store rows without bound, and make every policy parse the
token's claims once per row."""

import datetime
import json
import threading
import time
import unittest
import uuid

from hosted_backend import BackendTestCase, Refused, Session

# The REST layer's SQL for the app's list: the newest few replies of each request.
LATEST_REPLIES = ("r.*, (select coalesce(json_agg(x order by x.created_at), '[]') from ("
                  "select p.id, p.author_role, p.body, p.created_at from public.feature_request_replies p "
                  "where p.request_id = r.id order by p.created_at desc, p.id desc limit 3) x) as replies")


def days_from_today(days):
    return (datetime.datetime.now(datetime.timezone.utc).date() + datetime.timedelta(days=days)).isoformat()


class RoundCase(BackendTestCase):
    def setUp(self):
        super().setUp()
        self.amina = self.new_user({"full_name": "Amina"})
        self.bilal = self.new_user({"full_name": "Bilal"})
        self.chen = self.new_user({"full_name": "Chen"})
        self._connections = getattr(self, "_connections", [])

    def tearDown(self):
        for connection in self._connections:
            connection.close()
        self._connections.clear()
        super().tearDown()

    def submit(self, user, title="Dark mode"):
        return self.signed_in(user).rpc("submit_feature_request", p_user_id=user, p_title=title,
                                        p_description="")["id"]

    def reply(self, user, request_id, body="More"):
        return self.signed_in(user).rpc("reply_to_feature_request", p_request_id=request_id, p_body=body)

    def new_family(self, admin, *members):
        family = self.signed_in(admin).rpc("create_family", p_name="The Orvels")
        for member in members:
            self.signed_in(member).rpc("accept_family_invite", p_token=self.family_code(family, admin)["token"])
        return family

    def family_code(self, family, inviter):
        return self.signed_in(inviter).insert("family_invites", {"family_id": family, "inviter_id": inviter})[0]

    def buddy_code(self, inviter):
        return self.signed_in(inviter).insert("buddy_invites", {"inviter_id": inviter})[0]

    def count(self, sql, parameters=()):
        return self.admin(f"select count(*)::integer as n from {sql}", parameters)[0]["n"]

    def connection(self):
        connection = self.cluster.connect()
        self._connections.append(connection)
        return connection

    def held_request(self, user, statement, parameters=()):
        """Runs a request as `user` and leaves its transaction open; answers its cursor."""
        cursor = self.connection().cursor()
        cursor.execute("begin")
        cursor.execute("set local role authenticated")
        cursor.execute("select set_config('request.jwt.claims', %s, true)",
                       (json.dumps({"sub": user, "role": "authenticated"}),))
        cursor.execute(statement, parameters)
        return cursor

    def in_thread(self, act):
        """Starts `act(connection)` on a connection of its own; answers the thread, the
        connection and the list its outcome lands in (the refusal's code, or "done")."""
        connection = self.connection()
        outcome = []

        def run():
            try:
                act(connection)
                outcome.append("done")
            except Refused as error:
                outcome.append(error.message if error.sqlstate == "P0001" else error.sqlstate)

        thread = threading.Thread(target=run)
        thread.start()
        return thread, connection, outcome

    def wait_until_blocked(self, connection):
        def blocked():
            rows = self.admin("select wait_event_type from pg_stat_activity where pid = %s",
                              (connection.get_backend_pid(),))
            return bool(rows) and rows[0]["wait_event_type"] == "Lock"

        for _ in range(1000):
            if blocked():
                return True
            time.sleep(0.01)
        return False


class ReplyCapTest(RoundCase):
    def test_replies_past_the_daily_cap_are_refused_and_deleting_gives_none_back(self):
        self.admin("update private.caller_limits set amount = 3 where name = 'account_replies'")
        first = self.submit(self.amina)
        for n in range(3):
            self.reply(self.amina, first, f"Reply {n}")
        with self.refused("rate_limited"):
            self.reply(self.amina, first)
        self.signed_in(self.amina).delete("feature_requests", id=first)
        second = self.submit(self.amina, "Another idea")
        with self.refused("rate_limited"):
            self.reply(self.amina, second)
        # Others reply on; a day later so does she.
        self.reply(self.bilal, self.submit(self.bilal))
        self.admin("update private.account_events set at = now() - interval '1 day 1 second'")
        self.reply(self.amina, second)

    def test_the_list_tells_each_threads_size_for_a_reader_of_its_latest_replies(self):
        request_id = self.submit(self.amina)
        self.admin("insert into feature_request_replies (request_id, author_role, body, created_at) "
                   "values (%s, 'team', 'Planned', now() - interval '1 hour')", (request_id,))
        for n in range(4):
            self.admin("insert into feature_request_replies (request_id, author_id, body, created_at) "
                       "values (%s, %s, %s, now() + %s * interval '1 second')", (request_id, self.amina, f"R{n}", n))
        quiet = self.submit(self.bilal, "Quiet")
        for name, session in [("a device", self.anonymous()), ("a user", self.signed_in(self.chen))]:
            with self.subTest(name):
                rows = {r["id"]: r for r in session.request(
                    f"select {LATEST_REPLIES} from public.feature_request_list r")}
                self.assertEqual((rows[request_id]["reply_count"], rows[request_id]["team_replied"]), (5, True))
                self.assertEqual([r["body"] for r in rows[request_id]["replies"]], ["R1", "R2", "R3"])
                self.assertEqual((rows[quiet]["reply_count"], rows[quiet]["team_replied"]), (0, False))


class RemovedCallerTest(RoundCase):
    """Amina's token was issued before the team removed her account."""

    def test_every_signed_in_write_refuses_a_removed_caller(self):
        theirs = self.submit(self.bilal)
        family = self.new_family(self.bilal)
        family_code = self.family_code(family, self.bilal)["token"]
        buddy_code = self.buddy_code(self.bilal)["token"]
        self.admin("delete from auth.users where id = %s", (self.amina,))
        me = self.signed_in(self.amina)
        writes = [
            ("post", lambda: self.submit(self.amina)),
            ("post directly", lambda: me.insert("feature_requests", {"user_id": self.amina, "title": "X"},
                                                returning=None)),
            ("vote", lambda: me.rpc("toggle_feature_vote", p_user_id=self.amina, p_request_id=theirs)),
            ("edit", lambda: me.rpc("edit_feature_request", p_request_id=theirs, p_title="Mine",
                                    p_description="")),
            ("reply", lambda: self.reply(self.amina, theirs)),
            ("feedback", lambda: me.insert("app_feedback", {"user_id": self.amina, "rating": 5},
                                           returning=None)),
            ("feedback check", lambda: me.rpc("check_feedback_limit", p_user_id=self.amina,
                                              p_is_signed_in=True)),
            ("deletion request", lambda: me.insert("deletion_requests", {"user_id": self.amina,
                                                                         "email": "a@example.invalid"},
                                                   returning=None)),
            ("display name", lambda: me.upsert("profiles", {"id": self.amina, "display_name": "A"}, "id")),
            ("prayer row", lambda: me.upsert("buddy_prayer_status", {
                "user_id": self.amina, "prayer_date": days_from_today(0), "prayer_name": "Fajr",
                "window_end_at": "2026-12-17T06:00:00Z"}, "user_id,prayer_date,prayer_name")),
            ("buddy code", lambda: me.insert("buddy_invites", {"inviter_id": self.amina})),
            ("buddy accept", lambda: me.rpc("accept_buddy_invite", p_user_id=self.amina, p_token=buddy_code)),
            ("family", lambda: me.rpc("create_family", p_name="Hers")),
            ("family accept", lambda: me.rpc("accept_family_invite", p_token=family_code)),
            ("clean-up", lambda: me.rpc("delete_my_buddy_family_data")),
        ]
        for name, write in writes:
            with self.subTest(name), self.refused("account_removed"):
                write()
        self.assertEqual(self.admin("select title, vote_count from feature_requests"),
                         [{"title": "Dark mode", "vote_count": 0}])
        for table in ("feature_request_replies", "app_feedback", "deletion_requests", "buddy_prayer_status",
                      "buddy_links"):
            self.assertEqual(self.count(f"public.{table}"), 0, table)
        self.assertEqual(self.count("public.families"), 1)
        self.assertEqual(self.count("public.family_members"), 1)

    def test_the_removal_waits_for_the_callers_writes_in_flight(self):
        writes = [
            ("post", "select public.submit_feature_request(p_user_id => %s, p_title => 'Late', "
                     "p_description => '')", lambda: (self.amina,)),
            ("vote", "select public.toggle_feature_vote(p_user_id => %s, p_request_id => %s)",
             lambda: (self.amina, self.theirs)),
            ("feedback", "insert into public.app_feedback (user_id, rating) values (%s, 5)",
             lambda: (self.amina,)),
        ]
        for name, statement, parameters in writes:
            with self.subTest(name):
                self.setUp()
                self.theirs = self.submit(self.bilal)
                held = self.held_request(self.amina, statement, parameters())
                thread, removal, outcome = self.in_thread(
                    lambda c: c.cursor().execute("delete from auth.users where id = %s", (self.amina,)))
                waited = self.wait_until_blocked(removal)
                held.execute("commit")
                thread.join(timeout=30)
                self.assertTrue(waited, "the removal did not wait for the write")
                self.assertEqual(outcome, ["done"])
                self.assertEqual(self.admin("select title, vote_count from feature_requests"),
                                 [{"title": "Dark mode", "vote_count": 0}])
                self.assertEqual(self.count("public.feature_request_votes"), 0)
                self.assertEqual(self.count("public.app_feedback"), 0)

    def test_removal_from_the_accounts_table_hands_the_family_on(self):
        alone = self.new_family(self.amina)
        self.admin("delete from auth.users where id = %s", (self.amina,))
        self.assertEqual(self.count("public.families where id = %s", (alone,)), 0)

        shared = self.new_family(self.bilal, self.chen)
        self.admin("delete from auth.users where id = %s", (self.bilal,))
        self.assertEqual(self.admin("select user_id::text, role from family_members where family_id = %s "
                                    "and status = 'active'", (shared,)),
                         [{"user_id": self.chen, "role": "admin"}])


class OneLineTextTest(RoundCase):
    def test_separators_keep_one_line_texts_on_one_line(self):
        request_id = self.submit(self.amina)
        family = self.new_family(self.amina)
        for separator in ("\u2028", "\u2029"):
            text = f"The{separator}Orvels"
            calls = [
                ("title", "title_invalid", lambda: self.submit(self.bilal, text)),
                ("edited title", "title_invalid", lambda: self.signed_in(self.amina).rpc(
                    "edit_feature_request", p_request_id=request_id, p_title=text, p_description="")),
                ("family name", "family_name_invalid",
                 lambda: self.signed_in(self.chen).rpc("create_family", p_name=text)),
            ]
            for kind, refusal, call in calls:
                with self.subTest(kind=kind, separator=f"U+{ord(separator):04X}"), self.refused(refusal):
                    call()
            with self.subTest(kind="direct title"), self.refused(sqlstate="23514"):
                self.anonymous().insert("feature_requests", {"user_id": str(uuid.uuid4()), "title": text},
                                        returning=None)
            with self.subTest(kind="family rename"), self.refused(sqlstate="23514"):
                self.signed_in(self.amina).update("families", {"name": text}, id=family)
            # Names from the sign-in account keep the words, on one line.
            self.signed_in(self.bilal).upsert("profiles", {"id": self.bilal, "display_name": text}, "id")
            self.signed_in(self.bilal).insert("buddy_invites", {"inviter_id": self.bilal,
                                                                "inviter_display_name": text})
            self.assertEqual(self.admin("select display_name from profiles where id = %s", (self.bilal,)),
                             [{"display_name": "The Orvels"}])
            self.assertEqual(self.admin("select distinct inviter_display_name as name from buddy_invites"),
                             [{"name": "The Orvels"}])
            # Where line feeds are allowed, so are they.
            self.signed_in(self.amina).rpc("edit_feature_request", p_request_id=request_id,
                                           p_title="Dark mode", p_description=text)
            self.reply(self.amina, request_id, text)
        self.assertEqual(self.count("public.feature_request_replies"), 2)

    def test_annotation_characters_and_lone_combining_marks_are_blank(self):
        request_id = self.submit(self.amina)
        blanks = ["\ufff9", "\ufffa", "\ufffb", "\ufffc", "\u0301", " \u0301\u0302 ", "\u064b\u0651",
                  "\u20dd", "\u0903", "\U0001d165"]
        calls = [
            ("title", "title_required", lambda text: self.submit(self.bilal, text)),
            ("family name", "family_name_required",
             lambda text: self.signed_in(self.chen).rpc("create_family", p_name=text)),
            ("reply", "reply_body_required", lambda text: self.reply(self.amina, request_id, text)),
        ]
        for text in blanks:
            name = " ".join(f"U+{ord(c):04X}" for c in text.strip())
            for kind, refusal, call in calls:
                with self.subTest(kind=kind, text=name), self.refused(refusal):
                    call(text)
            with self.subTest(kind="direct title", text=name), self.refused(sqlstate="23514"):
                self.anonymous().insert("feature_requests", {"user_id": str(uuid.uuid4()), "title": text},
                                        returning=None)
        # A mark on a letter is part of a visible text.
        for text in ("Cafe\u0301", "\u0628\u064e\u064a\u0652\u062a"):
            self.reply(self.amina, request_id, text)
        self.assertEqual(self.count("public.feature_request_replies"), 2)


class CodeLockOrderTest(RoundCase):
    def test_withdrawing_and_accepting_one_code_behind_a_promotion_never_deadlock(self):
        family = self.new_family(self.amina, self.bilal)
        invite = self.family_code(family, self.amina)
        # A promotion holds the family's lock; the withdrawal queues, then the accept.
        promotion = self.held_request(
            self.amina, "select public.promote_family_member(p_family_id => %s, p_target_user_id => %s)",
            (family, self.bilal))
        withdrawal, withdrawing, withdrawn = self.in_thread(
            lambda c: Session(c, "authenticated", {"sub": self.amina, "role": "authenticated"}).rpc(
                "withdraw_family_invite", p_invite_id=invite["id"]))
        self.assertTrue(self.wait_until_blocked(withdrawing), "the withdrawal never waited")
        acceptance, accepting, accepted = self.in_thread(
            lambda c: Session(c, "authenticated", {"sub": self.chen, "role": "authenticated"}).rpc(
                "accept_family_invite", p_token=invite["token"]))
        self.assertTrue(self.wait_until_blocked(accepting), "the accept never waited")
        promotion.execute("commit")
        withdrawal.join(timeout=30)
        acceptance.join(timeout=30)
        outcomes = sorted(withdrawn + accepted)
        self.assertEqual(outcomes, ["done", "invite_invalid_or_expired"])
        code_left = self.count("public.family_invites where id = %s", (invite["id"],))
        chen_joined = self.count("public.family_members where user_id = %s and status = 'active'", (self.chen,))
        self.assertEqual((code_left, chen_joined), (1, 1) if accepted == ["done"] else (0, 0))


class RowBoundsTest(RoundCase):
    def test_an_inviter_keeps_at_most_ten_open_codes_the_newest(self):
        family = self.new_family(self.amina)
        makers = [("buddy", "buddy_invites", lambda: self.buddy_code(self.amina)),
                  ("family", "family_invites", lambda: self.family_code(family, self.amina))]
        for kind, table, make in makers:
            with self.subTest(kind):
                made = [make()["id"] for _ in range(14)]
                rows = self.admin(f"select id::text from {table} where inviter_id = %s "
                                  "and consumed_at is null", (self.amina,))
                self.assertEqual({r["id"] for r in rows}, set(made[-10:]))
                # An expired code goes at the next one made.
                self.admin(f"update {table} set expires_at = now() where id = %s", (made[-1],))
                make()
                self.assertEqual(self.count(f"public.{table} where id = %s", (made[-1],)), 0)

    def test_after_a_demotion_the_open_codes_are_those_that_still_admit(self):
        family = self.new_family(self.amina, self.bilal)
        self.signed_in(self.amina).rpc("promote_family_member", p_family_id=family, p_target_user_id=self.bilal)
        mine = self.family_code(family, self.amina)["id"]
        self.family_code(family, self.bilal)
        self.signed_in(self.amina).rpc("demote_family_admin", p_family_id=family, p_target_user_id=self.bilal)
        rows = self.signed_in(self.amina).request(
            "select id::text from public.family_invites where consumed_at is null and expires_at > now()")
        self.assertEqual(rows, [{"id": mine}])

    def test_prayer_rows_only_for_dates_near_today(self):
        me = self.signed_in(self.amina)

        def publish(day):
            me.upsert("buddy_prayer_status", {"user_id": self.amina, "prayer_date": day, "prayer_name": "Isha",
                                              "window_end_at": "2026-12-17T20:00:00Z"},
                      "user_id,prayer_date,prayer_name")

        for day in ("1000-01-01", "2999-12-31", days_from_today(-10), days_from_today(30)):
            with self.subTest(day), self.refused("prayer_date_out_of_range"):
                publish(day)
        for day in (days_from_today(-1), days_from_today(0), days_from_today(14)):
            publish(day)
        self.assertEqual(self.count("public.buddy_prayer_status"), 3)

    def test_one_deletion_request_per_account_with_an_email_of_an_address_length(self):
        me = self.signed_in(self.amina)
        for email in ("old@example.invalid", "new@example.invalid"):
            me.insert("deletion_requests", {"user_id": self.amina, "email": email}, returning=None)
        self.assertEqual(self.admin("select email from deletion_requests"), [{"email": "new@example.invalid"}])
        with self.refused(sqlstate="23514"):
            me.insert("deletion_requests", {"user_id": self.amina, "email": "a" * 400 + "@example.invalid"},
                      returning=None)


class ClaimsOncePerStatementTest(RoundCase):
    """auth.uid() parses the token's claims: the rules must call it a fixed number of
    times per statement, however many rows they look at."""

    def setUp(self):
        super().setUp()
        self.admin("create sequence if not exists auth.uid_calls")
        # The same answer as the stand-in, counted; security definer keeps it from being inlined.
        self.admin("""
            create or replace function auth.uid() returns uuid
            language sql stable security definer set search_path = '' as $$
              select case when nextval('auth.uid_calls') > 0 then
                nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid end
            $$""")

    def tearDown(self):
        self.admin("""
            create or replace function auth.uid() returns uuid
            language sql stable security invoker as $$
              select nullif(nullif(current_setting('request.jwt.claims', true), '')::jsonb ->> 'sub', '')::uuid
            $$""")
        self.admin("drop sequence auth.uid_calls")
        super().tearDown()

    def calls(self, session, statement):
        before = self.admin("select nextval('auth.uid_calls') as n")[0]["n"]
        rows = session.request(statement)
        after = self.admin("select nextval('auth.uid_calls') as n")[0]["n"]
        return after - before - 1, len(rows)

    def seed(self, n):
        """n more rows of every kind Amina may read: requests with replies, her feedback and
        votes, buddies with their profiles and prayer rows, codes, families and their members."""
        for _ in range(n):
            request_id = self.admin("insert into feature_requests (user_id, title) values (%s, 'Idea') "
                                    "returning id::text", (self.bilal,))[0]["id"]
            self.admin("insert into feature_request_replies (request_id, author_role, body) "
                       "values (%s, 'team', 'Thanks')", (request_id,))
            self.admin("insert into feature_request_votes (feature_request_id, user_id) values (%s, %s)",
                       (request_id, self.amina))
            self.admin("insert into app_feedback (user_id, rating) values (%s, 4)", (self.amina,))
            buddy = self.new_user({"full_name": "Buddy"})
            self.admin("insert into buddy_links (user_a_id, user_b_id) values (%s, %s)", (self.amina, buddy))
            self.admin("insert into buddy_prayer_status (user_id, prayer_date, prayer_name, window_end_at) "
                       "values (%s, current_date, 'Fajr', now())", (buddy,))
            self.admin("insert into buddy_invites (inviter_id) values (%s)", (self.amina,))
            self.admin("insert into family_invites (family_id, inviter_id) values (%s, %s)",
                       (self.family, self.amina))
            self.admin("insert into family_members (family_id, user_id) values (%s, %s)",
                       (self.family, self.new_user()))
            other = self.admin("insert into families (name, created_by) values ('Cousins', %s) "
                               "returning id::text", (self.bilal,))[0]["id"]
            self.admin("insert into family_members (family_id, user_id) values (%s, %s)", (other, self.amina))

    def test_the_rules_read_the_caller_once_per_statement(self):
        self.family = self.new_family(self.amina)
        reads = [("the list, signed in", "authenticated", "select * from public.feature_request_list"),
                 ("the list, signed out", "anon", "select * from public.feature_request_list"),
                 ("replies", "authenticated", "select body from public.feature_request_replies"),
                 ("votes", "authenticated", "select id from public.feature_request_votes"),
                 ("feedback", "authenticated", "select id from public.app_feedback"),
                 ("profiles", "authenticated", "select id from public.profiles"),
                 ("links", "authenticated", "select id from public.buddy_links"),
                 ("prayer rows", "authenticated", "select id from public.buddy_prayer_status"),
                 ("buddy codes", "authenticated", "select id from public.buddy_invites"),
                 ("family codes", "authenticated", "select id from public.family_invites"),
                 ("family members", "authenticated", "select id from public.family_members"),
                 ("families", "authenticated", "select id from public.families")]
        sessions = {"authenticated": self.signed_in(self.amina), "anon": self.anonymous()}
        self.seed(2)
        few = {name: self.calls(sessions[role], statement) for name, role, statement in reads}
        self.seed(20)
        for name, role, statement in reads:
            with self.subTest(name):
                calls, rows = self.calls(sessions[role], statement)
                self.assertGreater(rows, few[name][1])
                self.assertEqual(calls, few[name][0])


if __name__ == "__main__":
    unittest.main(verbosity=2)
