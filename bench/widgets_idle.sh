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
run() {
    if [ -n "$store" ]; then set -- --store "$store"; else set --; fi
    "$program" --widgets="$widgets" "$@" &
    pid=$!
    sleep 3 # let it start and draw
    before=$(awk '{print $14 + $15}' /proc/$pid/stat)
    switches_before=$(cat /proc/$pid/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}')
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' /proc/$pid/stat)
    switches_after=$(cat /proc/$pid/task/*/status | awk '/ctxt_switches/ {s += $2} END {print s}')
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    ticks=$(getconf CLK_TCK)
    echo "widgets=$widgets seconds=$seconds"
    awk -v t=$((after - before)) -v hz="$ticks" -v s="$seconds" 'BEGIN {printf "cpu: %.3f s, %.3f %% of a core\n", t / hz, 100 * t / hz / s}'
    awk -v n=$((switches_after - switches_before)) -v s="$seconds" 'BEGIN {printf "wake-ups: %d, %.2f per second\n", n, n / s}'
}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
run
