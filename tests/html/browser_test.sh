#!/usr/bin/env bash
# A real browser opens the example's page: headless Chromium parses it, the
# DOM it builds is checked like the page file (links, one anchor per
# module, index, no control sequence in the text), the browser must report
# no script or console error, and screenshots at desktop and phone width and
# a PDF are saved for a person to look at.  Without Chromium the test says
# SKIPPED and exits with 77, which ctest shows as skipped, never as passed.
#
#   browser_test.sh RIVIZI RIVIZI_HTML SOURCE_DIR OUT_DIR
set -uo pipefail
rivizi=$1 html=$2 src=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "=================================================================="
  echo "SKIPPED: the browser test needs Chromium (Debian package chromium);"
  echo "         install it (make test does so when it can) and run again."
  echo "=================================================================="
  exit 77
fi
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
LC_ALL=C "$rivizi" "$src/examples/demo.qev" "$src/examples/demo.chg" "$work/demo.pav" </dev/null >/dev/null
"$html" "$work/demo.pav" "$work/demo.html" >/dev/null || { echo "FAIL: rivizi-html"; exit 1; }

chrome() {  # a fresh profile each time, nothing from the network
  local profile; profile=$(mktemp -d "$work/profile.XXXX")
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$profile" "$@"
}
fails=0
chrome --enable-logging=stderr --v=0 --dump-dom "file://$work/demo.html" >"$work/dom.html" 2>"$work/log.txt" ||
  { echo "FAIL: chromium could not open the page"; fails=1; }
if grep -E "Uncaught|CONSOLE\(|SyntaxError|Refused to" "$work/log.txt"; then
  echo "FAIL: the browser reported errors"; fails=1
fi
echo "browser DOM:"
python3 "$here/check_page.py" "$work/dom.html" "$work/demo.pav" || fails=1
grep -q '<section id="index"' "$work/dom.html" || { echo "FAIL: no index in the DOM"; fails=1; }
grep -q '<nav id="contents"' "$work/dom.html" || { echo "FAIL: no contents in the DOM"; fails=1; }

chrome --screenshot="$out/demo-desktop.png" --window-size=1280,2400 "file://$work/demo.html" >/dev/null 2>&1
chrome --screenshot="$out/demo-phone.png" --window-size=390,2400 "file://$work/demo.html" >/dev/null 2>&1
chrome --no-pdf-header-footer --print-to-pdf="$out/demo.pdf" "file://$work/demo.html" >/dev/null 2>&1
# a document whose documentation uses macros, lists, an alignment and math
LC_ALL=C "$rivizi" "$here/documents/machine.qev" nul "$work/machine.pav" </dev/null >/dev/null
"$html" "$work/machine.pav" "$work/machine.html" >/dev/null || { echo "FAIL: rivizi-html on machine.pav"; fails=1; }
chrome --dump-dom "file://$work/machine.html" >"$work/machine-dom.html" 2>/dev/null
echo "browser DOM of machine.html:"
python3 "$here/check_page.py" "$work/machine-dom.html" "$work/machine.pav" || fails=1
grep -q 'class="table"' "$work/machine-dom.html" || { echo "FAIL: the alignment is no table in the DOM"; fails=1; }
grep -q '<mfrac>' "$work/machine-dom.html" || { echo "FAIL: the fraction is no MathML in the DOM"; fails=1; }
chrome --screenshot="$out/machine-desktop.png" --window-size=1000,2600 "file://$work/machine.html" >/dev/null 2>&1
for f in demo-desktop.png demo-phone.png machine-desktop.png; do
  [ "$(head -c 4 "$out/$f" | tail -c 3)" = PNG ] || { echo "FAIL: no screenshot $f"; fails=1; }
done
[ "$(head -c 4 "$out/demo.pdf")" = "%PDF" ] || { echo "FAIL: no PDF"; fails=1; }
echo "screenshots: $out/demo-desktop.png $out/demo-phone.png $out/machine-desktop.png; PDF: $out/demo.pdf"
exit $fails
