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
. "$(dirname "$0")/common.sh"
run() {
    if [ -n "$store" ]; then set -- --store "$store"; else set --; fi
    "$program" --widgets="$widgets" "$@" &
    pid=$!
    sleep 3 # let it start and draw
    measured=$(idle_measure "$pid" "$seconds")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "widgets=$widgets seconds=$seconds"
    echo "$measured"
}
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
run
