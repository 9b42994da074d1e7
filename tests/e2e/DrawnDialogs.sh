#!/usr/bin/env bash
# The real program's drawn dialogs on an X screen of its own (Xvfb), keys
# typed with xdotool and the window looked at on the screen
# (ScreenPixels.py). A game of 320 by 240 pixels asks get_string with a
# default of 30,000 letters, then queues a message of 40 lines, an input
# with that default and an input whose prompt is 30 lines and whose default
# is 5,000 "é". Each dialog shows its buttons (and its field) whole in the
# window, however tall its text; OK answers at most 4,097 UTF-16 units, cut
# on a character (the last byte of the "é"s is 0xA9, 169).
# Usage: DrawnDialogs.sh FARVANE DATAFILE
set -u
here=$(dirname "$(realpath "$0")")
source "$here/xvfb.sh"
pixels=$here/ScreenPixels.py
farvane=$(realpath "$1")
datafile=$(realpath "$2")
work=$(mktemp -d "$(dirname "$farvane")/drawndialogs.XXXXXX")
trap 'stop_screen; rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir screen
# Prints the length of a text on the stack (string() of it) and its last
# byte, as "length/byte".
print_text() {
    cat <<CODE
    call.i string 1
    pop.v.v self.text
    push.v self.text
    call.i string_length 1
    call.i string 1
    push.s "/"
    conv.s.v
    add.v.v
    push.v self.text
    call.i string_byte_length 1
    push.v self.text
    call.i string_byte_at 2
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
CODE
}
# string_repeat(TEXT, TIMES) on the stack.
repeat() {
    printf '    push.i.i %s\n    conv.i.v\n    push.s "%s"\n    conv.s.v\n    call.i string_repeat 2\n' "$2" "$1"
}
{
    echo 'game name="Drawn" width=320 height=240'
    echo 'builtin async_load'
    echo 'code'
    echo '.entry o_create'
    echo '    push.i.i 0'
    echo '    conv.i.v'
    echo '    pop.v.v self.answers'
    repeat W 30000
    echo '    push.s "Short prompt"'
    echo '    conv.s.v'
    echo '    call.i get_string 2'
    print_text
    repeat 'A line of the long message that wraps#' 40
    echo '    call.i show_message_async 1'
    echo '    popz.v'
    repeat W 30000
    echo '    push.s "Short prompt"'
    echo '    conv.s.v'
    echo '    call.i get_string_async 2'
    echo '    popz.v'
    repeat 'é' 5000
    repeat 'A line of the tall prompt#' 30
    echo '    call.i get_string_async 2'
    echo '    popz.v'
    echo '    exit.i'
    echo '.entry o_dialog'
    echo '    push.s "result"'
    echo '    conv.s.v'
    echo '    push.v builtin.async_load'
    echo '    call.i ds_map_find_value 2'
    print_text
    echo '    push.v self.answers'
    echo '    push.i.i 1'
    echo '    conv.i.v'
    echo '    add.v.v'
    echo '    pop.v.v self.answers'
    echo '    push.v self.answers'
    echo '    push.i.i 3'
    echo '    conv.i.v'
    echo '    set.v.v eq'
    echo '    bf done'
    echo '    call.i game_end 0'
    echo '    popz.v'
    echo 'done:'
    echo '    exit.i'
    echo 'end'
    echo 'object o_ask'
    echo '    event create code=o_create'
    echo '    event other 63 code=o_dialog'
    echo 'end'
    echo 'room rm width=320 height=240 speed=30 colour=0'
    echo '    instance o_ask x=0 y=0'
    echo 'end'
} >drawn.txt
"$datafile" drawn.txt drawn.win >datafile.log 2>&1 || { echo "DrawnDialogs: datafile failed"; cat datafile.log; exit 1; }

# A screen of our own; its pixels are kept in screen/Xvfb_screen0.
start_screen DrawnDialogs -fbdir "$work/screen"

status=0
fail() {
    echo "DrawnDialogs: $1"
    status=1
}
XDG_DATA_HOME="$work/save" timeout -s KILL 120 "$farvane" -noaudio -game drawn.win >log.txt 2>&1 &
pid=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Drawn$' 2>/dev/null | head -n 1)
[ -n "$window" ] || { fail "no window"; kill -KILL "$pid"; }
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
# Each dialog as ScreenPixels.py counts its parts (lines joined by commas),
# looked at until it shows (a minute at most), then answered with Enter.
for expected in "default 1,plain 1,field 1" "default 1,plain 0,field 0" "default 1,plain 1,field 1" \
    "default 1,plain 1,field 1"; do
    for _ in $(seq 60); do
        sleep 1
        seen=$(python3 "$pixels" screen/Xvfb_screen0 "$X" "$Y" "$WIDTH" "$HEIGHT" | grep -v '^selected' |
            paste -s -d, -)
        [ "$seen" = "$expected" ] && break
    done
    [ "$seen" = "$expected" ] || fail "a dialog shows $seen, not $expected"
    xdotool key Return
done
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code"
# The modal and the asynchronous input of "W"s, the message (no result),
# the input of "é"s.
expected=$(printf '4097/87\n9/100\n4097/87\n4096/169')
answers=$(grep -E '^[0-9]+/[0-9]+$' log.txt)
[ "$answers" = "$expected" ] || fail "the answers were $(echo "$answers" | paste -s -d' ' -), not $(echo "$expected" | paste -s -d' ' -)"
grep -q -E 'Sanitizer|runtime error:' log.txt && fail "a sanitizer report"
[ "$status" = 0 ] || cat log.txt
echo "DrawnDialogs: $([ "$status" = 0 ] && echo passed || echo failed)"
exit $status
