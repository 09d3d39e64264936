#!/usr/bin/env bash
# Runs neovim.lua in a headless Neovim against the built rivizi-lsp; exit
# status 77 (skipped) when Neovim is missing.
#
#   tests/lsp/neovim.sh RIVIZI-LSP
set -uo pipefail
server=$1
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v nvim >/dev/null 2>&1; then
  echo "SKIPPED: nvim (Debian package neovim) is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/fixtures/planted.qev" "$work/planted.qev"
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state
timeout 120 nvim --headless --clean -i NONE -n \
  --cmd "lua _G.RIVIZI_LSP = [[$server]]; _G.RIVIZI_SOURCE = [[$work/planted.qev]]" \
  -c "luafile $here/neovim.lua" </dev/null
