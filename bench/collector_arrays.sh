#!/usr/bin/env bash
# The collector's work against what a step allocates, in the real program:
# the games of tests/e2e/CollectorArrayGame.txt and CollectorDisposeGame.txt
# (the test CollectorArraysTest.cpp runs them scaled down), each run by the
# real program off screen, pinned to two cores, sampled every 0.1 s. For each
# game one row: the RSS at step 1 (the live set built), the peak RSS
# (VmHWM), the RSS at the last step, the main thread's CPU time a step from
# step 1 to the last (milliseconds), the collector thread's CPU time, and
# the game's last lines (the dispose game's step times, wall clock, in
# microseconds, among them).
#
# Usage: bench/collector_arrays.sh [--cores LIST] FARVANE DATAFILE [GAME...]
#   GAME: arrays:LIVE:ARRAYS[:GROW] (LIVE live objects each holding a
#   2,000-element engine array; each step 500 plain objects and ARRAYS such
#   array-holding objects, dropped; with GROW, the live set starts empty and
#   grows GROW such objects a step until it holds LIVE), or dispose (each
#   step 100 objects whose dispose method makes 1,000 objects and keeps its
#   object, and 100 whose method throws and catches), or drop (12,000
#   objects each holding a 100 KB string and a dispose method, 1.2 GB, dropped at step 120 of a
#   room at 60 steps a second: the last step comes 8 seconds later, with 600
#   steps). By default: the live
#   sets of 10 MB, 96 MB, 320 MB and 1 GB, and one growing 30 a step to
#   1 GB, each with 3 arrays a step and with none, then dispose. STEPS=N sets
#   the steps (3,600 by default); a run stops at LIMIT_S seconds (600 by
#   default).
set -u
. "$(dirname "$0")/ProcessSamples.sh"
cores=0,1
if [ "${1:-}" = --cores ]; then
    cores=$2
    shift 2
fi
[ $# -ge 2 ] || { echo "usage: $0 [--cores LIST] FARVANE DATAFILE [GAME...]" >&2; exit 2; }
farvane=$(realpath "$1")
datafile=$(realpath "$2")
shift 2
e2e=$(realpath "$(dirname "$0")/../tests/e2e")
steps=${STEPS:-3600}
limit=${LIMIT_S:-600}
games=("$@")
if [ ${#games[@]} -eq 0 ]; then
    for live in 300 3000 10000 32000; do games+=("arrays:$live:3" "arrays:$live:0"); done
    games+=(arrays:32000:3:30 arrays:32000:0:30 dispose drop)
fi
enter_work_folder

# 12,000 objects {s: a 100 KB string, dispose: a method that counts its
# calls} held by a global array, dropped at step 120, and 2,000 plain
# objects a step dropped at once; "step S disposed D" every 60 steps, the
# game's end at step $steps.
drop_game() {
    cat <<GAME
game name="CollectorDrop" width=64 height=64 v2=1 info=32768
code
.entry scripts_top
    exit.i
.entry dispose
    push.v global.disposed
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v global.disposed
    exit.i
end
code
.entry o_create locals=1
    push.i.i 0
    conv.i.v
    pop.v.v global.steps
    push.i.i 0
    conv.i.v
    pop.v.v global.disposed
    push.i.i 0
    conv.i.v
    push.i 12001
    conv.i.v
    call.i array_create 2
    pop.v.v global.live
    push.i.i 0
    conv.i.v
    pop.v.v local.i
live:
    push.v local.i
    push.i 12000
    conv.i.v
    set.v.v lt
    bf lived
    push.i 100000
    conv.i.v
    push.s "x"
    conv.s.v
    call.i string_repeat 2
    push.s "s"
    conv.s.v
    push.i 100000
    conv.i.v
    call.i @@script_ref@@ 1
    push.s "dispose"
    conv.s.v
    call.i @@NewObject@@ 4
    push.v local.i
    push.v global.live
    call.i array_set 3
    popz.v
    push.v local.i
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.i
    b live
lived:
    exit.i
.entry o_step locals=1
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
    push.s "n"
    conv.s.v
    call.i @@NewObject@@ 2
    popz.v
    push.v local.i
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v local.i
    b make
made:
    push.v global.steps
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v global.steps
    push.v global.steps
    push.i 120
    conv.i.v
    set.v.v eq
    bf kept
    push.i.i 0
    conv.i.v
    pop.v.v global.live
kept:
    push.v global.steps
    push.i 60
    conv.i.v
    mod.v.v
    push.i.i 0
    conv.i.v
    set.v.v eq
    push.v global.steps
    push.i.i 1
    conv.i.v
    set.v.v eq
    or.b.b
    bf quiet
    push.s "step "
    conv.s.v
    push.v global.steps
    call.i string 1
    add.v.v
    push.s " disposed "
    conv.s.v
    add.v.v
    push.v global.disposed
    call.i string 1
    add.v.v
    call.i show_debug_message 1
    popz.v
quiet:
    push.v global.steps
    push.i $steps
    conv.i.v
    set.v.v eq
    bf end
    call.i game_end 0
    popz.v
end:
    exit.i
end
script dispose code=dispose
object o_drop
    event create code=o_create
    event step 0 code=o_step
end
room rm width=64 height=64 speed=60
    instance o_drop x=0 y=0
end
GAME
}

printf '%-18s %6s %6s %7s %7s %9s %6s  %s\n' game steps '@1MB' peakMB lastMB 'ms/step' gcCPU 'last line'
for game in "${games[@]}"; do
    case $game in
    arrays:*)
        IFS=: read -r _ live arrays grow <<<"$game"
        start=$live grow_to=0
        [ -n "$grow" ] && start=0 grow_to=$live
        sed -e "s/@LIVE@/$start/g" -e "s/@ARRAYS@/$arrays/g" -e "s/@ARRAY@/2000/g" -e "s/@PLAIN@/500/g" \
            -e "s/@GROW@/${grow:-0}/g" -e "s/@GROW_TO@/$grow_to/g" -e "s/@STEPS@/$steps/g" \
            "$e2e/CollectorArrayGame.txt" >game.txt
        ;;
    dispose)
        sed -e "s/@KEEPERS@/100/g" -e "s/@MAKES@/1000/g" -e "s/@THROWERS@/100/g" -e "s/@STEPS@/$steps/g" \
            "$e2e/CollectorDisposeGame.txt" >game.txt
        ;;
    drop) drop_game >game.txt ;;
    *) echo "unknown game $game" >&2; exit 2 ;;
    esac
    start_game taskset -c "$cores"
    start=$(date +%s)
    hwm=0 at1= last= cpu1= cpuN= main= gc= cut=
    while kill -0 "$pid" 2>/dev/null; do
        sample_process "$pid"
        if [ -z "$at1" ] && grep -q '^step 1\b' log.txt; then at1=$rss; cpu1=$main; fi
        if [ -z "$last" ] && grep -q "^step $steps\b" log.txt; then last=$rss; cpuN=$main; fi
        if [ $(($(date +%s) - start)) -ge "$limit" ]; then
            kill -KILL "$pid"
            cut="cut at ${limit}s"
            break
        fi
        sleep 0.1
    done
    wait "$pid" 2>/dev/null
    pid=
    reached=$(grep -o '^step [0-9]*' log.txt | tail -1 | cut -d' ' -f2)
    [ -z "$cpuN" ] && cpuN=$main
    perstep=-
    [ -n "$cpu1" ] && [ "${reached:-1}" -gt 1 ] &&
        perstep=$(awk -v a="$cpu1" -v b="$cpuN" -v n="$reached" 'BEGIN { printf "%.2f", 1000 * (b - a) / (n - 1) }')
    printf '%-18s %6s %6s %7s %7s %9s %6s  %s %s\n' "$game" "${reached:-0}" "$(mb "$at1")" "$(mb "$hwm")" \
        "$(mb "$last")" "$perstep" "${gc:--}" "$(grep -E '^(step|times) ' log.txt | tail -2 | tr '\n' ' ')" "$cut"
done
