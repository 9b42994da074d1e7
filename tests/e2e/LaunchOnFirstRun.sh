# Sourced by the end-to-end scripts whose game launches another: prints the
# assembler lines of a step that, on the game's first run, launches the game
# file $1 beside it (nbg_player_run, its saves in "launched saves") and ends
# the step, and that goes on at the label "back" once the game is back
# (nbg_player_restarted).
launch_on_first_run() {
    cat <<CODE
    call.i nbg_player_restarted 0
    push.i.i 0
    conv.i.v
    set.v.v eq
    bf back
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    push.s "launched saves"
    conv.s.v
    push.s "$1"
    conv.s.v
    call.i nbg_player_run 4
    popz.v
    exit.i
back:
CODE
}
