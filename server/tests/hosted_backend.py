"""A throwaway PostgreSQL cluster with the server's migrations, and callers that reach it
the way the hosted REST layer does: one transaction per request, the role switched to
`anon` or `authenticated`, and the verified token's claims in `request.jwt.claims`.

Requests are written as the SQL the REST layer makes of the app's calls (select with
filters, insert with the payload's columns, upsert with a conflict target, update, delete,
and procedures with named parameters), so a rule that holds here holds for the app.
"""

import contextlib
import glob
import json
import os
import pwd
import shutil
import subprocess
import tempfile
import unittest
import uuid

import psycopg2
import psycopg2.extras

SERVER_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STAND_INS = os.path.join(SERVER_DIR, "test-support", "hosted_stand_ins.sql")
MIGRATIONS = sorted(glob.glob(os.path.join(SERVER_DIR, "migrations", "*.sql")))


def _postgres_bin(program):
    candidates = sorted(glob.glob(f"/usr/lib/postgresql/*/bin/{program}"), reverse=True)
    found = candidates[0] if candidates else shutil.which(program)
    if not found:
        raise RuntimeError(f"{program} not found: install the postgresql package (scripts/setup)")
    return found


class Cluster:
    """initdb into a temporary folder, served on a private socket folder without TCP.
    PostgreSQL refuses to run as root, so under root (as in CI) the server runs as the
    `postgres` account."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="velunor-pg-", dir="/tmp")
        self.data = os.path.join(self.folder, "data")
        self._as_postgres = os.geteuid() == 0
        if self._as_postgres:
            account = pwd.getpwnam("postgres")
            os.chown(self.folder, account.pw_uid, account.pw_gid)
        self._server_user = "postgres" if self._as_postgres else pwd.getpwuid(os.geteuid()).pw_name

    def _run(self, *command):
        if self._as_postgres:
            command = ("runuser", "-u", "postgres", "--") + command
        finished = subprocess.run(command, cwd=self.folder, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE, text=True)
        if finished.returncode != 0:
            raise RuntimeError(f"{' '.join(command)} failed:\n{finished.stderr}")

    def start(self):
        self._run(_postgres_bin("initdb"), "-D", self.data, "-A", "trust", "-U", self._server_user,
                  "-E", "UTF8", "--locale=C", "--no-sync")
        options = (f"-k {self.folder} -c listen_addresses='' -c fsync=off "
                   "-c synchronous_commit=off -c full_page_writes=off")
        self._run(_postgres_bin("pg_ctl"), "-D", self.data, "-o", options,
                  "-l", os.path.join(self.folder, "server.log"), "-w", "start")

    def stop(self):
        with contextlib.suppress(RuntimeError):
            self._run(_postgres_bin("pg_ctl"), "-D", self.data, "-m", "immediate", "-w", "stop")
        shutil.rmtree(self.folder, ignore_errors=True)

    def connect(self):
        connection = psycopg2.connect(host=self.folder, user=self._server_user, dbname="postgres")
        connection.autocommit = True
        return connection


class Refused(Exception):
    """The error a request ended with: its SQLSTATE and its message, as the REST layer
    passes them to the app."""

    def __init__(self, sqlstate, message):
        super().__init__(f"{sqlstate}: {message}")
        self.sqlstate = sqlstate
        self.message = message


INVITE_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"
ROW_LEVEL_REFUSAL = "new row violates row-level security policy"
# The server's tunable limits: kept across tests and restored to their migrated values.
LIMIT_TABLES = ("private.anonymous_limits", "private.caller_limits")


class Session:
    """One caller: signed in as a user, or anonymous."""

    def __init__(self, connection, role, claims):
        self._connection = connection
        self._role = role
        self._claims = json.dumps(claims)

    def request(self, statement, parameters=()):
        """Runs one statement as this caller in a transaction of its own and answers
        its rows as dictionaries."""
        with self._connection.cursor(cursor_factory=psycopg2.extras.RealDictCursor) as cursor:
            try:
                cursor.execute("begin")
                # The REST layer applies the role's own settings (its statement timeout) to
                # each request it runs as that role.
                cursor.execute("select set_config(split_part(s, '=', 1), substr(s, strpos(s, '=') + 1), true) "
                               "from pg_db_role_setting r, unnest(r.setconfig) s "
                               "where r.setrole = %s::regrole and r.setdatabase in "
                               "(0, (select oid from pg_database where datname = current_database()))",
                               (self._role,))
                cursor.execute(f"set local role {self._role}")
                cursor.execute("select set_config('request.jwt.claims', %s, true)", (self._claims,))
                cursor.execute(statement, parameters)
                rows = [dict(row) for row in cursor.fetchall()] if cursor.description else []
                cursor.execute("select current_setting('response.status', true) as status")
                status = cursor.fetchone()["status"]
                cursor.execute("commit")
            except psycopg2.Error as error:
                cursor.execute("rollback")
                raise Refused(error.pgcode, error.diag.message_primary) from None
        # A procedure that set an error status has returned normally: the REST layer
        # commits it and answers with that status and the procedure's result as the body.
        if status and int(status) >= 400:
            body = next(iter(rows[0].values()))
            raise Refused(body["code"], body["message"])
        return rows

    @staticmethod
    def _where(filters):
        if not filters:
            return "", []
        return " where " + " and ".join(f"{column} = %s" for column in filters), list(filters.values())

    def select(self, table, columns="*", order=None, **filters):
        where, values = self._where(filters)
        order_by = f" order by {order}" if order else ""
        return self.request(f"select {columns} from public.{table}{where}{order_by}", values)

    def insert(self, table, rows, returning="*", on_conflict=None, merge=None):
        """Inserts the payload's columns, as the REST layer does; `on_conflict` makes it an
        upsert that ignores duplicates, or merges them when `merge` is true."""
        rows = rows if isinstance(rows, list) else [rows]
        columns = list(rows[0].keys())
        column_list = ", ".join(columns)
        statement = (f"insert into public.{table} ({column_list}) select {column_list} "
                     f"from json_populate_recordset(null::public.{table}, %s)")
        if on_conflict:
            statement += f" on conflict ({on_conflict})"
            if merge:
                assignments = ", ".join(f"{column} = excluded.{column}" for column in columns)
                statement += f" do update set {assignments}"
            else:
                statement += " do nothing"
        if returning:
            statement += f" returning {returning}"
        return self.request(statement, (json.dumps(rows),))

    def upsert(self, table, rows, on_conflict, ignore_duplicates=False):
        return self.insert(table, rows, returning=None, on_conflict=on_conflict,
                           merge=not ignore_duplicates)

    def update(self, table, values, **filters):
        """Answers how many rows changed."""
        assignments = ", ".join(f"{column} = %s" for column in values)
        where, filter_values = self._where(filters)
        rows = self.request(f"with changed as (update public.{table} set {assignments}{where} "
                            "returning 1) select count(*) as n from changed",
                            list(values.values()) + filter_values)
        return rows[0]["n"]

    def delete(self, table, **filters):
        """Answers how many rows went."""
        where, values = self._where(filters)
        rows = self.request(f"with gone as (delete from public.{table}{where} returning 1) "
                            "select count(*) as n from gone", values)
        return rows[0]["n"]

    def rpc(self, function, **parameters):
        """Calls a procedure with named parameters; answers its result as JSON."""
        arguments = ", ".join(f"{name} => %s" for name in parameters)
        values = [json.dumps(v) if isinstance(v, (dict, list)) else v for v in parameters.values()]
        rows = self.request(f"select to_json(public.{function}({arguments})) as result", values)
        return rows[0]["result"]

    def rpc_rows(self, function, **parameters):
        """Calls a procedure that returns a table; answers its rows, as the REST layer's
        JSON array of objects."""
        arguments = ", ".join(f"{name} => %s" for name in parameters)
        rows = self.request(f"select * from public.{function}({arguments})", list(parameters.values()))
        return [{key: str(value) for key, value in row.items()} for row in rows]


class BackendTestCase(unittest.TestCase):
    """Each test starts from the freshly migrated state: every row of the tables written
    by tests is removed and the tunable limits (tables named *_limits) are restored."""

    cluster = None
    _connection = None
    _fresh_limits = None

    @classmethod
    def setUpClass(cls):
        if BackendTestCase.cluster is None:
            BackendTestCase._start_shared_cluster()

    @staticmethod
    def _start_shared_cluster():
        cluster = Cluster()
        BackendTestCase.cluster = cluster
        unittest.addModuleCleanup(BackendTestCase._stop_shared_cluster)
        cluster.start()
        connection = cluster.connect()
        BackendTestCase._connection = connection
        with connection.cursor() as cursor:
            for path in [STAND_INS] + MIGRATIONS:
                with open(path, encoding="utf-8") as script:
                    cursor.execute(script.read())
            BackendTestCase._fresh_limits = {}
            for table in LIMIT_TABLES:
                cursor.execute(f"select * from {table}")
                BackendTestCase._fresh_limits[table] = cursor.fetchall()

    @staticmethod
    def _stop_shared_cluster():
        if BackendTestCase._connection is not None:
            BackendTestCase._connection.close()
            BackendTestCase._connection = None
        BackendTestCase.cluster.stop()
        BackendTestCase.cluster = None

    def setUp(self):
        with self._connection.cursor() as cursor:
            cursor.execute("""
                select string_agg(format('%I.%I', schemaname, tablename), ', ')
                from pg_tables
                where schemaname = 'public'
                   or (schemaname = 'private' and tablename not like '%%\\_limits')""")
            tables = cursor.fetchone()[0]
            cursor.execute(f"truncate auth.users, {tables} cascade")
            for table, rows in self._fresh_limits.items():
                cursor.execute(f"delete from {table}")
                for limits in rows:
                    placeholders = ", ".join(["%s"] * len(limits))
                    cursor.execute(f"insert into {table} values ({placeholders})", limits)

    # Callers

    def admin(self, statement, parameters=()):
        """Runs a statement as the database owner, outside every access rule (fixtures and
        checks of what was stored)."""
        with self._connection.cursor(cursor_factory=psycopg2.extras.RealDictCursor) as cursor:
            cursor.execute(statement, parameters)
            return [dict(row) for row in cursor.fetchall()] if cursor.description else []

    def new_user(self, metadata=None):
        user_id = str(uuid.uuid4())
        self.admin("insert into auth.users (id, email, raw_user_meta_data) values (%s, %s, %s)",
                   (user_id, f"{user_id}@example.invalid", json.dumps(metadata or {})))
        return user_id

    def signed_in(self, user_id):
        return Session(self._connection, "authenticated", {"sub": user_id, "role": "authenticated"})

    def anonymous(self):
        return Session(self._connection, "anon", {"role": "anon"})

    # Expectations

    @contextlib.contextmanager
    def refused(self, identifier=None, sqlstate=None):
        """The block's request must fail: with exactly the snake_case `identifier` as its
        message (a refusal of ours, SQLSTATE P0001), and/or with the given SQLSTATE."""
        with self.assertRaises(Refused) as caught:
            yield caught
        error = caught.exception
        if identifier is not None:
            self.assertEqual((error.sqlstate, error.message), ("P0001", identifier))
        if sqlstate is not None:
            self.assertEqual(error.sqlstate, sqlstate, error.message)

    @contextlib.contextmanager
    def _refused_by_postgres(self, message_start):
        with self.assertRaises(Refused) as caught:
            yield caught
        error = caught.exception
        self.assertEqual(error.sqlstate, "42501", error.message)
        self.assertTrue(error.message.startswith(message_start), error.message)

    def refused_by_row_rules(self):
        return self._refused_by_postgres(ROW_LEVEL_REFUSAL)

    def refused_by_grants(self):
        return self._refused_by_postgres("permission denied")
