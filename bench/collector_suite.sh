#!/usr/bin/env bash
# The long run of the generated collector games (tests/e2e/CollectorSuite.py):
# every seed of FROM..TO as a full-size game (backlogs of 50,000-100,000
# objects, a 200,000-node graph, 1.5 GB dropped at one step, 800 KB
# payloads), each in its own process pinned to one of the given cores, one
# game a core at a time, on the optimised build, after the full-size
# fixtures (tests/e2e/CollectorSuiteSeeds.txt); RSS is checked against its
# bounds there. At the end a table: games, failures by check, peak RSS,
# worst collector tick (main-thread CPU, methods' bodies aside), worst lag
# from a drop to a method's first run, and the seeds that failed. With
# --pairs, each game runs as it is and without dispose methods instead (the
# game itself runs each body where it drops its object), the two in turn on
# one core, twice each, and a line a seed compares their least main
# thread's CPU a step (the bodies aside; at most 1.25 times).
#
# Usage: bench/collector_suite.sh [--cores LIST] [--busy N] [--size full|small]
#            [--pairs] FROM TO [FARVANE DATAFILE]
#   --cores: a comma list of cores, a game at a time on each (0,1 by default)
#   --busy: N busy loops on those cores beside the games
#   FARVANE, DATAFILE: build/rel's by default
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
busy=0
size=full
command=range
repeat=()
while [ $# -gt 0 ]; do
    case $1 in
    --cores) cores=$2; shift ;;
    --busy) busy=$2; shift ;;
    --size) size=$2; shift ;;
    --pairs) command=pairs; repeat=(--repeat 2) ;;
    *) break ;;
    esac
    shift
done
usage="[--cores LIST] [--busy N] [--size full|small] [--pairs] FROM TO [FARVANE DATAFILE]"
[ $# -ge 2 ] || { echo "usage: $0 $usage" >&2; exit 2; }
from=$1
to=$2
farvane=${3:-$here/build/rel/farvane}
datafile=${4:-$here/build/rel/tools/datafile}
loops=()
trap 'for loop in "${loops[@]}"; do kill "$loop" 2>/dev/null; done' EXIT
for ((i = 0; i < busy; i++)); do
    taskset -c "$cores" sh -c 'while :; do :; done' &
    loops+=($!)
done
IFS=, read -r -a list <<<"$cores"
"$here/tests/e2e/CollectorSuite.py" "$command" "$farvane" "$datafile" "$from" "$to" --size "$size" \
    --fixtures --jobs "${#list[@]}" --cores "$(IFS=:; echo "${list[*]}")" "${repeat[@]}"
