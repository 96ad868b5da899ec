#!/bin/sh
# Start-up speed and idle memory of the desktop program under Xvfb, with a
# stored place (so the first window is Today): for each run, the time from exec
# to the first painted frame, then the median; and the resident size 10 s after
# start with nothing happening. The program's start-up trace (one line per step)
# of the last run is printed too.
#   bench/startup.sh <build>/bin/velunor [runs]
# e.g. bench/startup.sh build/bin/velunor 7
set -eu
program=$(realpath "$1")
runs=${2:-7}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
. "$(dirname "$0")/common.sh"
bench_home "$tmp"
export VELUNOR_STARTUP_TRACE=1

now_ms() { date +%s%3N; }
times=""
i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    start=$(now_ms)
    "$program" 2>"$tmp/trace" >/dev/null &
    pid=$!
    waited=0
    first_frame() { sed -n 's/^\[startup\] mark first frame at \([0-9]\{13\}\)$/\1/p' "$tmp/trace" | head -1; }
    while [ -z "$(first_frame)" ]; do
        sleep 0.02
        waited=$((waited + 1))
        if [ "$waited" -gt 1500 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "run $i: no first frame; the program said:" >&2
            cat "$tmp/trace" >&2
            kill "$pid" 2>/dev/null || true
            exit 1
        fi
    done
    at=$(first_frame)
    took=$((at - start))
    echo "run $i: $took ms"
    times="$times $took"
    if [ "$i" -eq "$runs" ]; then
        # Idle memory: ten seconds after start, nothing happening.
        sleep $(awk -v s="$start" -v n="$(now_ms)" 'BEGIN {w = (s + 10000 - n) / 1000; print (w > 0 ? w : 0)}')
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
        hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
        # Marks as milliseconds after exec.
        sed -n 's/^\[startup\] mark \(.*\) at \([0-9]*\)$/\2 \1/p' "$tmp/trace" |
            while read -r t what; do echo "[startup] $what: $((t - start)) ms after exec"; done
        grep '^\[startup\] step' "$tmp/trace" || true
    fi
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
median=$(printf '%s\n' $times | sort -n | awk '{a[NR] = $1} END {print (NR % 2 ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2))}')
echo "start to first frame: median $median ms over $runs runs"
echo "resident 10 s after start: $((rss / 1024)) MB (peak $((hwm / 1024)) MB)"
