#!/usr/bin/env bash
# The collector's work against what a step allocates, in the real program:
# the games of tests/e2e/CollectorArrayGame.txt, CollectorDisposeGame.txt,
# CollectorDropGame.txt, CollectorPayloadGame.txt and CollectorGraphGame.txt
# (the tests CollectorArraysTest.cpp, CollectorDisposeOnceTest.cpp and
# CollectorPaceTest.cpp run them scaled down), each run by the
# real program off screen, pinned to two cores, sampled every 0.1 s. For each
# game one row: the RSS at step 1 (the live set built), the peak RSS
# (VmHWM), the RSS at the last step, the main thread's CPU time a step from
# step 1 to the last (milliseconds), the collector thread's CPU time, and
# the game's last lines (the dispose game's step times, wall clock, in
# microseconds, among them). The games of CollectorPayloadGame.txt and
# CollectorGraphGame.txt run only when named.
#
# Usage: bench/collector_arrays.sh [--cores LIST] FARVANE DATAFILE [GAME...]
#   GAME: arrays:LIVE:ARRAYS[:GROW] (LIVE live objects each holding a
#   2,000-element engine array; each step 500 plain objects and ARRAYS such
#   array-holding objects, dropped; with GROW, the live set starts empty and
#   grows GROW such objects a step until it holds LIVE), or dispose (each
#   step 100 objects whose dispose method makes 1,000 objects and keeps its
#   object, and 100 whose method throws and catches), or ring (each step
#   50 objects holding 800 KB engine arrays, whose dispose method keeps its
#   object in a 256-slot ring), or switch (each step 250 objects holding
#   80 KB made by Object.create from a prototype whose dispose member is
#   method a, method b and 0 in turn), or rewired (a live graph of 200,000
#   nodes each holding a 1 KB engine array and two links, 100 links rewired
#   and a chain of 2,000 garbage objects made a step), or drop (12,000
#   objects each holding a 100 KB string and a dispose method, 1.2 GB, dropped at step 120 of a
#   room at 60 steps a second: the last step comes 8 seconds later, with 600
#   steps). By default: the live
#   sets of 10 MB, 96 MB, 320 MB and 1 GB, and one growing 30 a step to
#   1 GB, each with 3 arrays a step and with none, then dispose. STEPS=N sets
#   the steps (3,600 by default); a run stops at LIMIT_S seconds (600 by
#   default).
set -u
. "$(dirname "$0")/ProcessSamples.sh"
read_arguments "[--cores LIST] FARVANE DATAFILE [GAME...]" "$@"
e2e=$(realpath "$(dirname "$0")/../tests/e2e")
steps=${STEPS:-3600}
limit=${LIMIT_S:-600}
games=("${rest[@]}")
if [ ${#games[@]} -eq 0 ]; then
    for live in 300 3000 10000 32000; do games+=("arrays:$live:3" "arrays:$live:0"); done
    games+=(arrays:32000:3:30 arrays:32000:0:30 dispose drop)
fi
enter_work_folder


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
    drop)
        sed -e "s/@LIVE_PLUS_ONE@/12001/g" -e "s/@LIVE@/12000/g" -e "s/@SIZE@/100000/g" -e "s/@STEPS@/$steps/g" \
            "$e2e/CollectorDropGame.txt" >game.txt
        ;;
    rewired)
        sed -e "s/@LIVE@/200000/g" -e "s/@PAYLOAD@/64/g" -e "s/@REWIRE@/100/g" -e "s/@GARBAGE@/2000/g" \
            -e "s/@STEPS@/$steps/g" "$e2e/CollectorGraphGame.txt" >game.txt
        ;;
    ring | switch)
        mode=0 objects=50 array=50000
        [ "$game" = switch ] && mode=1 objects=250 array=5120
        sed -e "s/@MODE@/$mode/g" -e "s/@OBJECTS@/$objects/g" -e "s/@ARRAY@/$array/g" -e "s/@STEPS@/$steps/g" \
            "$e2e/CollectorPayloadGame.txt" >game.txt
        ;;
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
