#!/usr/bin/python3
"""The support page's testimonials: both API roles read the name, message and type of
the kinds meant for it, nothing else, and neither may change a row."""

import unittest

import psycopg2.errors

from hosted_backend import BackendTestCase

ROWS = [
    ("Amina", "Beautiful app", "praise"),
    (None, "Keeps me on time", "general"),
    ("Yusuf", "The widget crashes on my phone", "bug"),
]

WRITES = {
    "insert": "insert into public.feedback (name, message, type) values ('x', 'y', 'praise')",
    "update": "update public.feedback set message = 'changed'",
    "delete": "delete from public.feedback",
    "truncate": "truncate public.feedback",
}


class SupportFeedbackTest(BackendTestCase):
    def setUp(self):
        super().setUp()
        for row in ROWS:
            self.admin("insert into public.feedback (name, message, type) values (%s, %s, %s)", row)

    def sessions(self):
        return {"anon": self.anonymous(), "authenticated": self.signed_in(self.new_user())}

    def test_both_roles_read_the_shown_columns_of_the_shown_kinds(self):
        for role, session in self.sessions().items():
            with self.subTest(role=role):
                rows = session.request("select name, message, type from public.feedback "
                                       "where type in ('praise', 'general') limit 20")
                expected = [
                    {"name": "Amina", "message": "Beautiful app", "type": "praise"},
                    {"name": None, "message": "Keeps me on time", "type": "general"},
                ]
                self.assertEqual(sorted(rows, key=lambda row: row["message"]), expected)
                # Other kinds stay with whoever curates them.
                self.assertEqual(session.request("select count(*) as n from public.feedback where type = 'bug'"),
                                 [{"n": 0}])

    def test_other_columns_and_every_write_are_refused(self):
        for role, session in self.sessions().items():
            with self.subTest(role=role, command="select id"), self.refused_by_grants():
                session.request("select id, created_at from public.feedback")
            for command, statement in WRITES.items():
                with self.subTest(role=role, command=command), self.refused_by_grants():
                    session.request(statement)
        self.assertEqual(self.admin("select count(*) as n from public.feedback")[0]["n"], len(ROWS))

    def test_texts_beyond_their_bounds_are_refused_even_to_the_curator(self):
        cases = [("name", "n" * 101), ("message", "m" * 1001), ("type", ""), ("type", "t" * 41)]
        for column, value in cases:
            with self.subTest(column=column, length=len(value)), self.assertRaises(psycopg2.errors.CheckViolation):
                values = {"name": "bounded", "message": "bounded", "type": "praise", column: value}
                self.admin("insert into public.feedback (name, message, type) values (%(name)s, %(message)s, %(type)s)",
                           values)


if __name__ == "__main__":
    unittest.main()
