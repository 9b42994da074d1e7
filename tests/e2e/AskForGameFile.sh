#!/usr/bin/env bash
# Started with no game file beside it and none named, the real program asks
# for one on an X screen of its own (Xvfb): in the desktop's file chooser
# (a stand-in "zenity" on PATH that prints a path, or exits 1 as a cancel
# does), or, with no chooser installed, in its own drawn dialog, typed into
# with xdotool, and looked at on the screen (ScreenPixels.py): its field and
# buttons show whatever the folder holds. A path picked or typed runs that
# game; a cancel ends the process with exit code 1 and the message of a
# start without a game file, on the console only. The chooser's own
# warnings are not the program's output. FARVANE_DIALOG=drawn asks in the
# drawn dialog though a chooser is there; another value is said and asks as
# none does. "-headless", and no display a
# person can see, never ask.
# Usage: AskForGameFile.sh FARVANE DATAFILE
set -u
here=$(dirname "$(realpath "$0")")
source "$here/xvfb.sh"
pixels=$here/ScreenPixels.py
farvane=$(realpath "$1")
datafile=$(realpath "$2")
# The program looks for "data.win" beside itself, and the build folder has
# one: a link to it in a folder of its own has none (a copy where the file
# systems differ).
work=$(mktemp -d "$(dirname "$farvane")/askfile.XXXXXX")
trap 'stop_screen; rm -rf "$work"' EXIT
ln "$farvane" "$work/farvane" 2>/dev/null || cp "$farvane" "$work/farvane"
cd "$work" || exit 1
mkdir games empty pick cancel wait screen
# More names than the drawn dialog lists.
for i in $(seq 12); do touch "note$i"; done
cat >games/asked.txt <<'GAME'
game name="Asked" project="Asked" width=64 height=64
code
.entry o_create
    push.s "the asked game runs"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
    exit.i
end
object o_asked
    event create code=o_create
end
room rm width=64 height=64 speed=30
    instance o_asked x=0 y=0
end
GAME
"$datafile" games/asked.txt games/asked.win >datafile.log 2>&1 || { echo "AskForGameFile: datafile failed"; cat datafile.log; exit 1; }

# The stand-in choosers note that they were asked, then answer; the one that
# picks warns as a desktop toolkit does, two dozen lines.
cat >pick/zenity <<CHOOSER
#!/bin/sh
echo "\$*" >"$work/asked"
for i in \$(seq 24); do echo "Gtk-WARNING **: the stand-in's warning \$i" >&2; done
echo "$work/games/asked.win"
CHOOSER
cat >cancel/zenity <<CHOOSER
#!/bin/sh
echo "\$*" >"$work/asked"
exit 1
CHOOSER
# The one that waits for ever notes its process.
cat >wait/zenity <<CHOOSER
#!/bin/sh
echo "\$*" >"$work/asked"
echo \$\$ >"$work/chooser.pid"
exec sleep 600
CHOOSER
chmod +x pick/zenity cancel/zenity wait/zenity

# A screen of our own; its pixels are kept in screen/Xvfb_screen0.
start_screen AskForGameFile -fbdir "$work/screen"

status=0
fail() {
    echo "AskForGameFile: $1"
    cat log.txt
    status=1
}
# Checks the ended run: its exit code, whether it was asked (the stand-in
# chooser's note) and whether the asked game ran.
check() {
    local name=$1 code=$2 expected=$3 asked=$4 ran=$5
    [ "$code" = "$expected" ] || fail "$name: exit code $code, not $expected"
    if [ "$asked" = yes ]; then
        grep -q -x -- '--file-selection' asked 2>/dev/null || fail "$name: the chooser was not asked for a file"
    fi
    if [ "$asked" = no ]; then [ ! -e asked ] || fail "$name: the chooser was asked"; fi
    if [ "$ran" = yes ]; then
        grep -q 'the asked game runs' log.txt || fail "$name: the chosen game did not run"
    else
        grep -q 'the asked game runs' log.txt && fail "$name: a game ran"
        grep -q 'No game data file: looked for .* beside the program' log.txt ||
            fail "$name: no word of the missing game file"
    fi
    grep -q -E 'Sanitizer|runtime error:' log.txt && fail "$name: a sanitizer report"
    if [ "$name" != no_display ]; then
        grep -q 'no display to show it on' log.txt && fail "$name: said there was no display"
    fi
    grep -q "stand-in's warning" log.txt && fail "$name: the chooser's warnings in the output"
    rm -f asked
    echo "AskForGameFile: $name checked"
}
# One run with the chooser of that folder on PATH (the empty folder: none).
run() {
    local chooser=$1
    shift
    XDG_DATA_HOME="$work/save" timeout -s KILL 120 env PATH="$work/$chooser" ./farvane -noaudio "$@" >log.txt 2>&1
}

run pick
check chooser_picks $? 0 yes yes
run cancel
check chooser_cancelled $? 1 yes no
run pick -headless
check headless $? 1 no no
# A value of FARVANE_DIALOG that names no dialog is said, and the chooser
# is asked as without one.
FARVANE_DIALOG=bogus run pick
code=$?
grep -q 'FARVANE_DIALOG=bogus names no dialog' log.txt || fail "unknown_dialog: the unknown value was not said"
check unknown_dialog $code 0 yes yes
SDL_VIDEODRIVER=offscreen run pick
check no_display $? 1 no no
# SIGTERM ends a program that waits on the chooser: the chooser ends too,
# and the process exits with 128 + 15.
XDG_DATA_HOME="$work/save" timeout -s KILL 120 env PATH="$work/wait" ./farvane -noaudio >log.txt 2>&1 &
asking=$!
for _ in $(seq 600); do
    [ -s chooser.pid ] && break
    sleep 0.1
done
kill -TERM "$asking"
wait "$asking"
code=$?
[ "$code" = 143 ] || fail "chooser_waits_for_a_signal: exit code $code, not 143"
kill -0 "$(cat chooser.pid)" 2>/dev/null && fail "chooser_waits_for_a_signal: the chooser still runs"
grep -q 'No game data file' log.txt && fail "chooser_waits_for_a_signal: said no game file was given"
grep -q -E 'Sanitizer|runtime error:' log.txt && fail "chooser_waits_for_a_signal: a sanitizer report"
rm -f asked chooser.pid
echo "AskForGameFile: chooser_waits_for_a_signal checked"

# The drawn dialog: started in the background, its window found by its
# caption, keys typed into it. Steps: key:KEYS pressed one by one, fast:KEYS
# pressed at once (they reach the program in one batch), look:EXPECTED the
# window's pixels as ScreenPixels.py counts them (its lines joined by
# commas, "selected" as 0 or "some"), anything else typed.
drawn() {
    local chooser=$1
    shift
    run "$chooser" &
    local pid=$!
    local window
    window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Open$' 2>/dev/null | head -n 1)
    if [ -z "$window" ]; then
        kill -KILL "$pid" 2>/dev/null
        wait "$pid"
        return 200
    fi
    xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sleep 0.5
    local step seen
    for step in "$@"; do
        case $step in
        key:*) xdotool key --delay 50 ${step#key:} ;;
        fast:*) xdotool key --delay 0 ${step#fast:} ;;
        look:*)
            # Looked at until it shows so (half a minute at most).
            for _ in $(seq 30); do
                seen=$(python3 "$pixels" screen/Xvfb_screen0 "$X" "$Y" "$WIDTH" "$HEIGHT" |
                    sed 's/^selected [1-9][0-9]*$/selected some/' | paste -s -d, -)
                [ "$seen" = "${step#look:}" ] && break
                sleep 1
            done
            [ "$seen" = "${step#look:}" ] || fail "the drawn dialog shows $seen, not ${step#look:}"
            ;;
        *) xdotool type --delay 50 "$step" ;;
        esac
        sleep 0.5
    done
    wait "$pid"
}
# The form, its field and its OK and Cancel buttons whole in the window. A
# path that names no file is asked for again, the path selected: what is
# typed then replaces it, and keys that come in the same batch as Enter are
# not typed into the answer.
drawn empty "look:default 1,plain 1,field 1,selected 0" nothere key:Return \
    "look:default 1,plain 1,field 1,selected some" games/asked.win "fast:Return x y z"
check drawn_typed $? 0 none yes
drawn empty games/asked key:Escape
check drawn_cancelled $? 1 none no
# Chosen by the environment, though a chooser is installed.
FARVANE_DIALOG=drawn drawn pick "look:default 1,plain 1,field 1,selected 0" key:Escape
check drawn_chosen $? 1 no no
exit $status
