#!/usr/bin/env bash
# The collector's pace in the real program: games that keep making garbage
# (tests/e2e/CollectorChurnGame.txt, the same games as the test
# CollectorPaceTest), each run by the real program off screen on the real
# clock while its RSS is sampled every 0.5 s. For each game one line with the
# RSS at a few moments, the peak (VmHWM), the game's own lines at steps 300
# and its last ("step S made M disposed D": objects made, dispose methods
# run) and the time from one step to the next it measured with get_timer
# (median, 99th percentile, worst, microseconds: the step's work, the
# collector's tick and the frame's present, whose wait for the off-screen
# window's swap sets a floor of some 16.7 ms), with the main thread's CPU
# time over the run (/proc, sampled with the RSS).
#
# Usage: bench/collector_games.sh FARVANE DATAFILE [GAME...]
#   GAME: disposing (2,000 objects a step with a member object, a dispose
#   method and a closure, 40 kept, 1,200 steps), plain (300 plain objects a
#   step, 900 steps), or OBJECTS:STEPS:DISPOSABLE:KEEP; all the named ones by
#   default. Runs stop at 300 s or 4 GB of RSS, whichever comes first.
set -u
[ $# -ge 2 ] || { echo "usage: $0 FARVANE DATAFILE [GAME...]" >&2; exit 2; }
farvane=$(realpath "$1")
datafile=$(realpath "$2")
shift 2
template=$(realpath "$(dirname "$0")/../tests/e2e/CollectorChurnGame.txt")
games=("$@")
[ ${#games[@]} -gt 0 ] || games=(disposing plain)
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1

for game in "${games[@]}"; do
    case $game in
    disposing) shape=2000:1200:1:40 ;;
    plain) shape=300:900:0:0 ;;
    *) shape=$game ;;
    esac
    IFS=: read -r objects steps disposable keep <<<"$shape"
    sed -e "s/@OBJECTS@/$objects/g" -e "s/@STEPS@/$steps/g" -e "s/@DISPOSABLE@/$disposable/g" \
        -e "s/@KEEP@/$keep/g" "$template" >game.txt
    "$datafile" game.txt game.win >datafile.log 2>&1 || { echo "datafile failed"; cat datafile.log; exit 1; }
    HOME="$work" XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        "$farvane" -game "$work/game.win" -noaudio >log.txt 2>&1 &
    pid=$!
    start=$(date +%s.%N)
    samples=()
    hwm=0
    while kill -0 "$pid" 2>/dev/null; do
        t=$(echo "$(date +%s.%N) - $start" | bc)
        rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
        h=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
        [ -n "$h" ] && hwm=$h
        cpu=$(awk -v k="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / k }' "/proc/$pid/task/$pid/stat" 2>/dev/null)
        [ -n "$rss" ] && samples+=("$(printf '%.1fs %dMB' "$t" $((rss / 1024)))")
        if [ "${rss:-0}" -gt 4194304 ] || [ "$(echo "$t > 300" | bc)" = 1 ]; then
            kill -KILL "$pid"
            samples+=("stopped")
            break
        fi
        sleep 0.5
    done
    wait "$pid" 2>/dev/null
    pid=
    n=${#samples[@]}
    picks=()
    for i in 1 $((n / 4)) $((n / 2)) $((3 * n / 4)) $((n - 1)); do
        [ "$i" -ge 0 ] && [ "$i" -lt "$n" ] && picks+=("${samples[$i]}")
    done
    echo "$game ($objects objects a step, $steps steps, disposable $disposable, kept $keep):" \
        "peak RSS $((hwm / 1024)) MB; RSS ${picks[*]}; main thread CPU ${cpu:-?} s"
    grep -E '^(step|times) ' log.txt | sed 's/^/    /'
done
