#!/usr/bin/env bash
# The game's battle played by the real program on the real clock, with the
# profile of its phases: the input bench_frame played and kept (its battle
# is the file's last steps) is replayed with "-playback" and "-profiledump",
# and over the last stretch of steps the program's own table (summed since
# the start, written every DUMP seconds) is read twice; the difference gives
# each phase's milliseconds a frame over the stretch, the process's CPU a
# frame (all its threads, the software rasteriser's among them, from
# /proc), and the steps a second, with the machine's load.
#
# Usage: bench/battle_profile.sh FARVANE DATA_WIN INPUT [STEPS, default 240]
#   e.g. build/rel/bench/bench_frame 120 /tmp/walk.bin
#        bench/battle_profile.sh build/rel/farvane build/rel/data.win /tmp/walk.bin
set -u
program=$1
data=$2
input=$3
steps=${4:-240}
frame=3034      # bytes of one input record
dump=1          # seconds between dumps
total=$(( $(stat -c %s "$input") / frame ))
from=$(( total - steps ))
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$pid" ] && wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$program" -game "$data" -noaudio -playback "$input" -profiledump "$work/prof.txt" "$dump" \
    >"$work/log.txt" 2>&1 &
pid=$!
frames() { awk '/^Frame Count:/ { print $3; exit }' "$1" 2>/dev/null || echo 0; }
cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.0f\n", ($12 + $13) * 1000 / hz }' "/proc/$pid/stat"; }
# Waits for a dump of at least `$1` frames; keeps it with the process's CPU
# (ms) when it was seen.
snapshot() {
    local seen=0 now deadline=$(( $(date +%s) + 300 ))
    while :; do
        if ! kill -0 "$pid" 2>/dev/null || [ "$(date +%s)" -gt "$deadline" ]; then
            echo "battle_profile: the game stopped before frame $1"; cat "$work/log.txt"; exit 1
        fi
        now=$(frames "$work/prof.txt")
        if [ -n "$now" ] && [ "$now" != "$seen" ]; then
            seen=$now
            local at
            at=$(cpu)
            cp "$work/prof.txt" "$work/$2.txt"
            if [ "$(frames "$work/$2.txt")" -ge "$1" ] 2>/dev/null; then
                echo "$at" >"$work/$2.at"
                return
            fi
        fi
        sleep 0.05
    done
}
snapshot "$from" first
# The last dump before the input runs out: a dump comes at most every
# 60 * DUMP steps.
snapshot $(( from + steps - 60 * dump )) last
cpu0=$(cat "$work/first.at")
cpu1=$(cat "$work/last.at")
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v cpu0="$cpu0" -v cpu1="$cpu1" -v rows="$work/rows.txt" '
    FNR == 1 { file = FILENAME; table = 0; files[++count] = file }
    /^Frame Count:/ { n[file] = $3 }
    /^Frame total ms:/ { ms[file] = $4 }
    /^CALL/ { table = 1; next }
    table && NF >= 4 {
        name = $1; for (i = 2; i <= NF - 3; ++i) name = name " " $i
        sum[file, name] = $(NF - 2) * n[file]; names[name] = 1
    }
    END {
        a = files[1]; b = files[2]; f = n[b] - n[a]
        if (f <= 0 || ms[b] <= ms[a]) { print "battle_profile: no frames between the dumps"; exit 1 }
        printf "%d frames in %.2f s of the game clock: %.1f steps a second\n", f, (ms[b] - ms[a]) / 1000, f * 1000 / (ms[b] - ms[a])
        printf "process CPU (all threads): %.2f ms a frame\n", (cpu1 - cpu0) / f
        for (name in names) {
            v = (sum[b, name] - sum[a, name]) / f
            if (v >= 0.01) printf "  %-44s %8.3f ms a frame\n", name, v > rows
        }
    }' "$work/first.txt" "$work/last.txt" || exit 1
awk '{ print $(NF - 3), $0 }' "$work/rows.txt" | sort -rn | cut -d' ' -f2-
