#!/usr/bin/env bash
# Packs the Windows programs for users: cmake/windows-zip.sh BUILD_FOLDER
# (make windows-zip, after make windows).  BUILD_FOLDER/rivizi-windows.zip
# holds one folder, rivizi/, with
#   rivizi.exe, rivizi-html.exe,
#   rivizi-pas.exe                    the programs, stripped (nothing else
#                                     is needed: they are linked statically)
#   README.md, doc/*.md               the README, its pages and the Russian
#                                     guide
#   man/*.html, man/ru/*.html         the manual pages as web pages
#   examples/demo.qev, demo.chg,
#   examples/podschet.qev             the examples
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_FOLDER" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
zip_file=$build/rivizi-windows.zip
stage=$build/zip-stage
strip=x86_64-w64-mingw32-strip

command -v zip >/dev/null 2>&1 || { echo "$0: zip is missing (Debian package zip)" >&2; exit 1; }
# A manual page as a web page: mandoc, or groff where mandoc is missing.
if command -v mandoc >/dev/null 2>&1; then
  man_to_html() { mandoc -T html -K utf-8 "$1"; }
elif command -v groff >/dev/null 2>&1; then
  man_to_html() { groff -k -man -T html "$1" 2>/dev/null; }
else
  echo "$0: neither mandoc nor groff is there to turn the manual pages into HTML" >&2
  exit 1
fi

rm -rf "$stage" "$zip_file"
mkdir -p "$stage/rivizi/doc" "$stage/rivizi/man/ru" "$stage/rivizi/examples"
for program in rivizi rivizi-html rivizi-pas; do
  [ -f "$build/$program.exe" ] || { echo "$0: $build/$program.exe is missing (make windows)" >&2; exit 1; }
  cp "$build/$program.exe" "$stage/rivizi/"
  if command -v "$strip" >/dev/null 2>&1; then "$strip" "$stage/rivizi/$program.exe"; fi
done
cp "$src/README.md" "$stage/rivizi/"
cp "$src"/doc/*.md "$stage/rivizi/doc/"
for page in "$src"/man/*.1 "$src"/man/ru/*.1; do
  relative=${page#"$src"/}
  man_to_html "$page" >"$stage/rivizi/${relative%.1}.1.html"
done
cp "$src/examples/demo.qev" "$src/examples/demo.chg" "$src/examples/podschet.qev" "$stage/rivizi/examples/"

(cd "$stage" && zip -q -X -r "$zip_file" rivizi)
rm -rf "$stage"
echo "== $zip_file:"
unzip -l "$zip_file"
