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
[ $# -ge 2 ] || { echo "usage: $0 FARVANE DATAFILE [N]" >&2; exit 2; }
farvane=$(realpath "$1")
datafile=$(realpath "$2")
objects=${3:-200000}
template=$(realpath "$(dirname "$0")/../tests/e2e/ObjectBytesGame.txt")

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1

# The game's RSS in kB at its "held" line.
held_rss() {
    sed -e "s/@OBJECTS@/$1/g" -e "s/@HOLDER@/$2/g" -e "s/@STEPS@/3000/g" "$template" >game.txt
    "$datafile" game.txt game.win >datafile.log 2>&1 || { cat datafile.log >&2; exit 1; }
    HOME="$work" XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        "$farvane" -game "$work/game.win" -noaudio >log.txt 2>&1 &
    pid=$!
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
