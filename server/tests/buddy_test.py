#!/usr/bin/python3
"""Spiritual Buddy on the server: invites, their acceptance, links, the published prayer
rows and who may read them, and the profiles' display names."""

import datetime
import unittest

from hosted_backend import BackendTestCase, INVITE_ALPHABET


def instant(text):
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


# Prayer rows are taken only for dates near the server's today.
TODAY = datetime.datetime.now(datetime.timezone.utc).date().isoformat()


def status_row(user_id, prayer, window_end, completed=None, day=TODAY):
    row = {"user_id": user_id, "prayer_date": day, "prayer_name": prayer, "window_end_at": window_end}
    if completed is not ...:
        row["completed_at"] = completed
    return row


class BuddyCase(BackendTestCase):
    def setUp(self):
        super().setUp()
        self.amina = self.new_user({"full_name": "Amina"})
        self.bilal = self.new_user({"name": "Bilal"})
        self.stranger = self.new_user()

    def invite(self, inviter):
        return self.signed_in(inviter).insert(
            "buddy_invites", {"inviter_id": inviter, "inviter_display_name": "Someone"})[0]

    def link(self, inviter, acceptor):
        token = self.invite(inviter)["token"]
        return self.signed_in(acceptor).rpc("accept_buddy_invite", p_user_id=acceptor, p_token=token)


class InviteTest(BuddyCase):
    def test_created_invite_has_a_server_made_code_that_lives_seven_days(self):
        invite = self.invite(self.amina)
        self.assertEqual(invite["inviter_id"], self.amina)
        self.assertEqual(len(invite["token"]), 8)
        self.assertTrue(set(invite["token"]) <= set(INVITE_ALPHABET), invite["token"])
        self.assertIsNone(invite["consumed_at"])
        lifetime = self.admin("select expires_at - created_at as span from buddy_invites")[0]["span"]
        self.assertEqual(lifetime.days, 7)
        self.assertEqual(lifetime.seconds, 0)

    def test_codes_differ(self):
        tokens = {self.invite(self.amina)["token"] for _ in range(20)}
        self.assertEqual(len(tokens), 20)

    def test_invite_in_another_users_name_is_refused(self):
        with self.refused_by_row_rules():
            self.signed_in(self.amina).insert("buddy_invites", {"inviter_id": self.bilal},
                                              returning=None)

    def test_server_owned_columns_cannot_be_chosen(self):
        for column, value in [("token", "AAAAAAAA"), ("expires_at", "2099-01-01T00:00:00Z"),
                              ("consumed_at", None)]:
            with self.subTest(column=column), self.refused_by_grants():
                self.signed_in(self.amina).insert(
                    "buddy_invites", {"inviter_id": self.amina, column: value})

    def test_only_the_inviter_reads_an_invite(self):
        self.invite(self.amina)
        self.assertEqual(len(self.signed_in(self.amina).select("buddy_invites")), 1)
        self.assertEqual(self.signed_in(self.bilal).select("buddy_invites"), [])
        with self.refused_by_grants():
            self.anonymous().select("buddy_invites")


class AcceptInviteTest(BuddyCase):
    def test_accepting_links_inviter_and_acceptor_and_uses_the_code_up(self):
        token = self.invite(self.amina)["token"]
        link_id = self.signed_in(self.bilal).rpc("accept_buddy_invite", p_user_id=self.bilal,
                                                  p_token=token)
        link = self.admin("select * from buddy_links")[0]
        self.assertEqual(str(link["id"]), link_id)
        self.assertEqual((str(link["user_a_id"]), str(link["user_b_id"]), link["status"]),
                         (self.amina, self.bilal, "active"))
        invite = self.admin("select consumed_at, consumed_by from buddy_invites")[0]
        self.assertIsNotNone(invite["consumed_at"])
        self.assertEqual(str(invite["consumed_by"]), self.bilal)

    def test_a_typed_code_may_differ_in_case_and_blanks(self):
        token = self.invite(self.amina)["token"]
        self.signed_in(self.bilal).rpc("accept_buddy_invite", p_user_id=self.bilal,
                                       p_token=f"  {token.lower()} ")
        self.assertEqual(len(self.admin("select 1 from buddy_links")), 1)

    def test_refusals(self):
        cases = [
            ("unknown code", lambda token: "ZZZZZZZZ", None, "invite_invalid_or_expired"),
            ("used code", lambda token: token, "consume", "invite_invalid_or_expired"),
            ("expired code", lambda token: token, "expire", "invite_invalid_or_expired"),
            ("own code", lambda token: token, "own", "cannot_accept_own_invite"),
            ("already linked", lambda token: token, "link first", "already_linked_to_this_buddy"),
            ("another user's id", lambda token: token, "other id", "user_id_mismatch"),
        ]
        for name, code_of, setup, refusal in cases:
            with self.subTest(name):
                self.setUp()
                token = self.invite(self.amina)["token"]
                acceptor, claimed = self.bilal, self.bilal
                if setup == "consume":
                    self.signed_in(self.bilal).rpc("accept_buddy_invite", p_user_id=self.bilal,
                                                   p_token=token)
                    acceptor = claimed = self.stranger
                elif setup == "expire":
                    self.admin("update buddy_invites set expires_at = now() - interval '1 second'")
                elif setup == "own":
                    acceptor = claimed = self.amina
                elif setup == "link first":
                    self.link(self.bilal, self.amina)
                elif setup == "other id":
                    claimed = self.stranger
                with self.refused(refusal):
                    self.signed_in(acceptor).rpc("accept_buddy_invite", p_user_id=claimed,
                                                 p_token=code_of(token))
                links = self.admin("select count(*) as n from buddy_links")[0]["n"]
                self.assertEqual(links, 1 if setup in ("consume", "link first") else 0)

    def test_a_code_is_good_until_its_expiry(self):
        token = self.invite(self.amina)["token"]
        self.admin("update buddy_invites set created_at = now() - interval '6 days 23 hours', "
                   "expires_at = now() + interval '1 minute'")
        self.signed_in(self.bilal).rpc("accept_buddy_invite", p_user_id=self.bilal, p_token=token)

    def test_anonymous_callers_cannot_accept(self):
        token = self.invite(self.amina)["token"]
        with self.refused_by_grants():
            self.anonymous().rpc("accept_buddy_invite", p_user_id=self.bilal, p_token=token)


class LinkTest(BuddyCase):
    def test_both_members_see_the_link_and_nobody_else(self):
        self.link(self.amina, self.bilal)
        for viewer, count in [(self.amina, 1), (self.bilal, 1), (self.stranger, 0)]:
            with self.subTest(viewer=viewer):
                self.assertEqual(len(self.signed_in(viewer).select("buddy_links", status="active")),
                                 count)
        with self.refused_by_grants():
            self.anonymous().select("buddy_links")

    def test_either_member_may_revoke(self):
        for revoker in ("amina", "bilal"):
            with self.subTest(revoker=revoker):
                self.setUp()
                link_id = self.link(self.amina, self.bilal)
                changed = self.signed_in(getattr(self, revoker)).update(
                    "buddy_links", {"status": "revoked", "revoked_at": "2026-12-17T10:00:00Z"},
                    id=link_id)
                self.assertEqual(changed, 1)
                self.assertEqual(self.admin("select status from buddy_links")[0]["status"], "revoked")

    def test_a_stranger_cannot_revoke(self):
        link_id = self.link(self.amina, self.bilal)
        changed = self.signed_in(self.stranger).update("buddy_links", {"status": "revoked"}, id=link_id)
        self.assertEqual(changed, 0)
        self.assertEqual(self.admin("select status from buddy_links")[0]["status"], "active")

    def test_a_link_can_only_be_revoked(self):
        link_id = self.link(self.amina, self.bilal)
        with self.refused_by_row_rules():
            self.signed_in(self.amina).update("buddy_links", {"status": "active"}, id=link_id)
        self.signed_in(self.amina).update("buddy_links", {"status": "revoked"}, id=link_id)
        changed = self.signed_in(self.amina).update("buddy_links", {"status": "active"}, id=link_id)
        self.assertEqual(changed, 0)
        self.assertEqual(self.admin("select status from buddy_links")[0]["status"], "revoked")

    def test_links_are_made_only_by_accepting(self):
        with self.refused_by_grants():
            self.signed_in(self.amina).insert(
                "buddy_links", {"user_a_id": self.amina, "user_b_id": self.bilal})
        link_id = self.link(self.amina, self.bilal)
        with self.refused_by_grants():
            self.signed_in(self.amina).update("buddy_links", {"user_b_id": self.stranger}, id=link_id)
        with self.refused_by_grants():
            self.signed_in(self.amina).delete("buddy_links", id=link_id)

    def test_a_revoked_pair_can_link_again(self):
        link_id = self.link(self.amina, self.bilal)
        self.signed_in(self.bilal).update("buddy_links", {"status": "revoked"}, id=link_id)
        self.link(self.bilal, self.amina)
        self.assertEqual(len(self.signed_in(self.amina).select("buddy_links", status="active")), 1)


class PrayerStatusTest(BuddyCase):
    WINDOW = "2026-12-17T14:30:00.000Z"
    LATER_WINDOW = "2026-12-17T14:45:00.000Z"
    DONE = "2026-12-17T13:10:00.000Z"

    def stored(self):
        return self.admin("select window_end_at, completed_at from buddy_prayer_status")

    def test_upsert_ignoring_duplicates_keeps_the_published_row(self):
        me = self.signed_in(self.amina)
        me.upsert("buddy_prayer_status", status_row(self.amina, "Dhuhr", self.WINDOW, self.DONE),
                  "user_id,prayer_date,prayer_name")
        me.upsert("buddy_prayer_status", status_row(self.amina, "Dhuhr", self.LATER_WINDOW, ...),
                  "user_id,prayer_date,prayer_name", ignore_duplicates=True)
        row = self.stored()[0]
        self.assertEqual(row["window_end_at"], instant(self.WINDOW))
        self.assertIsNotNone(row["completed_at"])

    def test_merging_upsert_moves_the_window_and_keeps_or_clears_the_completion(self):
        me = self.signed_in(self.amina)
        me.upsert("buddy_prayer_status", status_row(self.amina, "Asr", self.WINDOW, self.DONE),
                  "user_id,prayer_date,prayer_name")
        me.upsert("buddy_prayer_status", status_row(self.amina, "Asr", self.LATER_WINDOW, ...),
                  "user_id,prayer_date,prayer_name")
        row = self.stored()[0]
        self.assertEqual(row["window_end_at"], instant(self.LATER_WINDOW))
        self.assertIsNotNone(row["completed_at"])
        me.upsert("buddy_prayer_status", status_row(self.amina, "Asr", self.LATER_WINDOW, None),
                  "user_id,prayer_date,prayer_name")
        self.assertIsNone(self.stored()[0]["completed_at"])

    def test_nobody_writes_another_users_rows(self):
        self.signed_in(self.bilal).upsert(
            "buddy_prayer_status", status_row(self.bilal, "Fajr", self.WINDOW),
            "user_id,prayer_date,prayer_name")
        self.link(self.amina, self.bilal)
        buddy = self.signed_in(self.amina)
        with self.refused_by_row_rules():
            buddy.upsert("buddy_prayer_status", status_row(self.bilal, "Isha", self.WINDOW),
                         "user_id,prayer_date,prayer_name")
        with self.refused_by_row_rules():
            buddy.upsert("buddy_prayer_status", status_row(self.bilal, "Fajr", self.WINDOW, self.DONE),
                         "user_id,prayer_date,prayer_name")
        self.assertEqual(buddy.update("buddy_prayer_status", {"completed_at": self.DONE},
                                      user_id=self.bilal), 0)
        self.assertIsNone(self.stored()[0]["completed_at"])
        with self.refused_by_grants():
            self.anonymous().upsert("buddy_prayer_status", status_row(self.bilal, "Asr", self.WINDOW),
                                    "user_id,prayer_date,prayer_name")

    def test_only_known_prayer_names(self):
        with self.refused(sqlstate="23514"):
            self.signed_in(self.amina).upsert(
                "buddy_prayer_status", status_row(self.amina, "Sunrise", self.WINDOW),
                "user_id,prayer_date,prayer_name")

    def test_who_reads_a_users_rows(self):
        family_member = self.new_user()
        former_member = self.new_user()
        revoked_buddy = self.new_user()
        self.signed_in(self.amina).upsert(
            "buddy_prayer_status", status_row(self.amina, "Maghrib", self.WINDOW, self.DONE),
            "user_id,prayer_date,prayer_name")
        self.link(self.amina, self.bilal)
        revoked = self.link(revoked_buddy, self.amina)
        self.signed_in(self.amina).update("buddy_links", {"status": "revoked"}, id=revoked)
        family = self.signed_in(self.amina).rpc("create_family", p_name="Home")
        for member in (family_member, former_member):
            token = self.signed_in(self.amina).insert(
                "family_invites", {"family_id": family, "inviter_id": self.amina})[0]["token"]
            self.signed_in(member).rpc("accept_family_invite", p_token=token)
        self.signed_in(former_member).rpc("leave_family", p_family_id=family)

        cases = [("herself", self.amina, 1), ("her buddy", self.bilal, 1),
                 ("a family member", family_member, 1), ("a stranger", self.stranger, 0),
                 ("a revoked buddy", revoked_buddy, 0), ("a member who left", former_member, 0)]
        for name, viewer, count in cases:
            with self.subTest(name):
                rows = self.signed_in(viewer).select(
                    "buddy_prayer_status", "user_id, prayer_name, completed_at",
                    prayer_date=TODAY, user_id=self.amina)
                self.assertEqual(len(rows), count)
        self.assertEqual(self.anonymous().select("buddy_prayer_status"), [])


class ProfileTest(BuddyCase):
    def test_a_new_account_gets_a_profile_named_by_its_provider(self):
        cases = [({"full_name": "Amina Rahim", "name": "Amina"}, "Amina Rahim"),
                 ({"name": "Bilal"}, "Bilal"), ({}, None)]
        for metadata, expected in cases:
            with self.subTest(metadata=metadata):
                user = self.new_user(metadata)
                row = self.admin("select display_name, is_founding_member from profiles where id = %s",
                                 (user,))[0]
                self.assertEqual(row, {"display_name": expected, "is_founding_member": False})

    def test_own_display_name_upserts(self):
        self.admin("update profiles set updated_at = now() - interval '1 day'")
        me = self.signed_in(self.amina)
        me.upsert("profiles", {"id": self.amina, "display_name": "Amina R."}, "id")
        self.admin("delete from profiles where id = %s", (self.bilal,))
        self.signed_in(self.bilal).upsert("profiles", {"id": self.bilal, "display_name": "B"}, "id")
        rows = self.admin("select id::text, display_name, updated_at > now() - interval '1 hour' as fresh "
                          "from profiles")
        names = {r["id"]: (r["display_name"], r["fresh"]) for r in rows}
        self.assertEqual((names[self.amina], names[self.bilal]), (("Amina R.", True), ("B", True)))

    def test_nobody_names_another_user(self):
        self.link(self.amina, self.bilal)
        with self.refused_by_row_rules():
            self.signed_in(self.amina).upsert("profiles", {"id": self.bilal, "display_name": "X"}, "id")
        self.assertEqual(self.signed_in(self.amina).update("profiles", {"display_name": "X"},
                                                           id=self.bilal), 0)
        self.admin("delete from profiles where id = %s", (self.stranger,))
        with self.refused_by_row_rules():
            self.signed_in(self.amina).insert("profiles", {"id": self.stranger, "display_name": "X"},
                                              returning=None)
        with self.refused_by_row_rules():
            self.signed_in(self.amina).update("profiles", {"id": self.bilal}, id=self.amina)
        with self.refused_by_grants():
            self.anonymous().upsert("profiles", {"id": self.bilal, "display_name": "X"}, "id")

    def test_the_founding_flag_is_the_servers(self):
        with self.refused_by_grants():
            self.signed_in(self.amina).upsert(
                "profiles", {"id": self.amina, "is_founding_member": True}, "id")
        with self.refused_by_grants():
            self.signed_in(self.amina).update("profiles", {"is_founding_member": True}, id=self.amina)
        self.assertEqual(self.signed_in(self.amina).select("profiles", "is_founding_member",
                                                           id=self.amina),
                         [{"is_founding_member": False}])

    def test_display_names_of_buddies_and_family_are_readable(self):
        family_member = self.new_user({"full_name": "Cyra"})
        self.link(self.amina, self.bilal)
        family = self.signed_in(self.amina).rpc("create_family", p_name="Home")
        token = self.signed_in(self.amina).insert(
            "family_invites", {"family_id": family, "inviter_id": self.amina})[0]["token"]
        self.signed_in(family_member).rpc("accept_family_invite", p_token=token)

        cases = [(self.amina, self.amina, ["Amina"]), (self.bilal, self.amina, ["Amina"]),
                 (self.amina, self.bilal, ["Bilal"]), (family_member, self.amina, ["Amina"]),
                 (self.amina, family_member, ["Cyra"]), (self.stranger, self.amina, []),
                 (self.bilal, family_member, [])]
        for viewer, subject, expected in cases:
            with self.subTest(viewer=viewer, subject=subject):
                rows = self.signed_in(viewer).select("profiles", "display_name", id=subject)
                self.assertEqual([r["display_name"] for r in rows], expected)
        with self.refused_by_grants():
            self.anonymous().select("profiles")


class DeletionRequestTest(BuddyCase):
    def test_a_user_files_a_request_for_herself_only(self):
        self.signed_in(self.amina).insert(
            "deletion_requests",
            {"user_id": self.amina, "email": None, "requested_at": "2026-12-17T09:41:07.123"},
            returning=None)
        stored = self.admin("select user_id::text, requested_at::text from deletion_requests")
        self.assertEqual(stored, [{"user_id": self.amina, "requested_at": "2026-12-17 09:41:07.123"}])
        with self.refused_by_row_rules():
            self.signed_in(self.amina).insert("deletion_requests", {"user_id": self.bilal},
                                              returning=None)
        with self.refused_by_grants():
            self.signed_in(self.amina).select("deletion_requests")
        with self.refused_by_grants():
            self.anonymous().insert("deletion_requests", {"user_id": self.bilal}, returning=None)


class DeleteMyDataTest(BuddyCase):
    def test_removes_the_callers_buddy_rows_and_nobody_elses(self):
        self.invite(self.amina)
        self.invite(self.bilal)
        self.link(self.amina, self.bilal)
        self.link(self.stranger, self.bilal)
        for user in (self.amina, self.bilal):
            self.signed_in(user).upsert("buddy_prayer_status",
                                        status_row(user, "Isha", "2026-12-17T20:00:00Z"),
                                        "user_id,prayer_date,prayer_name")
        self.signed_in(self.amina).rpc("delete_my_buddy_family_data")

        def owners(sql):
            return sorted(str(r["owner"]) for r in self.admin(sql))

        self.assertEqual(owners("select inviter_id as owner from buddy_invites where consumed_at is null"),
                         [self.bilal])
        self.assertEqual(owners("select user_a_id as owner from buddy_links"), [self.stranger])
        self.assertEqual(owners("select user_id as owner from buddy_prayer_status"), [self.bilal])

    def test_needs_a_session(self):
        with self.refused_by_grants():
            self.anonymous().rpc("delete_my_buddy_family_data")


if __name__ == "__main__":
    unittest.main(verbosity=2)
