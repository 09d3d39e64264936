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
fi
for kind in doc code full; do
  [ -f "$work/$kind.qev" ] || "$src/bench/generate.sh" "$kind" 1 "$work/$kind.qev"
  weave "$kind" "$work/$kind.qev" && page "$kind"
done
exit $status
