# Sourced by the benchmarks that set one program against another.
#
# medians "command one" "command two": both commands are timed turn about,
# $runs times each after a warm-up, so that a change in the machine's load
# touches both alike; the clock is bash's own (EPOCHREALTIME), with no
# process started to read it.  Prints the two medians in seconds.
medians() {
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
