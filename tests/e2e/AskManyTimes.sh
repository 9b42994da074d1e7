#!/usr/bin/env bash
# The drawn ask for the game file never waits on a window nobody sees.
# Started COUNT times (50 unless given) on an X screen of its own (Xvfb),
# with no game file and FARVANE_DIALOG=drawn, while two busy loops run
# beside it, the real program either shows its
# window on the screen (read back with ScreenPixels.py: its field and both
# buttons), where Escape cancels it, or ends at once with the message of a
# start without a game file; either way with exit code 1, and never sits
# waiting with nothing on the screen.
# Usage: AskManyTimes.sh FARVANE [COUNT]
set -u
here=$(dirname "$(realpath "$0")")
source "$here/xvfb.sh"
pixels=$here/ScreenPixels.py
farvane=$(realpath "$1")
count=${2:-50}
# No "data.win" beside the program: a link to it in a folder of its own (a
# copy where the file systems differ).
work=$(mktemp -d "$(dirname "$farvane")/askmany.XXXXXX")
busy=()
cleanup() {
    for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done
    stop_screen
    rm -rf "$work"
}
trap cleanup EXIT
ln "$farvane" "$work/farvane" 2>/dev/null || cp "$farvane" "$work/farvane"
cd "$work" || exit 1
mkdir screen

# A screen of our own, the screen saver off; its pixels are kept in
# screen/Xvfb_screen0.
start_screen AskManyTimes -s 0 -dpms -fbdir "$work/screen"
export FARVANE_DIALOG=drawn

# Some load: busy loops at the lowest priority.
for _ in 1 2; do
    nice -n 19 sh -c 'while :; do :; done' &
    busy+=($!)
done

status=0
shown=0
refused=0
fail() {
    echo "AskManyTimes: start $1: $2"
    tail -n 5 log.txt
    status=1
}
for start in $(seq "$count"); do
    XDG_DATA_HOME="$work/save" timeout -s KILL 120 ./farvane -noaudio >log.txt 2>&1 &
    pid=$!
    # Its window, or its end.
    window=
    for _ in $(seq 600); do
        window=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$window" ]; then
        # The pointer off the window: the screen's pixels hold it.
        xdotool mousemove 0 0
        seen=
        for _ in $(seq 60); do
            eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
            seen=$(python3 "$pixels" screen/Xvfb_screen0 "$X" "$Y" "$WIDTH" "$HEIGHT" 2>&1 | grep -v '^selected' |
                paste -s -d, -)
            [ "$seen" = "default 1,plain 1,field 1" ] && break
            sleep 0.5
        done
        [ "$seen" = "default 1,plain 1,field 1" ] || fail "$start" "the window shows $seen"
        xdotool windowfocus --sync "$window" key Escape 2>/dev/null
        shown=$((shown + 1))
    elif kill -0 "$pid" 2>/dev/null; then
        fail "$start" "no window in a minute, and still running"
        kill -KILL "$pid"
    else
        refused=$((refused + 1))
    fi
    wait "$pid"
    code=$?
    [ "$code" = 1 ] || fail "$start" "exit code $code"
    grep -q 'No game data file: looked for .* beside the program' log.txt || fail "$start" "no word of the missing file"
    grep -q -E 'Sanitizer|runtime error:' log.txt && fail "$start" "a sanitizer report"
done
echo "AskManyTimes: $count starts: $shown showed their window, $refused ended without one"
exit $status
