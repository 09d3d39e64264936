#!/usr/bin/env bash
# Fuzzing campaign for RIVIZI with AFL++ (Debian package afl++).
#
#   fuzz/run.sh [SECONDS]      build, then fuzz for SECONDS (default 600);
#                              a second call resumes the same campaign
#   fuzz/run.sh build          only build the binaries
#   fuzz/run.sh repro FILE...  run test cases through the sanitizer build,
#                              console shown (UTF-8), status printed
#   fuzz/run.sh tmin IN OUT    minimise a crashing or hanging test case
#   fuzz/run.sh replay         rerun every saved test case through the
#                              sanitizer build, one process each
#   fuzz/run.sh summary        figures of the campaign
#
# Everything produced goes to fuzz/out/ (kept out of git):
#   fuzz/out/bin/rivizi-fuzz   AFL-instrumented, ASan + UBSan
#   fuzz/out/bin/rivizi-repro  the same without AFL instrumentation (clang)
#   fuzz/out/campaign/         afl-fuzz output (default/queue, crashes, hangs)
#
# The campaign runs the harness in AFL++'s persistent mode (test cases in
# shared memory, many runs per process; see fuzz_main.cpp). FUZZ_MODE=file
# runs one process per test case instead (slower, the plain design).
#
# Environment: FUZZ_TIMEOUT_MS (per run, default 2000), FUZZ_OUT (instead of
# fuzz/out), FUZZ_MODE (persistent or file), FUZZ_NO_BUILD=1 (fuzz with the
# binaries already built), AFL_* variables are passed on to afl-fuzz.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
out="${FUZZ_OUT:-$here/out}"
bin="$out/bin"
timeout_ms="${FUZZ_TIMEOUT_MS:-2000}"

# Both builds: every source of the program except its own main(), plus the
# fuzzing entry. exit() is wrapped so that an unexpected status aborts,
# PHASE_II() and GET_LINE() so that the harness can compare the passes.
# FUZZ_SRC names another copy of src/ to build (for example a snapshot of a
# commit made with `git archive`, while src/ is being edited).
src="${FUZZ_SRC:-$root/src}"
CXXFLAGS_FUZZ=(-std=c++20 -O1 -g -fno-omit-frame-pointer
  -fsanitize=address,undefined -fno-sanitize-recover=all
  -I"$src")
LDFLAGS_FUZZ=(-fsanitize=address,undefined -Wl,--wrap=exit -Wl,--wrap=_Z8PHASE_IIv
  -Wl,--wrap=_Z8GET_LINEv)

sources() {
  # The engine, its command line and the encoding layer; not the page
  # renderer (a program of its own) nor another system's platform code.
  local dir
  for dir in driver input names scanner output translate phases cli encoding; do
    find "$src/$dir" -name '*.cpp' ! -path "$src/driver/main.cpp"
  done | sort
  [ -f "$src/platform/posix.cpp" ] && echo "$src/platform/posix.cpp"
  [ -f "$src/platform/common.cpp" ] && echo "$src/platform/common.cpp"
  echo "$here/fuzz_main.cpp"
}

build_one() {  # compiler output-name
  local cxx="$1" target="$2" objdir="$out/obj/$2"
  rm -rf "$objdir"
  mkdir -p "$objdir" "$bin"
  local objs=() file obj n=0
  while read -r file; do
    obj="$objdir/$((n++))_$(basename "$file").o"
    "$cxx" "${CXXFLAGS_FUZZ[@]}" -c "$file" -o "$obj" </dev/null &
    # two cores: at most two compilations at once
    if (( $(jobs -rp | wc -l) >= 2 )); then wait -n; fi
    objs+=("$obj")
  done < <(sources)
  local job
  for job in $(jobs -p); do wait "$job"; done
  for obj in "${objs[@]}"; do
    [[ -f "$obj" ]] || { echo "compilation failed: $obj" >&2; exit 1; }
  done
  "$cxx" "${objs[@]}" "${LDFLAGS_FUZZ[@]}" -o "$bin/$target.new"
  mv "$bin/$target.new" "$bin/$target"
}

build() {
  command -v afl-clang-fast++ >/dev/null ||
    { echo "afl-clang-fast++ not found: apt-get install -y afl++" >&2; exit 1; }
  AFL_QUIET=1 build_one afl-clang-fast++ rivizi-fuzz
  build_one clang++ rivizi-repro
  echo "== built $bin/rivizi-fuzz and $bin/rivizi-repro"
}

sanitizer_env() {
  export ASAN_OPTIONS="abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1:symbolize=0"
}

campaign() {
  local seconds="$1"
  [[ -n "${FUZZ_NO_BUILD:-}" && -x "$bin/rivizi-fuzz" ]] || build
  sanitizer_env
  export AFL_SKIP_CPUFREQ=1
  export AFL_NO_AFFINITY="${AFL_NO_AFFINITY:-1}"
  [[ -t 1 ]] || export AFL_NO_UI=1
  if [[ "$(cat /proc/sys/kernel/core_pattern 2>/dev/null)" == \|* ]]; then
    export AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
  fi
  local input=(-i "$here/seeds")
  if [[ -d "$out/campaign/default/queue" ]]; then
    input=(-i -)  # resume the earlier campaign
  fi
  local target=("$bin/rivizi-fuzz")
  [[ "${FUZZ_MODE:-persistent}" == file ]] && target+=(@@)
  mkdir -p "$out/campaign"
  afl-fuzz "${input[@]}" -o "$out/campaign" -x "$here/qev.dict" \
    -t "$timeout_ms" -m none -V "$seconds" -- "${target[@]}"
  summary
}

summary() {
  local stats="$out/campaign/default/fuzzer_stats"
  [[ -f "$stats" ]] || return 0
  echo "== campaign figures ($stats)"
  grep -E '^(run_time|execs_done|execs_per_sec|corpus_count|corpus_found|bitmap_cvg|stability|saved_crashes|saved_hangs|unique_crashes|unique_hangs)' "$stats" || true
}

repro() {
  [[ -x "$bin/rivizi-repro" ]] || build
  sanitizer_env
  export ASAN_OPTIONS="${ASAN_OPTIONS/symbolize=0/symbolize=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS/symbolize=0/symbolize=1}"
  local f rc
  for f in "$@"; do
    echo "== $f"
    set +e
    RIVIZI_FUZZ_SHOW=1 RIVIZI_FUZZ_DIR="$(mktemp -d)" "$bin/rivizi-repro" "$f" | iconv -f cp866 -t utf-8
    rc=${PIPESTATUS[0]}
    set -e
    echo "== status $rc"
  done
}

# Every saved test case (queue, crashes, hangs) once more through the
# non-AFL build, one process each: confirms the persistent-mode campaign.
replay() {
  [[ -x "$bin/rivizi-repro" ]] || build
  sanitizer_env
  local dir="$out/campaign/default" f rc bad=0 n=0 scratch
  scratch="$(mktemp -d)"
  for f in "$dir"/queue/id:* "$dir"/crashes/id:* "$dir"/hangs/id:*; do
    [[ -f "$f" ]] || continue
    n=$((n + 1))
    set +e
    RIVIZI_FUZZ_DIR="$scratch" timeout 10 "$bin/rivizi-repro" "$f" >/dev/null 2>"$scratch/stderr"
    rc=$?
    set -e
    if (( rc > 3 )) || [[ -s "$scratch/stderr" ]]; then
      bad=$((bad + 1))
      echo "== $f: status $rc"
      head -n 5 "$scratch/stderr"
    fi
  done
  rm -rf "$scratch"
  echo "$((n - bad)) passed, $bad failed"
  (( bad == 0 ))
}

tmin() {
  [[ -x "$bin/rivizi-fuzz" ]] || build
  sanitizer_env
  afl-tmin -i "$1" -o "$2" -t "$timeout_ms" -m none -- "$bin/rivizi-fuzz" @@
}

case "${1:-600}" in
  build) build ;;
  repro) shift; repro "$@" ;;
  tmin) shift; tmin "$@" ;;
  replay) replay ;;
  summary) summary ;;
  *[!0-9]*) echo "usage: $0 [SECONDS] | build | repro FILE... | tmin IN OUT | replay | summary" >&2; exit 2 ;;
  *) campaign "$1" ;;
esac
