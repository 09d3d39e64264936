#!/usr/bin/env bash
# The one output path, seen from every program that writes a file: the
# same rules and statuses for each.  One case of the table below, run for
# one program (its column):
#
#   output_path.sh PROGRAM BINARY RIVIZI CASE
#   PROGRAM: rivizi | rivizi-html | rivizi-pas   (RIVIZI makes rivizi-html's input)
#
# Every failure must leave the previous file byte for byte as it was (or
# the special file as it was) and no temporary file behind.
# Exit 0 pass, 1 fail, 77 skipped (the case needs root or a tmpfs mount).
set -uo pipefail
PROGRAM=$1
BIN=$(readlink -f "$2")
RIVIZI=$(readlink -f "$3")
CASE=$4
EXAMPLES=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../examples" && pwd)
export LC_ALL=C
work=$(mktemp -d /tmp/rivizi-output-XXXXXX)
cleanup() { mountpoint -q "$work/small" 2>/dev/null && umount "$work/small"; rm -rf "$work"; }
trap cleanup EXIT
cd "$work" || exit 1
chmod 755 "$work"
cp "$EXAMPLES/demo.qev" "$EXAMPLES/demo.chg" .
fail() { echo "FAIL ($PROGRAM, $CASE): $*"; exit 1; }
skip() { echo "SKIPPED ($PROGRAM, $CASE): $*"; exit 77; }

# The columns: the program's inputs, the extension of what it writes, how
# it is run with an output name.
case $PROGRAM in
rivizi)      inputs=(demo.qev demo.chg); ext=pav;  make_it() { "$BIN" demo.qev demo.chg "$1"; } ;;
rivizi-html) inputs=(demo.pav);          ext=html; make_it() { "$BIN" demo.pav "$1"; } ;;
rivizi-pas)  inputs=(demo.qev demo.chg); ext=pas;  make_it() { "$BIN" demo.qev demo.chg "$1"; } ;;
*) fail "unknown program" ;;
esac
run() { make_it "$@" </dev/null; }

"$RIVIZI" demo.qev demo.chg demo.pav </dev/null >/dev/null; [ $? -le 1 ] || fail "rivizi does not run on the example"
run good.$ext >/dev/null; [ $? -le 1 ] || fail "the example does not run"
[ -s good.$ext ] || fail "the example gives an empty file"
printf 'the previous file\n' > previous

# The last line the console shows, in UTF-8 (the console is code page 866).
expect_last_line() {  # console file, expected UTF-8 line
  local got
  got=$(iconv -f cp866 -t utf-8 "$1" | tail -n 1)
  [ "$got" = "$2" ] || fail "console ends with \"$got\", expected \"$2\""
}
no_stray_files() {  # folders
  local stray
  stray=$(find "$@" -maxdepth 1 -name '.rivizi-*' 2>/dev/null)
  [ -z "$stray" ] || fail "temporary file left behind: $stray"
}
# A refused name: status 12, the message, nothing created.
expect_refused() {  # output name
  run "$1" >console.out
  local status=$?
  [ $status -eq 12 ] || fail "status $status, expected 12"
  expect_last_line console.out "! Не удаётся открыть файл $1"
  no_stray_files . real
}

case $CASE in
input_as_output)
  # The input under another name (a hard link), and for the page the
  # document's own name.
  ln "${inputs[0]}" alias.$ext
  cp "${inputs[0]}" saved
  expect_refused alias.$ext
  cmp -s "${inputs[0]}" saved || fail "the input was changed"
  if [ "$PROGRAM" = rivizi-html ]; then
    expect_refused demo.pav
    cmp -s demo.pav saved || fail "the document was overwritten"
  fi
  ;;
device)
  # A character device at the name: one made here where root allows (the
  # same device as /dev/full), else a link to /dev/null.
  if [ "$(id -u)" = 0 ] && mknod dev.$ext c 1 7 2>/dev/null; then :; else ln -s /dev/null dev.$ext; fi
  expect_refused dev.$ext
  [ -c dev.$ext ] || fail "the device was replaced"
  ;;
fifo)
  mkfifo pipe.$ext
  expect_refused pipe.$ext
  [ -p pipe.$ext ] || fail "the named pipe was replaced"
  ;;
folder)
  mkdir dir.$ext
  expect_refused dir.$ext
  [ -d dir.$ext ] && [ -z "$(ls -A dir.$ext)" ] || fail "the folder was changed"
  ;;
link_to_file)
  # The link is followed: its target gets the new file, the link stays.
  mkdir real; cp previous real/target.$ext; chmod 604 real/target.$ext; ln -s real/target.$ext link.$ext
  run link.$ext >/dev/null; status=$?
  [ $status -le 1 ] || fail "status $status"
  [ -L link.$ext ] || fail "the link was replaced by a file"
  cmp -s real/target.$ext good.$ext || fail "the link's target was not written"
  [ "$(stat -c %a real/target.$ext)" = 604 ] || fail "the target's mode became $(stat -c %a real/target.$ext)"
  no_stray_files . real
  ;;
dangling_link)
  ln -s nowhere/none.$ext dangling.$ext
  expect_refused dangling.$ext
  [ -L dangling.$ext ] && [ ! -e nowhere ] || fail "the dangling link was changed or followed"
  ;;
read_only)
  # Refused also for root, who could write it.
  cp previous out.$ext; chmod 444 out.$ext
  expect_refused out.$ext
  cmp -s out.$ext previous || fail "the read-only file was changed"
  [ "$(stat -c %a out.$ext)" = 444 ] || fail "its mode became $(stat -c %a out.$ext)"
  ;;
file_size_limit)
  # 1 KiB, smaller than any of the outputs: the limit must come back as an
  # error, not as SIGXFSZ.
  cp previous out.$ext
  (ulimit -f 1; exec "$BIN" "${inputs[@]}" out.$ext </dev/null >console.out)
  status=$?
  [ $status -eq 12 ] || fail "status $status, expected 12"
  expect_last_line console.out "! Не удаётся записать файл out.$ext (файл слишком велик)"
  if iconv -f cp866 -t utf-8 console.out | grep -q "Статистика"; then fail "statistics after a write failure"; fi
  cmp -s out.$ext previous || fail "the previous file was changed"
  no_stray_files .
  ;;
full_file_system)
  [ "$(id -u)" = 0 ] || skip "mounting a small tmpfs needs root"
  mkdir small
  mount -t tmpfs -o size=4k tmpfs small 2>/dev/null || skip "cannot mount a tmpfs here"
  cp previous small/out.$ext
  run small/out.$ext >console.out
  status=$?
  [ $status -eq 12 ] || fail "status $status, expected 12"
  expect_last_line console.out "! Не удаётся записать файл small/out.$ext (нет места на диске)"
  cmp -s small/out.$ext previous || fail "the previous file was changed"
  no_stray_files small
  if [ "$PROGRAM" = rivizi-pas ]; then
    # a program long enough to fail while it is being written
    { printf '@ @p\nprogram p;\nbegin\n'; yes 'x := 1;' | head -n 20000; echo 'end.'; } > long.qev
    "$BIN" long.qev nul small/out.$ext </dev/null >console.out
    status=$?
    [ $status -eq 12 ] || fail "long program: status $status, expected 12"
    expect_last_line console.out "! Не удаётся записать файл small/out.$ext (нет места на диске)"
    cmp -s small/out.$ext previous || fail "long program: the previous file was changed"
    [ ! -e small/out.map ] || fail "long program: a map was left"
    no_stray_files small
  fi
  ;;
console_full)
  # The file is fine; the lost console makes the status 13.
  run out.$ext >/dev/full
  status=$?
  [ $status -eq 13 ] || fail "status $status, expected 13"
  cmp -s out.$ext good.$ext || fail "the file differs from a normal run's"
  run out2.$ext >&-
  status=$?
  [ $status -eq 13 ] || fail "closed standard output: status $status, expected 13"
  run out3.$ext | true
  status=${PIPESTATUS[0]}
  [ $status -eq 13 ] || [ $status -eq 0 ] || fail "broken pipe: status $status (killed by a signal?)"
  cmp -s out3.$ext good.$ext || fail "broken pipe: the file differs"
  no_stray_files .
  ;;
permissions)
  # A new file gets the umask's permissions, an existing one keeps its own.
  (umask 027; run new.$ext >/dev/null)
  [ "$(stat -c %a new.$ext)" = 640 ] || fail "new file has mode $(stat -c %a new.$ext), expected 640"
  cp previous kept.$ext; chmod 604 kept.$ext
  run kept.$ext >/dev/null
  [ "$(stat -c %a kept.$ext)" = 604 ] || fail "existing file's mode became $(stat -c %a kept.$ext)"
  cmp -s kept.$ext good.$ext || fail "existing file not replaced"
  no_stray_files .
  ;;
folder_not_writable)
  # An ordinary user who may write the file but not its folder: it is
  # written in place; where the user may write neither, the run fails.
  [ "$(id -u)" = 0 ] || skip "switching to an ordinary user needs root"
  command -v setpriv >/dev/null || skip "setpriv is missing"
  mkdir locked; cp previous locked/out.$ext
  chown 65534 locked/out.$ext; chmod 755 locked; chmod a+r "${inputs[@]}"
  as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
  as_user "$BIN" "${inputs[@]}" locked/out.$ext </dev/null >/dev/null
  status=$?
  [ $status -le 1 ] || fail "status $status as an ordinary user"
  cmp -s locked/out.$ext good.$ext || fail "the file was not written in place"
  if [ "$PROGRAM" = rivizi-pas ]; then
    # a run that writes no program leaves the one in place as it was
    cp previous locked/out.$ext
    printf '@ @p x:=@"ff;\n' > wrong.qev; chmod a+r wrong.qev
    as_user "$BIN" wrong.qev nul locked/out.$ext </dev/null >/dev/null
    status=$?
    [ $status -eq 2 ] || fail "status $status for a source with an error, expected 2"
    cmp -s locked/out.$ext previous || fail "a run without a program changed the file written in place"
  fi
  chown 0 locked/out.$ext; chmod 644 locked/out.$ext; cp previous locked/out.$ext
  as_user "$BIN" "${inputs[@]}" locked/out.$ext </dev/null >console.out
  status=$?
  [ $status -eq 12 ] || fail "status $status for a file the user may not write, expected 12"
  cmp -s locked/out.$ext previous || fail "the unwritable file was changed"
  ;;
*) fail "unknown case" ;;
esac
echo "PASS ($PROGRAM, $CASE)"
