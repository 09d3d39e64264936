#!/usr/bin/env bash
# Builds the fuzz target of the line map and of --at's rewriting with clang
# (libFuzzer, ASan, UBSan) and runs it for SECONDS (default 300) on the
# seeds in fuzz/lines/seeds.  Findings go to fuzz/lines/out/.
#
#   [RUNS=n] fuzz/lines/run.sh [SECONDS]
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
  "$root"/src/encoding/*.cpp "$root"/src/platform/posix.cpp "$root"/src/platform/common.cpp -o "$out/fuzz_lines"
options=(-max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
  -artifact_prefix="$out/crashes/")
[ -n "${RUNS:-}" ] && options+=(-runs="$RUNS")
log=$out/fuzz.log
start=$(date +%s.%N)
set +e
(cd "$out" && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1 \
  "$out/fuzz_lines" "${options[@]}" corpus "$here/seeds") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{ n += $1 } END { print n + 0 }')
awk -v n="$runs" -v t="$elapsed" 'BEGIN { printf "executions: %d in %.0f s: %.0f per second\n", n, t, n / t }'
exit "$status"
