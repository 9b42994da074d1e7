# Sourced by the end-to-end scripts whose launching game launches many child
# games in one process: prints the launching game. Each of its passes reads
# its count from launches.ini of its save folder, writes the count + 1, says
# "pass <count>", and launches child<count mod $2>.win (nbg_player_run, its
# saves in "launched saves") until the count reaches $1; then it says
# "launched all" and ends.
counting_launcher() {
    local print='    call.i show_debug_message 1
    popz.v'
    cat <<GAME
game name="Launcher" project="Launcher" width=64 height=64
code
.entry o_step
    push.s "launches.ini"
    conv.s.v
    call.i ini_open 1
    popz.v
    push.i.i 0
    conv.i.v
    push.s "count"
    conv.s.v
    push.s "launcher"
    conv.s.v
    call.i ini_read_real 3
    pop.v.v self.count
    push.v self.count
    push.i.i 1
    conv.i.v
    add.v.v
    push.s "count"
    conv.s.v
    push.s "launcher"
    conv.s.v
    call.i ini_write_real 3
    popz.v
    call.i ini_close 0
    popz.v
    push.s "pass "
    conv.s.v
    push.v self.count
    call.i string 1
    add.v.v
$print
    push.v self.count
    push.i $1
    conv.i.v
    set.v.v lt
    bf done
    push.i.i 0
    conv.i.v
    push.i.i 0
    conv.i.v
    push.s "launched saves"
    conv.s.v
    push.s "child"
    conv.s.v
    push.v self.count
    push.i $2
    conv.i.v
    mod.v.v
    call.i string 1
    add.v.v
    push.s ".win"
    conv.s.v
    add.v.v
    call.i nbg_player_run 4
    popz.v
    exit.i
done:
    push.s "launched all"
    conv.s.v
$print
    call.i game_end 0
    popz.v
    exit.i
end
object o_launcher
    event step 0 code=o_step
end
room rm width=64 height=64 speed=1000
    instance o_launcher x=0 y=0
end
GAME
}
