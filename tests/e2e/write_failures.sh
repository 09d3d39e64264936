#!/usr/bin/env bash
# A document that cannot be written is never reported as written, and a
# failed run leaves the previous document as it was.
#
#   write_failures.sh RIVIZI CASE
#   CASE: file_size_limit | full_file_system | console_full | permissions | folder_not_writable
# Exit 0 pass, 1 fail, 77 skipped (the case needs root or a tmpfs mount).
set -uo pipefail
RIVIZI=$(readlink -f "$1")
CASE=$2
EXAMPLES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)
export LC_ALL=C
work=$(mktemp -d /tmp/rivizi-write-XXXXXX)
cleanup() { mountpoint -q "$work/small" 2>/dev/null && umount "$work/small"; rm -rf "$work"; }
trap cleanup EXIT
cd "$work" || exit 1
cp "$EXAMPLES/demo.qev" "$EXAMPLES/demo.chg" .
fail() { echo "FAIL ($CASE): $*"; exit 1; }
skip() { echo "SKIPPED ($CASE): $*"; exit 77; }
# The message the console must end with, converted to code page 866.
ends_with() {  # file, expected UTF-8 text
  local want got
  want=$(printf '%s' "$2" | iconv -f utf-8 -t cp866 | od -An -tx1 | tr -d ' \n')
  got=$(tail -c "$(printf '%s' "$2" | iconv -f utf-8 -t cp866 | wc -c)" "$1" | od -An -tx1 | tr -d ' \n')
  [ "$want" = "$got" ] || fail "console ends with $(tail -c 120 "$1" | iconv -f cp866 -t utf-8), expected: $2"
  if iconv -f cp866 -t utf-8 "$1" | grep -q "Статистика"; then fail "statistics after a write failure"; fi
}
no_stray_files() {  # folder
  local stray
  stray=$(find "$1" -maxdepth 1 -name '.rivizi-*')
  [ -z "$stray" ] || fail "temporary file left behind: $stray"
}
# A good document to compare with.
"$RIVIZI" demo.qev demo.chg good.pav </dev/null >/dev/null; [ $? -le 1 ] || fail "the example does not run"
printf 'the previous document\n' > previous.pav

case $CASE in
file_size_limit)
  # 8 KiB, smaller than the example's document: the limit must come back
  # as an error, not as SIGXFSZ.
  cp previous.pav out.pav
  (ulimit -f 8; exec "$RIVIZI" demo.qev demo.chg out.pav </dev/null >console.out)
  status=$?
  [ $status -eq 12 ] || fail "status $status, expected 12"
  ends_with console.out $'\n! Не удаётся записать файл out.pav (файл слишком велик)\n'
  cmp -s out.pav previous.pav || fail "the previous document was changed"
  no_stray_files .
  ;;
full_file_system)
  [ "$(id -u)" = 0 ] || skip "mounting a small tmpfs needs root"
  mkdir small
  mount -t tmpfs -o size=8k tmpfs small 2>/dev/null || skip "cannot mount a tmpfs here"
  cp previous.pav small/out.pav
  "$RIVIZI" demo.qev demo.chg small/out.pav </dev/null >console.out
  status=$?
  [ $status -eq 12 ] || fail "status $status, expected 12"
  ends_with console.out $'\n! Не удаётся записать файл small/out.pav (нет места на диске)\n'
  cmp -s small/out.pav previous.pav || fail "the previous document was changed"
  no_stray_files small
  ;;
console_full)
  # The document is fine; the lost console makes the status 13.
  "$RIVIZI" demo.qev demo.chg out.pav </dev/null >/dev/full
  status=$?
  [ $status -eq 13 ] || fail "status $status, expected 13"
  cmp -s out.pav good.pav || fail "the document differs from a normal run's"
  # A closed standard output and a pipe nobody reads do the same.
  "$RIVIZI" demo.qev demo.chg out2.pav </dev/null >&-
  status=$?
  [ $status -eq 13 ] || fail "closed standard output: status $status, expected 13"
  "$RIVIZI" demo.qev demo.chg out3.pav </dev/null | true
  status=${PIPESTATUS[0]}
  [ $status -eq 13 ] || [ $status -eq 0 ] || fail "broken pipe: status $status (killed by a signal?)"
  cmp -s out3.pav good.pav || fail "broken pipe: the document differs"
  no_stray_files .
  ;;
permissions)
  # A new document gets the umask's permissions, an existing one keeps its
  # own; a link at the name is followed and stays a link.
  (umask 027; "$RIVIZI" demo.qev demo.chg new.pav </dev/null >/dev/null)
  [ "$(stat -c %a new.pav)" = 640 ] || fail "new document has mode $(stat -c %a new.pav), expected 640"
  cp previous.pav kept.pav; chmod 604 kept.pav
  "$RIVIZI" demo.qev demo.chg kept.pav </dev/null >/dev/null
  [ "$(stat -c %a kept.pav)" = 604 ] || fail "existing document's mode became $(stat -c %a kept.pav)"
  cmp -s kept.pav good.pav || fail "existing document not replaced"
  mkdir real; cp previous.pav real/target.pav; ln -s real/target.pav link.pav
  "$RIVIZI" demo.qev demo.chg link.pav </dev/null >/dev/null
  [ -L link.pav ] || fail "the link at the output name was replaced by a file"
  cmp -s real/target.pav good.pav || fail "the link's target was not written"
  no_stray_files .; no_stray_files real
  ;;
folder_not_writable)
  # An ordinary user who may write the document but not its folder: it is
  # written in place, as before.
  [ "$(id -u)" = 0 ] || skip "switching to an ordinary user needs root"
  command -v setpriv >/dev/null || skip "setpriv is missing"
  chmod 755 "$work"; mkdir locked; cp previous.pav locked/out.pav
  chown 65534 locked/out.pav; chmod 755 locked; chmod a+r demo.qev demo.chg
  setpriv --reuid=65534 --regid=65534 --clear-groups "$RIVIZI" demo.qev demo.chg locked/out.pav </dev/null >/dev/null
  status=$?
  [ $status -le 1 ] || fail "status $status as an ordinary user"
  cmp -s locked/out.pav good.pav || fail "the document was not written in place"
  # And where the user may write neither, the run fails cleanly.
  chown 0 locked/out.pav; chmod 644 locked/out.pav
  setpriv --reuid=65534 --regid=65534 --clear-groups "$RIVIZI" demo.qev demo.chg locked/out.pav </dev/null >console.out
  status=$?
  [ $status -eq 12 ] || fail "status $status for an unwritable document, expected 12"
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($CASE)"
