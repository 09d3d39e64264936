#!/usr/bin/env bash
# The command line of rivizi-html: help, version, usage errors, files that
# cannot be read or written, names and encodings.
#
#   cli_test.sh RIVIZI RIVIZI_HTML SOURCE_DIR WORK_DIR
set -uo pipefail
rivizi=$1 html=$2 src=$3 work=$4
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fails=0
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# run EXPECTED_STATUS ARGS...: runs under LC_ALL=C, console turned to UTF-8
run() {
  local want=$1; shift
  out=$(LC_ALL=C "$html" "$@" </dev/null | iconv -f cp866 -t utf-8)
  local got=${PIPESTATUS[0]}
  [ "$got" = "$want" ] || fail "rivizi-html $* ended with $got, not $want; it said: $out"
}
expect_said() { case "$out" in *"$1"*) ;; *) fail "expected \"$1\" in: $out" ;; esac; }
expect_files() {  # the folder holds exactly these names
  local have; have=$(ls -A | sort | tr '\n' ' ')
  [ "$have" = "$1" ] || fail "files: [$have], expected [$1]"
}

run 0 --help;          expect_said "Использование: rivizi-html"
run 0 --version;       expect_said "rivizi-html, версия 0.9"
run 64;                expect_said "Подробнее: rivizi-html --help"
run 64 --bogus doc;    expect_said "! Неизвестный параметр: --bogus"
run 64 a b c;          expect_said "Подробнее: rivizi-html --help"
expect_files ""

run 12 missing;        expect_said "! Не удаётся открыть файл missing.pav"
expect_files ""

LC_ALL=C "$rivizi" "$src/examples/demo.qev" "$src/examples/demo.chg" demo.pav </dev/null >/dev/null
run 12 demo no-such-folder/demo.html; expect_said "! Не удаётся открыть файл no-such-folder/demo.html"
expect_files "demo.pav "

run 0 demo;            expect_said "demo.html"
expect_files "demo.html demo.pav "
grep -q '<title>СЛОВА (версия 1.0)</title>' demo.html || fail "the page has not the document's title"

# the same document in UTF-8 gives the same page
iconv -f cp866 -t utf-8 demo.pav > demo-utf8.pav
run 0 demo-utf8.pav demo-utf8.html
cmp -s demo.html demo-utf8.html || fail "the UTF-8 document gives another page"

# the console speaks UTF-8 under a UTF-8 locale
said=$(LC_ALL=C.UTF-8 "$html" missing 2>&1)
[ "$said" = "! Не удаётся открыть файл missing.pav" ] || fail "UTF-8 console said: $said"

# a folder that cannot be written (not for root, who can write anyway)
if [ "$(id -u)" != 0 ]; then
  mkdir ro && chmod 555 ro
  run 12 demo ro/demo.html
  [ -z "$(ls -A ro)" ] || fail "a temporary file was left in ro/"
  chmod 755 ro
fi

# a full disk: /dev/full as the page's folder is not possible, but a page
# whose temporary file cannot be created is reported, never written as 0
run 12 demo /proc/version.html

# a document without modules: the page is written, with a warning and 1
: > empty.pav
run 1 empty
[ "$out" = $'Страница записана: empty.html\n! В документе нет ни одного раздела' ] || fail "empty document said: $out"
[ -f empty.html ] || fail "no page for the empty document"

# control sequences not understood: counted, the most frequent named; all
# of them with their modules on request
printf '\\M1. \\foo \\foo \\bar\n\\fi\n\\M2. \\foo\n\\fi\n' > unknown.pav
run 0 unknown
[ "$out" = $'Страница записана: unknown.html\nНепонятых управляющих последовательностей: 4 (разных: 2); чаще всего: \\foo (3), \\bar (1)\nВсе с номерами разделов: rivizi-html --unknown' ] ||
  fail "unknown control sequences said: $out"
run 0 --unknown unknown
[ "$out" = $'Страница записана: unknown.html\nНепонятых управляющих последовательностей: 4 (разных: 2):\n\\foo 3: 1, 2\n\\bar 1: 1' ] ||
  fail "--unknown said: $out"

# a macro that never ends: the page is cut, with a message and 1
printf '\\def\\x{ab\\x\\x}\n\\M1. \\x\n\\fi\n' > endless.pav
run 1 endless
[ "$out" = $'Страница записана: endless.html\n! Макросы документа раскрываются слишком долго; страница оборвана там, где это случилось' ] ||
  fail "endless macro said: $out"
grep -q '<p class="cut">' endless.html || fail "the cut page does not say so"

[ $fails = 0 ] && echo "cli: all checks passed"
exit $((fails > 0))
