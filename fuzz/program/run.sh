#!/usr/bin/env bash
# Builds the rivizi-pas fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it for SECONDS (default 300) on the seeds in fuzz/program/seeds, the
# engine's seeds in fuzz/seeds and the examples.  Findings go to
# fuzz/program/out/.
#
#   fuzz/program/run.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
out=$here/out
mkdir -p "$out/corpus" "$out/crashes" "$out/engine-seeds"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root/src")
sources=()
for dir in driver input names scanner output translate phases cli encoding program; do
  for f in "$root"/src/$dir/*.cpp; do
    case $f in */driver/main.cpp|*/program/main.cpp) ;; *) sources+=("$f") ;; esac
  done
done
clang++ "${flags[@]}" -Wl,--wrap=exit "$here/fuzz_program.cpp" "${sources[@]}" \
  "$root"/src/platform/posix.cpp "$root"/src/platform/common.cpp "$root"/src/platform/output_file.cpp \
  -o "$out/fuzz_program"
# The engine's seeds (a case file holds source and change file already)
# and the examples.
cp "$root"/fuzz/seeds/*.qev "$out/engine-seeds/" 2>/dev/null || true
cp "$root"/examples/*.qev "$out/engine-seeds/"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1 \
  "$out/fuzz_program" -max_total_time="$seconds" -max_len=16384 -timeout=20 -rss_limit_mb=4096 \
  -dict="$root/fuzz/qev.dict" -artifact_prefix="$out/crashes/" -print_final_stats=1 \
  "$out/corpus" "$here/seeds" "$out/engine-seeds"
