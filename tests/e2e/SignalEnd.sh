#!/usr/bin/env bash
# SIGTERM and SIGINT end the real program after the normal end of the game
# that runs, whichever it is, and no game starts again. A launching game
# launches (nbg_player_run) a child game that runs until it is stopped;
# both note their start in an INI file of their save folders, and each one's
# game end event writes that it ran into its INI file and leaves the file
# open, for the end to write. Cases: the signal sent while the child runs
# (the child's game end runs, the launching game does not start again),
# while a game that launched nothing runs, and SIGHUP then SIGTERM to a game
# started under nohup (the HUP stays ignored, the TERM ends it). Each: the
# game end's line in the INI file, the exit code 128 + the number of the
# signal that ended it, and no sanitizer report. Then a SIGTERM while the
# launcher hands over to its child: the child does not start.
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

failures=0
fail() {
    echo "SignalEnd: $1"
    cat log.txt
    failures=$((failures + 1))
}

# The INI file of a game's save folder: Launcher, Alone, or the child's in
# the folder its launcher gave it.
ini() {
    find "$work/save" -path "*/$1/state.ini" 2>/dev/null | head -n 1
}

# Starts GAME (with the words of WRAP before it, such as nohup), waits for
# the INI file of WAITED to say it started, sends the signals two seconds
# apart and checks the exit code and that WAITED's game end ran.
case_of() {
    local name=$1 game=$2 waited=$3 code=$4 before=$failures signal
    shift 4
    rm -rf "$work/save"
    XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 300 \
        ${WRAP:-} "$farvane" -game "$work/$game.win" -noaudio >log.txt 2>&1 &
    local pid=$!
    for _ in $(seq 600); do
        grep -q -s '^started=' "$(ini "$waited")" && break
        sleep 0.1
    done
    grep -q -s '^started=' "$(ini "$waited")" || fail "$name: $waited did not start"
    kill "-$1" "$pid"
    for signal in "${@:2}"; do
        sleep 2
        kill "-$signal" "$pid"
    done
    wait "$pid"
    local got=$?
    [ "$got" = "$code" ] || fail "$name: exit code $got, not $code"
    grep -q -s '^ended=' "$(ini "$waited")" || fail "$name: $waited's game end did not run or its INI file was not written"
    grep -q -E 'Sanitizer|runtime error:' log.txt && fail "$name: a sanitizer report"
    [ "$failures" = "$before" ] && echo "SignalEnd: $name checked"
}

# The child's folder is named for what its launcher gave it.
case_of launched_child_term launcher "launched saves" 143 TERM
grep -q -s '^came_back=' "$(ini Launcher)" && fail "launched_child_term: the launching game started again"
case_of alone_int alone Alone 130 INT
WRAP=nohup case_of nohup_hup_term alone Alone 143 HUP TERM

# Lets the runner PID run from its start in slices of 5 ms (the launched
# game's start takes some 40 ms), stopped (SIGSTOP) between them, until the
# log FILE shows the command line of the launched game's pass; leaves it
# stopped then. Answers 0 when the launched game's pass had not yet printed
# its Run_Start trace line (it comes just before the runner looks at the
# signal), 2 when it had, 1 when the line never came.
stop_at_handover() {
    python3 - "$1" "$2" <<'STEP'
import os, signal, sys, time
pid, log = int(sys.argv[1]), sys.argv[2]
def stopped():
    try:
        with open("/proc/%d/stat" % pid) as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        sys.exit(1)
    if state in "ZX":
        sys.exit(1)
    return state == "T"
deadline = time.time() + 240
while time.time() < deadline:
    os.kill(pid, signal.SIGSTOP)
    while not stopped():
        time.sleep(0.001)
    with open(log, errors="replace") as f:
        text = f.read()
    if '-exit "' in text:
        sys.exit(0 if text.count("\nRun_Start\n") == 1 else 2)
    os.kill(pid, signal.SIGCONT)
    time.sleep(0.005)
sys.exit(1)
STEP
}

# The hand-over: the runner is stopped as it hands over (above) and sent
# SIGTERM while it stands, so the signal is recorded before any of the
# launched game's code could run. A trial counts when it stopped before the
# launched game's Run_Start; one that did not is made again.
handover() {
    local name=handover_term trial runner stop got before=$failures
    for trial in 1 2 3; do
        rm -rf "$work/save"
        XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 300 \
            "$farvane" -game "$work/launcher.win" -noaudio -debugoutput "$work/trace.log" >log.txt 2>&1 &
        local pid=$!
        until runner=$(pgrep -P "$pid") || ! kill -0 "$pid" 2>/dev/null; do
            sleep 0.01
        done
        stop=1
        if [ -n "$runner" ]; then
            stop_at_handover "$runner" log.txt
            stop=$?
            kill -TERM "$runner"
            kill -CONT "$runner"
        fi
        wait "$pid"
        got=$?
        [ "$stop" = 2 ] || break
    done
    case $stop in
    1) fail "$name: the launcher did not hand over" ;;
    2) echo "SignalEnd: $name: each trial stopped after the launched game's start; not checked" ;;
    esac
    [ "$stop" = 0 ] || return
    [ "$got" = 143 ] || fail "$name: exit code $got, not 143"
    grep -q -s '^ended=' "$(ini Launcher)" || fail "$name: the launcher's game end did not run"
    grep -q -s '^started=' "$(ini "launched saves")" && fail "$name: the launched game started"
    grep -q -s '^came_back=' "$(ini Launcher)" && fail "$name: the launching game started again"
    grep -q -E 'Sanitizer|runtime error:' log.txt && fail "$name: a sanitizer report"
    [ "$failures" = "$before" ] && echo "SignalEnd: $name checked"
}
handover
exit $((failures > 0))
