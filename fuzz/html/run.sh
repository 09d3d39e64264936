#!/usr/bin/env bash
# Builds the rivizi-html fuzz target with clang (libFuzzer, ASan, UBSan) and
# runs it for SECONDS (default 300) on the seeds in fuzz/html/seeds plus
# documents of the bundled example.  Findings go to fuzz/html/out/.
#
#   [MAX_LEN=N] fuzz/html/run.sh [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
# the longest input; MAX_LEN=65536 for a campaign of large documents
max_len=${MAX_LEN:-4096}
out=$here/out
mkdir -p "$out/corpus" "$out/crashes"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$root/src")
clang++ "${flags[@]}" "$here/fuzz_page.cpp" $(ls "$root"/src/html/*.cpp | grep -v /main.cpp) "$root"/src/encoding/*.cpp \
  $(ls "$root"/src/platform/posix.cpp "$root"/src/platform/common.cpp "$root"/src/platform/output_file.cpp 2>/dev/null || true) \
  -o "$out/fuzz_page" 2>&1 | grep -v "^$" || true
[ -x "$out/fuzz_page" ] || { echo "build failed"; exit 1; }
# seeds: the example's document, if a build of rivizi is at hand
if [ -x "$root/build/rivizi" ] && [ ! -f "$out/corpus/demo.pav" ]; then
  LC_ALL=C "$root/build/rivizi" "$root/examples/demo.qev" "$root/examples/demo.chg" "$out/corpus/demo.pav" \
    </dev/null >/dev/null || true
fi
# a small quarantine: freed memory comes back sooner, far fewer fresh pages
ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:quarantine_size_mb=8 UBSAN_OPTIONS=halt_on_error=1 \
  "$out/fuzz_page" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 \
  -dict="$here/pav.dict" -artifact_prefix="$out/crashes/" "$out/corpus" "$here/seeds"
