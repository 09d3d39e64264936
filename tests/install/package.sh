#!/usr/bin/env bash
# The Debian package: cpack builds it into a scratch folder; its metadata
# is checked (name, version, section, maintainer, description with a
# Russian line, dependencies found by dpkg-shlibdeps); its contents
# (dpkg-deb -c) are exactly the files an installation holds, under /usr;
# and the program unpacked from it (dpkg-deb -x) runs.
#
#   package.sh BUILD_DIR SOURCE_DIR HAVE_HTML
set -uo pipefail
build=$1 src=$2 have_html=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expected_files.sh"

missing=()
command -v cpack >/dev/null 2>&1 || missing+=("cpack (Debian package cmake)")
command -v dpkg-deb >/dev/null 2>&1 || missing+=("dpkg-deb (Debian package dpkg)")
command -v dpkg-shlibdeps >/dev/null 2>&1 || missing+=("dpkg-shlibdeps (Debian package dpkg-dev)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "SKIPPED: ${missing[*]} missing: the Debian package was not built or checked"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rivizi-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! cpack --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1; then
  cat "$tmp/cpack.log"
  echo "FAIL: cpack --config $build/CPackConfig.cmake"
  exit 1
fi
arch=$(dpkg --print-architecture)
debs=("$tmp"/out/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "FAIL: cpack made ${#debs[@]} packages, one expected:"; ls -l "$tmp/out"; exit 1
fi
deb=${debs[0]}
[ "$(basename "$deb")" = "rivizi_0.9_${arch}.deb" ] || bad "package file $(basename "$deb"), rivizi_0.9_${arch}.deb expected"

# Metadata.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = rivizi ] || bad "Package: $(field Package)"
[ "$(field Version)" = 0.9 ] || bad "Version: $(field Version)"
[ "$(field Section)" = devel ] || bad "Section: $(field Section)"
[ "$(field Architecture)" = "$arch" ] || bad "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || bad "Maintainer: $(field Maintainer)"
depends=$(field Depends)
[[ "$depends" =~ (^|,\ *)libc6\ \(\>=\  ]] || bad "Depends has no versioned libc6 from dpkg-shlibdeps: '$depends'"
[[ "$depends" =~ libstdc\+\+6 ]] || bad "Depends lacks libstdc++6: '$depends'"
description=$(field Description)
[ -n "$(head -n 1 <<<"$description")" ] || bad "the Description has no synopsis line"
[ "$(wc -l <<<"$description")" -ge 3 ] || bad "the Description has no extended text"
[ "$(sed -n 1p <<<"$description")" != "$(sed -n 2p <<<"$description" | sed 's/^ *//')" ] ||
  bad "the extended Description repeats the synopsis"
LC_ALL=C grep -q $'[\xd0\xd1][\x80-\xbf]' <<<"$description" || bad "the Description has no Russian line"

# Contents: exactly the installed files, under /usr, with the right modes.
dpkg-deb -c "$deb" >"$tmp/contents" || bad "dpkg-deb -c failed"
awk '$1 !~ /^d/ { p = $6; sub(/^\.\/usr\//, "", p); print p }' "$tmp/contents" | LC_ALL=C sort >"$tmp/packaged"
expected_files "$have_html" >"$tmp/expected"
if ! diff -u "$tmp/expected" "$tmp/packaged" >"$tmp/diff"; then
  echo "FAIL: the package's files differ from the installation's (- expected, + packaged):"
  cat "$tmp/diff"
  fail=1
fi
if awk '$1 !~ /^d/ && $6 !~ /^\.\/usr\//' "$tmp/contents" | grep -q .; then
  bad "files outside /usr in the package:"; awk '$1 !~ /^d/ && $6 !~ /^\.\/usr\//' "$tmp/contents"
fi
awk '$1 !~ /^d/ {
       want = ($6 ~ /^\.\/usr\/bin\//) ? "-rwxr-xr-x" : "-rw-r--r--"
       if ($1 != want) print $1, $6, "(" want " expected)"
     }' "$tmp/contents" >"$tmp/modes"
[ -s "$tmp/modes" ] && { bad "file modes in the package:"; cat "$tmp/modes"; }
awk '$1 !~ /^d/ && $2 != "root/root" { print $2, $6 }' "$tmp/contents" >"$tmp/owners"
[ -s "$tmp/owners" ] && { bad "files not owned by root in the package:"; cat "$tmp/owners"; }

# The unpacked program runs.
root=$tmp/root run=$tmp/run
mkdir "$run"
dpkg-deb -x "$deb" "$root" || bad "dpkg-deb -x failed"
if [ -x "$root/usr/bin/rivizi" ]; then
  out=$(cd "$run" && LC_ALL=C.UTF-8 "$root/usr/bin/rivizi" --version </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] || bad "usr/bin/rivizi --version from the package: exit status $status"
  grep -qF 'Это RIVIZI, версия 0.9 (русская локализация SKORA, версия 4.4)' <<<"$out" ||
    bad "usr/bin/rivizi --version printed no version line: $out"
else
  bad "the package has no executable usr/bin/rivizi"
fi
if [ "$have_html" = 1 ]; then
  out=$(cd "$run" && LC_ALL=C.UTF-8 "$root/usr/bin/rivizi-html" --version </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] && grep -qF '0.9' <<<"$out" ||
    bad "usr/bin/rivizi-html --version from the package: status $status, printed: $out"
fi
if [ -x "$root/usr/bin/rivizi-pas" ]; then
  out=$(cd "$run" && LC_ALL=C.UTF-8 "$root/usr/bin/rivizi-pas" --version </dev/null 2>&1)
  status=$?
  [ "$status" -eq 0 ] && grep -qF 'Это RIVIZI-PAS, версия 0.9' <<<"$out" ||
    bad "usr/bin/rivizi-pas --version from the package: status $status, printed: $out"
else
  bad "the package has no executable usr/bin/rivizi-pas"
fi
[ -z "$(ls -A "$run")" ] || bad "--version created files: $(ls -A "$run")"

if [ $fail -eq 0 ]; then
  echo "package $(basename "$deb"): $(wc -l <"$tmp/packaged") files as installed; Depends: $depends; the programs run"
fi
exit $fail
