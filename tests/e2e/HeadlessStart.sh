#!/usr/bin/env bash
# "-headless" is a start-up check: the real program loads the game, runs the
# first room's creation code and exits with 0, without any input.
# Usage: HeadlessStart.sh FARVANE DATA_WIN
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$1" -game "$2" -headless -noaudio >log.txt 2>&1
code=$?
if [ "$code" -ne 0 ]; then
    echo "HeadlessStart: exit code $code"; cat log.txt; exit 1
fi
if grep -q 'Entering main loop' log.txt; then
    echo "HeadlessStart: the main loop ran"; cat log.txt; exit 1
fi
echo "HeadlessStart: exited 0 after start-up"
