#!/usr/bin/env bash
# The memory a script object takes in the real program: the game
# tests/e2e/ObjectBytesGame.txt makes N plain struct literals {x: i, k: i}
# and holds them (in an engine array, then in a ds_list), run off screen;
# the same game making none is the baseline. For each holder one row: the
# resident memory (VmRSS) once the game printed "held" (step 60, the
# collector has walked the objects by then) with none and with N objects,
# and the growth per object in bytes.
#
# Usage: bench/object_bytes.sh FARVANE DATAFILE [N]   (N: 200,000 by default)
set -u
. "$(dirname "$0")/ProcessSamples.sh"
[ $# -ge 2 ] || { echo "usage: $0 FARVANE DATAFILE [N]" >&2; exit 2; }
farvane=$(realpath "$1")
datafile=$(realpath "$2")
objects=${3:-200000}
template=$(realpath "$(dirname "$0")/../tests/e2e/ObjectBytesGame.txt")
enter_work_folder

# The game's RSS in kB at its "held" line.
held_rss() {
    sed -e "s/@OBJECTS@/$1/g" -e "s/@HOLDER@/$2/g" -e "s/@STEPS@/3000/g" "$template" >game.txt
    start_game
    rss=
    while kill -0 "$pid" 2>/dev/null; do
        if grep -q '^held' log.txt; then
            rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status")
            break
        fi
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=
    echo "${rss:-0}"
}

printf '%-10s %10s %12s %10s\n' holder 'none MB' "$objects MB" 'B/object'
for holder in 0 1; do
    name=array
    [ $holder = 1 ] && name=ds_list
    none=$(held_rss 0 $holder)
    some=$(held_rss "$objects" $holder)
    awk -v name=$name -v none="$none" -v some="$some" -v n="$objects" \
        'BEGIN { printf "%-10s %10.1f %12.1f %10.0f\n", name, none / 1024, some / 1024, (some - none) * 1024 / n }'
done
