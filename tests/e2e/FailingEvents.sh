#!/usr/bin/env bash
# Whatever code a fatal error unwinds, what it held is given back. A
# launching game launches (nbg_player_run) child games in turn, each failing
# with a fatal error in another kind of event: an HTTP answer (a request to
# a closed port of 127.0.0.1), an asynchronous dialog's answer, the audio
# system's status event, a dispose method run by the collector, a draw
# event, an alarm, a room's end (the room left for the next) and the game's
# end. The launching game comes back after each, counting its passes in an
# INI file of its save folder before each launch, and ends after ROUNDS
# children of each kind.
#
# Checks: each child's error is reported once with its own context (the
# dispose method's as code run outside any event), the code after the
# failing line never runs, the launching game's count goes up by one a pass
# with no pass lost or run twice, the process exits with the errors' 1, and
# nothing is left for the leak check at exit (under the sanitizers) or
# reported by them. bench/launcher_games.sh runs it with thousands of games
# and samples the process.
# Usage: FailingEvents.sh FARVANE DATAFILE [ROUNDS]   (default 2)
set -u
. "$(dirname "$0")/CountingLauncher.sh"
. "$(dirname "$0")/WorkFolder.sh"
rounds=${3:-2}
kinds=(http dialog audio dispose draw alarm roomend gameend)
games=$((rounds * ${#kinds[@]}))

print='    call.i show_debug_message 1
    popz.v'

# The failing lines: a built-in's argument of the wrong type, then a line
# that must not run.
fail() {
    cat <<CODE
    push.s "failing $1"
    conv.s.v
$print
    push.i.i 1
    conv.i.v
    call.i array_create 1
    call.i abs 1
    popz.v
    push.s "went on after the error"
    conv.s.v
$print
    exit.i
CODE
}

# Child games: the code that leads to the failing event, and the event.
declare -A start=(
    [http]='    push.s "http://127.0.0.1:9/"
    conv.s.v
    call.i http_get 1
    popz.v'
    [dialog]='    push.s "a message"
    conv.s.v
    call.i show_message_async 1
    popz.v'
    [audio]=''
    [dispose]='    push.i 100000
    conv.i.v
    call.i @@script_ref@@ 1
    push.s "dispose"
    conv.s.v
    call.i @@NewObject@@ 2
    popz.v'
    [draw]=''
    [alarm]='    push.i.i 2
    conv.i.v
    push.i.i 0
    conv.i.v
    call.i alarm_set 2
    popz.v'
    [roomend]=''
    [gameend]=''
)
# The event that fails, as the data file names it.
declare -A failing=(
    [http]='other 62'
    [dialog]='other 63'
    [audio]='other 75'
    [dispose]=''
    [draw]='draw 0'
    [alarm]='alarm 0'
    [roomend]='other 5'
    [gameend]='other 3'
)
# A step that leaves the room (room end) or ends the game (game end).
declare -A step=(
    [roomend]='    call.i room_goto_next 0
    popz.v'
    [gameend]='    call.i game_end 0
    popz.v'
)
# The context line of each report.
declare -A context=(
    [http]='of Async Event: HTTP'
    [dialog]='of Async Event: Dialog'
    [audio]='of Async Event: System Event'
    [dispose]='of <Unknown Event>'
    [draw]='of Draw Event'
    [alarm]='of Alarm Event for alarm 0'
    [roomend]='of Other Event: Room End'
    [gameend]='of Other Event: Game End'
)

child() {
    local kind=$1 flags=''
    # The dispose method needs the object runtime with its collection on.
    [ "$kind" = dispose ] && flags=' v2=1 info=32768'
    echo "game name=\"Failing $kind\" project=\"Failing\" width=64 height=64$flags"
    echo 'code'
    [ "$kind" = dispose ] && printf '.entry scripts_top\n    exit.i\n.entry fail\n%s\nend\ncode\n' "$(fail "$kind")"
    echo '.entry o_create'
    [ -n "${start[$kind]}" ] && echo "${start[$kind]}"
    echo '    exit.i'
    echo '.entry o_step'
    [ -n "${step[$kind]:-}" ] && echo "${step[$kind]}"
    echo '    exit.i'
    echo '.entry o_fail'
    [ "$kind" != dispose ] && fail "$kind"
    echo '    exit.i'
    echo 'end'
    [ "$kind" = dispose ] && echo 'script fail code=fail'
    echo 'object o_child'
    echo '    event create code=o_create'
    echo '    event step 0 code=o_step'
    [ -n "${failing[$kind]}" ] && echo "    event ${failing[$kind]} code=o_fail"
    echo 'end'
    echo 'room rm width=64 height=64 speed=60'
    echo '    instance o_child x=0 y=0'
    echo 'end'
    [ "$kind" = roomend ] && printf 'room rm_next width=64 height=64 speed=60\nend\n'
}

counting_launcher "$games" ${#kinds[@]} >launcher.txt

for i in "${!kinds[@]}"; do
    child "${kinds[$i]}" >"child$i.txt"
done
for game in child{0..7} launcher; do
    "$datafile" "$game.txt" "$game.win" >datafile.log 2>&1 || { echo "FailingEvents: datafile failed on $game"; cat datafile.log; exit 1; }
done

started=$SECONDS
XDG_DATA_HOME="$work/save" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$farvane" -game "$work/launcher.win" \
    >log.txt 2>&1
code=$?
problems=()
[ "$code" = 1 ] || problems+=("exit code $code, not 1")
# The count each of the launching game's passes read: 0, 1, 2 ... with none
# lost or counted twice.
passes=$(grep -E '^pass [0-9]+$' log.txt | cut -d' ' -f2 | tr '\n' ' ')
expected=$(seq 0 "$games" | tr '\n' ' ')
[ "$passes" = "$expected" ] || problems+=("the launching game counted its passes as: $passes")
[ "$(grep -c -x -F 'launched all' log.txt)" = 1 ] || problems+=("the launching game did not end after its last launch")
for kind in "${kinds[@]}"; do
    said=$(grep -c -x -F "failing $kind" log.txt)
    [ "$said" = "$rounds" ] || problems+=("$said $kind children reached their failing line, not $rounds")
    reported=$(grep -c -x -F "${context[$kind]}" log.txt)
    [ "$reported" = "$rounds" ] || problems+=("$reported errors reported '${context[$kind]}', not $rounds")
done
[ "$(grep -c -F 'abs argument 1 incorrect type (array) expecting a Number' log.txt)" = "$games" ] ||
    problems+=("not one error reported for each of the $games children")
grep -q -F 'went on after the error' log.txt && problems+=("a child's code went on after its error")
grep -q -E 'Sanitizer|runtime error:' log.txt && problems+=("a sanitizer report")
if [ ${#problems[@]} -gt 0 ]; then
    echo "FailingEvents: $(IFS=';'; echo "${problems[*]}")"
    tail -n 80 log.txt
    exit 1
fi
echo "FailingEvents: $games children failed in $((${#kinds[@]})) kinds of event, in $((SECONDS - started)) s"
