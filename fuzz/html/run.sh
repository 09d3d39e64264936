#!/usr/bin/env bash
# Builds the rivizi-html fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it for SECONDS (default 300) on the seeds in fuzz/html/seeds plus
# documents of the bundled example.  Findings go to fuzz/html/out/.
#
#   [JOBS=n] [RUNS=n] [MAX_LEN=N] fuzz/html/run.sh [SECONDS]
#
# JOBS=n fuzzes in n processes at once (libFuzzer's workers, each a whole
# fuzzer on the shared corpus); RUNS=n ends the campaign after n executions
# in all, if SECONDS do not end it first.  The last line gives the total
# executions and executions per second.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
jobs=${JOBS:-1}
# the longest input; MAX_LEN=65536 for a campaign of large documents
max_len=${MAX_LEN:-4096}
out=$here/out
mkdir -p "$out/corpus" "$out/crashes"
# -O2 with line tables only: about a tenth faster than -O1 -g, stack traces
# still name files and lines.  Coverage leaves out the standard library's
# functions (see coverage-ignore.txt).
flags=(-std=c++20 -O2 -gline-tables-only -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -fsanitize-coverage-ignorelist="$here/coverage-ignore.txt" -I"$root/src" -I"$root/tests/html")
clang++ "${flags[@]}" "$here/fuzz_page.cpp" $(ls "$root"/src/html/*.cpp | grep -v /main.cpp) "$root"/src/encoding/*.cpp \
  $(ls "$root"/src/platform/posix.cpp "$root"/src/platform/common.cpp "$root"/src/platform/output_file.cpp 2>/dev/null || true) \
  -o "$out/fuzz_page" 2>&1 | grep -v "^$" || true
[ -x "$out/fuzz_page" ] || { echo "build failed"; exit 1; }
# seeds: the example's document, if a build of rivizi is at hand
if [ -x "$root/build/rivizi" ] && [ ! -f "$out/corpus/demo.pav" ]; then
  LC_ALL=C "$root/build/rivizi" "$root/examples/demo.qev" "$root/examples/demo.chg" "$out/corpus/demo.pav" \
    </dev/null >/dev/null || true
fi
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1
  -dict="$here/pav.dict" -artifact_prefix="$out/crashes/")
[ -n "${RUNS:-}" ] && options+=(-runs=$(( RUNS / jobs )))
# several processes: libFuzzer's workers, each a whole fuzzer of its own on
# the shared corpus (they take up what the others add), each with its log
# out/fuzz-N.log.  (The fork mode restarts its children every few seconds
# at first and reached half the executions in a short campaign.)
[ "$jobs" -gt 1 ] && options+=(-jobs="$jobs" -workers="$jobs")
rm -f "$out"/fuzz-*.log
log=$out/fuzz.log
start=$(date +%s.%N)
# a small quarantine: freed memory comes back sooner, far fewer fresh pages
set +e
(cd "$out" && ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:quarantine_size_mb=8 UBSAN_OPTIONS=halt_on_error=1 \
  "$out/fuzz_page" "${options[@]}" "$out/corpus" "$here/seeds") 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
# the total of the final statistics: of the one process, or of every
# worker (whose logs the parent also shows as they end)
logs=("$log")
[ "$jobs" -gt 1 ] && logs=("$out"/fuzz-*.log)
runs=$(cat "${logs[@]}" 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
awk -v n="$runs" -v t="$elapsed" -v j="$jobs" \
  'BEGIN { printf "executions: %d in %.0f s with %d process(es): %.0f per second\n", n, t, j, n / t }'
exit "$status"
