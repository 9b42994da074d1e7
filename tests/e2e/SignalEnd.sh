#!/usr/bin/env bash
# SIGTERM and SIGINT end the real program after the normal end of the game
# that runs, whichever it is, and no game starts again. A launching game
# launches (nbg_player_run) a child game that runs until it is stopped;
# both note their start in an INI file of their save folders, and each one's
# game end event writes that it ran into its INI file and leaves the file
# open, for the end to write. Cases: the signal sent while the child runs
# (the child's game end runs, the launching game does not start again), and
# while a game that launched nothing runs. Each: the game end's line in the
# INI file, the exit code 128 + the signal's number, and no sanitizer report.
# Usage: SignalEnd.sh FARVANE DATAFILE
set -u
. "$(dirname "$0")/LaunchOnFirstRun.sh"
. "$(dirname "$0")/WorkFolder.sh"

# Writes key=1 in section "run" of state.ini; closes the file unless told
# to leave it open.
note() {
    cat <<CODE
    push.s "state.ini"
    conv.s.v
    call.i ini_open 1
    popz.v
    push.i.i 1
    conv.i.v
    push.s "$1"
    conv.s.v
    push.s "run"
    conv.s.v
    call.i ini_write_real 3
    popz.v
CODE
    [ "${2:-}" = open ] || printf '    call.i ini_close 0\n    popz.v\n'
}

# A game that notes its start, runs until it is ended, and notes its end;
# with a file to launch, it launches that on its first run and notes that
# it came back.
game() {
    local name=$1 launch=${2:-}
    cat <<GAME
game name="$name" project="$name" width=64 height=64
code
.entry o_create
$(note started)
    exit.i
.entry o_step
GAME
    if [ -n "$launch" ]; then
        launch_on_first_run "$launch"
        note came_back
    fi
    cat <<GAME
    exit.i
.entry o_end
$(note ended open)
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

game Child >child.txt
game Launcher child.win >launcher.txt
game Alone >alone.txt
for name in child launcher alone; do
    "$datafile" "$name.txt" "$name.win" >datafile.log 2>&1 || { echo "SignalEnd: datafile failed on $name"; cat datafile.log; exit 1; }
done

status=0
fail() {
    echo "SignalEnd: $1"
    cat log.txt
    status=1
}

# The INI file of a game's save folder: Launcher, Alone, or the child's in
# the folder its launcher gave it.
ini() {
    find "$work/save" -path "*/$1/state.ini" 2>/dev/null | head -n 1
}

# Starts GAME, waits for the INI file of WAITED to say it started, sends
# SIGNAL and checks the exit code and that ENDED's game end ran.
case_of() {
    local name=$1 game=$2 waited=$3 signal=$4 code=$5 before=$status
    rm -rf "$work/save"
    XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 300 \
        "$farvane" -game "$work/$game.win" -noaudio >log.txt 2>&1 &
    local pid=$!
    for _ in $(seq 600); do
        grep -q -s '^started=' "$(ini "$waited")" && break
        sleep 0.1
    done
    grep -q -s '^started=' "$(ini "$waited")" || fail "$name: $waited did not start"
    kill "-$signal" "$pid"
    wait "$pid"
    local got=$?
    [ "$got" = "$code" ] || fail "$name: exit code $got, not $code"
    grep -q -s '^ended=' "$(ini "$waited")" || fail "$name: $waited's game end did not run or its INI file was not written"
    grep -q -E 'Sanitizer|runtime error:' log.txt && fail "$name: a sanitizer report"
    [ "$status" = "$before" ] && echo "SignalEnd: $name checked"
}

# The child's folder is named for what its launcher gave it.
case_of launched_child_term launcher "launched saves" TERM 143
grep -q -s '^came_back=' "$(ini Launcher)" && fail "launched_child_term: the launching game started again"
case_of alone_int alone Alone INT 130
exit $status
