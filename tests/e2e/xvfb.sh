# shellcheck shell=bash
# An X screen of the test's own (Xvfb), for the end-to-end tests that look
# at the real program's windows. Sourced, not run.
#
# start_screen NAME [XVFB OPTIONS]: starts Xvfb in the current folder on the
# first free display number (it writes that number to "display", its
# messages to xvfb.log), waits ten seconds at most for it, and points the
# program at it; a screen that does not start ends the test with exit code 1,
# NAME beginning what is said. The options are added to the screen's own
# (1024x768x24, no TCP): "-fbdir DIR" keeps its pixels in DIR/Xvfb_screen0,
# "-s 0 -dpms" turns the screen saver off, which would blank the screen
# after ten minutes.
# stop_screen: ends the screen, if started; for the test's EXIT trap.
xvfb=
stop_screen() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
}
start_screen() {
    local name=$1
    shift
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "$@" 3>display 2>xvfb.log &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s display ] && break
        sleep 0.1
    done
    [ -s display ] || { echo "$name: Xvfb did not start"; cat xvfb.log; exit 1; }
    export DISPLAY=":$(cat display)"
    export SDL_AUDIODRIVER=dummy
    # The screen has no session bus: without this, libdbus (which SDL's
    # video start loads) would look for one through the X display and keep a
    # block it never frees.
    export DBUS_SESSION_BUS_ADDRESS=disabled:
    unset SDL_VIDEODRIVER WAYLAND_DISPLAY
}
