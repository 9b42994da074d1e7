#!/usr/bin/env bash
# Runs the real program on the real clock and checks that the game plays at
# its 60 steps a second: with "-record" every step appends one frame record,
# so the file's growth over a measured stretch of play counts the steps.
# Start-up time is left out: the stretch begins at the first record.
# Usage: GamePace.sh FARVANE DATA_WIN
set -u
program=$1
data=$2
frame=3034          # bytes of one frame record
rate=60             # the game's steps a second
stretch=3           # seconds measured
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
# Leaks at a killed process mean nothing here.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$program" -game "$data" -noaudio -record rec.bin >log.txt 2>&1 &
pid=$!
size() { stat -c %s rec.bin 2>/dev/null || echo 0; }
now() { date +%s.%N; }
deadline=$(( $(date +%s) + 60 ))
while [ "$(size)" -lt "$frame" ]; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$(date +%s)" -gt "$deadline" ]; then
        echo "GamePace: the game recorded no step"; cat log.txt; exit 1
    fi
    sleep 0.05
done
t0=$(now); s0=$(size)
sleep "$stretch"
t1=$(now); s1=$(size)
if ! kill -0 "$pid" 2>/dev/null; then
    echo "GamePace: the game ended during the measurement"; cat log.txt; exit 1
fi
awk -v s0="$s0" -v s1="$s1" -v t0="$t0" -v t1="$t1" -v f="$frame" -v rate="$rate" 'BEGIN {
    steps = (s1 - s0) / f; seconds = t1 - t0; pace = steps / seconds
    printf "GamePace: %d steps in %.2f s: %.1f steps a second (aim %d)\n", steps, seconds, pace, rate
    exit (pace < rate * 0.75 || pace > rate * 1.25) ? 1 : 0
}'
