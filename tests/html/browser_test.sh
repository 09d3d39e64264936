#!/usr/bin/env bash
# A real browser opens the example's page: headless Chromium parses it, the
# DOM it builds is checked like the page file (links, one anchor per
# module, index, no control sequence in the text), the browser must report
# no script or console error, and screenshots at desktop and phone width and
# PDFs are saved for a person to look at.  At phone width (390 px) no page
# may be wider than the screen except inside its own scroll boxes.  Printed
# to PDF, no page may end with the beginning of a module or the first line
# of a definition (check_print.py).  Without Chromium the test says SKIPPED
# and exits with 77, which ctest shows as skipped, never as passed; so it
# does without pdftotext, after the checks that need only the browser.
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

# the sandbox cannot start for root; anyone else keeps it
sandbox=()
[ "$(id -u)" = 0 ] && sandbox=(--no-sandbox)
chrome() {  # a fresh profile each time, nothing from the network
  local profile; profile=$(mktemp -d "$work/profile.XXXX")
  timeout 120 "$browser" --headless "${sandbox[@]}" --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars --user-data-dir="$profile" "$@"
}
fails=0
skipped=0

# phone_width NAME: NAME.html laid out 390 px wide.  A headless window is
# never narrower than 500 px, so the page goes into a frame of that width;
# width_check.js, put into the page, writes its figures into the frame's
# parent, whose DOM the browser dumps.
phone_width() {
  local name=$1
  python3 "$here/in_frame.py" "$work/$name.html" "$here/width_check.js" 390 "$work/$name-390.html"
  chrome --dump-dom "file://$work/$name-390.html" 2>/dev/null |
    sed -n '/<pre id="width-check">/,/<\/pre>/p' | sed 's/.*<pre id="width-check">//; s/<\/pre>.*//' \
    >"$work/$name-width.txt"
  echo "$name.html at 390 px: $(head -1 "$work/$name-width.txt")"
  if [ "$(head -1 "$work/$name-width.txt")" != "viewport 390 page 390" ] || grep -q '^wide:' "$work/$name-width.txt"; then
    echo "FAIL: $name.html is wider than a 390 px screen:"; sed 's/^/  /' "$work/$name-width.txt"; fails=1
  fi
}

# print_check NAME: NAME.html printed to NAME.pdf, its pages checked
print_check() {
  local name=$1
  chrome --no-pdf-header-footer --print-to-pdf="$out/$name.pdf" "file://$work/$name.html" >/dev/null 2>&1
  [ "$(head -c 4 "$out/$name.pdf")" = "%PDF" ] || { echo "FAIL: no PDF of $name.html"; fails=1; return; }
  if ! command -v pdftotext >/dev/null; then
    echo "SKIPPED: the pages of $name.pdf are not checked: no pdftotext (Debian package poppler-utils)"
    skipped=1; return
  fi
  pdftotext -layout "$out/$name.pdf" "$work/$name.txt"
  python3 "$here/check_print.py" "$work/$name.txt" "$work/$name.html" || fails=1
}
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
chrome --screenshot="$out/machine-phone.png" --window-size=390,3600 "file://$work/machine.html" >/dev/null 2>&1
phone_width demo
phone_width machine
print_check machine
LC_ALL=C awk -f "$here/documents/book.awk" >"$work/book.qev"
LC_ALL=C "$rivizi" "$work/book.qev" nul "$work/book.pav" </dev/null >/dev/null
"$html" "$work/book.pav" "$work/book.html" >/dev/null || { echo "FAIL: rivizi-html on book.pav"; fails=1; }
print_check book
for f in demo-desktop.png demo-phone.png machine-desktop.png machine-phone.png; do
  [ "$(head -c 4 "$out/$f" | tail -c 3)" = PNG ] || { echo "FAIL: no screenshot $f"; fails=1; }
done
[ "$(head -c 4 "$out/demo.pdf")" = "%PDF" ] || { echo "FAIL: no PDF"; fails=1; }
echo "screenshots: $out/demo-desktop.png $out/demo-phone.png $out/machine-desktop.png $out/machine-phone.png"
echo "PDFs: $out/demo.pdf $out/machine.pdf $out/book.pdf"
[ $fails = 0 ] && [ $skipped = 1 ] && exit 77
exit $fails
