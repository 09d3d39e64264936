#!/usr/bin/env bash
# Speed of rivizi-html against rivizi: for generated programs, the time
# rivizi takes to make the document and the time rivizi-html takes to make
# its page.  The page must take at most as long as the document.
#
#   bench/html.sh              1 MB documentation-heavy and code-heavy programs
#   SIZES="1 4" bench/html.sh  more sizes (MiB);  RUNS=N  timed runs (default 7)
#
# Builds Release in build-bench-html/; inputs go to bench/out/ like the
# other benchmarks.  Prints the median wall time of each and the ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-7}
sizes=${SIZES:-1}
build=$root/build-bench-html
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target rivizi rivizi-html >/dev/null
mkdir -p "$here/out"

median() {  # command...: median wall seconds of $runs runs, after a warm-up
  "$@" >/dev/null 2>&1 || true
  local times=()
  for ((i = 0; i < runs; i++)); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%.4f", $1 }'
}

printf '%-10s %10s %10s %12s %12s %7s\n' input "source" document "rivizi s" "html s" ratio
fail=0
for kind in doc code; do
  for mb in $sizes; do
    qev=$here/out/$kind-$mb.qev
    [ -f "$qev" ] || "$here/generate.sh" "$kind" "$mb" "$qev"
    pav=$here/out/$kind-$mb.pav
    page=$here/out/$kind-$mb.html
    LC_ALL=C "$build/rivizi" "$qev" nul "$pav" </dev/null >/dev/null || true
    t_doc=$(median env LC_ALL=C "$build/rivizi" "$qev" nul "$pav")
    t_page=$(median "$build/rivizi-html" "$pav" "$page")
    ratio=$(echo "$t_page / $t_doc" | bc -l)
    printf '%-10s %9sK %9sK %12s %12s %7.2f\n' "$kind-$mb" $(($(stat -c %s "$qev") / 1024)) \
      $(($(stat -c %s "$pav") / 1024)) "$t_doc" "$t_page" "$ratio"
    if [ "$(echo "$ratio > 1" | bc -l)" = 1 ]; then fail=1; fi
  done
done
if [ $fail = 1 ]; then echo "the page took longer than the document"; else echo "every page took at most the time of its document"; fi
exit $fail
