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
. "$root/fuzz/campaign.sh"
run_campaign "$out" "$out/fuzz_page" "$seconds" "$max_len" "$here/pav.dict" "$out/corpus" "$here/seeds"
