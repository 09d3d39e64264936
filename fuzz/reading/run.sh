#!/usr/bin/env bash
# Builds the fuzz target of the encoding layer with clang (libFuzzer, ASan,
# UBSan) and runs it for SECONDS (default 300) on the seeds in
# fuzz/reading/seeds.  Findings go to fuzz/reading/out/.
#
#   fuzz/reading/run.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
out=$here/out
mkdir -p "$out/corpus" "$out/crashes"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root/src" -I"$root/tests")
clang++ "${flags[@]}" "$here/fuzz_reading.cpp" "$root"/src/encoding/*.cpp "$root"/src/platform/posix.cpp \
  "$root"/src/platform/common.cpp -o "$out/fuzz_reading"
ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1 \
  "$out/fuzz_reading" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
  -artifact_prefix="$out/crashes/" "$out/corpus" "$here/seeds"
