#!/usr/bin/env bash
# cmake --install into a temporary prefix: the tree holds exactly the
# expected files, each data file a copy of its source, the programs
# executable; the installed rivizi weaves the installed example (and the
# installed rivizi-html turns the document into a page) without touching
# the tree.
#
#   install_tree.sh BUILD_DIR SOURCE_DIR HAVE_HTML
set -uo pipefail
build=$1 src=$2 have_html=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/expected_files.sh"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rivizi-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
  cat "$tmp/install.log"
  echo "FAIL: cmake --install $build --prefix $prefix"
  exit 1
fi

# The exact list of files.
expected_files "$have_html" >"$tmp/expected"
list_tree "$prefix" >"$tmp/installed"
if ! diff -u "$tmp/expected" "$tmp/installed" >"$tmp/diff"; then
  echo "FAIL: the installed tree differs from the expected list (- expected, + installed):"
  cat "$tmp/diff"
  fail=1
fi

# Data files are their sources (the documentation folder named for the
# prefix, manual pages and the changelog compressed); programs are
# executable.
while read -r f; do
  [ -e "$prefix/$f" ] || continue
  case "$f" in
    bin/*) [ -x "$prefix/$f" ] || bad "$f is not executable" ;;
    *) s=$(source_of "$f")
       cmp -s <(installed_as "$src" "$s" "$prefix") <(content_of "$prefix/$f") ||
         bad "$f is not $s with the documentation folder $prefix/share/doc/rivizi"
       case "$f" in
         *.gz) [ "$(gzip -dc "$prefix/$f" | gzip -9n | cmp - "$prefix/$f" && echo same)" = same ] ||
                 bad "$f is not compressed with gzip -9n" ;;
       esac
       [ -x "$prefix/$f" ] && bad "$f is executable" ;;
  esac
done <"$tmp/expected"

# The installed rivizi on the installed example, from a folder of its own.
work=$tmp/work
mkdir "$work"
ex=$prefix/share/doc/rivizi/examples
if [ -x "$prefix/bin/rivizi" ]; then
  (cd "$work" && LC_ALL=C "$prefix/bin/rivizi" "$ex/demo.qev" "$ex/demo.chg" demo.pav \
     </dev/null >"$tmp/console" 2>"$tmp/stderr")
  status=$?
  if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    bad "installed rivizi on the installed example: exit status $status (0 or 1 expected); console:"
    iconv -f cp866 -t utf-8 "$tmp/console" || cat "$tmp/console"
  fi
  [ -s "$tmp/stderr" ] && { bad "installed rivizi wrote to standard error:"; cat "$tmp/stderr"; }
  if [ ! -f "$work/demo.pav" ]; then
    bad "installed rivizi wrote no document"
  elif [ "$(head -n 1 "$work/demo.pav")" != '\input rqevmac' ]; then
    bad "the document does not begin with \\input rqevmac"
  fi
  if [ "$have_html" = 1 ] && [ -f "$work/demo.pav" ]; then
    (cd "$work" && "$prefix/bin/rivizi-html" demo.pav </dev/null >"$tmp/html.out" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || { bad "installed rivizi-html: exit status $status"; cat "$tmp/html.out"; }
    [ -s "$work/demo.html" ] || bad "installed rivizi-html wrote no page demo.html"
  fi
fi
# The installed rivizi-pas on the installed examples.
if [ -x "$prefix/bin/rivizi-pas" ]; then
  for ex_args in "demo.qev demo.chg" "podschet.qev nul"; do
    set -- $ex_args
    (cd "$work" && LC_ALL=C "$prefix/bin/rivizi-pas" "$ex/$1" "$([ "$2" = nul ] && echo nul || echo "$ex/$2")" \
       "${1%.qev}.pas" </dev/null >"$tmp/pas.out" 2>&1)
    status=$?
    [ "$status" -eq 0 ] || { bad "installed rivizi-pas on $1: exit status $status"; iconv -f cp866 -t utf-8 "$tmp/pas.out"; }
    [ -s "$work/${1%.qev}.pas" ] || bad "installed rivizi-pas wrote no program ${1%.qev}.pas"
  done
fi

# --help names the installed guide where it is.
if [ -x "$prefix/bin/rivizi" ]; then
  help_end=$(cd "$work" && LC_ALL=C.UTF-8 "$prefix/bin/rivizi" --help </dev/null | tail -n 1)
  [ "$help_end" = "Подробнее: man rivizi и руководство пользователя $prefix/share/doc/rivizi/guide.ru.md" ] ||
    bad "installed rivizi --help ends with: $help_end"
fi

# The runs wrote nothing into the installed tree.
list_tree "$prefix" >"$tmp/after"
cmp -s "$tmp/installed" "$tmp/after" || { bad "running the programs changed the installed tree:"; diff -u "$tmp/installed" "$tmp/after"; }

if [ $fail -eq 0 ]; then
  echo "installed tree: $(wc -l <"$tmp/expected") files as expected; the installed programs work"
fi
exit $fail
