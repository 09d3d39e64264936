#!/usr/bin/env bash
# The Windows build under wine, for ctest (see CMakeLists.txt here):
#
#   wine.sh prepare     cross-build build-windows/, make the wine prefix and
#                       the Russian locales wine runs in, start wineserver
#   wine.sh e2e         the end-to-end cases against rivizi.exe under wine
#   wine.sh same-bytes  rivizi.exe and the Linux rivizi on the example and on
#                       generated sources: the same console, status, document
#   wine.sh pas-same-bytes  the same for rivizi-pas.exe and rivizi-pas
#   wine.sh stop        stop this run's wineserver
#
# Environment (set by CMakeLists.txt): RIVIZI_SOURCE_DIR, RIVIZI_WINE_DIR
# (this run's folder: prefix, locales, wrappers), RIVIZI_LINUX_BIN (the
# Linux program), RIVIZI_E2E_RUNNER (the end-to-end runner).
#
# Without the cross compiler or wine every step says SKIPPED and exits 77,
# which ctest reports as a skipped test, never as a pass.
#
# Wine stands in for a Russian Windows: its programs run under the glibc
# locale ru_RU.CP1251 (built here with localedef), which gives the ANSI code
# page 1251 and the OEM code page 866, and file names and arguments in 1251
# reach the program unchanged.  A case under a UTF-8 locale runs rivizi.exe
# through utf8-console.exe on a terminal, so that it gets a console whose
# output code page is 65001 (as after "chcp 65001"), under ru_RU.UTF-8.
set -uo pipefail

SRC=${RIVIZI_SOURCE_DIR:?}
W=${RIVIZI_WINE_DIR:?}
CROSS_BUILD=$SRC/build-windows
EXE=$CROSS_BUILD/rivizi.exe
PAS_EXE=$CROSS_BUILD/rivizi-pas.exe
CROSS_CXX=x86_64-w64-mingw32-g++-posix
export WINEPREFIX=$W/prefix
export WINEDEBUG=-all
# Neither Mono nor Gecko: nothing here needs them, and asking for them
# would only print.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset MAKEFLAGS MFLAGS MAKELEVEL

say() { echo "== windows: $*"; }

skip() {
  echo "=============================================================="
  echo "== SKIPPED: the Windows build is NOT tested: $*"
  echo "=============================================================="
  exit 77
}

fail() {
  echo "== windows: FAILED: $*"
  exit 1
}

# wine's 64-bit loader: wine64 on the PATH, Debian's own place, or wine.
find_wine() {
  local w
  for w in "$(command -v wine64 2>/dev/null)" /usr/lib/wine/wine64 "$(command -v wine 2>/dev/null)"; do
    if [ -n "$w" ] && [ -x "$w" ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}

check_tools() {
  command -v "$CROSS_CXX" >/dev/null 2>&1 ||
    skip "no cross compiler $CROSS_CXX (Debian package g++-mingw-w64-x86-64-posix)"
  WINE=$(find_wine) || skip "no wine (Debian package wine64)"
  command -v wineserver >/dev/null 2>&1 || skip "no wineserver (Debian package wine64)"
  command -v script >/dev/null 2>&1 || skip "no script (Debian package bsdutils)"
  command -v localedef >/dev/null 2>&1 || skip "no localedef (Debian package libc-bin)"
  local f
  for f in /usr/share/i18n/locales/ru_RU /usr/share/i18n/charmaps/CP1251.gz /usr/share/i18n/charmaps/UTF-8.gz; do
    [ -e "$f" ] || skip "no $f (Debian package locales)"
  done
}

# One wineserver for the whole run instead of one per program start (a
# second one sees the first and leaves, so a step may ask again after
# another run's stop).  Wine's own services start with the first program
# and stay with the server: they are started here, with nothing of the
# test's open, so that no test waits for them to close its output.
start_wine() {
  wineserver -p </dev/null >/dev/null 2>&1 9>&-
  LOCPATH=$W/locale LC_ALL=ru_RU.CP1251 "$WINE" "$EXE" --version </dev/null >/dev/null 2>&1 9>&-
}

# ---------------------------------------------------------------- prepare

# A program of the cross build under wine, started like the Linux one.
write_wrapper() {  # wrapper, .exe
  cat >"$1" <<WRAPPER
#!/usr/bin/env bash
# $(basename "$2") under wine in place of the Linux program (made by wine.sh).
export WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all LOCPATH='$W/locale'
case "\${LC_ALL:-}" in
  *[Uu][Tt][Ff]-8 | *[Uu][Tt][Ff]8)
    # A UTF-8 console: on a terminal, with standard input, output and
    # error passed through by name and descriptor.
    input=\$(readlink -f /proc/self/fd/0)
    command=\$(printf '%q ' env LC_ALL=ru_RU.UTF-8 '$WINE' '$W/utf8-console.exe' "\$input" '$2' "\$@")
    exec script -qec "\$command >&4 2>&5 4>&- 5>&-" /dev/null 4>&1 5>&2 </dev/null >/dev/null
    ;;
  *)
    exec env LC_ALL=ru_RU.CP1251 '$WINE' '$2' "\$@"
    ;;
esac
WRAPPER
  chmod +x "$1"
}

prepare() {
  check_tools
  mkdir -p "$W"
  local start=$SECONDS
  say "cross-building $CROSS_BUILD (make windows)"
  cmake -S "$SRC" -B "$CROSS_BUILD" -DCMAKE_TOOLCHAIN_FILE="$SRC/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DRIVIZI_BUILD_TESTS=OFF >"$W/cross-configure.log" 2>&1 ||
    { cat "$W/cross-configure.log"; fail "the cross build does not configure"; }
  cmake --build "$CROSS_BUILD" -j2 >"$W/cross-build.log" 2>&1 ||
    { tail -n 60 "$W/cross-build.log"; fail "the cross build fails"; }
  [ -f "$EXE" ] || fail "no $EXE after the cross build"
  [ -f "$PAS_EXE" ] || fail "no $PAS_EXE after the cross build"
  "$CROSS_CXX" -std=c++17 -O2 -Wall -Wextra -static -static-libgcc -static-libstdc++ \
    -o "$W/utf8-console.exe" "$SRC/tests/windows/utf8-console.cpp" ||
    fail "utf8-console.exe does not build"
  say "cross build ready after $((SECONDS - start)) s"

  mkdir -p "$W/locale"
  local cs
  for cs in CP1251 UTF-8; do
    if [ ! -d "$W/locale/ru_RU.$cs" ]; then
      localedef -i ru_RU -f "$cs" "$W/locale/ru_RU.$cs" >"$W/localedef.log" 2>&1
      [ -d "$W/locale/ru_RU.$cs" ] || { cat "$W/localedef.log"; fail "localedef cannot make ru_RU.$cs"; }
    fi
  done
  [ "$(LOCPATH=$W/locale LC_ALL=ru_RU.CP1251 locale charmap 2>/dev/null)" = CP1251 ] ||
    fail "the locale ru_RU.CP1251 made here does not load"

  start=$SECONDS
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the wine prefix $WINEPREFIX (once; slow)"
    "$WINE" wineboot -i </dev/null >"$W/wineboot.log" 2>&1 9>&-
    wineserver -w
    [ -f "$WINEPREFIX/system.reg" ] || { cat "$W/wineboot.log"; fail "wine cannot make its prefix"; }
  fi
  start_wine
  say "wine ready after $((SECONDS - start)) s"

  # rivizi as the end-to-end runner starts it: rivizi.exe under wine; the
  # same for rivizi-pas.exe.
  write_wrapper "$W/rivizi-wine" "$EXE"
  write_wrapper "$W/rivizi-pas-wine" "$PAS_EXE"
  touch "$W/prepared"
}

need_prepared() {
  check_tools
  [ -f "$W/prepared" ] && [ -x "$W/rivizi-wine" ] || fail "wine.sh prepare has not run (or failed)"
  start_wine
}

# ---------------------------------------------------------------- e2e

e2e() {
  need_prepared
  local runner=${RIVIZI_E2E_RUNNER:?}
  # Cases that cannot hold on Windows: "NAME reason" lines in skip-cases.
  local exclude="" name reason listed=0
  while read -r name reason; do
    case "$name" in '' | '#'*) continue ;; esac
    [ -d "$SRC/tests/e2e/cases/$name" ] || fail "skip-cases names $name, which is no case"
    [ -n "$reason" ] || fail "skip-cases gives no reason for $name"
    echo "== windows: SKIPPED case $name (on Windows): $reason"
    exclude+=":Cases/E2E.Run/$name:Cases/Twin.Run/$name"
    listed=$((listed + 1))
  done <"$SRC/tests/windows/skip-cases"
  local start=$SECONDS filter="*"
  [ -n "$exclude" ] && filter="*:-${exclude#:}"
  RIVIZI_BIN=$W/rivizi-wine "$runner" --gtest_filter="$filter" >"$W/e2e.log" 2>&1
  local rc=$?
  grep -E '^\[  (FAILED|SKIPPED) ' "$W/e2e.log" | sort -u
  local passed skipped
  passed=$(grep -c '^\[       OK \]' "$W/e2e.log")
  skipped=$(grep -c '^\[  SKIPPED \] .*(' "$W/e2e.log")
  say "end-to-end under wine: $passed passed, $skipped skipped by the runner, $listed cases marked for Windows, $((SECONDS - start)) s"
  if [ $rc -ne 0 ]; then
    cat "$W/e2e.log"
    fail "end-to-end cases under wine"
  fi
}

# ---------------------------------------------------------------- same bytes

# Runs both programs on copies of the files in $1 with arguments $3...
# under the locale $2 and compares what they give.
compare_run() {
  local files=$1 locale=$2
  shift 2
  local d=$W/same/$COMPARE_NAME
  rm -rf "$d" && mkdir -p "$d/linux" "$d/windows"
  cp -r "$files"/. "$d/linux/" && cp -r "$files"/. "$d/windows/"
  (cd "$d/linux" && LC_ALL=$locale "${COMPARE_LINUX:-$RIVIZI_LINUX_BIN}" "$@" </dev/null >../console.linux 2>../stderr.linux
   echo $? >../status.linux)
  (cd "$d/windows" && LC_ALL=$locale "${COMPARE_WINE:-$W/rivizi-wine}" "$@" </dev/null >../console.windows 2>../stderr.windows
   echo $? >../status.windows)
  local bad=0 what
  for what in status console stderr; do
    cmp -s "$d/$what.linux" "$d/$what.windows" || { echo "   $what differs: $(cmp "$d/$what.linux" "$d/$what.windows" 2>&1)"; bad=1; }
  done
  if ! diff -r "$d/linux" "$d/windows" >"$d/files.diff" 2>&1; then
    echo "   the files differ:"; head -n 20 "$d/files.diff"; bad=1
  fi
  if [ $bad -eq 0 ]; then
    echo "   $COMPARE_NAME ($locale): the same bytes; status $(cat "$d/status.linux"), console $(wc -c <"$d/console.linux") bytes, files $(du -sb "$d/linux" | cut -f1) bytes"
  else
    echo "   $COMPARE_NAME ($locale): DIFFERENT (kept in $d)"
    SAME_FAILED=1
  fi
}

same_bytes() {
  need_prepared
  : "${RIVIZI_LINUX_BIN:?}"
  SAME_FAILED=0
  local start=$SECONDS g=$W/same/inputs
  rm -rf "$W/same" && mkdir -p "$g/example" "$g/doc" "$g/code" "$g/full"
  cp "$SRC/examples/demo.qev" "$SRC/examples/demo.chg" "$g/example/"
  for kind in doc code full; do
    "$SRC/bench/generate.sh" "$kind" 1 "$g/$kind/$kind.qev" || fail "bench/generate.sh $kind"
  done
  say "rivizi.exe under wine and the Linux rivizi, byte for byte:"
  COMPARE_NAME=example compare_run "$g/example" C demo.qev demo.chg demo.pav
  COMPARE_NAME=example-utf8 compare_run "$g/example" C.UTF-8 demo.qev demo.chg demo.pav
  COMPARE_NAME=example-named compare_run "$g/example" C demo nul
  for kind in doc code full; do
    COMPARE_NAME=$kind compare_run "$g/$kind" C "$kind.qev" nul "$kind.pav"
  done
  say "compared in $((SECONDS - start)) s"
  [ $SAME_FAILED -eq 0 ] || fail "rivizi.exe and rivizi differ"
}

# rivizi-pas.exe under wine and the Linux rivizi-pas: the same console,
# status and program, on the examples (the unit in code page 866, the
# Russian example in UTF-8), the classic program with its change file and
# a generated source.  The programs themselves are compiled and run by the
# FreePascal tests of the Linux build; the same bytes carry that over.
pas_same_bytes() {
  need_prepared
  : "${RIVIZI_PAS_LINUX_BIN:?}"
  [ -x "$W/rivizi-pas-wine" ] || fail "wine.sh prepare made no rivizi-pas wrapper"
  SAME_FAILED=0
  local start=$SECONDS g=$W/same/pas-inputs
  rm -rf "$W/same" && mkdir -p "$g/example" "$g/classic" "$g/code"
  cp "$SRC/examples/demo.qev" "$SRC/examples/demo.chg" "$SRC/examples/podschet.qev" "$g/example/"
  cp "$SRC/tests/program/fpc/primes.qev" "$SRC/tests/program/fpc/primes.chg" "$g/classic/"
  "$SRC/bench/generate.sh" code 1 "$g/code/code.qev" || fail "bench/generate.sh code"
  say "rivizi-pas.exe under wine and the Linux rivizi-pas, byte for byte:"
  export COMPARE_LINUX=$RIVIZI_PAS_LINUX_BIN COMPARE_WINE=$W/rivizi-pas-wine
  COMPARE_NAME=pas-unit compare_run "$g/example" C --program-encoding=866 demo.qev demo.chg slova.pas
  COMPARE_NAME=pas-russian compare_run "$g/example" C.UTF-8 podschet.qev nul
  COMPARE_NAME=pas-classic compare_run "$g/classic" C primes.qev primes.chg
  COMPARE_NAME=pas-code compare_run "$g/code" C code.qev nul
  say "compared in $((SECONDS - start)) s"
  [ $SAME_FAILED -eq 0 ] || fail "rivizi-pas.exe and rivizi-pas differ"
}

# fpc.exe's messages (a folder and a name in capitals, CR LF line ends)
# and a backtrace, through rivizi-pas.exe --at under wine: the positions of
# the source, the name as written, the rest as it came; the classic
# console gets code page 866.
pas_messages() {
  need_prepared
  [ -x "$W/rivizi-pas-wine" ] || fail "wine.sh prepare made no rivizi-pas wrapper"
  local d=$W/same/pas-messages
  rm -rf "$d" && mkdir -p "$d"
  printf '@ @p\nprogram p;\nbegin\n  writeln(начало)\nend.\n' >"$d/prog.qev"
  (cd "$d" && LC_ALL=C "$W/rivizi-pas-wine" prog.qev nul </dev/null >/dev/null) || fail "rivizi-pas.exe wrote no program"
  printf '%s\r\n' 'C:\work\PROG.PAS(7,11) Error: Identifier not found "nachalo"' \
    'prog.pas(8) Fatal: There were 1 errors compiling module, stopping' \
    '  $00401105  main,  line 7 of prog.pas' 'Compiling prog.pas' >"$d/messages.txt"
  printf '%s\r\n' 'prog.qev:4:11: раздел 1 Error: Identifier not found "начало"' \
    'prog.qev:5: раздел 1 Fatal: There were 1 errors compiling module, stopping' \
    '  $00401105  main,  prog.qev:4: раздел 1' 'Compiling prog.pas' | iconv -f utf-8 -t cp866 >"$d/expected.txt"
  (cd "$d" && LC_ALL=C "$W/rivizi-pas-wine" --at prog <messages.txt >out.txt) || fail "rivizi-pas.exe --at ended with status $?"
  cmp -s "$d/expected.txt" "$d/out.txt" || { diff "$d/expected.txt" "$d/out.txt" | iconv -f cp866 -t utf-8; fail "--at under wine"; }
  say "fpc.exe's messages through rivizi-pas.exe --at: at the source"
}

stop() {
  if [ -d "$WINEPREFIX" ] && command -v wineserver >/dev/null 2>&1; then
    wineserver -k >/dev/null 2>&1
  fi
  exit 0
}

# Two test runs of one build folder (two ctest commands at once) share
# the wine folder: one step at a time.  Wine's server and services outlive
# a step, so they never get the lock's descriptor (9).
mkdir -p "$W"
exec 9>"$W.lock"
flock 9

case "${1:-}" in
  prepare) prepare ;;
  e2e) e2e ;;
  same-bytes) same_bytes ;;
  pas-same-bytes) pas_same_bytes ;;
  pas-messages) pas_messages ;;
  stop) stop ;;
  *) echo "usage: $0 prepare|e2e|same-bytes|pas-same-bytes|pas-messages|stop" >&2; exit 2 ;;
esac
