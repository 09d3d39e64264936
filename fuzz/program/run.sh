#!/usr/bin/env bash
# Builds the rivizi-pas fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it for SECONDS (default 300) on the seeds in fuzz/program/seeds, the
# engine's seeds in fuzz/seeds (sources, and sources with change files) and
# the examples.  Findings go to fuzz/program/out/.
#
#   [JOBS=n] [RUNS=n] [MAX_LEN=N] fuzz/program/run.sh [SECONDS]
#
# JOBS=n fuzzes in n processes at once (libFuzzer's workers, each a whole
# fuzzer on the shared corpus); RUNS=n ends the campaign after n executions
# in all, if SECONDS do not end it first.  The last line gives the total
# executions and executions per second.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
# the longest input (the target refuses more than 8192 bytes)
max_len=${MAX_LEN:-4096}
out=$here/out
mkdir -p "$out/corpus" "$out/crashes" "$out/engine-seeds"
# -O2 with line tables only, stack traces still name files and lines; the
# standard library's functions left out of the coverage, as for the page's
# target (the same list).
flags=(-std=c++20 -O2 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -fsanitize-coverage-ignorelist="$root/fuzz/html/coverage-ignore.txt" -I"$root/src")
sources=()
for dir in driver input names scanner output translate phases cli encoding program; do
  for f in "$root"/src/$dir/*.cpp; do
    case $f in */driver/main.cpp|*/program/main.cpp) ;; *) sources+=("$f") ;; esac
  done
done
clang++ "${flags[@]}" -Wl,--wrap=exit "$here/fuzz_program.cpp" "${sources[@]}" \
  "$root"/src/platform/posix.cpp "$root"/src/platform/common.cpp "$root"/src/platform/output_file.cpp \
  -o "$out/fuzz_program"
# The engine's seeds (a .case file holds a source and its change file
# already) and the examples, the bundled one with its change file.
rm -f "$out"/engine-seeds/*
cp "$root"/fuzz/seeds/*.qev "$root"/fuzz/seeds/*.case "$out/engine-seeds/"
cp "$root"/examples/*.qev "$out/engine-seeds/"
for chg in "$root"/examples/*.chg; do
  [ -f "${chg%.chg}.qev" ] || continue
  { cat "${chg%.chg}.qev"; printf '@@@@CHANGE@@@@\n'; cat "$chg"; } >"$out/engine-seeds/$(basename "${chg%.chg}").case"
done
. "$root/fuzz/campaign.sh"
# the corpus folders named from out/, where the fuzzer runs
run_campaign "$out" "$out/fuzz_program" "$seconds" "$max_len" "$root/fuzz/qev.dict" corpus "$here/seeds" engine-seeds
