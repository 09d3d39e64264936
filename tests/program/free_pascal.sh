#!/usr/bin/env bash
# Programs that rivizi-pas writes, compiled by Free Pascal (and run):
#
#   free_pascal.sh RIVIZI_PAS CASE
#   CASE: example_unit      the bundled example (a unit for Turbo Pascal,
#                           written in code page 866) compiles with -Mtp
#         cyrillic_program  examples/podschet.qev (UTF-8, Russian names)
#                           compiles, runs on a fixed text and prints
#                           exactly the expected report
#         classic_iso       a program in the classic style with its change
#                           file compiles with -Miso and prints exactly
#                           the expected lines
#         pool_program      a program that keeps its messages in a string
#                           pool: the pool file holds its strings in the
#                           order of the source, the program compiles with
#                           -Miso, prints exactly the expected report, and
#                           refuses to start when one character of the pool
#                           file is changed
# Exit 0 pass, 1 fail, 77 skipped (no fpc: Debian package fp-compiler).
set -uo pipefail
BIN=$(readlink -f "$1")
CASE=$2
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
EXAMPLES=$(cd "$HERE/../../examples" && pwd)
fail() { echo "FAIL ($CASE): $*"; exit 1; }
if ! command -v fpc >/dev/null 2>&1; then
  echo "SKIPPED ($CASE): fpc is not installed (Debian package fp-compiler; make test installs it when it can)"
  exit 77
fi
work=$(mktemp -d /tmp/rivizi-fpc-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export LC_ALL=C.UTF-8

make_program() {  # arguments of rivizi-pas
  "$BIN" "$@" </dev/null >console.txt
  local status=$?
  [ $status -eq 0 ] || { cat console.txt; fail "rivizi-pas ended with status $status"; }
}
compile() {  # fpc arguments
  fpc -vew "$@" >fpc.txt 2>&1 || { cat fpc.txt; fail "fpc $* failed"; }
}

case $CASE in
example_unit)
  cp "$EXAMPLES/demo.qev" "$EXAMPLES/demo.chg" .
  # A program for a DOS compiler: code page 866, so that its character
  # constants ('А'..'п') are one byte each; Intel assembler, as Turbo
  # Pascal wrote it.
  make_program --program-encoding=866 demo.qev demo.chg slova.pas
  compile -Mtp -Rintel slova.pas
  [ -s slova.ppu ] || fail "no compiled unit"
  ;;
cyrillic_program)
  cp "$EXAMPLES/podschet.qev" .
  make_program podschet.qev nul podschet.pas
  compile podschet.pas
  printf 'Мама мыла раму\nи  пела\tпесню\n' >text.txt
  ./podschet <text.txt >report.txt || fail "the program ended with status $?"
  printf '%s\n' '==============================' 'Строк: 2' 'Слов: 6' 'Символов в словах: 22' \
    'Самое длинное слово: песню' '==============================' >expected.txt
  cmp expected.txt report.txt || { diff expected.txt report.txt; fail "the report differs"; }
  ;;
classic_iso)
  cp "$HERE/fpc/primes.qev" "$HERE/fpc/primes.chg" .
  make_program primes.qev primes.chg primes.pas
  compile -Miso primes.pas
  ./primes >primes.txt || fail "the program ended with status $?"
  printf '%s\n' '2 3 5 7 11' '13 17 19 23 29' '31 37 41 43 47' '53 59 61 67 71' '73 79 83 89 97' \
    'The digits add up to 214' >expected.txt
  cmp expected.txt primes.txt || { diff expected.txt primes.txt; fail "the output differs"; }
  ;;
pool_program)
  cp "$HERE/fpc/itogi.qev" "$HERE/fpc/itogi.chg" .
  make_program itogi.qev itogi.chg itogi.pas
  # Lengths in bytes of UTF-8, the strings as the source first has them
  # (the debugging parts' too); the checksum line is checked by the
  # program itself, which computes the sum again as it loads the pool.
  printf '%s\n' '28ИТОГИ, версия 1.0' '27(пустая строка)' '25(не выражение)' \
    '48Отладка: прочитана строка ' '13Строка ' '02: ' '31Прочитано строк: ' '02  ' '04 -- ' \
    '25Вне пределов: ' '03 = ' '35Всего строк в пуле: ' >expected.pool
  head -n -1 itogi.pool >strings.pool
  cmp expected.pool strings.pool || { diff expected.pool strings.pool; fail "the pool differs"; }
  grep -qx '\*[0-9]\{9\}' <(tail -n 1 itogi.pool) || fail "the pool's last line is not a checksum"
  compile -Miso itogi.pas
  printf '2+3\n10-20+5\n-7\n\n100\n1+-2\n 4 - 4 \n' >input.txt
  ./itogi <input.txt >report.txt || fail "the program ended with status $?"
  printf '%s\n' 'ИТОГИ, версия 1.0' 'Строка 1: 5' 'Строка 2: -5' 'Строка 3: -7' 'Строка 4: (пустая строка)' \
    'Строка 5: 100' 'Строка 6: (не выражение)' 'Строка 7: 0' 'Прочитано строк: 7' '  -7 -- 1' '  -5 -- 1' \
    '  0 -- 1' '  5 -- 1' 'Вне пределов: 1' >expected.txt
  cmp expected.txt report.txt || { diff expected.txt report.txt; fail "the report differs"; }
  # One character changed, of a string or of the checksum line: the
  # program says so and stops.
  cp itogi.pool good.pool
  for change in '2s/(/[/|! Файл пула испорчен.' '$s/.$/x/|! Последняя строка пула испорчена.'; do
    cp good.pool itogi.pool
    sed -i "${change%%|*}" itogi.pool
    ./itogi <input.txt >refused.txt || fail "the program ended with status $?"
    printf '%s\n' "${change#*|}" >expected.txt
    cmp expected.txt refused.txt || { diff expected.txt refused.txt; fail "a changed pool was not refused"; }
  done
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
