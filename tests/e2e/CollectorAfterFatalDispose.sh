#!/usr/bin/env bash
# A fatal error inside a dispose method leaves the collector working for the
# game that comes after it in the process. A game with collection on
# launches (nbg_player_run) a version-2 game with collection on that drops
# an object {dispose: f} whose f calls abs(array_create(1)): the error ends
# the launched game from inside a collection, and the launcher comes back.
# Once back, the launcher drops an object whose dispose method prints and
# makes 2,000 objects a step for 200 steps (each holding a number, a string
# and an array, which the collector thread releases): the method runs during
# those steps (its print comes before the launcher's last step), the error
# is reported once, the process exits with the error's code 1, and no
# sanitizer reports anything (leaks included). scripts/test-threads runs it
# under ThreadSanitizer too.
# Usage: CollectorAfterFatalDispose.sh FARVANE DATAFILE
set -u
. "$(dirname "$0")/LaunchOnFirstRun.sh"
. "$(dirname "$0")/WorkFolder.sh"

# Pushes a new object {dispose: script n}.
disposable() {
    cat <<CODE
    push.i $((100000 + $1))
    conv.i.v
    call.i @@script_ref@@ 1
    push.s "dispose"
    conv.s.v
    call.i @@NewObject@@ 2
CODE
}

cat >fatal.txt <<GAME
game name="FatalDispose" project="FatalDispose" width=64 height=64 v2=1 info=32768
code
; With the collection flag the block's first entry is its top-level code.
.entry scripts_top
    exit.i
.entry fail
    push.i.i 1
    conv.i.v
    call.i array_create 1
    call.i abs 1
    popz.v
    push.s "not reached"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
end
code
.entry o_drop
$(disposable 0)
    popz.v
    exit.i
end
script fail code=fail
object o_fatal
    event create code=o_drop
end
room rm width=64 height=64 speed=30
    instance o_fatal x=0 y=0
end
GAME

cat >launcher.txt <<GAME
game name="Launcher" project="Launcher" width=64 height=64 v2=1 info=32768
code
.entry scripts_top
    exit.i
.entry said
    push.s "launcher dispose ran"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    exit.i
end
code
.entry o_step locals=1
$(launch_on_first_run fatal.win)
    push.v self.steps
    push.i.i 0
    conv.i.v
    set.v.v eq
    bf churn
$(disposable 0)
    popz.v
churn:
    push.i.i 0
    conv.i.v
    pop.v.v local.i
make:
    push.v local.i
    push.i 2000
    conv.i.v
    set.v.v lt
    bf made
    push.v local.i
    call.i string 1
    push.s "s"
    conv.s.v
    push.i.i 2
    conv.i.v
    call.i array_create 1
    push.s "a"
    conv.s.v
    push.v local.i
    push.s "n"
    conv.s.v
    call.i @@NewObject@@ 6
    popz.v
    push.v local.i
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.i
    b make
made:
    push.v self.steps
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v self.steps
    push.v self.steps
    push.i 200
    conv.i.v
    set.v.v eq
    bf end
    push.s "launcher steps done"
    conv.s.v
    call.i show_debug_message 1
    popz.v
    call.i game_end 0
    popz.v
end:
    exit.i
.entry o_start
    push.i.i 0
    conv.i.v
    pop.v.v self.steps
    exit.i
end
script said code=said
object o_launcher
    event create code=o_start
    event step 0 code=o_step
end
room rm width=64 height=64 speed=60
    instance o_launcher x=0 y=0
end
GAME

for game in fatal launcher; do
    "$datafile" "$game.txt" "$game.win" >datafile.log 2>&1 || { echo "datafile failed on $game"; cat datafile.log; exit 1; }
done
XDG_DATA_HOME="$work/save" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout -s KILL 300 "$farvane" -game "$work/launcher.win" -noaudio \
    >log.txt 2>&1
code=$?
problems=()
[ "$code" = 1 ] || problems+=("exit code $code, not 1")
[ "$(grep -c -F 'abs argument 1 incorrect type (array) expecting a Number' log.txt)" = 1 ] ||
    problems+=("the launched game's error was not reported once")
grep -q -F 'not reached' log.txt && problems+=("the dispose method went on after the error")
ran=$(grep -n -m1 -F 'launcher dispose ran' log.txt | cut -d: -f1)
done=$(grep -n -m1 -F 'launcher steps done' log.txt | cut -d: -f1)
[ -n "$done" ] || problems+=("the launcher did not come back and run its steps")
[ -n "$ran" ] && [ -n "$done" ] && [ "$ran" -lt "$done" ] ||
    problems+=("the launcher's dispose method did not run during its steps")
grep -q -E 'Sanitizer|runtime error:' log.txt && problems+=("a sanitizer report")
if [ ${#problems[@]} -gt 0 ]; then
    echo "CollectorAfterFatalDispose: $(IFS=';'; echo "${problems[*]}")"
    cat log.txt
    exit 1
fi
echo "CollectorAfterFatalDispose: passed"
