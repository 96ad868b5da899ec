# Shared by the idle benchmarks (sourced, not run): what a running program costs
# while nothing happens.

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
