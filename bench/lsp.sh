#!/usr/bin/env bash
# Speed of rivizi-lsp: every answer on a large source within 100 ms of the
# request (bench/lsp_latency.py says which answers are timed).
#
#   bench/lsp.sh               the 1 MiB code-heavy source, in UTF-8 as an editor sends it
#   SIZES="1 4" bench/lsp.sh   more sizes (MiB);  KINDS="code doc";  RUNS=N (default 10)
#
# Builds Release in build-bench-lsp/; inputs go to bench/out/ like the other
# benchmarks.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-10}
sizes=${SIZES:-1}
kinds=${KINDS:-code}
build=$root/build-bench-lsp
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DRIVIZI_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target rivizi-lsp >/dev/null
mkdir -p "$here/out"
fail=0
for kind in $kinds; do
  for mb in $sizes; do
    qev=$here/out/$kind-$mb.qev
    [ -f "$qev" ] || "$here/generate.sh" "$kind" "$mb" "$qev"
    utf8=$here/out/$kind-$mb.utf8.qev
    iconv -f cp866 -t utf-8 "$qev" >"$utf8"
    echo "== $kind-$mb ($(($(stat -c %s "$utf8") / 1024)) KB in UTF-8), $runs runs of each request, load $(cut -d' ' -f1-3 /proc/loadavg)"
    python3 "$here/lsp_latency.py" "$build/rivizi-lsp" "$utf8" "$runs" || fail=1
  done
done
exit $fail
