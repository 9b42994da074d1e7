#!/usr/bin/env bash
# A window keeps the size a script gives it. A game of 320 by 200 pixels
# with no views calls window_set_size in its first step, then prints the
# window's client size and the application surface's size every step for
# 600 steps, in the real program off screen. The display reset that applies
# the size frees the surfaces and frame drawing makes the application
# surface again at its old size: that must not ask the window for the old
# size back. Rows: the window alone made larger and smaller (the surface
# stays 320 by 200 and is stretched over it), and the window made larger
# with the application surface resized to it (the game's zoom).
# Usage: WindowKeepsSize.sh FARVANE DATAFILE
set -u
. "$(dirname "$0")/WorkFolder.sh"

# Pushes a number.
number() { printf '    push.i.i %s\n    conv.i.v\n' "$1"; }
# Appends " " and the value of a call without arguments (or with the
# application surface) to the text on the stack.
append() {
    printf '    push.s " "\n    conv.s.v\n    add.v.v\n'
    if [ "${2:-}" = surface ]; then
        printf '    push.v builtin.application_surface\n    call.i %s 1\n' "$1"
    else
        printf '    call.i %s 0\n' "$1"
    fi
    printf '    call.i string 1\n    add.v.v\n'
}

# name, width, height, surface resized too
rows=(
    "larger  400 300 no"
    "smaller 200 120 no"
    "zoom    640 400 yes"
)
status=0
for row in "${rows[@]}"; do
    read -r name width height zoom <<<"$row"
    {
        echo 'game name="Keep" width=320 height=200'
        echo 'builtin application_surface'
        echo 'code'
        echo '.entry o_create'
        number 0
        echo '    pop.v.v self.steps'
        echo '    exit.i'
        echo '.entry o_step'
        echo '    push.v self.steps'
        number 1
        echo '    add.v.v'
        echo '    pop.v.v self.steps'
        echo '    push.v self.steps'
        number 1
        echo '    set.v.v eq'
        echo '    bf report'
        number "$height"
        number "$width"
        echo '    call.i window_set_size 2'
        echo '    popz.v'
        if [ "$zoom" = yes ]; then
            number "$height"
            number "$width"
            echo '    push.v builtin.application_surface'
            echo '    call.i surface_resize 3'
            echo '    popz.v'
        fi
        echo 'report:'
        echo '    push.s "size"'
        echo '    conv.s.v'
        append window_get_width
        append window_get_height
        append surface_get_width surface
        append surface_get_height surface
        echo '    call.i show_debug_message 1'
        echo '    popz.v'
        echo '    push.v self.steps'
        number 600
        echo '    set.v.v ge'
        echo '    bf done'
        echo '    call.i game_end 0'
        echo '    popz.v'
        echo 'done:'
        echo '    exit.i'
        echo 'end'
        echo 'object o_keep'
        echo '    event create code=o_create'
        echo '    event step code=o_step'
        echo 'end'
        echo 'room rm width=320 height=200 speed=600'
        echo '    instance o_keep x=0 y=0'
        echo 'end'
    } >"$name.txt"
    "$datafile" "$name.txt" "$name.win" >datafile.log 2>&1 || {
        echo "WindowKeepsSize: datafile failed"
        cat datafile.log
        exit 1
    }
    XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 300 \
        "$farvane" -noaudio -game "$name.win" >log.txt 2>&1
    code=$?
    surface="320 200"
    [ "$zoom" = yes ] && surface="$width $height"
    # The countdown that applies the size runs ten frames; from then on
    # every step shows the size asked for.
    sizes=$(grep '^size ' log.txt | tail -n +15 | sort | uniq -c | sed 's/^ *//')
    steps=$(grep -c '^size ' log.txt)
    failed=
    [ "$code" = 0 ] || failed="exit code $code"
    [ "$steps" = 600 ] || failed="$failed; $steps steps, not 600"
    [ "$sizes" = "586 size $width $height $surface" ] ||
        failed="$failed; from step 15 the sizes were: $(echo "$sizes" | paste -s -d';' -), not $width $height $surface"
    grep -q -E 'Sanitizer|runtime error:' log.txt && failed="$failed; a sanitizer report"
    if [ -n "$failed" ]; then
        echo "WindowKeepsSize: $name: $failed"
        tail -n 20 log.txt
        status=1
    else
        echo "WindowKeepsSize: $name checked"
    fi
done
exit $status
