#!/usr/bin/env bash
# Runs vim_syntax_test.vim headless in Vim or in Neovim, with editors/vim
# first in the runtime path. Without the editor the check is SKIPPED.
#
#   vim_syntax.sh vim|nvim SOURCE_DIR
set -uo pipefail
editor=$1 src=$2
here=$(cd "$(dirname "$0")" && pwd)
case "$editor" in
  vim) package=vim ;;
  nvim) package=neovim ;;
  *) echo "usage: $0 vim|nvim SOURCE_DIR" >&2; exit 2 ;;
esac
command -v "$editor" >/dev/null 2>&1 ||
  { echo "SKIPPED: $editor is missing (Debian package $package): the Vim syntax files were not checked in it"; exit 77; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/rivizi-vim.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/work"
export QEV_EXAMPLES=$src/examples QEV_WORK=$tmp/work QEV_RESULT=$tmp/result HOME=$tmp
init=(--cmd 'set encoding=utf-8' --cmd "set rtp^=$src/editors/vim" -S "$here/vim_syntax_test.vim")
if [ "$editor" = vim ]; then
  timeout 120 vim -Nu NONE -i NONE -n -es "${init[@]}" </dev/null >"$tmp/log" 2>&1
else
  timeout 120 nvim --headless -u NONE -i NONE -n "${init[@]}" </dev/null >"$tmp/log" 2>&1
fi
status=$?
[ -f "$tmp/result" ] && cat "$tmp/result"
if [ $status -ne 0 ] || [ ! -f "$tmp/result" ]; then
  cat "$tmp/log"
  echo "FAIL: $editor exited with status $status"
  exit 1
fi
