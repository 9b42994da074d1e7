#!/usr/bin/env bash
# The cost of launching a game from another in one process: the games of
# tests/e2e/ThousandGames.sh (a launching game that starts a child with
# nbg_player_run, a child that draws a frame, reads it back and ends), run
# by the real program off screen. One launch is the launching game's pass
# and its child's pass. Prints the wall, user and system time of N launches
# and of none (the launching game's one pass: the process's own start and
# end), and the time of one launch from their difference.
#
# With CALLGRIND=1 it runs 1 launch and none under callgrind instead and
# prints the instructions of one launch (independent of the machine's load),
# with the functions that cost most of them (inclusive) for a look.
#
# Usage: bench/launch_games.sh FARVANE DATAFILE [LAUNCHES]   (default 100)
set -u
[ $# -ge 2 ] || { echo "usage: $0 FARVANE DATAFILE [LAUNCHES]" >&2; exit 2; }
farvane=$(realpath "$1")
datafile=$(realpath "$2")
launches=${3:-100}
games=$(realpath "$(dirname "$0")/../tests/e2e/ThousandGames.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${CALLGRIND:-0}" = 1 ]; then
    # A wrapper runs the program under callgrind; each run's totals come
    # from its output file.
    for n in 0 1; do
        cat >"$work/wrap$n" <<WRAP
#!/bin/sh
exec valgrind --tool=callgrind --callgrind-out-file=$work/cg.$n "$farvane" "\$@"
WRAP
        chmod +x "$work/wrap$n"
        "$games" "$work/wrap$n" "$datafile" $n >"$work/run$n.txt" 2>&1 ||
            { echo "launch_games: the run of $n launches failed"; cat "$work/run$n.txt"; exit 1; }
    done
    total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'; }
    none=$(total "$work/cg.0")
    one=$(total "$work/cg.1")
    echo "launch_games: instructions: no launch $none, one launch $one; one launch costs $((one - none))"
    callgrind_annotate --inclusive=yes "$work/cg.1" 2>/dev/null | sed -n '/^Ir/,$p' | head -n 60
    exit 0
fi

# Runs the games with N launches; prints "wall user system" in seconds.
run() {
    /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$games" "$farvane" "$datafile" "$1" >"$work/run.txt" 2>&1 ||
        { echo "launch_games: the run of $1 launches failed" >&2; cat "$work/run.txt" >&2; exit 1; }
    cat "$work/time.txt"
}
read -r wall0 user0 sys0 <<<"$(run 0)"
read -r wall user sys <<<"$(run "$launches")"
echo "launch_games: $launches launches: ${wall} s wall, ${user} s user, ${sys} s system; none: ${wall0} s wall"
awk -v n="$launches" -v w="$wall" -v w0="$wall0" -v u="$user" -v u0="$user0" -v s="$sys" -v s0="$sys0" \
    'BEGIN { printf "launch_games: one launch (launching pass and child pass): %.1f ms wall, %.1f ms user, %.1f ms system\n",
             (w - w0) * 1000 / n, (u - u0) * 1000 / n, (s - s0) * 1000 / n }'
