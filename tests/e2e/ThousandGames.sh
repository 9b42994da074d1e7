#!/usr/bin/env bash
# A thousand games started in one process of the real program, off screen:
# a launching game launches a child game (nbg_player_run) a thousand times
# over, each child draws a frame, reads a pixel of it back and says what it
# read, and the launching game comes back after each. Every game makes its
# window and its GPU device anew, on the video system and the GL context the
# process keeps, so this holds the video layer, the kept context and the GL
# driver to a process's whole life however many games it runs.
#
# Every second child then fails with a fatal error instead of ending
# normally, by turns a built-in's argument (the error reporter's end) and
# an unset variable read (the interpreter's own): the launching game must
# come back after each of the hundreds that fail, as from the others.
#
# The launching game keeps its count in an INI file of its save folder;
# when the count is reached it says so and ends. Passes: the launching
# game's 1,001 and the children's 1,000, all in the one process, which
# must exit with the errors' 1 (0 with one game) and print every child's
# pixel as the colour its room was cleared to, and every failing child's
# error once.
# Usage: ThousandGames.sh FARVANE DATAFILE [GAMES]
set -u
. "$(dirname "$0")/CountingLauncher.sh"
. "$(dirname "$0")/WorkFolder.sh"
games=${3:-1000}

# Prints the value on top of the stack.
print='    call.i show_debug_message 1
    popz.v'

# The failing lines of a child: none (it ends normally), a built-in's
# argument, an unset variable read.
ends=(
    '    call.i game_end 0
    popz.v'
    '    push.i.i 1
    conv.i.v
    call.i array_create 1
    call.i abs 1
    popz.v'
    '    push.v self.never_set
    popz.v'
)

# Child N (0 to 3): cleared to green (0x00FF00), it reads the pixel at
# (4, 4) in its second step, which follows the first frame drawn, and ends:
# children 0 and 2 normally, 1 and 3 with their errors.
child() {
    local index=$(($1 % 2 == 0 ? 0 : ($1 + 1) / 2))
    cat <<GAME
game name="Child" project="Child" width=64 height=64
code
.entry o_create
    push.i.i 0
    conv.i.v
    pop.v.v self.steps
    exit.i
.entry o_step
    push.v self.steps
    push.i.i 1
    conv.i.v
    add.v.v
    pop.v.v self.steps
    push.v self.steps
    push.i.i 2
    conv.i.v
    set.v.v eq
    bf wait
    push.s "pixel"
    conv.s.v
$print
    push.i.i 4
    conv.i.v
    push.i.i 4
    conv.i.v
    call.i draw_getpixel 2
$print
${ends[$index]}
wait:
    exit.i
end
object o_child
    event create code=o_create
    event step 0 code=o_step
end
room rm width=64 height=64 speed=1000 colour=0x00FF00 show_colour=1
    instance o_child x=0 y=0
end
GAME
}

# The launching game launches child<count mod 4>.win until the count is
# reached.
counting_launcher "$games" 4 >launcher.txt

for n in 0 1 2 3; do
    child $n >child$n.txt
done
for game in child0 child1 child2 child3 launcher; do
    "$datafile" $game.txt $game.win >datafile.log 2>&1 || { echo "ThousandGames: datafile failed"; cat datafile.log; exit 1; }
done

started=$SECONDS
XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=0 \
    "$farvane" -game "$work/launcher.win" -noaudio >log.txt 2>&1
code=$?
problems=()
expected=1
[ "$games" -ge 2 ] || expected=0
[ "$code" = "$expected" ] || problems+=("exit code $code, not $expected")
pixels=$(grep -A1 -x -F pixel log.txt | grep -c -x -F 65280)
[ "$pixels" = "$games" ] || problems+=("$pixels of the $games children read back their room's green")
[ "$(grep -c -x -F 'launched all' log.txt)" = 1 ] || problems+=("the launching game did not end after its last launch")
# Children 1, 5, 9 ... fail at the argument, 3, 7, 11 ... at the read.
arguments=$(grep -c -F 'abs argument 1 incorrect type' log.txt)
[ "$arguments" = $(((games + 2) / 4)) ] || problems+=("$arguments children reported the argument error, not $(((games + 2) / 4))")
reads=$(grep -c -F 'not set before reading it' log.txt)
[ "$reads" = $((games / 4)) ] || problems+=("$reads children reported the unset variable, not $((games / 4))")
grep -q -E 'Sanitizer|runtime error:' log.txt && problems+=("a sanitizer report")
if [ ${#problems[@]} -gt 0 ]; then
    echo "ThousandGames: $(IFS=';'; echo "${problems[*]}")"
    tail -n 60 log.txt
    exit 1
fi
echo "ThousandGames: $games games launched and drawn in one process in $((SECONDS - started)) s"
