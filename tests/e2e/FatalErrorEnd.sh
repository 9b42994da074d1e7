#!/usr/bin/env bash
# A fatal script error ends the real program the way a normal end does: the
# text file and the INI file the game has open are written to its save
# folder, the shutdown frees everything (the sanitizer build reports no
# leaks), and the process exits with a failure code.
# Usage: FatalErrorEnd.sh FARVANE DATAFILE
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cat >game.txt <<'GAME'
game name="FatalEnd" project="FatalEnd" width=64 height=64
code
.entry o_create
    push.s "notes.txt"
    conv.s.v
    call.i file_text_open_write 1
    pop.v.v self.handle
    push.s "kept"
    conv.s.v
    push.v self.handle
    call.i file_text_write_string 2
    popz.v
    push.s "settings.ini"
    conv.s.v
    call.i ini_open 1
    popz.v
    push.s "kept"
    conv.s.v
    push.s "key"
    conv.s.v
    push.s "section"
    conv.s.v
    call.i ini_write_string 3
    popz.v
    push.v self.never_set
    popz.v
    exit.i
end
object o_fatal
    event create code=o_create
end
room rm width=64 height=64 speed=30
    instance o_fatal x=0 y=0
end
GAME
"$2" game.txt data.win >datafile.log 2>&1 || { echo "FatalErrorEnd: datafile failed"; cat datafile.log; exit 1; }
XDG_DATA_HOME="$work/save" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 120 "$1" -game data.win -noaudio >log.txt 2>&1
code=$?
fail() { echo "FatalErrorEnd: $1"; cat log.txt; exit 1; }
[ "$code" -ne 0 ] || fail "exit code 0 after a fatal error"
grep -q 'not set before reading it' log.txt || fail "no fatal error was reported"
grep -q 'LeakSanitizer' log.txt && fail "the sanitizer found leaks"
[ "$(cat "$work/save/FatalEnd/notes.txt" 2>/dev/null)" = "kept" ] || fail "the open text file was not written"
grep -q '^key *= *"\?kept"\?' "$work/save/FatalEnd/settings.ini" 2>/dev/null || fail "the open INI file was not written"
echo "FatalErrorEnd: files written, shutdown clean, exit code $code"
