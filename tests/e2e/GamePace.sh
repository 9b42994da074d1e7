#!/usr/bin/env bash
# Runs the real program on the real clock and checks that the game plays at
# its 60 steps a second: with "-record" every step appends one frame record,
# so the file's growth over a measured stretch of play counts the steps.
# Start-up time is left out: the stretch begins at the first record.
#
# A slow or busy machine (software rendering under the sanitizers on a small
# CI runner) may not manage 60 steps a second, and that is no fault of the
# pacing. So the main thread's busy time over the stretch is measured too
# (on the CPU or waiting for one; rendering runs on that thread), and the
# pace is held against the pace the machine allowed: 60, or the steps the
# busy time paid for when that is less. A pace more than 25 % below that,
# or more than 25 % above 60, fails. Pacing that waits too long leaves the
# thread idle and fails however slow the machine is.
# Usage: GamePace.sh FARVANE DATA_WIN
set -u
program=$1
data=$2
frame=3034          # bytes of one frame record
rate=60             # the game's steps a second
stretch=4           # seconds measured
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$pid" ] && wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
# Leaks at a killed process mean nothing here.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
# The software rasteriser draws on the calling thread, so the main thread's
# busy time holds the whole cost of a frame.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=0 \
    "$program" -game "$data" -noaudio -record rec.bin >log.txt 2>&1 &
pid=$!
size() { stat -c %s rec.bin 2>/dev/null || echo 0; }
now() { date +%s.%N; }
# Nanoseconds the main thread has been on a CPU or waiting in a run queue;
# without scheduler statistics, its CPU time alone.
busy() {
    if [ -r "/proc/$pid/task/$pid/schedstat" ]; then
        awk '{ printf "%.0f\n", $1 + $2 }' "/proc/$pid/task/$pid/schedstat"
    else
        awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.0f\n", ($12 + $13) * 1e9 / hz }' \
            "/proc/$pid/task/$pid/stat"
    fi
}
deadline=$(( $(date +%s) + 120 ))
while [ "$(size)" -lt "$frame" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$(date +%s)" -gt "$deadline" ]; then
        echo "GamePace: the game recorded no step"; cat log.txt; exit 1
    fi
    sleep 0.05
done
t0=$(now); s0=$(size); b0=$(busy)
sleep "$stretch"
t1=$(now); s1=$(size); b1=$(busy)
if ! kill -0 "$pid" 2>/dev/null; then
    echo "GamePace: the game ended during the measurement"; cat log.txt; exit 1
fi
awk -v s0="$s0" -v s1="$s1" -v t0="$t0" -v t1="$t1" -v b0="$b0" -v b1="$b1" -v f="$frame" -v rate="$rate" 'BEGIN {
    steps = (s1 - s0) / f; seconds = t1 - t0; pace = steps / seconds
    busySeconds = (b1 - b0) / 1e9
    allowed = rate
    if (busySeconds > 0 && steps / busySeconds < allowed)
        allowed = steps / busySeconds
    printf "GamePace: %d steps in %.2f s: %.1f steps a second (aim %d; the machine allowed %.1f, busy %.2f s)\n",
        steps, seconds, pace, rate, allowed, busySeconds
    exit (pace < allowed * 0.75 || pace > rate * 1.25) ? 1 : 0
}'
