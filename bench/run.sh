#!/usr/bin/env bash
# Times RIVIZI on large generated inputs; see bench/README.md.
#
#   bench/run.sh              everything: build, generate, check, time, report
#   RUNS=10 bench/run.sh      more repetitions (default 7, after one warm-up)
#   KINDS="doc" SIZES="1 16" bench/run.sh    a subset (the full input is
#                             timed when KINDS contains "full", as by default)
#   REV=HEAD~3 bench/run.sh   times a committed revision instead of the work
#                             tree (exported with git archive, built in
#                             build-bench-<commit>/), for before/after figures
#
# Builds the program in Release into build-bench/, writes the inputs to
# bench/out/ (kept between runs, made again when the generator changes),
# checks that every input runs cleanly, then times the program and, as a
# baseline on the same bytes, `iconv -f cp866 -t utf-8`.  The report is
# printed and also saved in bench/results/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bench=$root/bench
out=$bench/out
build=$root/build-bench
RUNS=${RUNS:-7}
KINDS=${KINDS:-doc utf8 code full}
# The classic console (code page 866), which the verdict check below reads.
export LC_ALL=C
SIZES=${SIZES:-1 4 16}

note() { printf '== %s\n' "$*" >&2; }

# ---------------------------------------------------------------- build
REV=${REV:-}
if [ -n "$REV" ]; then
  sha=$(git -C "$root" rev-parse --short "$REV")
  src=$root/build-bench-$sha
  what="commit $sha"
  if [ ! -x "$src/build/rivizi" ]; then
    note "exporting $sha into build-bench-$sha/"
    rm -rf "$src"
    mkdir -p "$src"
    git -C "$root" archive "$sha" | tar -x -C "$src"
  fi
else
  src=$root
  sha=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
  what="work tree at $sha"
  [ -z "$(git -C "$root" status --porcelain -- src CMakeLists.txt 2>/dev/null)" ] ||
    what="$what with local changes in src/"
fi
[ -n "$REV" ] && build=$src/build
note "building RIVIZI (Release) from the $what in ${build#"$root"/}/"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target rivizi >/dev/null
bin=$build/rivizi

# ---------------------------------------------------------------- inputs
mkdir -p "$out"
stamp=$(cat "$bench/generate.awk" "$bench/generate.sh" | cksum | cut -d' ' -f1)
if [ "$(cat "$out/.stamp" 2>/dev/null)" != "$stamp" ]; then
  rm -f "$out"/*.qev
  echo "$stamp" > "$out/.stamp"
fi

inputs=()
for kind in $KINDS; do
  if [ "$kind" = full ]; then
    inputs+=(full)
  else
    for s in $SIZES; do inputs+=("$kind-$s"); done
  fi
done

for name in "${inputs[@]}"; do
  f=$out/$name.qev
  [ -f "$f" ] && continue
  note "generating bench/out/$name.qev"
  case $name in
    full) "$bench/generate.sh" full 0 "$f" ;;
    utf8-*)  # the documentation-heavy source in UTF-8
      "$bench/generate.sh" doc "${name##*-}" "$f.866"
      iconv -f cp866 -t utf-8 "$f.866" > "$f"
      rm -f "$f.866" ;;
    *)    "$bench/generate.sh" "${name%-*}" "${name##*-}" "$f" ;;
  esac
done

# ---------------------------------------------------------------- checks
# Every input must run to the clean verdict: no fatal capacity error, no
# error, no warning.  Input lines must stay under 150 characters.
clean_verdict=$(printf '%s' '(Ошибок не найдено.)' | iconv -f utf-8 -t cp866)
failed=0
for name in "${inputs[@]}"; do
  f=$out/$name.qev
  longest=$(LC_ALL=C awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }' "$f")
  case $name in utf8-*) longest=0 ;; esac  # bytes, not characters; its 866 twin was checked
  set +e
  (cd "$out" && "$bin" "$name.qev" nul "$name.pav" > "$name.console")
  status=$?
  set -e
  last=$(tail -n 1 "$out/$name.console")
  if [ "$status" -ne 0 ] || [ "$last" != "$clean_verdict" ] || [ "$longest" -ge 150 ]; then
    note "FAIL $name: status $status, longest line $longest, verdict:"
    iconv -f cp866 -t utf-8 "$out/$name.console" | grep -v '^\*' | tail -n 8 >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || { note "an input does not run cleanly; no timing"; exit 1; }

# ---------------------------------------------------------------- timing
# measure CMD: prints "wall cpu": the median wall time and the mean CPU time
# (user + system) in seconds, over RUNS runs after one warm-up.  CPU time is
# what to read when other work shares the machine (load average above the
# number of cores): wall time then includes waiting for a core.
if command -v hyperfine >/dev/null; then
  timer=hyperfine
  measure() {
    local json
    json=$(mktemp)
    hyperfine -N --style none --warmup 1 --runs "$RUNS" --export-json "$json" "$1" >/dev/null 2>&1
    awk -F'[:,]' '$1 ~ /"median"/ { m = $2 } $1 ~ /"user"/ { u = $2 } $1 ~ /"system"/ { s = $2 }
                  END { printf "%.6f %.6f\n", m, u + s }' "$json"
    rm -f "$json"
  }
else
  timer="/usr/bin/time (hyperfine not installed; CPU time has 10 ms resolution)"
  measure() {
    local i
    bash -c "$1" >/dev/null 2>&1 || true
    for ((i = 0; i < RUNS; i++)); do
      /usr/bin/time -f '%e %U %S' -o /dev/stdout bash -c "exec $1 >/dev/null 2>&1"
    done | sort -g | awk '{ w[NR] = $1; c += $2 + $3 }
      END { m = (NR % 2) ? w[(NR + 1) / 2] : (w[NR / 2] + w[NR / 2 + 1]) / 2; printf "%.6f %.6f\n", m, c / NR }'
  }
fi

# peak resident memory in KB of one run, from /usr/bin/time -v
peak_kb() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): *//p'
}

load=$(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo '?')
note "timing with $timer, $RUNS runs each after a warm-up (cwd bench/out); load average $load"
declare -A T C RATIO CRATIO MBS CMBS PEAK
cd "$out"
report=()
row() { report+=("$(printf "$@")"); }
calc() { awk "BEGIN { print $1 }"; }
row '%-8s %6s | %7s %6s %7s %6s | %7s %7s | %6s %6s | %7s' '' '' 'rivizi' '' '' '' 'iconv' '' 'ratio' '' ''
row '%-8s %6s | %7s %6s %7s %6s | %7s %7s | %6s %6s | %7s' input MB wall_s MB/s cpu_s MB/s wall_s cpu_s wall cpu peak_MB
for name in "${inputs[@]}"; do
  bytes=$(stat -c %s "$name.qev")
  read -r t c < <(measure "$bin $name.qev nul $name.pav")
  case $name in
    utf8-*) read -r ti ci < <(measure "iconv -f utf-8 -t cp866 -o $name.utf8 $name.qev") ;;
    *)      read -r ti ci < <(measure "iconv -f cp866 -t utf-8 -o $name.utf8 $name.qev") ;;
  esac
  kb=$(peak_kb "$bin" "$name.qev" nul "$name.pav")
  T[$name]=$t
  C[$name]=$c
  MBS[$name]=$(calc "$bytes / 1e6 / $t")
  CMBS[$name]=$(calc "$bytes / 1e6 / $c")
  RATIO[$name]=$(calc "$t / $ti")
  CRATIO[$name]=$(calc "$c / $ci")
  PEAK[$name]=$(calc "$kb / 1024")
  row '%-8s %6.2f | %7.4f %6.1f %7.4f %6.1f | %7.4f %7.4f | %6.2f %6.2f | %7.2f' "$name" \
    "$(calc "$bytes / 1e6")" "$t" "${MBS[$name]}" "$c" "${CMBS[$name]}" "$ti" "$ci" \
    "${RATIO[$name]}" "${CRATIO[$name]}" "${PEAK[$name]}"
  note "${report[-1]}"
done
rm -f ./*.utf8

# ---------------------------------------------------------------- targets
at_most() { if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then echo ok; else echo MISSED; fi; }
at_least() { if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v >= l) }'; then echo ok; else echo MISSED; fi; }
row ''
row 'MB = 10^6 bytes; wall = median wall time, cpu = mean user+system time; ratio = rivizi / iconv'
row 'targets, judged on wall time and on CPU time:'
for name in "${inputs[@]}"; do
  case $name in
    doc-*)
      row '  %-8s doc-heavy, ratio to iconv at most 2:        wall %6.2f %-6s cpu %6.2f %s' "$name" \
        "${RATIO[$name]}" "$(at_most "${RATIO[$name]}" 2)" \
        "${CRATIO[$name]}" "$(at_most "${CRATIO[$name]}" 2)" ;;
    utf8-*)
      row '  %-8s UTF-8 doc-heavy, ratio to iconv at most 2:  wall %6.2f %-6s cpu %6.2f %s' "$name" \
        "${RATIO[$name]}" "$(at_most "${RATIO[$name]}" 2)" \
        "${CRATIO[$name]}" "$(at_most "${CRATIO[$name]}" 2)"
      twin=doc-${name#utf8-}
      if [ -n "${T[$twin]:-}" ]; then
        r=$(calc "${T[$name]} / ${T[$twin]}")
        rc=$(calc "${C[$name]} / ${C[$twin]}")
        row '  %-8s time / time(%s), at most 1.5:          wall %6.2f %-6s cpu %6.2f %s' "$name" "$twin" \
          "$r" "$(at_most "$r" 1.5)" "$rc" "$(at_most "$rc" 1.5)"
      fi ;;
    code-*)
      row '  %-8s code-heavy, at least 20 MB/s:              wall %6.1f %-6s cpu %6.1f %s' "$name" \
        "${MBS[$name]}" "$(at_least "${MBS[$name]}" 20)" \
        "${CMBS[$name]}" "$(at_least "${CMBS[$name]}" 20)" ;;
  esac
done
for kind in doc code; do
  if [ -n "${T[$kind-1]:-}" ] && [ -n "${T[$kind-16]:-}" ]; then
    g=$(calc "${T[$kind-16]} / ${T[$kind-1]}")
    gc=$(calc "${C[$kind-16]} / ${C[$kind-1]}")
    row '  %-8s growth time(16 MB) / time(1 MB), at most 17: wall %6.2f %-6s cpu %6.2f %s' "$kind" \
      "$g" "$(at_most "$g" 17)" "$gc" "$(at_most "$gc" 17)"
  fi
done
for name in "${inputs[@]}"; do
  row '  %-8s peak memory under 8 MB:                     %6.2f MB %s' "$name" "${PEAK[$name]}" \
    "$(at_most "${PEAK[$name]}" 7.999)"
done
# An optimisation must not change a byte: compare these between reports.
row ''
row 'checksums (cksum) of the document and the console of each input:'
for name in "${inputs[@]}"; do
  row '  %-8s %s  %s' "$name" "$(cksum < "$name.pav" | cut -d' ' -f1)" "$(cksum < "$name.console" | cut -d' ' -f1)"
done

# ---------------------------------------------------------------- report
mkdir -p "$bench/results"
file=$bench/results/$(date +%Y%m%d-%H%M%S)-$sha.txt
{
  echo "RIVIZI benchmark of the $what, $(date -u +%Y-%m-%dT%H:%M:%SZ)"
  echo "machine: $(nproc) cores, load average $load at the start; timer: $timer, $RUNS runs"
  echo
  printf '%s\n' "${report[@]}"
} | tee "$file"
note "saved in ${file#"$root"/}"
