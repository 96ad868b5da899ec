#!/usr/bin/python3
"""Buddy and family invite codes follow the rights of whoever made them: a code admits
only while its inviter may still invite, codes can be listed and withdrawn, revoking a
buddy closes the revoker's other codes, and guessing codes is limited per caller."""

import unittest
import uuid

from hosted_backend import BackendTestCase


class CodesCase(BackendTestCase):
    def setUp(self):
        super().setUp()
        self.amina = self.new_user({"full_name": "Amina"})   # A: family admin, inviter
        self.bilal = self.new_user({"full_name": "Bilal"})   # B: member, later co-admin
        self.chen = self.new_user({"full_name": "Chen"})     # C: outsider
        self.family = self.signed_in(self.amina).rpc("create_family", p_name="The Orvels")
        self.family_code(self.amina, accept_as=self.bilal)

    def family_code(self, inviter, accept_as=None):
        invite = self.signed_in(inviter).insert(
            "family_invites", {"family_id": self.family, "inviter_id": inviter,
                               "inviter_display_name": None})[0]
        if accept_as:
            self.accept_family(accept_as, invite["token"])
        return invite

    def accept_family(self, user, token):
        return self.signed_in(user).rpc("accept_family_invite", p_token=token)

    def buddy_code(self, inviter):
        return self.signed_in(inviter).insert("buddy_invites", {"inviter_id": inviter,
                                                                "inviter_display_name": "Someone"})[0]

    def accept_buddy(self, user, token):
        return self.signed_in(user).rpc("accept_buddy_invite", p_user_id=user, p_token=token)

    def act(self, procedure, caller, target):
        self.signed_in(caller).rpc(procedure, p_family_id=self.family, p_target_user_id=target)

    def members(self):
        rows = self.admin("select user_id::text, role from family_members "
                          "where family_id = %s and status = 'active'", (self.family,))
        return {r["user_id"]: r["role"] for r in rows}


class FamilyCodeRightsTest(CodesCase):
    def test_a_code_admits_only_while_its_inviter_is_an_active_admin(self):
        cases = [
            ("inviter still admin", None, True),
            ("inviter demoted", lambda: self.act("demote_family_admin", self.amina, self.bilal), False),
            ("inviter removed", lambda: self.act("remove_family_member", self.amina, self.bilal), False),
            ("inviter left", lambda: self.signed_in(self.bilal).rpc("leave_family",
                                                                     p_family_id=self.family), False),
        ]
        for name, change, admits in cases:
            with self.subTest(name):
                self.setUp()
                self.act("promote_family_member", self.amina, self.bilal)
                token = self.family_code(self.bilal)["token"]
                if change:
                    change()
                if admits:
                    self.accept_family(self.chen, token)
                    self.assertEqual(self.members().get(self.chen), "member")
                else:
                    with self.refused("invite_invalid_or_expired"):
                        self.accept_family(self.chen, token)
                    self.assertNotIn(self.chen, self.members())

    def test_a_removed_admin_cannot_rejoin_with_his_own_earlier_code(self):
        self.act("promote_family_member", self.amina, self.bilal)
        token = self.family_code(self.bilal)["token"]
        self.act("demote_family_admin", self.amina, self.bilal)
        self.act("remove_family_member", self.amina, self.bilal)
        with self.refused("invite_invalid_or_expired"):
            self.accept_family(self.bilal, token)
        self.assertNotIn(self.bilal, self.members())

    def test_admins_list_the_familys_codes_and_others_only_their_own(self):
        self.act("promote_family_member", self.amina, self.bilal)
        mine = self.family_code(self.amina)["id"]
        theirs = self.family_code(self.bilal)["id"]
        cases = [("A, admin", self.amina, {mine, theirs}), ("B, admin", self.bilal, {mine, theirs}),
                 ("C, outsider", self.chen, set())]
        for name, viewer, expected in cases:
            with self.subTest(name):
                rows = self.signed_in(viewer).request("select id::text from public.family_invites "
                                                      "where consumed_at is null")
                self.assertEqual({r["id"] for r in rows}, expected)

    def test_an_admin_withdraws_an_open_code(self):
        self.act("promote_family_member", self.amina, self.bilal)
        # Amina's: Bilal's own codes go when his admin term ends.
        invite = self.family_code(self.amina)
        used = self.admin("select id::text from family_invites where consumed_at is not null")[0]["id"]
        cases = [("B, plain member", "demote", invite["id"], "not_family_admin"),
                 ("C, outsider", self.chen, invite["id"], "not_family_admin"),
                 ("a used code", self.amina, used, "invite_invalid_or_expired"),
                 ("an unknown code", self.amina, str(uuid.uuid4()), "invite_invalid_or_expired")]
        for name, caller, invite_id, refusal in cases:
            with self.subTest(name):
                if caller == "demote":
                    self.act("promote_family_member", self.amina, self.bilal)
                    self.act("demote_family_admin", self.amina, self.bilal)
                    caller = self.bilal
                with self.refused(refusal):
                    self.signed_in(caller).rpc("withdraw_family_invite", p_invite_id=invite_id)
        self.signed_in(self.amina).rpc("withdraw_family_invite", p_invite_id=invite["id"])
        self.assertEqual(self.admin("select 1 from family_invites where id = %s", (invite["id"],)), [])
        with self.refused("invite_invalid_or_expired"):
            self.accept_family(self.chen, invite["token"])
        with self.refused_by_grants():
            self.anonymous().rpc("withdraw_family_invite", p_invite_id=invite["id"])


class BuddyCodeRightsTest(CodesCase):
    def test_the_inviter_withdraws_his_own_open_codes_only(self):
        invite = self.buddy_code(self.amina)
        used = self.buddy_code(self.amina)
        self.accept_buddy(self.bilal, used["token"])
        cases = [("B, not the inviter", self.bilal, invite["id"]), ("A, a used code", self.amina, used["id"]),
                 ("A, an unknown code", self.amina, str(uuid.uuid4()))]
        for name, caller, invite_id in cases:
            with self.subTest(name), self.refused("invite_invalid_or_expired"):
                self.signed_in(caller).rpc("withdraw_buddy_invite", p_invite_id=invite_id)
        self.signed_in(self.amina).rpc("withdraw_buddy_invite", p_invite_id=invite["id"])
        with self.refused("invite_invalid_or_expired"):
            self.accept_buddy(self.chen, invite["token"])
        self.assertEqual(len(self.admin("select 1 from buddy_invites")), 1)

    def test_revoking_a_buddy_expires_the_revokers_open_codes(self):
        cases = [("A revokes", "amina", False, True), ("B revokes", "bilal", True, False)]
        for name, revoker, amina_code_admits, bilal_code_admits in cases:
            with self.subTest(name):
                self.setUp()
                link_id = self.accept_buddy(self.bilal, self.buddy_code(self.amina)["token"])
                amina_open = self.buddy_code(self.amina)["token"]
                bilal_open = self.buddy_code(self.bilal)["token"]
                self.signed_in(getattr(self, revoker)).update("buddy_links", {"status": "revoked"},
                                                              id=link_id)
                for token, acceptor, admits in [(amina_open, self.bilal, amina_code_admits),
                                                (bilal_open, self.chen, bilal_code_admits)]:
                    if admits:
                        self.accept_buddy(acceptor, token)
                    else:
                        with self.refused("invite_invalid_or_expired"):
                            self.accept_buddy(acceptor, token)

    def test_the_revoked_buddy_cannot_come_back_through_another_code(self):
        link_id = self.accept_buddy(self.bilal, self.buddy_code(self.amina)["token"])
        other_code = self.buddy_code(self.amina)["token"]
        self.signed_in(self.amina).update("buddy_links", {"status": "revoked"}, id=link_id)
        with self.refused("invite_invalid_or_expired"):
            self.accept_buddy(self.bilal, other_code)
        self.assertEqual(self.admin("select status from buddy_links"), [{"status": "revoked"}])
        # A code made after the revocation is the revoker's new decision.
        self.accept_buddy(self.bilal, self.buddy_code(self.amina)["token"])


class CodeGuessingTest(CodesCase):
    def limit(self, amount):
        self.admin("update private.caller_limits set amount = %s where name = 'failed_code_attempts'",
                   (amount,))

    def accept(self, kind, user, token):
        if kind == "buddy":
            return self.accept_buddy(user, token)
        return self.accept_family(user, token)

    def right_code(self, kind):
        return (self.buddy_code(self.amina) if kind == "buddy" else self.family_code(self.amina))["token"]

    def test_failed_accepts_are_counted_and_then_refused(self):
        for kind in ("buddy", "family"):
            with self.subTest(kind):
                self.setUp()
                self.limit(3)
                outcomes = []
                for attempt in range(6):
                    try:
                        self.accept(kind, self.chen, f"WRONG{attempt:03d}")
                    except Exception as error:  # noqa: BLE001 - the refusal is the outcome
                        outcomes.append(getattr(error, "message", str(error)))
                self.assertEqual(outcomes, ["invite_invalid_or_expired"] * 3 + ["too_many_attempts"] * 3)
                # Even the right code waits now; another caller is not affected.
                token = self.right_code(kind)
                with self.refused("too_many_attempts"):
                    self.accept(kind, self.chen, token)
                self.accept(kind, self.new_user(), token)
                # An hour later the caller may try again.
                self.admin("update private.code_attempts set at = now() - interval '1 hour'")
                self.accept(kind, self.chen, self.right_code(kind))

    def test_failures_count_across_buddy_and_family_codes_and_refusals_of_right_codes_do_not(self):
        self.limit(2)
        own = self.buddy_code(self.chen)["token"]
        for _ in range(3):
            with self.refused("cannot_accept_own_invite"):
                self.accept_buddy(self.chen, own)
        with self.refused("invite_invalid_or_expired"):
            self.accept_buddy(self.chen, "WRONG001")
        with self.refused("invite_invalid_or_expired"):
            self.accept_family(self.chen, "WRONG002")
        with self.refused("too_many_attempts"):
            self.accept_buddy(self.chen, self.buddy_code(self.amina)["token"])
        self.assertEqual(self.admin("select caller::text from private.code_attempts"),
                         [{"caller": self.chen}] * 2)


class NameBoundsTest(CodesCase):
    def test_names_from_the_account_are_cut_to_100_characters(self):
        long = "n" * 150
        writes = [
            ("display name", "profiles", "display_name", lambda: self.signed_in(self.amina).upsert(
                "profiles", {"id": self.amina, "display_name": long}, "id")),
            ("buddy inviter name", "buddy_invites", "inviter_display_name",
             lambda: self.signed_in(self.amina).insert(
                 "buddy_invites", {"inviter_id": self.amina, "inviter_display_name": long})),
            ("family inviter name", "family_invites", "inviter_display_name",
             lambda: self.signed_in(self.amina).insert(
                 "family_invites", {"family_id": self.family, "inviter_id": self.amina,
                                    "inviter_display_name": long})),
        ]
        for name, table, column, write in writes:
            with self.subTest(name):
                write()
                lengths = self.admin(f"select char_length({column}) as n from {table} "
                                     f"where {column} like 'n%%'")
                self.assertEqual(lengths, [{"n": 100}])
        newcomer = self.new_user({"full_name": "m" * 300})
        self.assertEqual(self.admin("select char_length(display_name) as n from profiles where id = %s",
                                    (newcomer,)), [{"n": 100}])

    def test_a_family_rename_beyond_100_characters_is_refused(self):
        self.signed_in(self.amina).update("families", {"name": "f" * 100}, id=self.family)
        with self.refused(sqlstate="23514"):
            self.signed_in(self.amina).update("families", {"name": "f" * 101}, id=self.family)

    def test_family_names_of_blanks_or_too_long_are_refused_by_name(self):
        cases = [("\u3000\u200b\u00a0", "family_name_required"), ("\ufeff", "family_name_required"),
                 ("f" * 101, "family_name_too_long")]
        for family_name, refusal in cases:
            with self.subTest(refusal=refusal, name=family_name[:3]), self.refused(refusal):
                self.signed_in(self.chen).rpc("create_family", p_name=family_name)
        with self.refused(sqlstate="23514"):
            self.signed_in(self.amina).update("families", {"name": "\u2002\u200d"}, id=self.family)
        self.assertEqual(self.admin("select name from families"), [{"name": "The Orvels"}])


if __name__ == "__main__":
    unittest.main(verbosity=2)
