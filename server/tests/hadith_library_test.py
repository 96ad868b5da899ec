#!/usr/bin/python3
"""The hadith library is public reading: both API roles read rows and the collection
list, neither may change a row, and rows stay within their text bounds."""

import unittest

import psycopg2.errors

from hosted_backend import BackendTestCase

ROWS = [
    # (id, collection, chapter_english, hadith_number)
    (3, "sahih bukhari", "Revelation", 2),
    (1, "sahih bukhari", "Revelation", 1),
    (2, "sahih bukhari", "Revelation", 1),
    (4, "Sahih Muslim", "Faith", None),
    (5, "Sunan Abu Dawood", None, 7),
]

WRITES = {
    "insert": "insert into public.hadiths_detailed (id, collection) values (99, 'x')",
    "update": "update public.hadiths_detailed set english_text = 'changed'",
    "delete": "delete from public.hadiths_detailed",
    "truncate": "truncate public.hadiths_detailed",
}


class HadithLibraryTest(BackendTestCase):
    def setUp(self):
        super().setUp()
        for row in ROWS:
            self.admin("insert into public.hadiths_detailed (id, collection, chapter_english, hadith_number, "
                       "english_text) values (%s, %s, %s, %s, 'text')", row)

    def sessions(self):
        return {"anon": self.anonymous(), "authenticated": self.signed_in(self.new_user())}

    def test_both_roles_read_a_chapter_in_number_then_id_order(self):
        for role, session in self.sessions().items():
            with self.subTest(role=role):
                rows = session.request(
                    "select id from public.hadiths_detailed where collection = %s and chapter_english = %s "
                    "order by hadith_number asc, id asc limit 1000 offset 0", ("sahih bukhari", "Revelation"))
                self.assertEqual([row["id"] for row in rows], [1, 2, 3])

    def test_both_roles_list_each_collection_once(self):
        for role, session in self.sessions().items():
            with self.subTest(role=role):
                rows = session.request("select * from public.get_distinct_collections_from_detailed()")
                self.assertEqual(sorted(row["collection"] for row in rows),
                                 sorted(["sahih bukhari", "Sahih Muslim", "Sunan Abu Dawood"]))

    def test_no_role_may_change_the_library(self):
        for role, session in self.sessions().items():
            for command, statement in WRITES.items():
                with self.subTest(role=role, command=command), self.refused_by_grants():
                    session.request(statement)
        self.assertEqual(self.admin("select count(*) as n from public.hadiths_detailed")[0]["n"], len(ROWS))

    def test_rows_are_kept_behind_a_read_only_policy(self):
        policies = self.admin("select cmd, roles::text[] as roles from pg_policies "
                              "where schemaname = 'public' and tablename = 'hadiths_detailed'")
        self.assertEqual(policies, [{"cmd": "SELECT", "roles": ["anon", "authenticated"]}])
        grants = self.admin("select grantee, privilege_type from information_schema.role_table_grants "
                            "where table_schema = 'public' and table_name = 'hadiths_detailed' "
                            "and grantee in ('anon', 'authenticated') order by grantee")
        self.assertEqual(grants, [{"grantee": "anon", "privilege_type": "SELECT"},
                                  {"grantee": "authenticated", "privilege_type": "SELECT"}])

    def test_texts_beyond_their_bounds_are_refused_even_to_the_loader(self):
        cases = [
            ("collection", ""),
            ("collection", "c" * 201),
            ("chapter_english", "c" * 1001),
            ("english_text", "t" * 50001),
            ("status", "s" * 201),
        ]
        for column, value in cases:
            with self.subTest(column=column, length=len(value)), self.assertRaises(psycopg2.errors.CheckViolation):
                values = {"id": 100, "collection": "bounded", column: value}
                names = ", ".join(values)
                marks = ", ".join(["%s"] * len(values))
                self.admin(f"insert into public.hadiths_detailed ({names}) values ({marks})",
                           tuple(values.values()))

    def test_the_paging_order_has_an_index(self):
        rows = self.admin("select indexdef from pg_indexes where tablename = 'hadiths_detailed'")
        self.assertTrue(any("(collection, chapter_english, hadith_number, id)" in row["indexdef"] for row in rows))


if __name__ == "__main__":
    unittest.main(verbosity=2)
