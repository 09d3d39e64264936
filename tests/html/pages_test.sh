#!/usr/bin/env bash
# Pages of real documents: the bundled example (with its change file), a
# document whose documentation uses macros, lists, alignments and math,
# generated documentation-heavy and code-heavy programs of 1 MB, and the
# generated program that fills rivizi's tables (thousands of index
# entries).  Each document is made by rivizi, turned into a page by
# rivizi-html and checked by check_page.py.
#
#   pages_test.sh RIVIZI RIVIZI_HTML SOURCE_DIR WORK_DIR
set -euo pipefail
rivizi=$1 rivizi_html=$2 src=$3 work=$4
mkdir -p "$work"
here=$(cd "$(dirname "$0")" && pwd)
status=0

page() {  # name: document $work/name.pav -> page, checked
  local name=$1
  if ! "$rivizi_html" "$work/$name.pav" "$work/$name.html" >/dev/null; then
    echo "FAIL: rivizi-html on $name.pav"; status=1; return
  fi
  python3 "$here/check_page.py" "$work/$name.html" "$work/$name.pav" || status=1
}

weave() {  # name source [change]
  local rc=0
  LC_ALL=C "$rivizi" "$2" "${3:-nul}" "$work/$1.pav" </dev/null >/dev/null || rc=$?
  if [ "$rc" -gt 1 ]; then echo "FAIL: rivizi on $2 ended with $rc"; status=1; return 1; fi
}

weave demo "$src/examples/demo.qev" "$src/examples/demo.chg" && page demo
# a document written for these checks, combining what long programs do in
# their documentation: every control sequence understood, and the text
# after a display keeps its spaces
if weave machine "$here/documents/machine.qev" && page machine; then
  grep -q 'и после таблицы абзац продолжается, а пробелы между словами остаются' "$work/machine.html" ||
    { echo "FAIL: the paragraph after the alignment display lost its spaces"; status=1; }
  grep -q '<title>Машина Стек-2</title>' "$work/machine.html" ||
    { echo "FAIL: the title made of logo macros is not the page's title"; status=1; }
  # what the page must show of the document's constructs: what | fragment
  while IFS='|' read -r what fragment; do
    grep -qF -- "$fragment" "$work/machine.html" || { echo "FAIL: $what"; status=1; }
  done <<'CONSTRUCTS'
the title page of \topofcontents|<section class="titlepage">
the version line of the title page|<span class="center">(Версия ii)</span>
a part number taken out of the title by the redefined \N|<a href="#m1"><span class="num">1.</span></a> 1. Введение</h2>
the part number in the contents|<span class="num">5</span> 3. Сеанс работы</a>
\cases with formulas in its text|<mtd class="t"><mtext>если </mtext><mrow><mi>s</mi>
\eqalign with an equation number|</mtable><mspace width="2em"/>
a typewriter session with the at sign|<code class="str">@STACK-2, версия 2</code><br>
a typewriter line parted by glue|<code class="str">*␣PUSH 2<span style="margin-left:3em"></span>ADD</code>
formulas in a display text box|</mrow><mtext>, где </mtext><mrow><mi>x</mi></mrow>
the index grouped by sort keys|<nav class="letters"><a href="#ix1">М</a>
CONSTRUCTS
fi
for kind in doc code full; do
  [ -f "$work/$kind.qev" ] || "$src/bench/generate.sh" "$kind" 1 "$work/$kind.qev"
  weave "$kind" "$work/$kind.qev" && page "$kind"
done
exit $status
