#!/usr/bin/env bash
# Source and change files that exist but cannot be read are reported as
# such, with the reason, status 12 and no document; "не существует" is kept
# for files that do not exist. The cases need an ordinary user (root reads
# any file): as root they run as user 65534 through setpriv, as an ordinary
# user directly.
#
#   input_files.sh RIVIZI CASE
#   CASE: unreadable_source | unreadable_change | closed_folder | fifo_source
# Exit 0 pass, 1 fail, 77 skipped (root without setpriv).
set -uo pipefail
RIVIZI=$(readlink -f "$1")
CASE=$2
EXAMPLES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)
work=$(mktemp -d /tmp/rivizi-input-XXXXXX)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 1
chmod 755 "$work"
fail() { echo "FAIL ($CASE): $*"; exit 1; }
skip() { echo "SKIPPED ($CASE): $*"; exit 77; }
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || skip "root reads every file, and setpriv (to run as an ordinary user) is missing"
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
else
  as_user() { "$@"; }
fi
cp "$EXAMPLES/demo.qev" prog.qev
cp "$EXAMPLES/demo.chg" change.chg
chmod 644 prog.qev change.chg
# Runs rivizi as the ordinary user under the given locale and checks the
# whole console (UTF-8 text, converted for the 866 console) and the status.
expect() {  # locale, status, console (UTF-8), arguments...
  local locale=$1 want_status=$2 want=$3 got status
  shift 3
  got=$(LC_ALL=$locale as_user "$RIVIZI" "$@" </dev/null; echo "status $?")
  status=${got##*status }
  got=${got%status *}
  if [ "$locale" = C ]; then want=$(printf '%s' "$want" | iconv -f utf-8 -t cp866); fi
  [ "$status" = "$want_status" ] || fail "LC_ALL=$locale rivizi $*: status $status, expected $want_status"
  [ "$got" = "$want"$'\n' ] || fail "LC_ALL=$locale rivizi $*: console
$got
expected:
$want"
  [ ! -e prog.pav ] && [ ! -e change.pav ] || fail "a document was written"
  [ -z "$(find . -name '.rivizi-*')" ] || fail "a temporary file was left behind"
}

case $CASE in
unreadable_source)
  chmod 200 prog.qev
  for locale in C C.UTF-8; do
    expect $locale 12 "! Не удаётся открыть файл prog.qev (нет прав на чтение)" prog change
  done
  ;;
unreadable_change)
  # Not "не существует. Обработаю QEV без него.": the file is there.
  chmod 000 change.chg
  expect C.UTF-8 12 "! Не удаётся открыть файл change.chg (нет прав на чтение)" prog change
  # A change file that does not exist still gets the classic message.
  chmod 644 change.chg
  got=$(LC_ALL=C.UTF-8 as_user "$RIVIZI" prog nothere </dev/null | head -1)
  [ "$got" = "Файл nothere.chg не существует. Обработаю QEV без него." ] || fail "missing change file: $got"
  rm -f nothere.pav prog.pav
  ;;
closed_folder)
  # A folder the user may not enter: its files cannot be reached, which is
  # not the same as not being there.
  mkdir closed; cp prog.qev closed/; chmod 700 closed
  expect C.UTF-8 12 "! Не удаётся открыть файл closed/prog.qev (нет прав на чтение)" closed/prog nul
  ;;
fifo_source)
  # A named pipe is not read (it could block the run for ever).
  mkfifo pipe.qev; chmod 666 pipe.qev
  expect C.UTF-8 12 "! Не удаётся открыть файл pipe.qev (это не обычный файл)" pipe nul
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
