#!/usr/bin/env bash
# Speed of rivizi-pas against rivizi: for the generated code-heavy program,
# the time rivizi takes to make the document and the time rivizi-pas takes
# to make the Pascal program.  The program must take at most as long.
#
#   bench/pas.sh               the 1 MB code-heavy program, and the same
#                              as a program with a string pool (kind pool)
#   SIZES="1 4" bench/pas.sh   more sizes (MiB);  KINDS="code doc";  RUNS=N (default 7)
#
# Builds Release in build-bench-pas/; inputs go to bench/out/ like the other
# benchmarks.  Prints the median wall time of each (the two timed turn
# about) and the ratio.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-7}
sizes=${SIZES:-1}
kinds=${KINDS:-code pool}
build=$root/build-bench-pas
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target rivizi rivizi-pas >/dev/null
mkdir -p "$here/out"

. "$here/medians.sh"

printf '%-10s %10s %10s %12s %12s %7s\n' input source program "rivizi s" "pas s" ratio
fail=0
for kind in $kinds; do
  for mb in $sizes; do
    qev=$here/out/$kind-$mb.qev
    [ -f "$qev" ] || "$here/generate.sh" "$kind" "$mb" "$qev"
    pav=$here/out/$kind-$mb.pav
    pas=$here/out/$kind-$mb.pas
    LC_ALL=C "$build/rivizi-pas" "$qev" nul "$pas" </dev/null >"$here/out/$kind-$mb.pas.console" ||
      { echo "rivizi-pas does not run cleanly on $kind-$mb:"; tail -5 "$here/out/$kind-$mb.pas.console"; exit 1; }
    read -r t_doc t_pas < <(medians "LC_ALL=C '$build/rivizi' '$qev' nul '$pav' </dev/null" \
      "LC_ALL=C '$build/rivizi-pas' '$qev' nul '$pas' </dev/null")
    ratio=$(echo "$t_pas / $t_doc" | bc -l)
    printf '%-10s %9sK %9sK %12s %12s %7.2f\n' "$kind-$mb" $(($(stat -c %s "$qev") / 1024)) \
      $(($(stat -c %s "$pas") / 1024)) "$t_doc" "$t_pas" "$ratio"
    if [ "$(echo "$ratio > 1" | bc -l)" = 1 ]; then fail=1; fi
  done
done
if [ $fail = 1 ]; then echo "the program took longer than the document"; else echo "every program took at most the time of its document"; fi
exit $fail
