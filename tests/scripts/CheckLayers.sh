#!/usr/bin/env bash
# scripts/check-layers cannot be walked round: in a throwaway repository
# whose lowest library includes a header of a higher one in every form the
# compiler accepts (one file per form), whose floor-mates include each other,
# whose link lines name libraries above or beside their own and whose files
# outside the collector include its private state header, each of them is
# reported, and nothing else; texts that only look like includes (in
# comments, in a raw string, a system header named like a src folder) pass.
# The real repository passes.
# Usage: CheckLayers.sh REPOSITORY
set -u
repo=$1
check=$repo/scripts/check-layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

# The order: vm and low at the bottom, mid and side sharing a floor, then
# high and src/debug's library "diag" (named by its FOLDER), then net on top.
cd "$work"
mkdir -p src/vm src/low/deep src/mid src/side src/high src/debug src/net
cat >README.md <<'EOF'
# Tiny

Each library builds only on the layers below it. The order, lowest first:

    vm → low → {mid, side}
        → {high, diag} → net

The end.
EOF
for f in low/L mid/M side/S high/H debug/D net/N; do
  echo "// ${f}" >"src/$f.h"
done
ln -s ../high src/low/alias

# One offending file per include form, each naming "high/H.h" (or debug's).
low() { printf '%b' "$2" >"src/low/$1"; }
low Indented.cpp '#include "low/L.h"\n    \t#include "high/H.h"\n'
low SpacedHash.cpp '#   include "high/H.h"\n'
low NoBlank.cpp '#include"high/H.h"\n'
low Angled.cpp '#include <high/H.h>\n'
low Relative.cpp '#include "../high/H.h"\n'
low deep/Deeper.cpp '#include "../../high/H.h"\n'
low IncludePath.cpp '#include "low/../high/H.h"\n'
low Linked.cpp '#include "alias/H.h"\n'
low Digraph.cpp '%:include "high/H.h"\n'
low Imported.cpp '#import "high/H.h"\n'
low IncludeNext.cpp '#include_next <high/H.h>\n'
low Spliced.cpp '#\\\ninclude "high/H.h"\n#inc\\\nlude "high/H.h"\n'
low CommentInside.cpp '#/* a comment */include "high/H.h"\n'
low CommentBefore.cpp '/* a comment\n   over two lines */ #include "high/H.h"\n'
low Macro.cpp '#define HIGH_HEADER "high/H.h"\n#include HIGH_HEADER\n'
low CMakeMacro.cpp '#include FROM_CMAKE\n'
low Folder.h '#include "debug/D.h"\n'
# Floor-mates.
printf '#include "side/S.h"\n' >src/mid/Mate.cpp
# The collector's state: its own files may include it, no other.
echo '// state' >src/vm/GCState.h
printf '#include "vm/GCState.h"\n' >src/vm/GCMark.cpp
printf '#include "GCState.h"\n' >src/vm/Other.cpp
printf '#include "vm/GCState.h"\n' >src/low/UsesState.cpp
echo '// test seams' >src/vm/GCTesting.h
printf '#include "vm/GCTesting.h"\n' >src/vm/GCTick.cpp
printf '#include "vm/GCTesting.h"\n' >src/low/UsesSeams.cpp

# What only looks like an include, and what the order allows.
low Quiet.cpp '#include "L.h"\n#include <net/if.h>\n#include <vector>\n// #include "high/H.h"\n/* #include "high/H.h" */\n/*\n#include "high/H.h"\n*/\nconst char* kText = R"x(\n#include "high/H.h"\n)x";\nconst char* kQuoted = "\\\n#include \\"high/H.h\\"";\nint kBig = 1'"'"'000; // a digit separator, not a character\n#define OTHER "net/N.h"\n'
printf '#include "low/L.h"\n#include "../mid/M.h"\n#include <side/S.h>\n#include "debug/D.h"\n' >src/net/Top.cpp

cat >CMakeLists.txt <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(tiny)
farvane_library(low DEPS Threads::Threads)
farvane_library(mid DEPS low)
farvane_library(side
  DEPS mid low)   # a floor-mate
farvane_library(high DEPS mid side low)
farvane_library(diag FOLDER debug DEPS low)
farvane_library(net DEPS high diag mid low)
target_link_libraries(low PUBLIC high)
set(upper net)
target_link_libraries(mid PRIVATE ${upper})
target_link_libraries(diag PUBLIC $<$<CONFIG:Debug>:high>)
target_compile_definitions(low PRIVATE FROM_CMAKE="high/H.h")
EOF

out=$("$check" "$work" 2>&1)
code=$?
[ "$code" = 1 ] || fail "check-layers exited with $code, not 1, on the offending tree"
expected=(
  "src/low/Indented.cpp:2: low includes \"high/H.h\""
  "src/low/SpacedHash.cpp:1: low includes \"high/H.h\""
  "src/low/NoBlank.cpp:1: low includes \"high/H.h\""
  "src/low/Angled.cpp:1: low includes <high/H.h>"
  "src/low/Relative.cpp:1: low includes \"../high/H.h\""
  "src/low/deep/Deeper.cpp:1: low includes \"../../high/H.h\""
  "src/low/IncludePath.cpp:1: low includes \"low/../high/H.h\""
  "src/low/Linked.cpp:1: low includes \"alias/H.h\" (src/high/H.h;"
  "src/low/Digraph.cpp:1: low includes \"high/H.h\""
  "src/low/Imported.cpp:1: low includes \"high/H.h\""
  "src/low/IncludeNext.cpp:1: low includes <high/H.h>"
  "src/low/Spliced.cpp:1: low includes \"high/H.h\""
  "src/low/Spliced.cpp:3: low includes \"high/H.h\""
  "src/low/CommentInside.cpp:1: low includes \"high/H.h\""
  "src/low/CommentBefore.cpp:2: low includes \"high/H.h\""
  "src/low/Macro.cpp:2: low includes HIGH_HEADER (src/high/H.h;"
  "src/low/CMakeMacro.cpp:1: low includes FROM_CMAKE (src/high/H.h;"
  "src/low/Folder.h:1: low includes \"debug/D.h\" (src/debug/D.h; diag is not below it)"
  "src/mid/Mate.cpp:1: mid includes \"side/S.h\" (src/side/S.h; side is not below it)"
  "src/vm/Other.cpp:1: includes \"GCState.h\" (src/vm/GCState.h; private to src/vm/GC*)"
  "src/low/UsesState.cpp:1: includes \"vm/GCState.h\" (src/vm/GCState.h; private to src/vm/GC*)"
  "src/low/UsesSeams.cpp:1: includes \"vm/GCTesting.h\" (src/vm/GCTesting.h; private to src/vm/GC*)"
  "CMakeLists.txt:5: side links mid (mid is not below it)"
  "CMakeLists.txt:10: low links high (high is not below it)"
  "CMakeLists.txt:12: mid links net (net is not below it)"
  "CMakeLists.txt:13: diag links high (high is not below it)"
)
for line in "${expected[@]}"; do
  grep -qF -- "$line" <<<"$out" || fail "not reported: $line"
done
reported=$(grep -c . <<<"$out")
[ "$reported" = "${#expected[@]}" ] || fail "$reported lines reported, ${#expected[@]} expected"
grep -E 'Quiet|Top\.cpp|GCMark|GCTick' <<<"$out" && fail "a text that is no offending include was reported"
[ "$status" = 0 ] || printf 'check-layers said:\n%s\n' "$out"

# The real repository follows its order.
"$check" "$repo" || fail "the repository itself does not pass"
exit $status
