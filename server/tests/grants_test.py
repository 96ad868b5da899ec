#!/usr/bin/python3
"""What the API roles can never do, whatever rows exist: the hosted backend hands every
new public table and function to anon and authenticated, and the migrations must have
taken back all that the app does not use."""

import unittest
import uuid

from hosted_backend import BackendTestCase

# (role, table, command) that must fail on the grants alone.
FORBIDDEN = [
    ("anon", table, command)
    for table in ("profiles", "deletion_requests", "buddy_invites", "buddy_links", "families",
                  "family_members", "family_invites")
    for command in ("select", "insert", "update", "delete")
] + [
    ("anon", "buddy_prayer_status", "insert"), ("anon", "buddy_prayer_status", "update"),
    ("anon", "buddy_prayer_status", "delete"),
    ("anon", "feature_requests", "update"), ("anon", "feature_requests", "delete"),
    ("anon", "feature_request_replies", "insert"), ("anon", "feature_request_votes", "insert"),
    ("anon", "feature_request_votes", "delete"), ("anon", "app_feedback", "update"),
    ("anon", "app_feedback", "delete"),
    ("authenticated", "profiles", "delete"), ("authenticated", "deletion_requests", "select"),
    ("authenticated", "deletion_requests", "update"), ("authenticated", "deletion_requests", "delete"),
    ("authenticated", "buddy_invites", "update"), ("authenticated", "buddy_invites", "delete"),
    ("authenticated", "buddy_links", "insert"), ("authenticated", "buddy_links", "delete"),
    ("authenticated", "buddy_prayer_status", "delete"), ("authenticated", "families", "insert"),
    ("authenticated", "family_members", "insert"), ("authenticated", "family_members", "update"),
    ("authenticated", "family_members", "delete"), ("authenticated", "family_invites", "update"),
    ("authenticated", "family_invites", "delete"), ("authenticated", "feature_requests", "update"),
    ("authenticated", "feature_request_replies", "insert"),
    ("authenticated", "feature_request_replies", "update"),
    ("authenticated", "feature_request_replies", "delete"),
    ("authenticated", "feature_request_votes", "insert"),
    ("authenticated", "feature_request_votes", "update"),
    ("authenticated", "feature_request_votes", "delete"),
    ("authenticated", "app_feedback", "update"), ("authenticated", "app_feedback", "delete"),
    ("anon", "feature_request_votes", "select"), ("anon", "app_feedback", "select"),
] + [
    (role, "feature_request_list", command)
    for role in ("anon", "authenticated") for command in ("insert", "update", "delete")
]

STATEMENTS = {
    "select": "select 1 from public.{table}",
    "insert": "insert into public.{table} default values",
    "update": "update public.{table} set id = id",
    "delete": "delete from public.{table}",
}


class GrantsTest(BackendTestCase):
    def session(self, role):
        return self.signed_in(self.new_user()) if role == "authenticated" else self.anonymous()

    def test_commands_the_app_never_uses_are_refused(self):
        for role, table, command in FORBIDDEN:
            with self.subTest(role=role, table=table, command=command), self.refused_by_grants():
                self.session(role).request(STATEMENTS[command].format(table=table))

    def test_every_public_table_keeps_rows_behind_policies(self):
        rows = self.admin("select c.relname from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                          "where n.nspname = 'public' and c.relkind = 'r' and not c.relrowsecurity")
        self.assertEqual(rows, [])

    def test_server_helpers_are_not_procedures_of_the_api(self):
        user = self.new_user()
        for role in ("anon", "authenticated"):
            for call in ("private.note_anonymous_action('vote', %s)",
                         "private.depart_family(%s, %s, true)",
                         "private.refuse_wrong_code(%s)",
                         "private.require_code_attempts_left(%s)"):
                with self.subTest(role=role, call=call), self.refused_by_grants():
                    arguments = (str(uuid.uuid4()),) * call.count("%s")
                    self.session(role).request(f"select {call}", arguments)
        for table in ("private.anonymous_limits", "private.caller_limits", "private.code_attempts",
                      "private.account_events", "private.removed_accounts"):
            with self.subTest(table), self.refused_by_grants():
                self.signed_in(user).request(f"select * from {table}")

    def test_no_sequence_is_the_api_roles(self):
        rows = self.admin("select format('%%I.%%I', n.nspname, c.relname) as name, r.role "
                          "from pg_class c join pg_namespace n on n.oid = c.relnamespace, "
                          "unnest(array['anon', 'authenticated']) as r(role) "
                          "where c.relkind = 'S' "
                          "and has_sequence_privilege(r.role, c.oid, 'USAGE, SELECT, UPDATE')")
        self.assertEqual(rows, [])
        for role in ("anon", "authenticated"):
            for call in ("setval('public.books_id_seq', 1)", "nextval('public.hadiths_id_seq')",
                         "currval('public.feedback_id_seq')"):
                with self.subTest(role=role, call=call), self.refused_by_grants():
                    self.session(role).request(f"select {call}")


if __name__ == "__main__":
    unittest.main(verbosity=2)
