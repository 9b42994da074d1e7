# Sourced by the end-to-end scripts whose first two arguments are FARVANE
# DATAFILE, after the other files they source (a relative $0 leads nowhere
# once this has moved): sets farvane and datafile to the two programs' full
# paths and moves into a new folder, $work, removed at exit.
farvane=$(realpath "$1")
datafile=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
