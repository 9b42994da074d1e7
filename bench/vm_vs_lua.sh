#!/usr/bin/env bash
# The interpreter against Lua 5.4 on the programs of bench/vm_vs_lua.cpp and
# bench/vm_vs_lua.lua: one line per case with the median CPU seconds of 5
# runs on each side and the ratio ours/Lua.
#
# Usage: bench/vm_vs_lua.sh [build folder]   (default build/bench; an
# optimised build without sanitizers is configured and built there).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
runs=5

if ! command -v lua5.4 > /dev/null; then
  echo "vm_vs_lua: lua5.4 is missing (scripts/setup installs it)" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF \
  -DFARVANE_BENCH=ON -DFARVANE_TESTS=OFF > /dev/null
cmake --build "$build" --target vm_vs_lua > /dev/null

median() {
  sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

printf "%-8s %12s %12s %10s\n" case "ours (s)" "lua (s)" "ours/lua"
for c in loop fib concat array; do
  ours=$(for _ in $(seq $runs); do "$build/bench/vm_vs_lua" "$c"; done | median)
  theirs=$(for _ in $(seq $runs); do lua5.4 "$root/bench/vm_vs_lua.lua" "$c"; done | median)
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  printf "%-8s %12s %12s %10s\n" "$c" "$ours" "$theirs" "$ratio"
done
