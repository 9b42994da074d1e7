#!/usr/bin/env bash
# A launcher that runs game after game, half of them failing, measured over
# a long run: tests/e2e/ThousandGames.sh with GAMES children (default 5,000;
# every second one ends with a fatal error) on the given program, the
# optimised build, while this samples the process every INTERVAL seconds:
# the children run so far, resident memory, threads and open files. Figures
# that stay flat after the first games show that nothing a game holds, a
# failed one included, outlives it. With SCRIPT FailingEvents it runs
# tests/e2e/FailingEvents.sh instead, whose children all fail, each in
# another of eight kinds of event (GAMES rounded down to whole rounds of
# eight).
# Usage: bench/launcher_games.sh FARVANE DATAFILE [GAMES] [INTERVAL] [SCRIPT]
set -u
here=$(dirname "$(realpath "$0")")
farvane=$(realpath "$1")
datafile=$(realpath "$2")
games=${3:-5000}
interval=${4:-10}
kind=${5:-ThousandGames}

# The script, its count argument, and the line its log has once a child ran
# (for FailingEvents a launcher's pass, one a child after the first).
case $kind in
ThousandGames) count=$games done_line='pixel' ;;
FailingEvents) count=$((games / 8)) done_line='' ;;
*) echo "launcher_games: no script $kind (ThousandGames or FailingEvents)" >&2; exit 2 ;;
esac
"$here/../tests/e2e/$kind.sh" "$farvane" "$datafile" "$count" &
script=$!
started=$SECONDS

# The program, once the script has made its games and started it.
pid=""
while [ -z "$pid" ] && kill -0 "$script" 2>/dev/null; do
    for child in $(pgrep -P "$script"); do
        [ "$(readlink "/proc/$child/exe" 2>/dev/null)" = "$farvane" ] && pid=$child
    done
    sleep 0.2
done

printf '%8s %8s %10s %8s %6s\n' seconds games rss_kb threads files
while [ -n "$pid" ] && [ -d "/proc/$pid" ]; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    files=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    if [ -n "$done_line" ]; then
        done_games=$(grep -c -x -F "$done_line" "/proc/$pid/cwd/log.txt" 2>/dev/null)
    else
        done_games=$(grep -c -E '^pass [0-9]+$' "/proc/$pid/cwd/log.txt" 2>/dev/null)
    fi
    [ -n "$rss" ] && printf '%8d %8s %10s %8s %6s\n' $((SECONDS - started)) "${done_games:-0}" "$rss" "$threads" "$files"
    sleep "$interval"
done
wait "$script"
