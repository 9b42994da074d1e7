#!/usr/bin/env bash
# A dropped live set given back while the game makes little, in the real
# program at full size: tests/e2e/CollectorQuietDropGame.txt (the test
# ADroppedLiveSetGoesBackToTheSystemWhileTheGameMakesLittle at a smaller
# size) run off screen on the real clock, pinned to two cores, its memory
# sampled every 0.2 s. Two games, each with the game making 0, 50 and 500
# plain objects a step after the drop: 15,000 objects holding 100 KB strings
# (1.5 GB) and 1,500,000 objects {n, a, b, c, d, e: {w}}, dropped at step
# 360. For each run one row: the RSS at the drop, the peak, the RSS 30, 60,
# 90 and 120 s after the drop (the first sample after the game printed the
# step 1,800, 3,600, 5,400 and 7,200 steps after it), the main thread's
# CPU time a step over the whole run (milliseconds), and the longest time
# from one step to the next after the drop (the game's get_timer, ms).
#
# Usage: bench/collector_quiet_drop.sh [--cores LIST] FARVANE DATAFILE
set -u
. "$(dirname "$0")/ProcessSamples.sh"
read_arguments "[--cores LIST] FARVANE DATAFILE" "$@"
template=$(realpath "$(dirname "$0")/../tests/e2e/CollectorQuietDropGame.txt")
drop=360
steps=$((drop + 7200))
enter_work_folder

printf '%-16s %9s %7s %7s %7s %7s %7s %7s %7s %9s\n' game per-step dropMB peakMB '+30s' '+60s' '+90s' '+120s' ms/step \
    'worst ms'
for game in strings small; do
    if [ $game = strings ]; then kind=0 live=15000 size=100000; else kind=1 live=1500000 size=0; fi
    for perStep in 0 50 500; do
        sed -e "s/@LIVE_PLUS_ONE@/$((live + 1))/g" -e "s/@LIVE@/$live/g" -e "s/@KIND@/$kind/g" \
            -e "s/@SIZE@/$size/g" -e "s/@PER_STEP@/$perStep/g" -e "s/@DROP@/$drop/g" -e "s/@STEPS@/$steps/g" \
            -e "s/@KEEP_EVERY@/0/g" -e "s/@SURVIVORS@/1/g" \
            "$template" >game.txt
        start_game taskset -c "$cores"
        hwm=0 main= rss= seen=
        declare -A at=()
        while kill -0 "$pid" 2>/dev/null; do
            sample_process "$pid"
            if [ -n "$rss" ]; then
                seen=$rss
                for s in $drop $((drop + 1800)) $((drop + 3600)) $((drop + 5400)) $((drop + 7200)); do
                    [ -z "${at[$s]+x}" ] && grep -q "^step $s\$" log.txt && at[$s]=$rss
                done
            fi
            sleep 0.2
        done
        wait "$pid" 2>/dev/null
        pid=
        # A game that ended before a sample saw its last line: the last sample.
        [ -z "${at[$steps]+x}" ] && grep -q "^step $steps\$" log.txt && at[$steps]=$seen
        perstep=-
        [ -n "$main" ] && perstep=$(awk -v c="$main" -v n="$steps" 'BEGIN { printf "%.2f", 1000 * c / n }')
        worst=$(awk '/^worst step/ { printf "%.1f", $3 / 1000 }' log.txt)
        printf '%-16s %9s %7s %7s %7s %7s %7s %7s %7s %9s\n' $game "$perStep" "$(mb "${at[$drop]:-}")" "$(mb "$hwm")" \
            "$(mb "${at[$((drop + 1800))]:-}")" "$(mb "${at[$((drop + 3600))]:-}")" \
            "$(mb "${at[$((drop + 5400))]:-}")" "$(mb "${at[$((drop + 7200))]:-}")" "$perstep" "${worst:--}"
        unset at
    done
done
