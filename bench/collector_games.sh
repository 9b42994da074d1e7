#!/usr/bin/env bash
# The collector's pace in the real program: games that keep making garbage
# (tests/e2e/CollectorChurnGame.txt, the same games as the test
# CollectorPaceTest at full size), each run by the real program off screen
# on the real clock, pinned to two cores, while its memory and threads are
# sampled every 0.2 s. For each game one row: the RSS at step 1 (the live
# graph built), the peak RSS (VmHWM), the RSS at step 600 and at the last
# step (the first sample after the game printed that step's line), the time from one step to the next the game measured
# with get_timer (median, 99th percentile, worst, milliseconds: the step's
# work, the collector's tick and the frame's present), the main thread's
# and the collector thread's CPU time ("GC Thread" in /proc/PID/task/*/comm),
# the main thread's CPU time a step (milliseconds) and the game's counts at its last step (objects made, objects a dispose
# method ran for, dispose calls).
#
# Usage: bench/collector_games.sh [--busy] [--cores LIST] FARVANE DATAFILE [GAME...]
#   --busy: six busy loops on the other cores while the games run, so the
#   program competes for the machine (memory must not depend on it).
#   --cores: the cores the program is pinned to (taskset -c), 0,1 by default.
#   GAME: a name of the table below, or
#   OBJECTS:STEPS:KIND:DISPOSABLE:KEEP:HOLD:LIVE:ARRAY (see the game's
#   header); every named game by default. STEPS=N in the environment sets
#   the steps of the named games (3,600 by default). A run stops at
#   LIMIT_S seconds (300 by default) or 4 GB of RSS, whichever comes first,
#   and its row then says "cut".
set -u
. "$(dirname "$0")/ProcessSamples.sh"
busy=0
cores=0,1
while [ $# -gt 0 ]; do
    case $1 in
    --busy) busy=1 ;;
    --cores) cores=$2; shift ;;
    *) break ;;
    esac
    shift
done
[ $# -ge 2 ] || { echo "usage: $0 [--busy] [--cores LIST] FARVANE DATAFILE [GAME...]" >&2; exit 2; }
farvane=$(realpath "$1")
datafile=$(realpath "$2")
shift 2
template=$(realpath "$(dirname "$0")/../tests/e2e/CollectorChurnGame.txt")
steps=${STEPS:-3600}
limit=${LIMIT_S:-300}

# name: objects a step, kind, disposable, kept a step, steps kept, live objects, array elements
declare -A table=(
    [rich]="2000:1:1:1:40:0:0"         # a member object, an array, a method, a closure, a dispose method
    [rich-nodispose]="2000:1:0:1:40:0:0"
    [containers]="300:2:1:0:1:0:0"     # a ds_map and a ds_list the dispose method destroys
    [array800k]="20:3:1:0:1:2000:51200" # an 800 KB engine array, 2,000 live objects
    [array80k]="20:3:1:0:1:2000:5120"
    [array800k-live200k]="20:3:1:0:1:200000:51200"
    [control]="20:0:1:0:1:2000:0"      # the same without arrays
    [graph]="2000:0:0:0:1:200000:0"    # a live graph of 200,000 objects, garbage beside it
    [literals]="2000:0:0:0:1:0:0"      # plain struct literals
)
order=(rich rich-nodispose containers array800k array80k array800k-live200k control graph literals)
games=("$@")
[ ${#games[@]} -gt 0 ] || games=("${order[@]}")

work=$(mktemp -d)
pid=
loops=()
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    for loop in "${loops[@]}"; do kill "$loop" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
if [ $busy = 1 ]; then
    ncpu=$(nproc)
    for i in 0 1 2 3 4 5; do
        core=$(((i + 2) % ncpu))
        taskset -c "$core" sh -c 'while :; do :; done' &
        loops+=($!)
    done
fi

printf '%-20s %6s %6s %7s %7s %7s %6s %24s %8s %6s %8s  %s\n' game steps '@1MB' peakMB '@600MB' lastMB last/600 \
    'step ms median/p99/worst' mainCPU ms/stp gcCPU 'made/disposed/calls'
for game in "${games[@]}"; do
    if [ -n "${table[$game]+x}" ]; then
        IFS=: read -r objects kind disposable keep hold live array <<<"${table[$game]}"
        n=$steps
    else
        IFS=: read -r objects n kind disposable keep hold live array <<<"$game"
    fi
    sed -e "s/@OBJECTS@/$objects/g" -e "s/@STEPS@/$n/g" -e "s/@KIND@/$kind/g" \
        -e "s/@DISPOSABLE@/$disposable/g" -e "s/@KEEP@/$keep/g" -e "s/@HOLD@/$hold/g" \
        -e "s/@LIVE@/$live/g" -e "s/@ARRAY@/$array/g" "$template" >game.txt
    start_game taskset -c "$cores"
    start=$(date +%s%N)
    hwm=0 at1= at600= last= rss= seen= cut= main= gc=
    while kill -0 "$pid" 2>/dev/null; do
        sample_process "$pid"
        if [ -n "$rss" ]; then
            seen=$rss
            [ -z "$at1" ] && grep -q '^step 1 ' log.txt && at1=$rss
            [ -z "$at600" ] && grep -q '^step 600 ' log.txt && at600=$rss
            [ -z "$last" ] && grep -q "^step $n " log.txt && last=$rss
        fi
        elapsed=$((($(date +%s%N) - start) / 1000000000))
        if [ "${rss:-0}" -gt 4194304 ] || [ "$elapsed" -ge "$limit" ]; then
            kill -KILL "$pid"
            cut="cut at ${elapsed}s, $((${rss:-0} / 1024)) MB"
            break
        fi
        sleep 0.2
    done
    wait "$pid" 2>/dev/null
    pid=
    reached=$(grep -o '^step [0-9]*' log.txt | tail -1 | cut -d' ' -f2)
    # A game that ended before a sample saw its last line: the last sample.
    [ -z "$last" ] && [ "${reached:-0}" = "$n" ] && last=$seen
    counts=$(grep '^step ' log.txt | tail -1 | awk '{ print $4 "/" $6 "/" $8 }')
    times=$(grep '^times ' log.txt | awk '{ printf "%.1f/%.1f/%.1f", $3 / 1000, $5 / 1000, $7 / 1000 }')
    ratio=-
    [ -n "$at600" ] && [ -n "$last" ] && ratio=$(awk -v a="$at600" -v b="$last" 'BEGIN { printf "%.2f", b / a }')
    perstep=-
    [ -n "$main" ] && [ -n "$reached" ] && perstep=$(awk -v c="$main" -v n="$reached" 'BEGIN { printf "%.2f", 1000 * c / n }')
    printf '%-20s %6s %6s %7s %7s %7s %6s %24s %8s %6s %8s  %s %s\n' "$game" "${reached:-0}" "$(mb "$at1")" "$(mb "$hwm")" \
        "$(mb "$at600")" "$(mb "$last")" "$ratio" "${times:--}" "${main:--}" "$perstep" "${gc:--}" "${counts:--}" "${cut}"
done
