#!/bin/sh
# Idle cost of the widget program: runs it under Xvfb for a while and reports the
# CPU time it used and how often its threads woke (context switches per second).
#   bench/widgets_idle.sh <build>/bin/velunor-widgets <seconds> <widgets> [store]
# e.g. bench/widgets_idle.sh build/bin/velunor-widgets 60 hijri-date
set -eu
program=$1
seconds=${2:-60}
widgets=${3:-next-prayer:small,day-ring,hijri-date}
store=${4:-}
tmp=$(mktemp -d)
# One line per thread: its id and its context switches so far.
snapshot() {
    for task in /proc/$pid/task/*; do
        echo "${task##*/} $(awk '/ctxt_switches/ {s += $2} END {print s}' "$task/status" 2>/dev/null)"
    done
}
run() {
    if [ -n "$store" ]; then set -- --store "$store"; else set --; fi
    "$program" --widgets="$widgets" "$@" &
    pid=$!
    sleep 3 # let it start and draw
    before=$(awk '{print $14 + $15}' /proc/$pid/stat)
    snapshot > "$tmp/before"
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' /proc/$pid/stat)
    snapshot > "$tmp/after"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ticks=$(getconf CLK_TCK)
    echo "widgets=$widgets seconds=$seconds"
    awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "cpu: %.3f s, %.3f %% of a core\n", t / hz, 100 * t / hz / s}'
    # Threads that ended in between (idle pool threads) are left out; new ones count from zero.
    awk -v s="$seconds" -v main="$pid" 'NR == FNR {before[$1] = $2; next}
        {n = $2 - ($1 in before ? before[$1] : 0); all += n; if ($1 == main) m = n}
        END {printf "wake-ups: %.2f per second in the main thread, %.2f in all threads\n", m / s, all / s}' \
        "$tmp/before" "$tmp/after"
}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
run
