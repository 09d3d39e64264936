#!/usr/bin/env bash
# Speed of rivizi-html against rivizi: for generated programs, the time
# rivizi takes to make the document and the time rivizi-html takes to make
# its page.  The page must take at most as long as the document.
#
#   bench/html.sh              1 MB documentation-heavy and code-heavy programs
#   SIZES="1 4" bench/html.sh  more sizes (MiB);  RUNS=N  timed runs (default 7)
#
# Builds Release in build-bench-html/; inputs go to bench/out/ like the
# other benchmarks.  Prints the median wall time of each (the two timed
# turn about) and the ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-7}
sizes=${SIZES:-1}
build=$root/build-bench-html
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target rivizi rivizi-html >/dev/null
mkdir -p "$here/out"

# Both commands are timed turn about, $runs times each after a warm-up, so
# that a change in the machine's load touches both alike; the clock is
# bash's own (EPOCHREALTIME), with no process started to read it.
# Prints the two medians in seconds.
medians() {  # "command one" "command two"
  bash -c "$1" >/dev/null 2>&1 || true
  bash -c "$2" >/dev/null 2>&1 || true
  local one=() two=() t0 t1 i
  for ((i = 0; i < runs; i++)); do
    t0=$EPOCHREALTIME; eval "$1" >/dev/null 2>&1 || true; t1=$EPOCHREALTIME
    one+=("$(echo "$t1 - $t0" | bc -l)")
    t0=$EPOCHREALTIME; eval "$2" >/dev/null 2>&1 || true; t1=$EPOCHREALTIME
    two+=("$(echo "$t1 - $t0" | bc -l)")
  done
  local m1 m2
  m1=$(printf '%s\n' "${one[@]}" | sort -g | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%.4f", $1 }')
  m2=$(printf '%s\n' "${two[@]}" | sort -g | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%.4f", $1 }')
  echo "$m1 $m2"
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
    read -r t_doc t_page < <(medians "LC_ALL=C '$build/rivizi' '$qev' nul '$pav' </dev/null" \
      "'$build/rivizi-html' '$pav' '$page'")
    ratio=$(echo "$t_page / $t_doc" | bc -l)
    printf '%-10s %9sK %9sK %12s %12s %7.2f\n' "$kind-$mb" $(($(stat -c %s "$qev") / 1024)) \
      $(($(stat -c %s "$pav") / 1024)) "$t_doc" "$t_page" "$ratio"
    if [ "$(echo "$ratio > 1" | bc -l)" = 1 ]; then fail=1; fi
  done
done
if [ $fail = 1 ]; then echo "the page took longer than the document"; else echo "every page took at most the time of its document"; fi
exit $fail
