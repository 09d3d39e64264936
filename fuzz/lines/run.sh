#!/usr/bin/env bash
# Builds the fuzz target of the line map and of --at's rewriting with clang
# (libFuzzer, ASan, UBSan) and runs it for SECONDS (default 300) on the
# seeds in fuzz/lines/seeds.  Findings go to fuzz/lines/out/.
#
#   [JOBS=n] [RUNS=n] fuzz/lines/run.sh [SECONDS]
#
# The last line gives the executions and executions per second.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
out=$here/out
mkdir -p "$out/corpus" "$out/crashes"
flags=(-std=c++20 -O2 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -fsanitize-coverage-ignorelist="$root/fuzz/html/coverage-ignore.txt" -I"$root/src")
clang++ "${flags[@]}" "$here/fuzz_lines.cpp" "$root"/src/program/line_map.cpp "$root"/src/program/message_rewriter.cpp \
  "$root"/src/encoding/*.cpp "$root"/src/platform/posix.cpp "$root"/src/platform/common.cpp \
  "$root"/src/platform/output_file.cpp -o "$out/fuzz_lines"
. "$root/fuzz/campaign.sh"
CAMPAIGN_TIMEOUT=10 CAMPAIGN_ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
  run_campaign "$out" "$out/fuzz_lines" "$seconds" 8192 "" "$out/corpus" "$here/seeds"
