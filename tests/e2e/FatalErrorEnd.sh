#!/usr/bin/env bash
# A fatal script error ends the real program's game at once and the way a
# normal end does, for a table of games: version 1 and 2, with and without
# the collection flag, the error met in a create, a step or a draw event
# (drawn into the application surface), each of the ways a game's code
# fails fatally (a built-in's argument, an unset variable read, an uncaught
# throw, a member of undefined read with nothing to catch it, a for-in loop
# over no object, runs nested until the native stack runs out, a built-in's
# argument in events nested as deep as they may go, the JSON text of a map
# that reaches itself through a reused id, refused half written), and a
# normal end
# (game_end) to hold them against. Every game has an open text
# file and an INI file, and surfaces set as nested draw targets and as an
# extra target, when the error or the end comes.
#
# The game runs on its own, or launched by another game (nbg_player_run),
# which it must go back to once it has ended (after a stack overflow too:
# the failed code's frames are unwound). Either way: the code
# after the failing line never runs, the one error is reported once (a
# normal end reports none), the text file and the INI file reach the save
# folder, the shutdown frees everything without a sanitizer report (leaks
# included) and the process exits with the row's code (255 from the
# interpreter's own error, 1 from the others, 0 after a normal end; after a
# launched game's error the launching game's normal end keeps the error's 1).
# Usage: FatalErrorEnd.sh FARVANE DATAFILE [ROW]
set -u
. "$(dirname "$0")/LaunchOnFirstRun.sh"
. "$(dirname "$0")/WorkFolder.sh"
only=${3:-}

# name, format version, collection flag, event, error, run, exit code
rows=(
    "v1_create_argument             1 0 create argument alone    1"
    "v1_step_unset                  1 0 step   unset    alone    255"
    "v1_gc_create_member            1 1 create member   alone    1"
    "v1_gc_step_argument            1 1 step   argument alone    1"
    "v2_create_unset                2 0 create unset    alone    255"
    "v2_step_throw                  2 0 step   throw    alone    1"
    "v2_gc_create_argument          2 1 create argument alone    1"
    "v2_gc_step_unset               2 1 step   unset    alone    1"
    "v2_gc_draw_argument            2 1 draw   argument alone    1"
    "v2_gc_create_forin             2 1 create forin    alone    1"
    "v2_gc_create_overflow          2 1 create overflow alone    1"
    "v2_gc_step_json                2 1 step   json     alone    1"
    "v2_gc_create_end               2 1 create end      alone    0"
    "launched_v1_create_throw       1 0 create throw    launched 1"
    "launched_v1_step_argument      1 0 step   argument launched 1"
    "launched_v1_draw_throw         1 0 draw   throw    launched 1"
    "launched_v1_gc_create_unset    1 1 create unset    launched 1"
    "launched_v1_gc_step_throw      1 1 step   throw    launched 1"
    "launched_v2_create_argument    2 0 create argument launched 1"
    "launched_v2_step_unset         2 0 step   unset    launched 1"
    "launched_v2_gc_create_member   2 1 create member   launched 1"
    "launched_v2_gc_step_argument   2 1 step   argument launched 1"
    "launched_v2_gc_create_forin    2 1 create forin    launched 1"
    "launched_v2_gc_create_overflow 2 1 create overflow launched 1"
    "launched_v2_create_deep        2 0 create deep     launched 1"
    "launched_v1_step_end           1 0 step   end      launched 0"
)

# What each error reports; an unset variable read is the interpreter's own
# error without the collection flag, and with it a ReferenceError nothing
# catches.
declare -A message=(
    [argument]="abs argument 1 incorrect type (array) expecting a Number"
    ["unset 0"]="not set before reading it"
    ["unset 1"]="Unable to find a handler for exception ReferenceError"
    [throw]="Unable to find a handler for exception thrown"
    [member]="Unable to find a handler for exception TypeError"
    [json]="Unable to find a handler for exception TypeError"
    [forin]="For-in loop stack inbalance"
    [overflow]="Stack overflow detected - rec"
    [deep]="abs argument 1 incorrect type (array) expecting a Number"
    [end]=""
)

# The failing lines of each error.
declare -A failing=(
    [argument]='    push.i.i 1
    conv.i.v
    call.i array_create 1
    call.i abs 1
    popz.v'
    # boom() + 1: boom throws "thrown".
    [throw]='    call.i boom 0
    push.i.i 1
    conv.i.v
    add.v.v
    popz.v'
    # member() + 1, added as the object runtime adds: member reads a member
    # of undefined.
    [member]='    call.i member 0
    push.i.i 1
    conv.i.v
    add.v.v mode=1
    popz.v'
    [unset]='    push.v self.never_set
    popz.v'
    # a marks c; c goes and b takes its id; b takes a as its child;
    # json_encode(a) goes round until it is too deep, its text half built.
    [json]='    call.i ds_map_create 0
    pop.v.v self.a
    call.i ds_map_create 0
    pop.v.v self.c
    push.v self.c
    push.s "k"
    conv.s.v
    push.v self.a
    call.i ds_map_add_map 3
    popz.v
    push.v self.c
    call.i ds_map_destroy 1
    popz.v
    call.i ds_map_create 0
    pop.v.v self.b
    push.v self.a
    push.s "x"
    conv.s.v
    push.v self.b
    call.i ds_map_add_map 3
    popz.v
    push.v self.a
    call.i json_encode 1
    popz.v'
    # rec(): rec calls [0].forEach(rec), each call a run nested deeper on
    # the native stack.
    [overflow]='    call.i rec 0
    popz.v'
    # User event 0 runs itself 31 times over, the events as deep as they
    # may go, and fails there.
    [deep]='    push.i.i 0
    conv.i.v
    pop.v.v self.depth
    push.i.i 0
    conv.i.v
    call.i event_user 1
    popz.v'
    # game_end(), the normal end the others are held against.
    [end]='    call.i game_end 0
    popz.v
    exit.i'
    # for (k in undefined): there is no iterator to ask for a next name.
    [forin]='    push.v scope.undefined
    call.i @@ForInIterator@@ 1
forin_next:
    dup.v 0
    call.i @@ForInIteratorGetNext@@ 1
    pop.v.v self.k
    push.v self.k
    call.i @@typeof@@ 1
    push.s "undefined"
    conv.s.v
    set.v.v js_eq
    bt forin_done
    b forin_next
forin_done:
    call.i @@ForInIteratorDelete@@ 1
    popz.v'
)

# Pushes a new 8 by 8 surface.
surface='    push.i.i 8
    conv.i.v
    push.i.i 8
    conv.i.v
    call.i surface_create 2'

# The game that fails: version, collection flag, event, error.
fatal_game() {
    local version=$1 collection=$2 event=$3 error=$4
    local flags=""
    [ "$version" = 2 ] && flags+=" v2=1"
    [ "$collection" = 1 ] && flags+=" info=32768"
    local trigger="create"
    [ "$event" = step ] && trigger="step 0"
    [ "$event" = draw ] && trigger="draw 0"
    cat <<GAME
game name="FatalEnd" project="FatalEnd" width=64 height=64$flags
code
; With the collection flag the block's first entry is its top-level code.
.entry scripts_top
    exit.i
.entry boom
    push.s "thrown"
    conv.s.v
    call.i @@throw@@ 1
    ret.v
.entry member
    push.v scope.undefined
    push.v member.x
    ret.v
.entry rec
    push.i 100002
    conv.i.v
    call.i @@script_ref@@ 1
    push.i 0
    conv.i.v
    call.i @@NewArray@@ 1
    dup.v 0
    push.v member.forEach
    call.v 1
    popz.v
    exit.i
end
code
.entry o_run
    push.s "notes.txt"
    conv.s.v
    call.i file_text_open_write 1
    pop.v.v self.handle
    push.s "kept"
    conv.s.v
    push.v self.handle
    call.i file_text_write_string 2
    popz.v
    push.s "settings.ini"
    conv.s.v
    call.i ini_open 1
    popz.v
    push.s "kept"
    conv.s.v
    push.s "key"
    conv.s.v
    push.s "section"
    conv.s.v
    call.i ini_write_string 3
    popz.v
; A surface as the extra target 1, outside the stack, then two nested
; targets.
$surface
    push.i.i 1
    conv.i.v
    call.i surface_set_target_ext 2
    popz.v
$surface
    call.i surface_set_target 1
    popz.v
$surface
    call.i surface_set_target 1
    popz.v
${failing[$error]}
    push.s "not reached"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
.entry o_deep
    push.v self.depth
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v self.depth
    push.v self.depth
    push.i.i 31
    conv.i.v
    set.v.v lt
    bf deepest
    push.i.i 0
    conv.i.v
    call.i event_user 1
    popz.v
    exit.i
deepest:
${failing[argument]}
    exit.i
end
script boom code=boom
script member code=member
script rec code=rec
object o_fatal
    event $trigger code=o_run
    event other 10 code=o_deep
end
room rm width=64 height=64 speed=30
    instance o_fatal x=0 y=0
end
GAME
}

# The launching game: its first run launches fatal.win beside it, and when
# it is back it says so and ends.
launcher_game() {
    cat <<GAME
game name="Launcher" project="Launcher" width=64 height=64
code
.entry o_step
$(launch_on_first_run fatal.win)
    push.s "launcher is back"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
    exit.i
end
object o_launcher
    event step 0 code=o_step
end
room rm width=64 height=64 speed=30
    instance o_launcher x=0 y=0
end
GAME
}

count() {
    grep -c -F -- "$1" "$2"
}

# Runs one row in its own folder; prints nothing when it passes, else what
# failed and the program's output.
run_row() {
    local name=$1 version=$2 collection=$3 event=$4 error=$5 run=$6 expected=$7
    local dir="$work/$name"
    mkdir -p "$dir"
    cd "$dir" || return 1
    fatal_game "$version" "$collection" "$event" "$error" >fatal.txt
    "$datafile" fatal.txt fatal.win >datafile.log 2>&1 || { echo "$name: datafile failed"; cat datafile.log; return 1; }
    local game=fatal.win
    if [ "$run" = launched ]; then
        launcher_game >launcher.txt
        "$datafile" launcher.txt launcher.win >datafile.log 2>&1 ||
            { echo "$name: datafile failed"; cat datafile.log; return 1; }
        game=launcher.win
    fi
    # A stack overflow is reported as an error only with "-headless" (else a
    # notice is shown and the process ends at once).
    local words=(-game "$dir/$game" -noaudio)
    [ "$error" = overflow ] && words+=(-headless)
    XDG_DATA_HOME="$dir/save" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
        SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 120 "$farvane" "${words[@]}" >log.txt 2>&1
    local code=$?
    local problems=()
    [ "$code" = "$expected" ] || problems+=("exit code $code, not $expected")
    local reported=${message[$error $collection]:-${message[$error]}}
    local reports=1
    [ -n "$reported" ] || reports=0
    [ -z "$reported" ] || [ "$(count "$reported" log.txt)" = 1 ] || problems+=("the error was not reported once")
    [ "$(count 'ERROR!!! ::' log.txt)" = "$reports" ] || problems+=("not just the $reports error(s) reported")
    [ "$(count 'not reached' log.txt)" = 0 ] || problems+=("the code went on after the error")
    grep -q -E 'Sanitizer|runtime error:' log.txt && problems+=("a sanitizer report")
    local notes ini
    notes=$(find save -name notes.txt)
    ini=$(find save -name settings.ini)
    [ -n "$notes" ] && [ "$(cat "$notes")" = kept ] || problems+=("the open text file was not written")
    [ -n "$ini" ] && grep -q '^key *= *"\?kept"\?' "$ini" || problems+=("the open INI file was not written")
    if [ "$run" = launched ]; then
        [ "$(count 'launcher is back' log.txt)" = 1 ] || problems+=("the launching game did not come back once")
        # After the error, or after the launch when the launched game ends
        # normally.
        local ended='ERROR!!! ::'
        [ "$reports" = 1 ] || ended='-game "'
        local failed back
        failed=$(grep -n -m1 -F -- "$ended" log.txt | cut -d: -f1)
        back=$(grep -n -m1 -F 'launcher is back' log.txt | cut -d: -f1)
        [ -n "$failed" ] && [ -n "$back" ] && [ "$back" -gt "$failed" ] ||
            problems+=("the launching game did not come back after its launched game")
    fi
    if [ ${#problems[@]} -gt 0 ]; then
        echo "$name: $(IFS=';'; echo "${problems[*]}")"
        cat log.txt
        return 1
    fi
}

# The rows run four at a time, each in the background with its result kept.
status=0
pids=()
names=()
for row in "${rows[@]}"; do
    read -r name version collection event error run expected <<<"$row"
    [ -z "$only" ] || [ "$only" = "$name" ] || continue
    (run_row "$name" "$version" "$collection" "$event" "$error" "$run" "$expected" >"$work/$name.result" 2>&1) &
    pids+=($!)
    names+=("$name")
    if [ ${#pids[@]} -ge 4 ]; then
        wait "${pids[0]}" || status=1
        pids=("${pids[@]:1}")
    fi
done
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for name in "${names[@]}"; do
    if [ -s "$work/$name.result" ]; then
        cat "$work/$name.result"
    else
        echo "FatalErrorEnd: $name passed"
    fi
done
[ ${#names[@]} -gt 0 ] || { echo "FatalErrorEnd: no row named $only"; exit 1; }
exit $status
