#!/usr/bin/env bash
# Builds the rivizi-lsp fuzz target with clang (libFuzzer, ASan, UBSan)
# and the rivizi-lsp its analyses run as (ASan and UBSan too, without the
# fuzzer), then fuzzes for SECONDS (default 300) on the seeds in
# fuzz/lsp/seeds.  Findings go to fuzz/lsp/out/.
#
#   [JOBS=n] [RUNS=n] fuzz/lsp/run.sh [SECONDS]
#
# JOBS=n: n libFuzzer workers on the shared corpus (at most 4 on a shared
# machine); RUNS=n ends the campaign after n executions in all.  The last
# line gives the total executions and executions per second.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-300}
out=$here/out
mkdir -p "$out/corpus" "$out/crashes"
sources=()
for dir in driver input names scanner output translate phases cli encoding program lsp; do
  for f in "$root"/src/$dir/*.cpp; do
    case $f in */main.cpp) ;; *) sources+=("$f") ;; esac
  done
done
sources+=("$root"/src/platform/posix.cpp "$root"/src/platform/common.cpp "$root"/src/platform/output_file.cpp)
common=(-std=c++20 -O1 -gline-tables-only -fno-sanitize-recover=all -I"$root/src")
clang++ "${common[@]}" -fsanitize=address,undefined "$root/src/lsp/main.cpp" "${sources[@]}" -o "$out/rivizi-lsp"
clang++ "${common[@]}" -fsanitize=fuzzer,address,undefined -DRIVIZI_LSP_CHILD="\"$out/rivizi-lsp\"" \
  "$here/fuzz_lsp.cpp" "${sources[@]}" -o "$out/fuzz_lsp"
# The analyses' sanitizer reports end them with status 99, which the
# target counts as a failed run and aborts on.
. "$root/fuzz/campaign.sh"
CAMPAIGN_TIMEOUT=30 CAMPAIGN_ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:exitcode=99 \
  CAMPAIGN_UBSAN_OPTIONS=halt_on_error=1:exitcode=99 \
  run_campaign "$out" "$out/fuzz_lsp" "$seconds" 4096 "$root/fuzz/qev.dict" "$out/corpus" "$here/seeds"
