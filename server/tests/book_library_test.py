#!/usr/bin/python3
"""The books shelf and the texts of the day are public reading: both API roles read
them in the shelf's order, neither may change a row, and rows keep their bounds."""

import unittest

import psycopg2.errors

from hosted_backend import BackendTestCase

BOOKS = [
    # (category, volume_number, title)
    ("tafsir", 2, "Tafsir, volume 2"),
    ("seerah", 1, None),
    ("tafsir", 1, "Tafsir, volume 1"),
]

WRITES = {
    "insert book": "insert into public.books (category, volume_number) values ('x', 9)",
    "update book": "update public.books set file_url = 'https://elsewhere.example/x.pdf'",
    "delete book": "delete from public.books",
    "insert text": "insert into public.hadiths (text) values ('x')",
    "update text": "update public.hadiths set text = 'changed'",
    "delete text": "delete from public.hadiths",
}


class BookLibraryTest(BackendTestCase):
    def setUp(self):
        super().setUp()
        for row in BOOKS:
            self.admin("insert into public.books (category, volume_number, title, file_url) "
                       "values (%s, %s, %s, 'https://books.example/f.pdf')", row)
        self.admin("insert into public.hadiths (text, source, category) values ('Be kind', 'Muslim', 'manners')")

    def sessions(self):
        return {"anon": self.anonymous(), "authenticated": self.signed_in(self.new_user())}

    def test_both_roles_read_the_shelf_by_category_then_volume(self):
        for role, session in self.sessions().items():
            with self.subTest(role=role):
                rows = session.request("select category, volume_number from public.books "
                                       "order by category asc, volume_number asc")
                self.assertEqual([(r["category"], r["volume_number"]) for r in rows],
                                 [("seerah", 1), ("tafsir", 1), ("tafsir", 2)])
                texts = session.request("select text, source, category from public.hadiths limit 1 offset 0")
                self.assertEqual(texts, [{"text": "Be kind", "source": "Muslim", "category": "manners"}])

    def test_no_role_may_change_either_table(self):
        for role, session in self.sessions().items():
            for command, statement in WRITES.items():
                with self.subTest(role=role, command=command), self.refused_by_grants():
                    session.request(statement)
        self.assertEqual(self.admin("select count(*) as n from public.books")[0]["n"], len(BOOKS))

    def test_rows_keep_their_bounds_and_one_file_per_volume(self):
        cases = [
            ("insert into public.books (category, volume_number) values ('', 1)", psycopg2.errors.CheckViolation),
            ("insert into public.books (category, volume_number) values ('x', -1)", psycopg2.errors.CheckViolation),
            ("insert into public.books (category, volume_number, file_url) values ('x', 1, repeat('u', 2001))",
             psycopg2.errors.CheckViolation),
            ("insert into public.books (category, volume_number) values ('tafsir', 1)", psycopg2.errors.UniqueViolation),
            ("insert into public.hadiths (text) values ('')", psycopg2.errors.CheckViolation),
        ]
        for statement, error in cases:
            with self.subTest(statement=statement), self.assertRaises(error):
                self.admin(statement)


if __name__ == "__main__":
    unittest.main(verbosity=2)
