#!/usr/bin/env bash
# The interpreter against Lua 5.4 and LuaJIT's interpreter (`luajit -joff`)
# on the programs of bench/vm_vs_lua.cpp and bench/vm_vs_lua.lua: one line
# per case with the median CPU seconds of 5 runs on each side and the ratios
# ours/Lua and ours/LuaJIT. The runs of one case alternate between the sides,
# so a change in the machine's load falls on all of them alike.
#
# Usage: bench/vm_vs_lua.sh [build folder]   (default build/bench; an
# optimised build without sanitizers is configured and built there).
# Without luajit its columns read "-".
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/bench}"
runs=5

if ! command -v lua5.4 > /dev/null; then
  echo "vm_vs_lua: lua5.4 is missing (scripts/setup installs it)" >&2
  exit 1
fi
jit=""
if command -v luajit > /dev/null; then
  jit=luajit
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF \
  -DFARVANE_BENCH=ON -DFARVANE_TESTS=OFF > /dev/null
cmake --build "$build" --target vm_vs_lua > /dev/null

median() {
  tr ' ' '\n' | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
ratio() {
  if [ "$2" = "-" ]; then
    echo "-"
  else
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
  fi
}

echo "load: $(uptime | sed 's/.*load average: //')"
printf "%-8s %10s %10s %10s %9s %10s\n" case "ours (s)" "lua (s)" "luajit (s)" "ours/lua" "ours/jit"
for c in loop fib concat array; do
  o="" l="" j=""
  for _ in $(seq $runs); do
    o="$o $("$build/bench/vm_vs_lua" "$c")"
    l="$l $(lua5.4 "$root/bench/vm_vs_lua.lua" "$c")"
    if [ -n "$jit" ]; then
      j="$j $("$jit" -joff "$root/bench/vm_vs_lua.lua" "$c")"
    fi
  done
  ours=$(echo "$o" | median)
  theirs=$(echo "$l" | median)
  jits="-"
  if [ -n "$jit" ]; then
    jits=$(echo "$j" | median)
  fi
  printf "%-8s %10s %10s %10s %9s %10s\n" "$c" "$ours" "$theirs" "$jits" \
    "$(ratio "$ours" "$theirs")" "$(ratio "$ours" "$jits")"
done
