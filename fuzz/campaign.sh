# The campaign of a libFuzzer target, for the run.sh of each (sourced):
#
#   run_campaign OUT BINARY SECONDS MAX_LEN DICTIONARY CORPUS...
#
# runs BINARY in the folder OUT for SECONDS on the corpus folders (the first
# takes what is found), findings in OUT/crashes/.  JOBS=n fuzzes in n
# processes at once; RUNS=n ends the campaign after n executions in all, if
# SECONDS do not end it first.  The last line gives the total executions and
# executions per second; the status is the fuzzer's.  DICTIONARY may be
# empty (none).  A target may set CAMPAIGN_TIMEOUT (seconds for one input,
# default 20) and CAMPAIGN_ASAN_OPTIONS / CAMPAIGN_UBSAN_OPTIONS (the
# sanitizers' settings in place of the defaults below).
run_campaign() {
  local out=$1 binary=$2 seconds=$3 max_len=$4 dictionary=$5
  shift 5
  local jobs=${JOBS:-1}
  # a small quarantine: freed memory comes back sooner, far fewer fresh pages
  local asan=${CAMPAIGN_ASAN_OPTIONS:-halt_on_error=1:detect_leaks=0:quarantine_size_mb=8}
  local ubsan=${CAMPAIGN_UBSAN_OPTIONS:-halt_on_error=1}
  local options=(-max_total_time="$seconds" -max_len="$max_len" -timeout="${CAMPAIGN_TIMEOUT:-20}" -rss_limit_mb=4096
    -print_final_stats=1 -artifact_prefix="$out/crashes/")
  [ -n "$dictionary" ] && options+=(-dict="$dictionary")
  [ -n "${RUNS:-}" ] && options+=(-runs=$(( RUNS / jobs )))
  # several processes: libFuzzer's workers, each a whole fuzzer of its own
  # on the shared corpus (they take up what the others add), each with its
  # log OUT/fuzz-N.log.  (The fork mode restarts its children every few
  # seconds at first and reached half the executions in a short campaign.)
  [ "$jobs" -gt 1 ] && options+=(-jobs="$jobs" -workers="$jobs")
  mkdir -p "$out/crashes"
  rm -f "$out"/fuzz-*.log
  local log=$out/fuzz.log start status
  start=$(date +%s.%N)
  set +e
  (cd "$out" && ASAN_OPTIONS="$asan" UBSAN_OPTIONS="$ubsan" "$binary" "${options[@]}" "$@") 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  set -e
  local elapsed runs logs=("$log")
  elapsed=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  # the total of the final statistics: of the one process, or of every
  # worker (whose logs the parent also shows as they end)
  [ "$jobs" -gt 1 ] && logs=("$out"/fuzz-*.log)
  runs=$(cat "${logs[@]}" 2>/dev/null | sed -n 's/^stat::number_of_executed_units: *//p' | awk '{ n += $1 } END { print n + 0 }')
  awk -v n="$runs" -v t="$elapsed" -v j="$jobs" \
    'BEGIN { printf "executions: %d in %.0f s with %d process(es): %.0f per second\n", n, t, j, n / t }'
  return "$status"
}
