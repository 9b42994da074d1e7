#!/usr/bin/env bash
# The real program's drawn dialogs in small game windows and under
# "-noerrors", on an X screen of its own (Xvfb), keys typed with xdotool and
# the window looked at on the screen (ScreenPixels.py).
#
# Small windows: a game of W by H pixels asks get_string; its field and its
# OK and Cancel buttons lie whole in the window at 160 by 120, at 100 by 80
# and below that (100 by 60, where the prompt gives way to them). A caption
# longer than the dialog's box (set with window_set_caption) is cut at the
# box's edge: no text is drawn left or right of it, in a small window and
# in a large one where the box is narrower than the window.
#
# "-noerrors" turns off the error dialogs only: get_string still waits for
# what is typed, and show_question_async for its answer (N: No).
# Usage: SmallWindowDialogs.sh FARVANE DATAFILE
set -u
here=$(dirname "$(realpath "$0")")
source "$here/xvfb.sh"
pixels=$here/ScreenPixels.py
farvane=$(realpath "$1")
datafile=$(realpath "$2")
work=$(mktemp -d "$(dirname "$farvane")/smalldialogs.XXXXXX")
trap 'stop_screen; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir screen

# A string pushed as a value.
text() { printf '    push.s "%s"\n    conv.s.v\n' "$1"; }
# Prints "answer " and the text on the stack.
print_answer() {
    cat <<'CODE'
    call.i string 1
    pop.v.v self.answer
    push.s "answer "
    conv.s.v
    push.v self.answer
    add.v.v
    call.i show_debug_message 1
    popz.v
CODE
}
# game NAME WIDTH HEIGHT CAPTION: asks get_string ("Your name", default
# "abc") under the caption (none: the game's name), prints the answer, then
# asks show_question_async and prints its status from the dialog event.
game() {
    local name=$1 width=$2 height=$3 caption=$4
    {
        echo "game name=\"$name\" width=$width height=$height"
        echo 'builtin async_load'
        echo 'code'
        echo '.entry o_create'
        if [ -n "$caption" ]; then
            text "$caption"
            echo '    call.i window_set_caption 1'
            echo '    popz.v'
        fi
        text abc
        text 'Your name'
        echo '    call.i get_string 2'
        print_answer
        text 'Go on?'
        echo '    call.i show_question_async 1'
        echo '    popz.v'
        echo '    exit.i'
        echo '.entry o_dialog'
        echo '    push.s "status "'
        echo '    conv.s.v'
        text status
        echo '    push.v builtin.async_load'
        echo '    call.i ds_map_find_value 2'
        echo '    call.i string 1'
        echo '    add.v.v'
        echo '    call.i show_debug_message 1'
        echo '    popz.v'
        echo '    call.i game_end 0'
        echo '    popz.v'
        echo '    exit.i'
        echo 'end'
        echo 'object o_ask'
        echo '    event create code=o_create'
        echo '    event other 63 code=o_dialog'
        echo 'end'
        echo "room rm width=$width height=$height speed=30 colour=0"
        echo '    instance o_ask x=0 y=0'
        echo 'end'
    } >"$name.txt"
    "$datafile" "$name.txt" "$name.win" >datafile.log 2>&1 || {
        echo "SmallWindowDialogs: datafile failed"
        cat datafile.log
        exit 1
    }
}

# A screen of our own, the screen saver off; its pixels are kept in
# screen/Xvfb_screen0.
start_screen SmallWindowDialogs -s 0 -dpms -fbdir "$work/screen"

status=0
fail() {
    echo "SmallWindowDialogs: $1"
    status=1
}
# run NAME EXPECTED TYPED ANSWER [OPTIONS]: runs the game, looks at the
# input dialog until it shows EXPECTED (ScreenPixels.py's lines with
# --outside, "selected" left out, joined by commas), types TYPED and Enter,
# waits for the question (Yes and No, no field) and answers N; the game
# must have printed ANSWER and the question's status 0.
run() {
    local name=$1 expected=$2 typed=$3 answer=$4
    shift 4
    XDG_DATA_HOME="$work/save" timeout -s KILL 120 "$farvane" -noaudio "$@" -game "$name.win" >log.txt 2>&1 &
    local pid=$!
    local window
    # Found by the game's name or the long caption it may have set already.
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^$name\$|^A caption much" 2>/dev/null |
        head -n 1)
    if [ -z "$window" ]; then
        fail "$name: no window"
        kill -KILL "$pid"
        wait "$pid"
        return
    fi
    xdotool windowfocus --sync "$window"
    # The pointer off the window: the screen's pixels hold it.
    xdotool mousemove 0 0
    local step seen
    for step in "$expected" "default 1,plain 1,field 0,outside 0"; do
        for _ in $(seq 60); do
            sleep 1
            # The window's place is read each time: the caption moves it.
            eval "$(xdotool getwindowgeometry --shell "$window")"
            seen=$(python3 "$pixels" --outside screen/Xvfb_screen0 "$X" "$Y" "$WIDTH" "$HEIGHT" |
                grep -v '^selected' | paste -s -d, -)
            [ "$seen" = "$step" ] && break
        done
        [ "$seen" = "$step" ] || {
            python3 "$pixels" screen/Xvfb_screen0 "$X" "$Y" "$WIDTH" "$HEIGHT" "$work/../$name.png" >/dev/null
            fail "$name: the dialog shows $seen, not $step (the window is in $name.png)"
        }
        if [ "$step" = "$expected" ]; then
            [ -n "$typed" ] && xdotool type --delay 50 "$typed"
            xdotool key Return
        else
            xdotool key n
        fi
    done
    wait "$pid"
    local code=$?
    [ "$code" = 0 ] || fail "$name: exit code $code"
    grep -q -x "answer $answer" log.txt || fail "$name: no \"answer $answer\" in: $(paste -s -d'|' log.txt)"
    grep -q -x 'status 0' log.txt || fail "$name: the question was not answered No: $(paste -s -d'|' log.txt)"
    grep -q -E 'Sanitizer|runtime error:' log.txt && fail "$name: a sanitizer report"
    echo "SmallWindowDialogs: $name checked"
}

long='A caption much longer than any dialog box these windows can hold, and longer still'
game Small160 160 120 ''
game Small100 100 80 ''
game Small100x60 100 60 ''
game LongSmall 160 120 "$long"
game LongLarge 640 480 "$long"
game NoErrors 320 240 ''
all='default 1,plain 1,field 1,outside 0'
run Small160 "$all" x abcx
run Small100 "$all" '' abc
run Small100x60 "$all" y abcy
run LongSmall "$all" '' abc
run LongLarge "$all" '' abc
run NoErrors "$all" z abcz -noerrors
exit $status
