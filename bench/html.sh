#!/usr/bin/env bash
# Speed of rivizi-html against rivizi: for generated programs, the time
# rivizi takes to make the document and the time rivizi-html takes to make
# its page.  The page must take at most twice as long as the document.
#
#   bench/html.sh              1 MB documentation-heavy and code-heavy programs
#   SIZES="1 4" bench/html.sh  more sizes (MiB);  RUNS=N  timed runs (default 7)
#
# Builds Release in build-bench-html/; inputs go to bench/out/ like the
# other benchmarks.  Prints the median wall time of each (the two timed
# turn about) and the ratio, then the time, page and memory of documents
# of hostile shapes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${RUNS:-7}
sizes=${SIZES:-1}
build=$root/build-bench-html
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target rivizi rivizi-html >/dev/null
mkdir -p "$here/out"

. "$here/medians.sh"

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
    if [ "$(echo "$ratio > 2" | bc -l)" = 1 ]; then fail=1; fi
  done
done
if [ $fail = 1 ]; then echo "a page took more than twice the time of its document"; else echo "every page took at most twice the time of its document"; fi

# Hostile shapes: they must take time and memory in proportion to the
# document, and a macro that never ends must stop at the expansion bound
# (status 1, the page cut) instead of filling the disk.
hostile=$here/out/hostile
mkdir -p "$hostile"
{ printf '\\M1. '; for ((i = 0; i < 250000; i++)); do printf '\\it a\\bf b\\sl c\\tt d'; done; printf '\n\\fi\n'; } \
  >"$hostile/switches.pav"
{ printf '\\def\\y{'; for ((i = 0; i < 3000; i++)); do printf 'abcdefghij'; done; printf '\\y\\y}\n\\M1. \\y\n\\fi\n'; } \
  >"$hostile/doubling.pav"
{ printf '\\def\\dbl#1{\\dbl{#1#1}}\n\\M1. \\dbl{x}\n\\fi\n'; } >"$hostile/parameters.pav"
# one formula of a million scripts (each takes the atom before it, never
# the whole formula), and one of fractions, fences and scripts in a row
{ printf '\\M1. $x'; for ((i = 0; i < 100000; i++)); do printf '_1^2_3^4_5^6_7^8_9^0'; done; printf '$\n\\fi\n'; } \
  >"$hostile/scripts.pav"
{ printf '\\M1. $$'; for ((i = 0; i < 40000; i++)); do printf '{a\\over b}^2\\left(c_d\\right)+'; done; printf '1$$\n\\fi\n'; } \
  >"$hostile/formulas.pav"
printf '%-12s %10s %10s %8s %7s %s\n' hostile document page "html s" "max MB" status
for name in switches doubling parameters scripts formulas; do
  doc=$hostile/$name.pav
  t0=$EPOCHREALTIME
  rc=0
  /usr/bin/time -f %M -o "$hostile/$name.mem" "$build/rivizi-html" "$doc" "$hostile/$name.html" >/dev/null 2>&1 || rc=$?
  t1=$EPOCHREALTIME
  printf '%-12s %9sK %9sK %8.3f %7d %s\n' "$name" $(($(stat -c %s "$doc") / 1024)) \
    $(($(stat -c %s "$hostile/$name.html") / 1024)) "$(echo "$t1 - $t0" | bc -l)" $(($(tail -1 "$hostile/$name.mem") / 1024)) "$rc"
done
exit $fail
