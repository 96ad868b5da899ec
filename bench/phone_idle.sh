#!/bin/sh
# Idle cost of the phone layout's support page while something covers it. The
# page cross-fades a quote every 8 s and crawls its review strip every 50 ms
# while it is in front; covered, it must cost nothing. Runs the program under
# Xvfb with a stored place and a finished first-run journey, then measures, each
# for <seconds> once the program has settled:
#   shown    the support page in front (--phone --route=DonateScreen);
#   covered  the same run after a second `velunor --phone --route=AboutScreen`
#            handed the About page to it, which opens over the support page;
#   without  a fresh run that opens the About page straight over the home, the
#            support page never opened.
# "covered" should wake no more often than "without" (the runs differ only by
# the covered page). Each phase reports the program's CPU time and wake-ups
# (context switches per second), as bench/widgets_idle.sh does.
# Minimising the window is not measured: Xvfb has no window manager here to
# act on a minimise request; the unit tests cover a minimised window.
# With PHONE_IDLE_SHOTS=<folder>, a picture of the screen is kept for each
# phase (shown.png, covered.png, without.png), to see what was measured.
#   bench/phone_idle.sh <build>/bin/velunor [seconds]
# e.g. bench/phone_idle.sh build/bin/velunor 30
set -eu
program=$(realpath "$1")
seconds=${2:-30}
here=$(dirname "$(realpath "$0")")
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
    exec dbus-run-session -- "$0" "$@"
fi
. "$here/common.sh"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
bench_home "$tmp"
# The home's one-time notice would stand over the page measured.
sqlite3 "$XDG_CONFIG_HOME/Velunor/preferences.sqlite" \
    "INSERT OR REPLACE INTO preferences VALUES ('seen_immersive_intro_v1', 'bool', 1);"

# start ROUTE: the program with the phone layout open on ROUTE; sets pid.
start() {
    "$program" --phone --route="$1" >>"$tmp/said" 2>&1 &
    pid=$!
    sleep 8 # start, open the route, let the page's opening fade end
}
stop() {
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
shoot() {
    if [ -n "${PHONE_IDLE_SHOTS:-}" ]; then
        mkdir -p "$PHONE_IDLE_SHOTS"
        import -window root "$PHONE_IDLE_SHOTS/$1.png"
    fi
}
# The program says so when it drops a route; then nothing here measures what it claims.
check_routes() {
    if grep -q 'Phone layout' "$tmp/said"; then
        echo "a route did not open; the program said:" >&2
        cat "$tmp/said" >&2
        exit 1
    fi
}

echo "seconds=$seconds"
start DonateScreen
check_routes
shoot shown
echo "shown:"
idle_measure "$pid" "$seconds"
"$program" --phone --route=AboutScreen >>"$tmp/said" 2>&1
sleep 3
check_routes
shoot covered
echo "covered:"
idle_measure "$pid" "$seconds"
stop

start AboutScreen
check_routes
shoot without
echo "without:"
idle_measure "$pid" "$seconds"
stop
