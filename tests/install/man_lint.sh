#!/usr/bin/env bash
# Every manual page renders without a single warning, with groff
# (groff -man -ww -z, reading UTF-8 through preconv, for the terminal as
# man(1) does) and with mandoc -Tlint; each English page has its Russian
# one. A missing groff or mandoc makes the check SKIPPED (exit 77) after
# the other tool's checks.
#
#   man_lint.sh MAN_DIR
set -uo pipefail
mandir=$1
fail=0 missing=()

pages=()
for p in "$mandir"/*.[1-9] "$mandir"/ru/*.[1-9]; do
  [ -f "$p" ] && pages+=("$p")
done
if [ ${#pages[@]} -eq 0 ]; then
  echo "FAIL: no manual pages in $mandir"
  exit 1
fi

for p in "$mandir"/*.[1-9]; do
  [ -f "$p" ] || continue
  [ -f "$mandir/ru/$(basename "$p")" ] || { echo "FAIL: $p has no Russian page in $mandir/ru/"; fail=1; }
done
for p in "$mandir"/ru/*.[1-9]; do
  [ -f "$p" ] || continue
  [ -f "$mandir/$(basename "$p")" ] || { echo "FAIL: $p has no English page in $mandir/"; fail=1; }
done

# Runs one linter over every page: it must say nothing and succeed.
lint_all() {  # package, command and its options (the page is added last)
  local package=$1 out rc p
  shift
  if ! command -v "$1" >/dev/null 2>&1; then
    missing+=("$1 (Debian package $package)")
    return
  fi
  for p in "${pages[@]}"; do
    out=$("$@" "$p" 2>&1)
    rc=$?
    if [ $rc -ne 0 ] || [ -n "$out" ]; then
      echo "FAIL: $* $p (status $rc):"
      echo "$out"
      fail=1
    fi
  done
}
lint_all groff groff -k -Tutf8 -man -ww -z
lint_all mandoc mandoc -Tlint

# Each page says first that it is UTF-8, so that man and preconv read it as
# UTF-8 whatever the locale (under the C locale they would otherwise take
# the Russian for Latin-1).
for p in "${pages[@]}"; do
  [ "$(head -n 1 "$p")" = '.\" -*- coding: UTF-8 -*-' ] || { echo "FAIL: $p has no encoding line first"; fail=1; }
done

[ $fail -eq 0 ] || exit 1
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} missing: the manual pages were not fully checked"
  exit 77
fi
echo "${#pages[@]} manual pages: groff and mandoc print no warning"
exit 0
