#!/usr/bin/env bash
# Runs a command under a virtual display of its own, whatever DISPLAY says, and with an empty
# home folder, so that the editor's settings file and the LV2 world stay the test's own.
# Needs Xvfb and xprop (Debian's xvfb and x11-utils, which scripts/setup installs).
set -euo pipefail

command -v Xvfb >/dev/null || { echo "with-display.sh: Xvfb is missing (apt-get install xvfb)" >&2; exit 1; }
command -v xprop >/dev/null || { echo "with-display.sh: xprop is missing (apt-get install x11-utils)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A free display number from 100 on, never the low ones: with DISPLAY unset the framework
# connects to ":0", so a server there would be joined, and then lost, by tests that run
# without a display. Xvfb writes the number once it accepts connections, and exits if another
# server has the number; two runs that race for one number thus never share it. It must not
# reset when its last client leaves, or the atoms interned below would go with it.
for number in $(seq 100 399); do
    [ -e "/tmp/.X$number-lock" ] && continue
    Xvfb ":$number" -displayfd 3 -screen 0 2600x1300x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    xvfb_pid=$!

    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done

    [ -s "$work/display" ] && break
    kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -s "$work/display" ] || { echo "with-display.sh: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(head -n 1 "$work/display")"

# A desktop's window manager defines these atoms. The framework looks them up without creating
# them and then asks for window properties by them; on a bare server that is an X error, which
# ends the process once a second copy of the framework (a hosted plug-in's) has taken back the
# error handler it replaced. Setting a property on the root window by each name creates them.
for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW WM_CHANGE_STATE WM_STATE _NET_WM_PING \
    _NET_WM_WINDOW_TYPE _NET_WM_STATE _NET_WM_STATE_HIDDEN; do
    xprop -root -f "$atom" 8s -set "$atom" "" >/dev/null 2>&1
done

mkdir -p "$work/home"
HOME="$work/home" "$@"
