#!/usr/bin/env bash
# scripts/check-format reads every kind of C and C++ source: in a throwaway
# tree with the repository's .clang-format, a file of each extension that is
# out of the format is reported, inside a git checkout and outside one, and
# the same files formatted pass.
# Usage: CheckFormat.sh REPOSITORY
set -u
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
exts="c cc cpp cxx h hh hpp hxx"

mkdir -p "$work/src" "$work/scripts"
cp "$repo/.clang-format" "$work/"
cp "$repo/scripts/check-format" "$work/scripts/"
for ext in $exts; do
  printf 'int f_%s( int a ){return a;}\n' "$ext" >"$work/src/bad.$ext"
done

expect_all() {
  local out
  out=$("$work/scripts/check-format" "$work" 2>&1)
  for ext in $exts; do
    grep -q "src/bad\.$ext:" <<<"$out" || { echo "FAIL ($1): bad.$ext not reported"; status=1; }
  done
}
expect_all "no git"
git -C "$work" init -q && expect_all "git checkout"
"$work/scripts/check-format" --fix "$work"
"$work/scripts/check-format" "$work" >/dev/null || { echo "FAIL: formatted files still reported"; status=1; }
exit $status
