# Shared by the benchmark scripts (sourced, not run).

# bench_home FOLDER [no-coordinates]: HOME and the XDG folders under FOLDER, with
# a stored place (London) and a finished first-run journey, so that the program
# opens on Today. With "no-coordinates" the place is stored by name only, as
# onboarding leaves it, so the program looks it up in the city catalogue.
bench_home() {
    export HOME="$1/home" XDG_CONFIG_HOME="$1/home/config" XDG_DATA_HOME="$1/home/data"
    export XDG_CACHE_HOME="$1/home/cache" XDG_RUNTIME_DIR="$1/run"
    mkdir -p "$XDG_CONFIG_HOME/Velunor" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    sqlite3 "$XDG_CONFIG_HOME/Velunor/preferences.sqlite" <<'SQL'
CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value);
INSERT OR REPLACE INTO preferences VALUES ('user_city', 'string', 'London');
INSERT OR REPLACE INTO preferences VALUES ('user_country', 'string', 'United Kingdom');
INSERT OR REPLACE INTO preferences VALUES ('city_lat', 'double', 51.5074);
INSERT OR REPLACE INTO preferences VALUES ('city_lng', 'double', -0.1278);
INSERT OR REPLACE INTO preferences VALUES ('onboarding_step', 'int', 6);
SQL
    if [ "${2:-}" = no-coordinates ]; then
        sqlite3 "$XDG_CONFIG_HOME/Velunor/preferences.sqlite" \
            "DELETE FROM preferences WHERE key LIKE 'city_lat%' OR key LIKE 'city_lng%';"
    fi
}

# What a running program costs while nothing happens.

# One line per thread of $1: its id and its context switches so far.
idle_snapshot() {
    for task in /proc/$1/task/*; do
        echo "${task##*/} $(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status" 2>/dev/null)"
    done
}

# idle_measure PID SECONDS: the CPU time PID used over SECONDS and how often its
# threads woke (context switches per second), on two lines.
idle_measure() {
    _pid=$1
    _seconds=$2
    _tmp=$(mktemp -d)
    _before=$(awk '{print $14 + $15}' /proc/$_pid/stat)
    idle_snapshot "$_pid" > "$_tmp/before"
    sleep "$_seconds"
    _after=$(awk '{print $14 + $15}' /proc/$_pid/stat)
    idle_snapshot "$_pid" > "$_tmp/after"
    awk -v t=$((_after - _before)) -v hz="$(getconf CLK_TCK)" -v s="$_seconds" \
        'BEGIN {printf "cpu: %.3f s, %.3f %% of a core\n", t / hz, 100 * t / hz / s}'
    # Threads that ended in between (idle pool threads) are left out; new ones count from zero.
    awk -v s="$_seconds" -v main="$_pid" 'NR == FNR {before[$1] = $2; next}
        {n = $2 - ($1 in before ? before[$1] : 0); all += n; if ($1 == main) m = n}
        END {printf "wake-ups: %.2f per second in the main thread, %.2f in all threads\n", m / s, all / s}' \
        "$_tmp/before" "$_tmp/after"
    rm -rf "$_tmp"
}
