#!/usr/bin/env bash
# What the real program does with an end signal that comes while the game
# waits, asks or never returns, headless and on an X screen of its own
# (Xvfb). Each game notes its start in an INI file of its save folder and
# its Game End event notes its end into the file it leaves open, for the end
# to write. Cases:
# - Game End asks every modal wait after one signal (get_string,
#   get_integer, show_question, show_message, the code-error form,
#   keyboard_wait, mouse_wait, get_open_filename): each answers at once, the
#   question No, and the end writes its file (SIGTERM on the screen, SIGHUP
#   headless);
# - a step asks get_string twice in a row on the screen: the signal answers
#   both;
# - a step loops for ever: one SIGTERM stops it after its grace and the end
#   runs; SIGTERM then SIGINT end the process at once, with no end;
# - a step waits for a program that runs until it is stopped
#   (execute_program): one SIGTERM to the runner alone ends the wait and the
#   program, which is reaped, and the end runs, also when the program
#   outlives the SIGTERM it is sent (it is killed three seconds later); a
#   SIGINT soon after that SIGTERM ends the process at once and kills
#   the program; after the signal, Game End's wait for the program does not
#   start it (in the first case);
# - the output is a pipe that closes (head -1): the game runs to its own end.
# Each: the exit code, the INI file's lines and no sanitizer report.
# Usage: SignalWaits.sh FARVANE DATAFILE
set -u
here=$(dirname "$(realpath "$0")")
source "$here/xvfb.sh"
. "$here/WorkFolder.sh"
trap 'stop_screen; rm -rf "$work"' EXIT

# Writes KEY=VALUE (a number; the value of a variable when VALUE names one)
# in section "run" of state.ini; closes the file unless told to leave it
# open.
note() {
    local value=$2
    case $value in
    self.*) printf '    push.v %s\n' "$value" ;;
    *) printf '    push.i.i %s\n    conv.i.v\n' "$value" ;;
    esac
    cat <<CODE
    push.s "state.ini"
    conv.s.v
    call.i ini_open 1
    popz.v
    push.s "$1"
    conv.s.v
    push.s "run"
    conv.s.v
    call.i ini_write_real 3
    popz.v
CODE
    [ "${3:-}" = open ] || printf '    call.i ini_close 0\n    popz.v\n'
}

# Calls the built-in with the texts as its arguments, first to last, and
# keeps its result in self.answer.
ask() {
    local name=$1 i
    shift
    for ((i = $#; i >= 1; i--)); do
        printf '    push.s "%s"\n    conv.s.v\n' "${!i}"
    done
    printf '    call.i %s %d\n    pop.v.v self.answer\n' "$name" $#
}

# Every modal wait there is, the question's answer noted.
every_wait() {
    ask get_string "Name?" "default"
    ask get_integer "Number?" "5"
    ask show_question "Save?"
    note question self.answer open
    ask show_message "Bye"
    printf '    push.i.i 0\n    conv.i.v\n'
    printf '    push.s "An error shown"\n    conv.s.v\n    call.i show_error 2\n    popz.v\n'
    ask keyboard_wait
    ask mouse_wait
    ask get_open_filename "Text|*.txt" "a.txt"
    run_program obedient
}

# execute_program(child.sh, MODE, wait): the child notes its start and its
# process id in child.log and runs until it is stopped; a stubborn one notes
# a SIGTERM and goes on.
run_program() {
    printf '    push.i.i 1\n    conv.i.v\n'
    printf '    push.s "%s"\n    conv.s.v\n' "$1" "$work/child.sh"
    printf '    call.i execute_program 3\n    popz.v\n'
}
cat >child.sh <<'CHILD'
#!/bin/sh
log=$(dirname "$0")/child.log
[ "$1" = stubborn ] && trap 'echo term >>"$log"' TERM
echo "started $$" >>"$log"
# wait, unlike a command that runs, gives way to the trap at once.
while :; do
    sleep 1 &
    wait $!
done
CHILD
chmod +x child.sh

# A game that notes its start, runs STEP (assembler lines) every step, and
# runs END before it notes its end.
game() {
    local name=$1 step=$2 end=$3
    cat <<GAME
game name="$name" project="$name" width=64 height=64
code
.entry o_create
    push.i.i 0
    conv.i.v
    pop.v.v self.steps
$(note started 1)
    exit.i
.entry o_step
$step
    exit.i
.entry o_end
$end
$(note ended 1 open)
    exit.i
end
object o_game
    event create code=o_create
    event step 0 code=o_step
    event other 3 code=o_end
end
room rm width=64 height=64 speed=60
    instance o_game x=0 y=0
end
GAME
}

# A step that asks twice, then notes that both came back.
twice="$(ask get_string "First?" "a")
$(ask get_string "Second?" "b")
$(note asked 2)"
# A loop that never returns.
forever="loop:
    b loop"
# A long line a step; the game ends itself after 120 steps.
printing="$(printf '    push.i.i 1000\n    conv.i.v\n    push.s "x"\n    conv.s.v\n    call.i string_repeat 2\n    call.i show_debug_message 1\n    popz.v\n')
    push.v self.steps
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v self.steps
    push.v self.steps
    push.i.i 120
    conv.i.v
    set.v.v lt
    bt going
    call.i game_end 0
    popz.v
going:"

game EndAsks "" "$(every_wait)" >endasks.txt
game WaitsObedient "$(run_program obedient)
$(note waited 1)" "" >obedient.txt
game WaitsStubborn "$(run_program stubborn)
$(note waited 1)" "" >stubborn.txt
game StepAsks "$twice" "" >stepasks.txt
game Forever "$forever" "" >forever.txt
game Printing "$printing" "" >printing.txt
for name in endasks stepasks forever printing obedient stubborn; do
    "$datafile" "$name.txt" "$name.win" >datafile.log 2>&1 || {
        echo "SignalWaits: datafile failed on $name"
        cat datafile.log
        exit 1
    }
done

status=0
case_failed=0
fail() {
    echo "SignalWaits: $1"
    cat log.txt
    status=1
    case_failed=1
}

ini() {
    find "$work/save" -name state.ini 2>/dev/null | head -n 1
}
# Whether the INI file has KEY with the VALUE: has KEY VALUE (the file
# keeps a number as a quoted text, "1.000000").
has() {
    grep -q -s "^$1=\"$2[.\"]" "$(ini)"
}

# Waits, a minute at most, for COMMAND... to succeed.
await() {
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    "$@"
}

# start NAME GAME SCREEN: starts GAME (headless, or on the screen when
# SCREEN is "screen") under timeout, whose process id is in pid, and waits
# for its start.
start() {
    local name=$1 game=$2 screen=$3
    case_failed=0
    rm -rf "$work/save" "$work/child.log"
    local video=(env SDL_VIDEODRIVER=offscreen)
    [ "$screen" = screen ] && video=(env)
    XDG_DATA_HOME="$work/save" SDL_AUDIODRIVER=dummy timeout -s KILL 300 "${video[@]}" \
        "$farvane" -game "$work/$game.win" -noaudio >log.txt 2>&1 &
    pid=$!
    await has started 1 || fail "$name: the game did not start"
}

# finish NAME CODE: waits for the exit code CODE, a minute at most (five
# seconds of grace and the end, with room for a loaded machine).
finish() {
    local name=$1 code=$2
    if ! await eval '! kill -0 "$pid" 2>/dev/null'; then
        fail "$name: still running a minute after the signals"
        kill -KILL $(pgrep -P "$pid") "$pid" 2>/dev/null
    fi
    wait "$pid"
    local got=$?
    [ "$got" = "$code" ] || fail "$name: exit code $got, not $code"
    grep -q -E 'Sanitizer|runtime error:' log.txt && fail "$name: a sanitizer report"
}

# run NAME GAME SCREEN CODE SIGNAL...: starts GAME, sends the signals
# two seconds apart (a second one far from the quarter of a second within
# which the program takes it for a repeat, however late a loaded machine
# runs its handler) and waits for the exit code CODE.
run() {
    local name=$1 game=$2 screen=$3 code=$4
    shift 4
    start "$name" "$game" "$screen"
    for signal in "$@"; do
        sleep 2
        kill "-$signal" "$pid"
    done
    finish "$name" "$code"
}

# waits NAME MODE CODE SIGNAL...: starts the game whose step waits for a
# program of the MODE, waits for the program's start and sends the signals
# to the runner alone (timeout would pass them to the program too, its
# process group's), the second once the program has noted the SIGTERM it
# was sent and half a second later (past the quarter of a second of a
# repeat, well inside the three seconds the program is given); then the
# exit code CODE, and the program gone (or a zombie its new parent has not
# reaped).
waits() {
    local name=$1 mode=$2 code=$3
    shift 3
    start "$name" "$mode" headless
    await grep -q -s '^started' child.log || fail "$name: the program did not start"
    local runner child
    runner=$(pgrep -P "$pid")
    child=$(sed -n 's/^started //p' child.log)
    kill "-$1" "$runner"
    if [ $# -gt 1 ]; then
        await grep -q -s '^term' child.log || fail "$name: the program was not sent SIGTERM"
        sleep 0.5
        kill "-$2" "$runner"
    fi
    finish "$name" "$code"
    await eval '[ -z "$(ps -o stat= -p "$child" | grep -v Z)" ]' || fail "$name: the program still runs"
}

# checked NAME KEY=VALUE...: each is in the INI file ("!KEY=VALUE": is not).
checked() {
    local name=$1 line pair
    shift
    for line in "$@"; do
        pair=${line#!}
        if has "${pair%=*}" "${pair#*=}"; then
            [ "$line" = "$pair" ] || fail "$name: the INI file has $pair"
        else
            [ "$line" = "$pair" ] && fail "$name: the INI file lacks $pair"
        fi
    done
    [ "$case_failed" = 0 ] && echo "SignalWaits: $name checked"
}

run end_asks_headless_hup endasks headless 129 HUP
[ -e child.log ] && fail "end_asks_headless_hup: Game End's program started"
checked end_asks_headless_hup ended=1
waits waits_program_term obedient 143 TERM
checked waits_program_term waited=1 ended=1
waits waits_stubborn_program_term stubborn 143 TERM
grep -q '^term' child.log || fail "waits_stubborn_program_term: the program was not sent SIGTERM"
checked waits_stubborn_program_term waited=1 ended=1
waits waits_stubborn_program_term_int stubborn 130 TERM INT
checked waits_stubborn_program_term_int '!ended=1'
run forever_term forever headless 143 TERM
grep -q 'did not return in time' log.txt || fail "forever_term: no word of the stopped code"
checked forever_term ended=1
run forever_term_int forever headless 130 TERM INT
checked forever_term_int '!ended=1'

# The closed pipe: head takes the first line and goes.
case_failed=0
rm -rf "$work/save"
XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 300 \
    "$farvane" -game "$work/printing.win" -noaudio 2>log.txt | head -n 1 >/dev/null
code=${PIPESTATUS[0]}
[ "$code" = 0 ] || fail "closed_pipe: exit code $code, not 0"
checked closed_pipe ended=1

start_screen SignalWaits
run end_asks_screen_term endasks screen 143 TERM
checked end_asks_screen_term question=0 ended=1
run step_asks_twice_screen stepasks screen 143 TERM
checked step_asks_twice_screen asked=2 ended=1
run step_asks_twice_screen_int stepasks screen 130 INT
checked step_asks_twice_screen_int asked=2 ended=1
exit $status
