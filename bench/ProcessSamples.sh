# Sourced by the benchmark scripts that run games in the real program and
# sample it through /proc: a folder to work in, a game started there, its
# memory and the CPU time of its main and collector threads.
tick=$(getconf CLK_TCK)

# Reads the arguments [--cores LIST] FARVANE DATAFILE [MORE...]: cores (0,1
# when not given), farvane and datafile as full paths, and what follows in
# the array rest; the usage line $1 and exit code 2 when a program is
# missing.
read_arguments() {
    local usage=$1
    shift
    cores=0,1
    if [ "${1:-}" = --cores ]; then
        cores=$2
        shift 2
    fi
    [ $# -ge 2 ] || { echo "usage: $0 $usage" >&2; exit 2; }
    farvane=$(realpath "$1")
    datafile=$(realpath "$2")
    shift 2
    rest=("$@")
}

# Moves into a new folder, $work, removed at exit once the program started
# there last ($pid), if it still runs, is killed. Called after the script
# has made its arguments' paths full.
enter_work_folder() {
    work=$(mktemp -d)
    pid=
    trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
    cd "$work" || exit 1
}

# Makes game.win of game.txt in $work and starts the real program ($farvane)
# on it off screen in the background, through the words given (taskset -c
# CORES) if any: its output in log.txt, its id in pid.
start_game() {
    "$datafile" game.txt game.win >datafile.log 2>&1 || { echo "datafile failed" >&2; cat datafile.log >&2; exit 1; }
    HOME="$work" XDG_DATA_HOME="$work/save" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        "$@" "$farvane" -game "$work/game.win" -noaudio >log.txt 2>&1 &
    pid=$!
}

# kB as whole MB, or - for none.
mb() { [ -n "$1" ] && echo $(($1 / 1024)) || echo -; }

# CPU seconds of one task of the program.
task_cpu() {
    awk -v k="$tick" '{ sub(/^.*\) /, ""); printf "%.2f", ($12 + $13) / k }' "$1/stat" 2>/dev/null
}

# One sample of process $1: its VmRSS in kB into rss (empty once it is
# gone) and, where they can still be read, its VmHWM into hwm and the CPU
# seconds of its main thread and of its collector thread into main and gc.
sample_process() {
    local h c task
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    h=$(awk '/^VmHWM/ { print $2 }' "/proc/$1/status" 2>/dev/null)
    [ -n "$h" ] && hwm=$h
    c=$(task_cpu "/proc/$1/task/$1")
    [ -n "$c" ] && main=$c
    for task in /proc/"$1"/task/*; do
        if [ "$(cat "$task/comm" 2>/dev/null)" = "GC Thread" ]; then
            c=$(task_cpu "$task")
            [ -n "$c" ] && gc=$c
        fi
    done
}
