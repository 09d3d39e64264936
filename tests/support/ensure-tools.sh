#!/usr/bin/env bash
# Installs the Debian packages that some tests need, when this machine lets
# us (root and apt-get); otherwise says which are missing. The tests that
# need a missing tool report themselves as skipped: a missing tool is never
# a pass.
#
#   tests/support/ensure-tools.sh            install what is missing
set -uo pipefail

# command to look for -> package that brings it
declare -A PACKAGE_OF=(
  [chromium]=chromium
  [groff]=groff
  [mandoc]=mandoc
  [dpkg-shlibdeps]=dpkg-dev
  [wineserver]=wine64
  [x86_64-w64-mingw32-g++-posix]=g++-mingw-w64-x86-64-posix
  [zip]=zip
  [lintian]=lintian
  [fpc]=fp-compiler
  [vim]=vim
  [nvim]=neovim
  [npm]=npm
  [pdftotext]=poppler-utils
)

missing=()
for cmd in "${!PACKAGE_OF[@]}"; do
  command -v "$cmd" >/dev/null 2>&1 || missing+=("${PACKAGE_OF[$cmd]}")
done
# The Windows tests run wine in a Russian locale made from this charmap.
[ -e /usr/share/i18n/charmaps/CP1251.gz ] || missing+=(locales)
# rivizi-lsp is built only where its JSON library is.
[ -e /usr/include/nlohmann/json.hpp ] || missing+=(nlohmann-json3-dev)
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
  echo "== installing test tools: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1; } ||
    echo "== WARNING: could not install ${missing[*]}; the tests that need them will be SKIPPED"
else
  echo "== WARNING: missing test tools (${missing[*]}), and no root or apt-get to install them:"
  echo "==          the tests that need them will be SKIPPED"
fi
exit 0
