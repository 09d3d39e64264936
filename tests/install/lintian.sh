#!/usr/bin/env bash
# The Debian package as make package makes it (cmake/package.sh: the
# programs built for /usr with dpkg-buildflags' hardening, stripped of
# their .comment sections) holds exactly the files of an installation plus
# the lintian overrides, and lintian finds no error and no warning in it
# (its one override, the example's change file in code page 866, explained
# in the package). Without lintian, dpkg-buildflags or cpack: SKIPPED.
#
# The package is built in BUILD_DIR/package-check, kept between runs so that
# a second run only rebuilds what changed.
#
#   lintian.sh BUILD_DIR SOURCE_DIR HAVE_HTML
set -uo pipefail
build=$1 src=$2 have_html=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expected_files.sh"

missing=()
command -v lintian >/dev/null 2>&1 || missing+=("lintian (Debian package lintian)")
command -v dpkg-buildflags >/dev/null 2>&1 || missing+=("dpkg-buildflags (Debian package dpkg-dev)")
command -v cpack >/dev/null 2>&1 || missing+=("cpack (Debian package cmake)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} missing: the package was not checked by lintian"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rivizi-lintian.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

pkg=$build/package-check
rm -f "$pkg"/*.deb
if ! nice -n 10 "$src/cmake/package.sh" "$pkg" >"$tmp/build.log" 2>&1; then
  tail -n 40 "$tmp/build.log"
  echo "FAIL: cmake/package.sh $pkg"
  exit 1
fi
debs=("$pkg"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: make package made ${#debs[@]} packages"; exit 1; }
deb=${debs[0]}

# Exactly the installed files and the overrides, under /usr.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { p = $6; sub(/^\.\/usr\//, "", p); print p }' | LC_ALL=C sort >"$tmp/packaged"
expected_files "$have_html" package >"$tmp/expected"
diff -u "$tmp/expected" "$tmp/packaged" >"$tmp/diff" || { bad "the package's files (- expected, + packaged):"; cat "$tmp/diff"; }

# The documents name the package's documentation folder; the programs are
# hardened (bind now) and have no .comment section.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
gzip -dc "$root/usr/share/man/man1/rivizi.1.gz" | grep -qF '/usr/share/doc/rivizi/guide.ru.md' ||
  bad "the package's rivizi.1 does not name /usr/share/doc/rivizi/guide.ru.md"
grep -qF '/usr/local/' "$root/usr/share/doc/rivizi/guide.ru.md" && bad "the package's guide names /usr/local/"
for program in "$root"/usr/bin/*; do
  if command -v readelf >/dev/null 2>&1; then
    readelf -d "$program" | grep -q 'BIND_NOW' || bad "$(basename "$program") is not linked with bind now"
    readelf -S "$program" | grep -q '\.comment' && bad "$(basename "$program") keeps its .comment section"
  fi
done

# lintian: no error, no warning; what it says below that level is shown.
lintian --display-level '>=warning' --fail-on error,warning "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err"
status=$?
if [ $status -ne 0 ] || grep -q '^[EW]:' "$tmp/lintian"; then
  bad "lintian (status $status):"; cat "$tmp/lintian" "$tmp/lintian.err"
fi
lintian --display-level '>=pedantic' "$deb" 2>/dev/null | sed 's/^/  lintian: /'

[ $fail -eq 0 ] && echo "lintian: no error or warning in $(basename "$deb") ($(wc -l <"$tmp/packaged") files)"
exit $fail
