# Sourced by the benchmark scripts that sample a running program through
# /proc: its memory and the CPU time of its main and collector threads.
tick=$(getconf CLK_TCK)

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
