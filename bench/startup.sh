#!/bin/bash
# Start-up speed and idle memory of the desktop program under Xvfb, with a
# stored place (so the first window is Today), side by side with a bare Qt
# Widgets window (velunor_bare_window, built with the benchmarks) on the same
# display and session bus.
#
# Warm starts: each program starts once untimed (its first start, which copies
# the content packs), then the programs take turns, one run each per round,
# each round starting with the next one; a
# run is the time from exec to the first painted frame. Printed: each
# program's median and its ratio to the bare window's, and the median instant
# of each start-up mark (ms after exec, with the time since the mark before)
# and the median duration of each step of the program's start-up trace.
# Then the resident size 10 s after start with nothing happening, at the first
# start (a new home) and at a later one, with the place's coordinates stored
# and with the place stored by name only (each start then reads the city
# catalogue).
#   bench/startup.sh <build>/bin/velunor [runs] [another velunor...]
# e.g. bench/startup.sh build/bin/velunor 15 ../main-build/bin/velunor
# A second program (another build) is measured in the same rounds, for a
# before/after in one sitting. BARE_WINDOW names the bare window program when it
# is not beside the first one; STARTUP_MEMORY=0 skips the memory measurement.
set -eu
program=$(realpath "$1")
runs=${2:-7}
shift $(($# < 2 ? $# : 2))
programs=("$program")
for other in "$@"; do programs+=("$(realpath "$other")"); done
bare=$(realpath "${BARE_WINDOW:-$(dirname "$program")/velunor_bare_window}")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$program" "$runs" "${programs[@]:1}"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$program" "$runs" "${programs[@]:1}"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/common.sh"
export VELUNOR_STARTUP_TRACE=1

now_ms() { date +%s%3N; }
first_frame() { sed -n 's/^\[startup\] mark first frame at \([0-9]\{13\}\)$/\1/p' "$1" | head -1; }
median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2 ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2))}'; }

# start_one PROGRAM TRACE: starts PROGRAM, waits for its first frame and leaves
# it running; sets pid and took (ms from exec to the first frame).
start_one() {
    local start waited at
    : >"$2"
    start=$(now_ms)
    "$1" 2>"$2" >/dev/null &
    pid=$!
    waited=0
    while [ -z "$(first_frame "$2")" ]; do
        sleep 0.02
        waited=$((waited + 1))
        if [ "$waited" -gt 1500 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "$1: no first frame; the program said:" >&2
            cat "$2" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
    done
    at=$(first_frame "$2")
    took=$((at - start))
    started=$start
}

stop_one() {
    kill "$1"
    wait "$1" 2>/dev/null || true
}

# Each program has a home of its own, so that their stores never meet.
use_home() {
    bench_home "$tmp/home-$1"
}

# Every program's first start, untimed: later runs are warm starts.
for p in "${!programs[@]}"; do
    use_home "$p"
    start_one "${programs[$p]}" "$tmp/first-$p"
    stop_one "$pid"
done
use_home bare
start_one "$bare" "$tmp/first-bare"
stop_one "$pid"

# run_in_round WHICH: one timed run of the bare window ("bare") or of a program
# (its index), noted for the medians.
run_in_round() {
    if [ "$1" = bare ]; then
        use_home bare
        start_one "$bare" "$tmp/trace-bare-$i"
        stop_one "$pid"
        echo "$took" >>"$tmp/times-bare"
        line="$line bare $took ms"
        return
    fi
    use_home "$1"
    start_one "${programs[$1]}" "$tmp/trace-$1-$i"
    stop_one "$pid"
    echo "$took" >>"$tmp/times-$1"
    # Marks as ms after exec, steps as their duration.
    sed -n 's/^\[startup\] mark \(.*\) at \([0-9]*\)$/\2 \1/p' "$tmp/trace-$1-$i" |
        while read -r t what; do echo "$what|$((t - started))"; done >>"$tmp/marks-$1"
    sed -n 's/^\[startup\] step \(.*\): \([0-9]*\) ms$/\1|\2/p' "$tmp/trace-$1-$i" >>"$tmp/steps-$1"
    line="$line program $(($1 + 1)) $took ms"
}

# Each round starts with the next one in turn, so that no program always
# follows the same other one.
order=(bare "${!programs[@]}")
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    line="run $i:"
    for k in "${!order[@]}"; do
        run_in_round "${order[$(((k + i - 1) % ${#order[@]}))]}"
    done
    echo "$line"
done

bare_median=$(median <"$tmp/times-bare")
echo "bare window ($bare): start to first frame, median $bare_median ms over $runs runs"
# Medians per name, in the order the names first appear.
medians_by_name() {
    awk -F'|' '!($1 in seen) {seen[$1] = 1; order[++n] = $1} {v[$1] = v[$1] " " $2}
        END {for (k = 1; k <= n; k++) print order[k] "|" v[order[k]]}' "$1" |
        while IFS='|' read -r name values; do
            echo "$name|$(printf '%s\n' $values | median)"
        done
}
for p in "${!programs[@]}"; do
    m=$(median <"$tmp/times-$p")
    echo
    echo "program $((p + 1)) (${programs[$p]}): start to first frame, median $m ms over $runs runs;" \
        "$(awk -v a="$m" -v b="$bare_median" 'BEGIN {printf "%.2f", a / b}')x the bare window"
    echo "  marks (median ms after exec, + since the mark before):"
    before=0
    medians_by_name "$tmp/marks-$p" | while IFS='|' read -r name at; do
        printf '    %-40s %5d ms  (+%d)\n' "$name" "$at" "$((at - before))"
        before=$at
    done
    echo "  steps (median ms):"
    medians_by_name "$tmp/steps-$p" | while IFS='|' read -r name took; do
        printf '    %-40s %5d ms\n' "$name" "$took"
    done
done

[ "${STARTUP_MEMORY:-1}" = 0 ] && exit 0
# Idle memory: ten seconds after start, nothing happening; a new home for the
# first start, the same home again for a later one.
resident_after_10s() {
    start_one "$1" "$tmp/memory-trace"
    sleep "$(awk -v s="$started" -v n="$(now_ms)" 'BEGIN {w = (s + 10000 - n) / 1000; print (w > 0 ? w : 0)}')"
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
    stop_one "$pid"
    echo "$((rss / 1024)) MB (peak $((hwm / 1024)) MB)"
}
echo
for p in "${!programs[@]}"; do
    use_home "memory-$p"
    first=$(resident_after_10s "${programs[$p]}")
    later=$(resident_after_10s "${programs[$p]}")
    echo "program $((p + 1)): resident 10 s after start, with coordinates: first start $first, later start $later"
    # A looked-up place's coordinates are remembered: they are removed again before the later start.
    bench_home "$tmp/home-nocoords-$p" no-coordinates
    first=$(resident_after_10s "${programs[$p]}")
    bench_home "$tmp/home-nocoords-$p" no-coordinates
    later=$(resident_after_10s "${programs[$p]}")
    echo "program $((p + 1)): resident 10 s after start, place without coordinates: first start $first, later start (its days cached) $later"
done
