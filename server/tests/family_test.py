#!/usr/bin/python3
"""Family Circle on the server: creating a family, who sees it, invites and joining, the
admin-only actions, leaving, and the clean-up of an account's family data."""

import json
import threading
import time
import unittest

from hosted_backend import BackendTestCase, Refused, Session


class FamilyCase(BackendTestCase):
    def setUp(self):
        super().setUp()
        self.admin_user = self.new_user({"full_name": "Amina"})
        self.member = self.new_user({"full_name": "Bilal"})
        self.stranger = self.new_user()
        self.family = self.signed_in(self.admin_user).rpc("create_family", p_name="  The Orvels ")
        self.join(self.member)

    def invite(self, family=None, inviter=None):
        inviter = inviter or self.admin_user
        return self.signed_in(inviter).insert(
            "family_invites", {"family_id": family or self.family, "inviter_id": inviter,
                               "inviter_display_name": None})[0]

    def join(self, user, family=None):
        token = self.invite(family)["token"]
        return self.signed_in(user).rpc("accept_family_invite", p_token=token)

    def members(self, family=None):
        rows = self.admin("select user_id::text, role from family_members "
                          "where family_id = %s and status = 'active'", (family or self.family,))
        return {r["user_id"]: r["role"] for r in rows}


class CreateFamilyTest(FamilyCase):
    def test_the_creator_is_the_admin_and_the_name_is_trimmed(self):
        family = self.admin("select name, created_by::text from families where id = %s", (self.family,))
        self.assertEqual(family, [{"name": "The Orvels", "created_by": self.admin_user}])
        self.assertEqual(self.members()[self.admin_user], "admin")

    def test_refusals(self):
        cases = [("blank name", self.stranger, "   ", "family_name_required"),
                 ("admin of another family", self.admin_user, "Second", "already_family_admin")]
        for name, creator, family_name, refusal in cases:
            with self.subTest(name), self.refused(refusal):
                self.signed_in(creator).rpc("create_family", p_name=family_name)
        self.assertEqual(len(self.admin("select 1 from families")), 1)
        with self.refused_by_grants():
            self.anonymous().rpc("create_family", p_name="Anyone")

    def test_a_plain_member_may_create_a_family_of_her_own(self):
        self.signed_in(self.member).rpc("create_family", p_name="Second")
        self.assertEqual(len(self.signed_in(self.member).select("families")), 2)

    def test_families_are_made_only_by_the_procedure(self):
        with self.refused_by_grants():
            self.signed_in(self.stranger).insert("families", {"name": "X", "created_by": self.stranger})
        with self.refused_by_grants():
            self.signed_in(self.stranger).insert(
                "family_members", {"family_id": self.family, "user_id": self.stranger})


class VisibilityTest(FamilyCase):
    def test_a_plain_select_lists_only_the_callers_families(self):
        other = self.signed_in(self.stranger).rpc("create_family", p_name="Elsewhere")
        cases = [(self.admin_user, [self.family]), (self.member, [self.family]),
                 (self.stranger, [other])]
        for viewer, expected in cases:
            with self.subTest(viewer=viewer):
                rows = self.signed_in(viewer).select("families", "id::text", order="created_at desc")
                self.assertEqual([r["id"] for r in rows], expected)
        with self.refused_by_grants():
            self.anonymous().select("families")

    def test_members_see_the_member_rows_of_their_families_only(self):
        for viewer, count in [(self.admin_user, 2), (self.member, 2), (self.stranger, 0)]:
            with self.subTest(viewer=viewer):
                rows = self.signed_in(viewer).select("family_members", family_id=self.family,
                                                     status="active")
                self.assertEqual(len(rows), count)

    def test_a_member_who_left_sees_nothing_more(self):
        self.signed_in(self.member).rpc("leave_family", p_family_id=self.family)
        self.assertEqual(self.signed_in(self.member).select("families"), [])
        self.assertEqual(self.signed_in(self.member).select("family_members"), [])


class AdminOnlyChangesTest(FamilyCase):
    def test_the_admin_renames_and_deletes(self):
        admin = self.signed_in(self.admin_user)
        self.assertEqual(admin.update("families", {"name": "Orvels"}, id=self.family), 1)
        self.assertEqual(self.admin("select name from families")[0]["name"], "Orvels")
        self.invite()
        self.assertEqual(admin.delete("families", id=self.family), 1)
        for table in ("families", "family_members", "family_invites"):
            self.assertEqual(self.admin(f"select * from {table}"), [], table)

    def test_a_plain_member_is_refused_by_name(self):
        member = self.signed_in(self.member)
        with self.refused("not_family_admin"):
            member.update("families", {"name": "Mine now"}, id=self.family)
        with self.refused("not_family_admin"):
            member.delete("families", id=self.family)
        self.assertEqual(self.admin("select name from families")[0]["name"], "The Orvels")

    def test_a_stranger_reaches_no_row(self):
        stranger = self.signed_in(self.stranger)
        self.assertEqual(stranger.update("families", {"name": "Mine now"}, id=self.family), 0)
        self.assertEqual(stranger.delete("families", id=self.family), 0)
        self.assertEqual(self.admin("select name from families")[0]["name"], "The Orvels")

    def test_only_the_name_changes(self):
        with self.refused_by_grants():
            self.signed_in(self.admin_user).update("families", {"created_by": self.member},
                                                   id=self.family)


class InviteTest(FamilyCase):
    def test_an_admins_invite_lives_seven_days(self):
        invite = self.invite()
        self.assertEqual((invite["family_id"], invite["inviter_id"]), (self.family, self.admin_user))
        self.assertIsNone(invite["inviter_display_name"])
        span = self.admin("select expires_at - created_at as span from family_invites limit 1")[0]["span"]
        self.assertEqual((span.days, span.seconds), (7, 0))

    def test_refusals(self):
        with self.refused("not_family_admin"):
            self.invite(inviter=self.member)
        with self.refused("not_family_admin"):
            self.invite(inviter=self.stranger)
        with self.refused_by_row_rules():
            self.signed_in(self.admin_user).insert(
                "family_invites", {"family_id": self.family, "inviter_id": self.member},
                returning=None)
        with self.refused_by_grants():
            self.signed_in(self.admin_user).insert(
                "family_invites", {"family_id": self.family, "inviter_id": self.admin_user,
                                   "expires_at": "2099-01-01T00:00:00Z"})
        self.assertEqual(self.admin("select * from family_invites where consumed_at is null"), [])

    def test_a_full_family_takes_no_invite(self):
        for _ in range(2):
            self.join(self.new_user())
        self.invite()
        self.join(self.new_user())
        with self.refused("family_full"):
            self.invite()

    def test_only_the_inviter_reads_an_invite(self):
        self.invite()
        self.assertEqual(len(self.signed_in(self.admin_user).select("family_invites")), 2)
        self.assertEqual(self.signed_in(self.member).select("family_invites"), [])


class AcceptInviteTest(FamilyCase):
    def test_joining_adds_a_plain_member_and_uses_the_code_up(self):
        newcomer = self.new_user()
        token = self.invite()["token"]
        family = self.signed_in(newcomer).rpc("accept_family_invite", p_token=token.lower())
        self.assertEqual(family, self.family)
        self.assertEqual(self.members()[newcomer], "member")
        with self.refused("invite_invalid_or_expired"):
            self.signed_in(self.stranger).rpc("accept_family_invite", p_token=token)

    def test_refusals(self):
        token = self.invite()["token"]
        with self.refused("already_family_member"):
            self.signed_in(self.member).rpc("accept_family_invite", p_token=token)
        self.admin("update family_invites set expires_at = now() - interval '1 second'")
        with self.refused("invite_invalid_or_expired"):
            self.signed_in(self.stranger).rpc("accept_family_invite", p_token=token)

    def test_a_sixth_member_is_refused(self):
        tokens = [self.invite()["token"] for _ in range(4)]
        for token in tokens[:3]:
            self.signed_in(self.new_user()).rpc("accept_family_invite", p_token=token)
        with self.refused("family_full"):
            self.signed_in(self.stranger).rpc("accept_family_invite", p_token=tokens[3])
        self.assertEqual(len(self.members()), 5)


class MemberActionsTest(FamilyCase):
    def act(self, procedure, caller, target):
        return self.signed_in(caller).rpc(procedure, p_family_id=self.family, p_target_user_id=target)

    def test_the_admin_promotes_demotes_and_removes(self):
        self.act("promote_family_member", self.admin_user, self.member)
        self.assertEqual(self.members()[self.member], "admin")
        self.act("demote_family_admin", self.admin_user, self.member)
        self.assertEqual(self.members()[self.member], "member")
        self.act("remove_family_member", self.admin_user, self.member)
        self.assertNotIn(self.member, self.members())
        status = self.admin("select status, removed_at from family_members where user_id = %s",
                            (self.member,))[0]
        self.assertEqual(status["status"], "removed")
        self.assertIsNotNone(status["removed_at"])

    def test_an_admin_may_demote_herself_while_another_admin_remains(self):
        self.act("promote_family_member", self.admin_user, self.member)
        self.act("demote_family_admin", self.admin_user, self.admin_user)
        self.assertEqual(self.members(), {self.admin_user: "member", self.member: "admin"})

    def test_refusals(self):
        elsewhere_admin = self.new_user()
        self.join(elsewhere_admin)
        self.signed_in(elsewhere_admin).rpc("create_family", p_name="Their own")
        cases = [
            ("promote_family_member", self.member, self.member, "not_family_admin"),
            ("demote_family_admin", self.member, self.admin_user, "not_family_admin"),
            ("remove_family_member", self.member, self.admin_user, "not_family_admin"),
            ("remove_family_member", self.stranger, self.member, "not_family_admin"),
            ("remove_family_member", self.admin_user, self.admin_user, "use_leave_family_instead"),
            ("remove_family_member", self.admin_user, self.stranger, "not_family_member"),
            ("promote_family_member", self.admin_user, self.stranger, "not_family_member"),
            ("demote_family_admin", self.admin_user, self.stranger, "not_family_member"),
            ("demote_family_admin", self.admin_user, self.admin_user, "cannot_demote_last_admin"),
            ("promote_family_member", self.admin_user, elsewhere_admin, "target_already_family_admin"),
        ]
        before = self.members()
        for procedure, caller, target, refusal in cases:
            with self.subTest(procedure=procedure, refusal=refusal), self.refused(refusal):
                self.act(procedure, caller, target)
        self.assertEqual(self.members(), before)

    def test_a_removed_member_is_no_longer_a_member(self):
        self.act("remove_family_member", self.admin_user, self.member)
        with self.refused("not_family_member"):
            self.act("remove_family_member", self.admin_user, self.member)
        self.assertEqual(self.signed_in(self.member).select("families"), [])

    def test_anonymous_callers_cannot_act(self):
        for procedure in ("promote_family_member", "demote_family_admin", "remove_family_member"):
            with self.subTest(procedure), self.refused_by_grants():
                self.anonymous().rpc(procedure, p_family_id=self.family, p_target_user_id=self.member)


class LeaveTest(FamilyCase):
    def test_a_member_leaves(self):
        self.signed_in(self.member).rpc("leave_family", p_family_id=self.family)
        self.assertEqual(self.members(), {self.admin_user: "admin"})

    def test_the_last_admin_cannot_leave_others_behind(self):
        with self.refused("cannot_leave_as_last_admin"):
            self.signed_in(self.admin_user).rpc("leave_family", p_family_id=self.family)
        self.signed_in(self.admin_user).rpc("promote_family_member", p_family_id=self.family,
                                            p_target_user_id=self.member)
        self.signed_in(self.admin_user).rpc("leave_family", p_family_id=self.family)
        self.assertEqual(self.members(), {self.member: "admin"})

    def test_the_last_member_leaving_ends_the_family(self):
        self.signed_in(self.member).rpc("leave_family", p_family_id=self.family)
        self.signed_in(self.admin_user).rpc("leave_family", p_family_id=self.family)
        self.assertEqual(self.admin("select * from families"), [])

    def test_a_non_member_cannot_leave(self):
        with self.refused("not_family_member"):
            self.signed_in(self.stranger).rpc("leave_family", p_family_id=self.family)
        with self.refused_by_grants():
            self.anonymous().rpc("leave_family", p_family_id=self.family)


class DeleteMyDataTest(FamilyCase):
    def test_the_sole_admin_hands_on_to_the_longest_standing_member(self):
        later = self.new_user()
        self.join(later)
        self.invite()
        self.signed_in(self.admin_user).rpc("delete_my_buddy_family_data")
        self.assertEqual(self.members(), {self.member: "admin", later: "member"})
        self.assertEqual(self.admin("select * from family_invites where inviter_id = %s",
                                    (self.admin_user,)), [])
        self.assertEqual(self.admin("select * from family_members where user_id = %s",
                                    (self.admin_user,)), [])

    def test_the_successor_is_the_longest_standing_member_who_runs_no_other_family(self):
        # Members in order of joining: Bilal (already), then two more; True = admin elsewhere.
        cases = [("first qualifies", [False, False, False], 0),
                 ("first runs another family", [True, False, False], 1),
                 ("only the last qualifies", [True, True, False], 2),
                 ("nobody qualifies", [True, True, True], None)]
        for name, elsewhere, successor in cases:
            with self.subTest(name):
                self.setUp()
                members = [self.member, self.new_user(), self.new_user()]
                for user in members[1:]:
                    self.join(user)
                for user, runs_other in zip(members, elsewhere):
                    if runs_other:
                        self.signed_in(user).rpc("create_family", p_name=f"Other of {user[:4]}")
                self.signed_in(self.admin_user).rpc("delete_my_buddy_family_data")
                expected = {user: "member" for user in members}
                if successor is not None:
                    expected[members[successor]] = "admin"
                self.assertEqual(self.members(), expected)
                admin_families = self.admin("select user_id::text, count(*) as n from family_members "
                                            "where role = 'admin' and status = 'active' group by user_id")
                self.assertTrue(all(r["n"] == 1 for r in admin_families), admin_families)

    def test_a_family_left_without_admin_still_lets_its_members_go(self):
        self.signed_in(self.member).rpc("create_family", p_name="Bilal's own")
        self.signed_in(self.admin_user).rpc("delete_my_buddy_family_data")
        self.assertEqual(self.members(), {self.member: "member"})
        self.signed_in(self.member).rpc("leave_family", p_family_id=self.family)
        self.assertEqual(self.admin("select * from families where id = %s", (self.family,)), [])

    def test_a_family_of_one_goes_with_its_member(self):
        own = self.signed_in(self.stranger).rpc("create_family", p_name="Alone")
        self.signed_in(self.stranger).rpc("delete_my_buddy_family_data")
        self.assertEqual(self.admin("select * from families where id = %s", (own,)), [])
        self.assertEqual(len(self.members()), 2)


class LastAdminRaceTest(FamilyCase):
    """Two co-admins acting on each other at the same moment: the first holds its
    transaction open, the second is seen waiting, then the first commits."""

    def setUp(self):
        super().setUp()
        self.signed_in(self.admin_user).rpc("promote_family_member", p_family_id=self.family,
                                            p_target_user_id=self.member)
        # Kept across the cases' fresh starts and closed once at the end.
        self._connections = getattr(self, "_connections", [])

    def tearDown(self):
        for connection in self._connections:
            connection.close()
        super().tearDown()

    def connection(self):
        connection = self.cluster.connect()
        self._connections.append(connection)
        return connection

    def begin_and_hold(self, user, procedure, target):
        """Runs the caller's request on a connection of its own and leaves it uncommitted."""
        connection = self.connection()
        cursor = connection.cursor()
        cursor.execute("begin")
        cursor.execute("set local role authenticated")
        cursor.execute("select set_config('request.jwt.claims', %s, true)",
                       (json.dumps({"sub": user, "role": "authenticated"}),))
        cursor.execute(f"select public.{procedure}(p_family_id => %s, p_target_user_id => %s)",
                       (self.family, target))
        return cursor

    def is_waiting_for_a_lock(self, connection):
        rows = self.admin("select wait_event_type from pg_stat_activity where pid = %s",
                          (connection.get_backend_pid(),))
        return bool(rows) and rows[0]["wait_event_type"] == "Lock"

    def test_one_admin_remains_and_the_second_caller_is_no_admin_any_more(self):
        cases = [("remove_family_member", "remove_family_member"),
                 ("demote_family_admin", "demote_family_admin"),
                 ("demote_family_admin", "remove_family_member")]
        for first, second in cases:
            with self.subTest(first=first, second=second):
                self.setUp()
                held = self.begin_and_hold(self.admin_user, first, self.member)
                waiting = self.connection()
                outcome = []

                def second_request():
                    try:
                        Session(waiting, "authenticated", {"sub": self.member, "role": "authenticated"}).rpc(
                            second, p_family_id=self.family, p_target_user_id=self.admin_user)
                        outcome.append("done")
                    except Refused as error:
                        outcome.append(error.message)

                thread = threading.Thread(target=second_request)
                thread.start()
                for _ in range(1000):
                    if self.is_waiting_for_a_lock(waiting):
                        break
                    time.sleep(0.01)
                self.assertTrue(self.is_waiting_for_a_lock(waiting), "the second request never waited")
                self.assertEqual(outcome, [])
                held.execute("commit")
                thread.join(timeout=30)
                self.assertEqual(outcome, ["not_family_admin"])
                admins = [user for user, role in self.members().items() if role == "admin"]
                self.assertEqual(admins, [self.admin_user])


if __name__ == "__main__":
    unittest.main(verbosity=2)
