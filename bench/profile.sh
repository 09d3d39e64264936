#!/usr/bin/env bash
# Profiles RIVIZI on the benchmark inputs with valgrind's callgrind: counts
# the instructions each function executes, which does not depend on what
# else the machine is doing (unlike wall time).
#
#   bench/profile.sh                   doc-16 and code-16
#   bench/profile.sh full doc-1        other inputs of bench/out/ (made by run.sh)
#   TOP=30 bench/profile.sh            more functions in the list (default 15)
#   REV=HEAD~3 bench/profile.sh        a committed revision (see run.sh)
#
# Builds Release with debug information (-g) in build-bench-prof/ (or in
# build-bench-<commit>/prof/ for REV), writes callgrind.<input>.out into
# bench/results/ and prints, per input, the total instructions, instructions
# per input byte and the functions with the most instructions of their own.
# Read a file in full with: callgrind_annotate --auto=yes bench/results/...
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/bench
out=$bench/out
TOP=${TOP:-15}
inputs=("$@")
[ ${#inputs[@]} -gt 0 ] || inputs=(doc-16 code-16)

command -v valgrind >/dev/null || { echo "valgrind is needed (package valgrind)" >&2; exit 1; }

REV=${REV:-}
if [ -n "$REV" ]; then
  sha=$(git -C "$root" rev-parse --short "$REV")
  src=$root/build-bench-$sha
  if [ ! -f "$src/CMakeLists.txt" ]; then
    mkdir -p "$src"
    git -C "$root" archive "$sha" | tar -x -C "$src"
  fi
  build=$src/prof
else
  sha=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
  [ -z "$(git -C "$root" status --porcelain -- src CMakeLists.txt 2>/dev/null)" ] || sha=$sha+changes
  src=$root
  build=$root/build-bench-prof
fi
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  "-DCMAKE_CXX_FLAGS=-g -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" -j2 --target rivizi >/dev/null
mkdir -p "$bench/results"

for name in "${inputs[@]}"; do
  if [ ! -f "$out/$name.qev" ]; then
    echo "bench/out/$name.qev is missing: run bench/run.sh first" >&2
    exit 1
  fi
  cg=$bench/results/callgrind.$name.$sha.out
  (cd "$out" && valgrind --tool=callgrind --callgrind-out-file="$cg" \
    "$build/rivizi" "$name.qev" nul "/tmp/rivizi-prof-$$.pav" >/dev/null 2>&1) || true
  rm -f "/tmp/rivizi-prof-$$.pav"
  bytes=$(stat -c %s "$out/$name.qev")
  total=$(sed -n 's/^summary: *//p; s/^totals: *//p' "$cg" | head -n 1)
  echo "== $name ($sha): $total instructions, $(awk -v t="$total" -v b="$bytes" \
    'BEGIN { printf "%.1f", t / b }') per input byte"
  callgrind_annotate "$cg" 2>/dev/null | sed -n '/file:function/,$p' | sed -n "3,$((TOP + 2))p" |
    sed -e "s#$root/##g" -e 's#  build-bench-[^/]*/#  #' -e 's# \[[^]]*\]$##'
  echo
done
